#pragma once

#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "products/ProductFixture.h"
#include "support/AllocationGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace velqo::test
{
/** A play head whose position the test moves block by block. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition (static_cast<double> (timeInSamples) / sampleRate * bpm / 60.0);
        info.setPpqPositionOfLastBarStart (0.0);
        info.setIsPlaying (playing);
        return info;
    }

    /** Moves on by a block while playing. */
    void advance (int numSamples) noexcept
    {
        if (playing)
            timeInSamples += numSamples;
    }

    double bpm = 120.0;
    double sampleRate = 48000.0;
    juce::int64 timeInSamples = 0;
    bool playing = false;
};

/** A Vismeran instance as the plug-in entry makes it, with a play head the
    test moves. */
class VismeranFixture : public ProductFixture<VELQOAudioProcessor>
{
protected:
    void prepare (double rate, int size)
    {
        playHead.sampleRate = rate;
        ProductFixture::prepare (rate, size);
    }

    /** All four stored curves flat at one stored height (seconds, or minus a
        note index). */
    void storeFlatCurves (float stored)
    {
        auto board = processor.getOrCreateStateChild (velqo::curveBoard);
        velqo::utilities::Curve curve;
        curve.push_back ({ 0.0f, stored });
        curve.push_back ({ 1.0f, stored });

        for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
            board.setProperty (key, velqo::utilities::curveToVar (curve), nullptr);
    }

    void setSetting (const juce::Identifier& key, const juce::var& stored)
    {
        processor.getOrCreateStateChild (key).setProperty (velqo::value, stored, nullptr);
    }

    /** As the fixture's, with the play head moved on by the block. */
    template <typename Signal>
    float processBlock (Signal&& signal)
    {
        const auto peak = ProductFixture::processBlock (std::forward<Signal> (signal));
        playHead.advance (buffer.getNumSamples());
        return peak;
    }

    float processSine() { return processBlock ([this] (juce::int64 n) { return sine (n); }); }
    float processSilence() { return processBlock ([] (juce::int64) { return 0.0f; }); }
    float processNoise() { return processBlock ([this] (juce::int64) { return 0.5f * (2.0f * random.nextFloat() - 1.0f); }); }

    ScriptedPlayHead playHead;
    juce::Random random { 11 };
};
} // namespace velqo::test
