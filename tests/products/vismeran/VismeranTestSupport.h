#pragma once

#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "support/AllocationGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

/** A Vismeran instance as the plug-in entry makes it. */
class VismeranFixture : public ::testing::Test
{
protected:
    VismeranFixture()
        : owner (createPluginFilter()),
          processor (*dynamic_cast<VELQOAudioProcessor*> (owner.get()))
    {
    }

    void setPlain (velqo::Parameters which, float plain)
    {
        auto& parameter = processor.getParameter (which);
        parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
    }

    void prepare (double rate, int blockSize)
    {
        sampleRate = rate;
        playHead.sampleRate = rate;
        buffer.setSize (2, blockSize);
        processor.prepareToPlay (rate, blockSize);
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

    /** One block of the signal (a function of the sample index, the same on
        both channels), under the allocation guard; returns the output's peak. */
    template <typename Signal>
    float processBlock (Signal&& signal)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, signal (elapsed + i));

        elapsed += buffer.getNumSamples();
        velqo::test::withoutAllocations ([&] { processor.processBlock (buffer, midi); });
        playHead.advance (buffer.getNumSamples());
        return buffer.getMagnitude (0, buffer.getNumSamples());
    }

    float processSine() { return processBlock ([this] (juce::int64 n) { return sine (n); }); }
    float processSilence() { return processBlock ([] (juce::int64) { return 0.0f; }); }
    float processNoise() { return processBlock ([this] (juce::int64) { return 0.5f * (2.0f * random.nextFloat() - 1.0f); }); }

    float sine (juce::int64 n) const
    {
        return 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (n) / sampleRate));
    }

    int blockSize() const { return buffer.getNumSamples(); }

    std::unique_ptr<juce::AudioProcessor> owner;
    VELQOAudioProcessor& processor;
    ScriptedPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 11 };
    double sampleRate = 48000.0;
    juce::int64 elapsed = 0;
};
} // namespace velqo::test
