/*
 * Collects components by walking the child lists recursively and appending to one shared vector,
 * then uses such a list to resize a whole tree.
 */
#include "gui/utilities/ComponentTree.h"

namespace velqo::gui::utilities
{
namespace
{
    void collectMatching (juce::Component& component,
                          const std::function<bool (const juce::Component&)>& predicate,
                          std::vector<juce::Component*>& out)
    {
        if (predicate (component))
            out.push_back (&component);

        // Iterates the live child list, so the predicate must not add or remove children.
        for (auto* child : component.getChildren())
            collectMatching (*child, predicate, out);
    }
} // namespace

void collectDescendants (const juce::Component& root, std::vector<juce::Component*>& out)
{
    for (auto* child : root.getChildren())
    {
        out.push_back (child);
        collectDescendants (*child, out);
    }
}

std::vector<juce::Component*> collectComponents (juce::Component& root, std::function<bool (const juce::Component&)> predicate)
{
    if (! predicate)
        throw std::bad_function_call();

    std::vector<juce::Component*> out;
    collectMatching (root, predicate, out);
    return out;
}

void resizeAllDescendants (juce::Component& root)
{
    std::vector<juce::Component*> descendants;
    // The list is complete before the first resized() runs, so children added during the pass are
    // not visited by it. Parents come first and can place their children before those are resized
    // here.
    collectDescendants (root, descendants);

    // A resized() may rebuild its children: skip those gone meanwhile.
    std::vector<juce::Component::SafePointer<juce::Component>> watched (descendants.begin(), descendants.end());

    for (auto& component : watched)
        if (component != nullptr)
            component->resized();
}
} // namespace velqo::gui::utilities
