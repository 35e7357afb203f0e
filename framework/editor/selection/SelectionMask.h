#pragma once

#include "gui/components/ImageButton.h"
#include "gui/utilities/FrameAnimated.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velqo::gui::components
{
/** A transparent overlay over the whole editor through which the user picks
    parameters by clicking their widgets. In selection mode it takes the
    clicks inside its selection area and reports every toggle (and, with
    depths, every drag) at once; in highlight mode it only shows which
    widgets are selected and lets every mouse event through. Which widgets
    take part is decided by the caller's predicates over component
    properties. The editor owns one, shared by the randomiser and the
    modulation mapping. [message thread] */
class SelectionMask : public juce::Component, public FrameAnimated
{
public:
    enum class Mode
    {
        idle = 0,
        highlight = 1,
        selection = 2
    };

    struct Entry
    {
        /** Null once the widget is deleted while the mode lasts. */
        juce::Component::SafePointer<juce::Component> component;
        juce::Rectangle<int> area; ///< in the mask's coordinates
        bool selected = false;
        float depth = 0.5f;        ///< -1..1
    };

    using Predicate = std::function<bool (const juce::Component&)>;
    using DepthFunction = std::function<float (const juce::Component&)>;
    /** The component is null when it was deleted meanwhile. */
    using ChangeFunction = std::function<void (juce::Component*, bool selected, float depth)>;

    SelectionMask();
    ~SelectionMask() override;

    /** Takes clicks over the selectable widgets, from any mode. The Done
        button covers the anchor; with a container the area ends above it.
        Without a depth function no depths are shown. */
    void beginSelection (Predicate isSelectable, Predicate isSelected, DepthFunction depth, ChangeFunction onChange,
                         juce::Component& anchor, juce::Component* container);

    /** Shows the selected widgets, fading in; only from idle. */
    void beginHighlight (Predicate isSelectable, Predicate isSelected, DepthFunction depth);

    /** Back to idle from selection, forgetting the change function. */
    void endSelection();
    /** Back to idle from highlight. */
    void endHighlight();

    Mode getMode() const noexcept { return mode; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    juce::Rectangle<float> getSelectionArea() const noexcept { return selectionArea; }
    ImageButton& getDoneButton() noexcept { return *doneButton; }

    /** Where a drag sets the entry's depth: at least 100 pixels (scaled)
        square around a small widget. */
    juce::Rectangle<int> getDepthArea (const Entry& entry) const;

    /** Set when the widgets may have moved (the content scrolled): the next
        paint with an anchor lays everything out again. */
    bool layoutPending = true;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    /** Repaints the fading highlight, the throbbing Done frame and a held press. */
    void frameElapsed() override;
    void resized() override;

private:
    void collectEntries (const Predicate& isSelectable, const Predicate& isSelected, const DepthFunction& depth);
    void computeAreas();
    void updateSelectionArea();
    void placeDoneButton();
    std::optional<size_t> findEntryAt (juce::Point<int> position) const;
    void drawEntry (juce::Graphics& g, const Entry& entry, juce::Rectangle<int> area) const;

    juce::Rectangle<float> selectionArea;
    // Either may be deleted while the mode lasts.
    juce::Component::SafePointer<juce::Component> container, anchor;
    std::unique_ptr<ImageButton> doneButton;
    float pulse = 1.0f;
    ChangeFunction onChange;
    bool showDepth = true;
    std::vector<Entry> entries;
    std::optional<size_t> pressedEntry;
    juce::Time pressTime;
    Mode mode = Mode::idle;
    juce::int64 highlightStart = 0;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionMask)
};
} // namespace velqo::gui::components
