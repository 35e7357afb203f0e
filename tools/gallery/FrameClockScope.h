#pragma once

#include "gui/components/Oscilloscope.h"

#include <cmath>
#include <cstdint>

namespace velqo::tools::gallery
{
/** A scope whose clock is the frame: every paint is 1/30 s after the last,
    as the editor's frame timer paints, so a picture shows the line of a
    running editor however fast it is drawn. It shows a slow sine. */
class FrameClockScope final : public gui::components::Oscilloscope
{
public:
    FrameClockScope() : Oscilloscope ("output_oscilloscope")
    {
        sampleSource = [this]
        { return static_cast<float> (0.7 * std::sin (juce::MathConstants<double>::twoPi * 0.7 * static_cast<double> (now) / 1000.0)); };
        setBackgroundColourKey ("dark_details");
    }

    /** Paints the scope that many frames offscreen. */
    void run (int frames)
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return;

        juce::Image scratch (juce::Image::ARGB, getWidth(), getHeight(), true);

        for (int i = 0; i < frames; ++i)
        {
            juce::Graphics g (scratch);
            paintEntireComponent (g, false);
        }
    }

private:
    std::int64_t getCurrentTime() const override { return now += 33; }

    mutable std::int64_t now = 0;
};
} // namespace velqo::tools::gallery
