#pragma once

#include "gui/utilities/FrameAnimated.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** The last two seconds of a value as a scrolling line: a value of 1 at the
    top, 0 in the middle, -1 at the bottom, inside a margin of 4 pixels at
    the GUI scale.

    It does not animate itself: every paint reads the source once, appends
    the sample and drops those older than two seconds, and the editor's frame
    timer repaints it, so it takes one sample per frame. [message thread] */
class Oscilloscope : public juce::Drawable, public FrameAnimated
{
public:
    /** One reading: the source's value negated, and when it was taken. */
    struct Sample
    {
        float value = 0.0f;
        std::int64_t time = 0; ///< wall-clock milliseconds
    };

    /** How far back the line reaches. */
    static constexpr std::int64_t historyMilliseconds = 2000;

    /** `colourKey`: the skin colour of the line; none draws it half-transparent white. */
    explicit Oscilloscope (std::optional<std::string_view> colourKey = std::nullopt);

    /** The value to show, read on every paint; cheap and non-blocking (it
        reads what the audio thread publishes). Returns 0 until set. */
    std::function<float()> sampleSource;

    /** Fills a rounded background in this skin colour under the line; read
        once, here (not again on a skin change). An empty key changes no colour. */
    void setBackgroundColourKey (std::string_view key);

    /** The samples kept, oldest first. */
    const std::deque<Sample>& getSamples() const noexcept { return samples; }

    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void resized() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** Repaints: every frame takes a sample. */
    void frameElapsed() override { repaint(); }
    /** @internal */
    std::unique_ptr<juce::Drawable> createCopy() const override;
    /** @internal */
    juce::Path getOutlineAsPath() const override;
    /** @internal */
    juce::Rectangle<float> getDrawableBounds() const override;

protected:
    Oscilloscope (const Oscilloscope& other);

    /** The wall clock in milliseconds; tests give their own. */
    virtual std::int64_t getCurrentTime() const;

private:
    void takeSample (std::int64_t now);
    juce::Path makeLine (std::int64_t start) const;

    std::string colourKey;
    juce::Colour colour { juce::Colours::white.withAlpha (static_cast<juce::uint8> (128)) };
    std::string backgroundColourKey;
    juce::Colour backgroundColour;
    std::deque<Sample> samples;
    float scale = 1.0f;

    JUCE_LEAK_DETECTOR (Oscilloscope)
};
} // namespace velqo::gui::components
