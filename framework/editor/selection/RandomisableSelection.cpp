/*
 * Joins the parameter manager to the selection mask: predicates read which widgets take part, and
 * a callback writes each toggle back to the manager.
 */
#include "editor/selection/RandomisableSelection.h"

#include "core/processor/ParameterManager.h"
#include "editor/selection/SelectionMask.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo::gui::components
{
namespace
{
    SelectionMask::Predicate isSelectedIn (velqo::utilities::ParameterManager& parameters)
    {
        return [&parameters] (const juce::Component& widget) { return parameters.isWidgetRandomised (widget); };
    }
} // namespace

void selectRandomisableParameters (SelectionMask& mask, velqo::utilities::ParameterManager& parameters, juce::Component& anchor)
{
    // Begun here and not in the callback, where each click would become an undo step of its own.
    // Without an undo manager the selection still opens.
    if (auto* undo = parameters.getUndoManager())
        undo->beginNewTransaction();

    // The empty depth function turns depths off, and the null container lets the area cover the
    // mask's whole parent. The mask stores the callback, so the manager must outlive the
    // selection.
    mask.beginSelection (utilities::isRandomisable,
                         isSelectedIn (parameters),
                         {},
                         [&parameters] (juce::Component* widget, bool selected, float) {
                             if (widget == nullptr)
                                 return;
                             if (const auto id = utilities::getParameterProperty (*widget))
                                 parameters.setRandomisable (*id, selected);
                         },
                         anchor,
                         nullptr);
}

void fadeInRandomisableParameters (SelectionMask& mask, velqo::utilities::ParameterManager& parameters)
{
    mask.beginHighlight (utilities::isRandomisable, isSelectedIn (parameters), {});
}
} // namespace velqo::gui::components
