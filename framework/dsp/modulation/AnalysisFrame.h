#pragma once

#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::modulation
{
/** What a modulator's process receives of the signal analysis: a view of one
    analyser's frame (channel 0 the last samples, channel 1 their magnitude
    spectrum, see velqo::dsp::SpectrumAnalyser) and whether it is meant to be
    read.

    The parameter manager passes the frame of the slot's follower source
    marked active to the kinds that follow a signal, and an empty frame
    marked inactive to the others, which ignore it. The view only borrows the
    analyser's memory for the duration of one process call; copying it copies
    the view, not the samples. */
struct AnalysisFrame
{
    /** A default frame: no channels, no samples, inactive. */
    AnalysisFrame() = default;

    AnalysisFrame (juce::dsp::AudioBlock<const float> frameView, bool isActive) noexcept
        : view (frameView), active (isActive)
    {
    }

    juce::dsp::AudioBlock<const float> view;
    bool active = false;
};
} // namespace velqo::dsp::modulation
