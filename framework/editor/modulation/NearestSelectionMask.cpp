/*
 * Climbs from a component through its parents and returns the first selection mask found among the
 * direct children at each level.
 */
#include "editor/modulation/NearestSelectionMask.h"

namespace velqo::gui::components
{
SelectionMask* findNearestSelectionMask (juce::Component& component)
{
    for (auto* level = &component; level != nullptr; level = level->getParentComponent())
        for (auto* child : level->getChildren())
            if (auto* mask = dynamic_cast<SelectionMask*> (child))
                return mask;

    return nullptr;
}
} // namespace velqo::gui::components
