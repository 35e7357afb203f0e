#pragma once

#include "dsp/curves/Curve.h"
#include "gui/utilities/CallWhenClickedOutSide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velqo::gui::components
{
/** The point editor of one curve over the unit square (y up): points are
    added and removed by double click and dragged alone or as a group; a range
    dragged out on empty space selects the points in it, or, when it holds
    none, becomes a pending range that the next drag inside it lifts into a
    plateau. In step mode the curve is a staircase (points 2m and 2m + 1 share
    their y, 2m + 1 and 2m + 2 their x) and every edit keeps it one.

    The editor saves nothing: it edits a copy of the curve and reports every
    edit to its owner, who stores the curve and may feed it back; while a drag
    goes on the owner's echo is ignored. It never repaints itself: the editor
    window repaints every frame. All members are guarded by one lock; the
    callbacks are called outside it. [message thread] */
class CurveEditor : public juce::Component
{
public:
    using Curve = velqo::utilities::Curve;
    using Grid = velqo::utilities::CurveGrid;
    using Range = std::pair<juce::Point<float>, juce::Point<float>>;
    using Segment = std::pair<std::size_t, std::size_t>;

    CurveEditor();
    ~CurveEditor() override;

    /** With the edited curve, already thinned, and true while a drag goes on. */
    std::function<void (CurveEditor*, Curve, bool)> onCurveChanged;
    /** Instead of any edit while the editor is inactive. */
    std::function<void()> onInactiveClick;
    /** The text describing a normalised position; empty shows nothing. */
    std::function<void (juce::Point<float>, juce::String&)> getInfoText;

    /** Most points a double click may create. */
    const std::uint64_t maxPoints = 64;
    /** In pixels at GUI scale 1. */
    const float pointRadius = 2.0f;
    /** A dragged range must be wider than this (normalised) to be kept. */
    const float minRangeWidth = 0.01f;

    static Curve getDefaultCurve();

    /** Ignored while a drag goes on; clears the selection. */
    void setCurve (const Curve& newCurve);
    Curve getCurve() const;
    /** Replaces the curve whatever goes on, and sets the drag flag. */
    void setCurveAndDragging (const Curve& newCurve, bool isDragging);
    bool isDragging() const;

    void setActive (bool shouldBeActive);
    bool isActive() const;

    /** The curve is not converted: that is the owner's. */
    void setStepMode (bool shouldUseStepMode);
    bool isStepMode() const noexcept { return stepMode.load(); }

    void setXGrid (const Grid& grid);
    void setGrid (const Grid& grid);
    bool hasXGrid() const;
    bool hasYGrid() const;
    bool hasGrid() const;
    Grid getXGrid() const;
    Grid getYGrid() const;

    void setBackgroundCurveA (const Curve& curveToShow);
    void setBackgroundCurveB (const Curve& curveToShow);
    Curve getBackgroundCurveA() const;
    Curve getBackgroundCurveB() const;
    void setShowBackgroundCurves (bool shouldShow);
    bool getShowBackgroundCurves() const;

    void setCurveColour (juce::Colour colour);
    void setBackgroundColourA (juce::Colour colour);
    void setBackgroundColourB (juce::Colour colour);
    std::optional<juce::Colour> getCurveColour() const;
    std::optional<juce::Colour> getBackgroundColourA() const;
    std::optional<juce::Colour> getBackgroundColourB() const;
    void setShowFrequencyLabels (bool shouldShow);

    std::vector<std::size_t> getSelection() const;
    void setSelection (std::vector<std::size_t> indices);
    std::optional<Range> getPendingRange() const;
    std::optional<Segment> getPendingSegment() const;
    void setPendingRange (std::optional<Range> range, std::optional<Segment> segment);
    void clearPendingRange();
    /** The range being dragged out on empty space (start x, current x). */
    std::optional<std::pair<float, float>> getRangeSelection() const;

    /** Translates the text and shows it in the plot for 2 seconds. */
    void showMessage (const juce::String& text);
    juce::String getMessage() const;

    /** The inset rectangle the curve is drawn and hit-tested in. */
    juce::Rectangle<int> getPlotArea() const;
    /** A normalised point in pixels of the plot area, and back. */
    juce::Point<float> toPixel (juce::Point<float> normalised) const;
    juce::Point<float> fromPixel (juce::Point<float> pixel) const;

    /** Whether a click outside the editor would drop a pending range. */
    bool isWatchingClicksOutside() const noexcept { return clickOutsideWatcher.active; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** What one gesture (press, drags, release) knows. */
    struct MouseState
    {
        std::optional<std::pair<float, float>> rangeSelection;
        std::optional<std::size_t> grabbedPoint;
        std::optional<juce::Point<float>> dragAnchor;
        std::optional<juce::Point<float>> lastPosition;
        std::optional<juce::Point<float>> hoverPosition;
        bool mouseIsDown = false;
        bool movedSincePress = false;
        juce::Point<float> pressPixel;
    };

    /** What a gesture hands to the owner once the lock is released. */
    struct Delivery
    {
        std::optional<Curve> curve;
        bool dragging = false;
        bool inactiveClick = false;
    };

    void deliver (const Delivery& delivery);
    Delivery finishEdit (const Curve& edited);
    void updateWatcher();

    juce::Rectangle<int> plotAreaOf (juce::Rectangle<int> bounds) const;
    std::optional<std::size_t> hitPoint (juce::Point<float> pixel, float radius) const;
    std::optional<std::size_t> hitSegment (juce::Point<float> pixel, float tolerance) const;
    float snapX (float x) const;
    float snapY (float y) const;
    float gridLineAtOrAbove (float x) const;
    float gridLineAtOrBelow (float x) const;

    bool insertPlateau (Curve& edited);
    void dragSinglePoint (Curve& edited, std::size_t index, juce::Point<float> position, bool ctrl) const;
    void dragGroup (Curve& edited, juce::Point<float> position, bool ctrl);
    void releaseRange (std::pair<float, float> range);
    void addPointAt (Curve& edited, juce::Point<float> position);

    void paintInfoBox (juce::Graphics& g, const juce::String& text, juce::Point<float> describedPosition, juce::Colour textColour,
                       juce::Colour boxColour) const;

    float scale = 1.0f;
    utilities::CallWhenClickedOutSide clickOutsideWatcher;
    juce::CriticalSection lock;
    Curve backgroundCurveA, backgroundCurveB;
    bool active = true;
    Curve curve;
    bool showBackgroundCurves = true;
    bool dragging = false;
    std::atomic<bool> stepMode { false };
    Grid xGrid, yGrid;
    MouseState mouseState;
    std::vector<std::size_t> selection;
    std::atomic<bool> ctrlHeld { false };
    std::optional<juce::Colour> curveColour, backgroundColourA, backgroundColourB;
    bool showFrequencyLabels = false;
    std::optional<Range> pendingRange;
    std::optional<Segment> pendingSegment;
    juce::String message;
    std::int64_t messageExpiry = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
} // namespace velqo::gui::components
