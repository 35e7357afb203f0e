#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::gui::components
{
/** What the processor side asks of the editor's selection mask: the overlay
    that outlines widgets (highlight mode) and lets the user pick widgets by
    clicking them (selection mode). The editor's mask implements it.
    [message thread] */
class SelectionMask
{
public:
    using ComponentPredicate = std::function<bool (const juce::Component&)>;
    /** Optional extra per-component function; callers here leave it empty. */
    using ComponentDepth = std::function<int (const juce::Component&)>;
    using SetSelection = std::function<void (juce::Component&, bool)>;

    virtual ~SelectionMask() = default;

    /** Outside highlight mode: turns the mode on, shows the mask over the
        editor and outlines the eligible components that are highlighted.
        Already in highlight mode: only takes the new functions. */
    virtual void beginHighlight (ComponentPredicate eligible,
                                 ComponentPredicate highlighted,
                                 ComponentDepth depth = {}) = 0;

    /** True while the highlight mode started by beginHighlight is on. */
    virtual bool isHighlighting() const = 0;

    /** Clears the highlight flag and hides the mask. */
    virtual void endHighlight() = 0;

    /** Enters the selection mode over the target: eligible components show
        their selected state, and a click on one flips it and calls
        setSelection with the component and its new state. */
    virtual void beginSelection (ComponentPredicate eligible,
                                 ComponentPredicate isSelected,
                                 ComponentDepth depth,
                                 SetSelection setSelection,
                                 juce::Component& target,
                                 bool flag) = 0;
};
} // namespace velqo::gui::components

namespace velqo::gui
{
/** Implemented by the framework editor: the processor finds its selection
    mask through the active editor. An active editor that does not implement
    it is not a framework editor. */
class SelectionMaskOwner
{
public:
    virtual ~SelectionMaskOwner() = default;

    /** The editor's mask overlay. [message thread] */
    virtual components::SelectionMask& getSelectionMask() = 0;
};
} // namespace velqo::gui
