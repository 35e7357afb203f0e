#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace velqo::gui::components
{
/** A pad with one handle dragged in two dimensions: x drives one normalised
    value, y another, 0 at the left and at the bottom.

    Over two host parameters (the curve board's mixing pad, product XY
    controls) each press to release is one host gesture on both, and two
    invisible axis proxies let the mapping overlays and the randomiser reach
    the parameters. Over two ranged state trees (the 2D macro) each press,
    drag and release, or double click, is one undo step.

    The pad never repaints itself: the editor repaints every frame, and the
    modulated position is read in paint. [message thread] */
class XY : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Over two ranged trees (x first), writing through the undo manager. */
    XY (std::pair<juce::ValueTree, juce::ValueTree> trees, juce::UndoManager* undoManager);

    /** Over two host parameters (x first), borrowed. */
    explicit XY (std::pair<velqo::utilities::NormalisedAudioParameter*, velqo::utilities::NormalisedAudioParameter*> parameters);

    ~XY() override;

    /** After every write of a new position by the user. */
    std::function<void (XY*, juce::Point<float>)> onValueChange;
    /** True on every press and drag step, false on release. */
    std::function<void (bool)> onDragChange;
    /** The handle's colour for a position, given the base colour. */
    std::function<juce::Colour (juce::Point<float>, juce::Colour)> getPointColour;

    /** A press closer than twice this to the last press leaves the handle. */
    float clickRadius = 1.0f;
    /** Subtracted from the bounds before the layout. */
    juce::BorderSize<int> border;
    std::optional<juce::Colour> backgroundColour;
    /** Top left, top right, bottom left, bottom right. */
    std::array<juce::Colour, 4> cornerColours;
    bool showCornerPoints = true;
    std::optional<juce::Colour> pointColour;

    /** Writes both values as a drag would, without onValueChange. */
    void setValue (juce::Point<float> position);
    juce::Point<float> getValue() const;

    /** Both proxies' "randomisable". */
    void setRandomisable (bool randomisable);
    void hideCornerPoints() { showCornerPoints = false; }
    bool usesInternalParameters() const noexcept { return ownedX.has_value() && ownedY.has_value(); }

    /** The rectangle that maps to 0..1 in both axes. */
    juce::Rectangle<int> getArea() const noexcept { return area; }
    /** The modulated position, when either parameter is modulated. */
    std::optional<juce::Point<float>> getModulatedPosition() const;

    juce::Component& getXAxisProxy() noexcept { return xAxisProxy; }
    juce::Component& getYAxisProxy() noexcept { return yAxisProxy; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setPositionAndNotify (juce::Point<float> position);
    void writePosition (juce::Point<float> position);
    void setFromMouse (juce::Point<float> mouse);
    void beginGestures();
    void endGestures();
    void setUpProxy (juce::Component& proxy, const juce::String& prefix, velqo::utilities::NormalisedAudioParameter& parameter);

    juce::Rectangle<int> area;
    juce::Point<float> lastPressPosition;
    std::optional<velqo::utilities::InternalAudioParameter> ownedX, ownedY;
    velqo::utilities::NormalisedAudioParameter* x = nullptr;
    velqo::utilities::NormalisedAudioParameter* y = nullptr;
    juce::UndoManager* undoManager = nullptr;
    juce::Component xAxisProxy, yAxisProxy;
    float scale = 1.0f;
    bool gestureIgnored = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY)
};
} // namespace velqo::gui::components
