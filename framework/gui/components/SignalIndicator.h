#pragma once

#include "gui/utilities/FrameAnimated.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A small round lamp whose light shows a level from 0 to 1: a body, the
    light at the level's opacity, and a rim. It reads its source once per
    paint and lets clicks through to what lies below. [message thread] */
class SignalIndicator : public juce::Component, public FrameAnimated
{
public:
    SignalIndicator (std::string_view backgroundColourKey, std::string_view levelColourKey);

    /** The level to show, read on every paint; cheap and non-blocking (it
        reads what the audio thread publishes). Empty shows level 0. */
    std::function<float()> levelSource;

    /** The light's alpha byte for a level: 0 up to 0, 255 from 1, round
        (level x 255) between; a level that is not a number shows 0. */
    static juce::uint8 getLevelAlpha (float level) noexcept;

    /** @internal */
    bool hitTest (int x, int y) override;
    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** Repaints when the light would change. */
    void frameElapsed() override;

private:
    void readColours();

    std::string backgroundColourKey;
    std::string levelColourKey;
    juce::Colour backgroundColour;
    juce::Colour levelColour;
    juce::uint8 shownAlpha = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalIndicator)
};
} // namespace velqo::gui::components
