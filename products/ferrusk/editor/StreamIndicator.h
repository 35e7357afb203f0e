#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** Two incoming streams joining into one: the upper stream runs from the left
    along the top edge, the lower one along the bottom edge, both bend towards
    a joint on the right, and a glow at the joint stands for the output. Each
    part takes the skin's stream colour at an opacity that follows its level;
    the last three colours of a stream are spread along it, so that a change
    of level flows towards the joint. Clicks pass through. [message thread] */
class StreamIndicator : public juce::Component
{
public:
    /** Output, lower stream, upper stream. */
    struct Levels
    {
        float output = 0.0f, lower = 0.0f, upper = 0.0f;
    };

    /** Newest first. */
    using History = std::array<juce::Colour, 3>;

    /** The points of one stream: a straight line from `start` to `lineEnd`,
        a quadratic bend through `control` to `curveEnd`, then straight on to
        the joint. */
    struct Stream
    {
        juce::Point<float> start, lineEnd, control, curveEnd;
    };

    explicit StreamIndicator (std::string_view colourKey);

    /** Read at most once per updateInterval ms; cheap and non-blocking.
        Empty reads as silence. */
    std::function<Levels()> levelSource;

    static constexpr juce::uint32 updateInterval = 25;

    /** When more than updateInterval ms have passed since the last update,
        moves each history one place on with the colour of its new level; true
        when it did. paint calls it with JUCE's approximate millisecond counter. */
    bool updateHistories (juce::uint32 now);

    /** The stream colour with alpha 0.25 + 0.75 x level, clamped to 0..1. */
    juce::Colour colourForLevel (float level) const noexcept;

    const History& getUpperHistory() const noexcept { return upper; }
    const History& getLowerHistory() const noexcept { return lower; }
    const History& getOutputHistory() const noexcept { return output; }
    const Stream& getUpperStream() const noexcept { return upperStream; }
    const Stream& getLowerStream() const noexcept { return lowerStream; }
    juce::Point<float> getJoint() const noexcept { return joint; }
    float getStrokeWidth() const noexcept { return strokeWidth; }
    float getGlowRadius() const noexcept { return glowRadius; }
    juce::Colour getStreamColour() const noexcept { return streamColour; }
    float getScale() const noexcept { return scale; }

    bool hitTest (int x, int y) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void strokeStream (juce::Graphics& g, const Stream& stream, const History& history) const;

    std::string colourKey;
    juce::Colour streamColour;
    float scale = 1.0f;
    float strokeWidth = 3.5f;
    float glowRadius = 2.0f;
    juce::uint32 lastUpdate = 0;
    History upper {}, lower {}, output {};
    Stream upperStream, lowerStream;
    juce::Point<float> joint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamIndicator)
};
} // namespace velqo::gui::components
