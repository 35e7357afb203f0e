#pragma once

#include "core/parameters/MessageLoop.h"
#include "core/state/Identifiers.h"
#include "core/transport/TransportState.h"
#include "dsp/analysis/SpectrumAnalyser.h"
#include "dsp/modulation/AnalysisFrame.h"
#include "dsp/modulation/ModulationState.h"
#include "dsp/modulation/followers/Follower.h"
#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace velqo::test
{
/** A default `modulator` element, as a slot holds it. */
inline juce::ValueTree makeModulatorTree()
{
    juce::ValueTree modulatorTree (velqo::modulator);
    dsp::modulation::createModulatorState (0, modulatorTree);
    return modulatorTree;
}

/** Writes the normalised `value` of one setting of a modulator element. */
inline void setStoredValue (juce::ValueTree modulatorTree, const juce::Identifier& key, const juce::var& storedValue)
{
    modulatorTree.getChildWithName (key).setProperty (velqo::value, storedValue, nullptr);
}

/** A transport at a sample rate whose previous block had `blockSize` samples. */
struct BlockTransport
{
    BlockTransport (double sampleRate, int blockSize)
    {
        transport.prepare (sampleRate, false);
        transport.update (nullptr, blockSize);
        transport.update (nullptr, blockSize);
    }

    utilities::TransportState transport;
};

/** The envelope a follower published, from its smoothed-feature output. */
inline float envelopeOf (const dsp::modulation::IModulate& follower)
{
    return 0.5f * follower.getOutput (dsp::modulation::IModulate::smoothedFeatureOutput) + 0.5f;
}

/** One block of the follower, under the allocation guard. */
inline void processWithoutAllocations (dsp::modulation::IModulate& follower,
                                       const utilities::TransportState& transport,
                                       const dsp::modulation::AnalysisFrame& frame)
{
    withoutAllocations ([&] { follower.process (transport, frame); });
}

//==============================================================================
/** A frame of known magnitudes (all others 0), laid out as the analyser's:
    channel 0 the samples (silent), channel 1 the magnitudes (bin 0 the DC term). */
class HandMadeFrame
{
public:
    HandMadeFrame() : buffer (2, dsp::modulation::Follower::frameSize) { buffer.clear(); }

    HandMadeFrame& clear()
    {
        buffer.clear();
        return *this;
    }

    HandMadeFrame& setMagnitude (int bin, float magnitude)
    {
        buffer.setSample (1, bin, magnitude);
        return *this;
    }

    HandMadeFrame& setMagnitudes (std::initializer_list<std::pair<int, float>> bins)
    {
        for (const auto& [bin, magnitude] : bins)
            setMagnitude (bin, magnitude);

        return *this;
    }

    juce::dsp::AudioBlock<const float> view() const
    {
        return { buffer.getArrayOfReadPointers(), 2, static_cast<size_t> (buffer.getNumSamples()) };
    }

    dsp::modulation::AnalysisFrame frame() const { return { view(), true }; }

private:
    juce::AudioBuffer<float> buffer;
};

//==============================================================================
/** A real analyser fed with generated signals, as the processor feeds it. */
class AnalysedSignal
{
public:
    explicit AnalysedSignal (double rate) : sampleRate (rate), block (1, dsp::modulation::Follower::frameSize) {}

    /** Pushes frameSize samples of the signal (starting at sample `start`)
        and returns the analyser's frame. */
    juce::dsp::AudioBlock<const float> analyse (const std::function<float (double timeSeconds)>& signal, int start = 0)
    {
        for (int n = 0; n < block.getNumSamples(); ++n)
            block.setSample (0, n, signal (static_cast<double> (start + n) / sampleRate));

        analyser.push (block);
        return juce::dsp::AudioBlock<const float> (analyser.analyse());
    }

    /** A sine of the given frequency and peak amplitude. */
    juce::dsp::AudioBlock<const float> sine (double frequency, double amplitude = 1.0, int start = 0)
    {
        return analyse ([=] (double t) { return static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * t)); }, start);
    }

    /** Uniform white noise of the given peak amplitude from a fixed seed. */
    juce::dsp::AudioBlock<const float> noise (float amplitude = 0.5f, juce::int64 seed = 1234)
    {
        juce::Random random (seed);
        return analyse ([&] (double) { return amplitude * (2.0f * random.nextFloat() - 1.0f); });
    }

    juce::dsp::AudioBlock<const float> silence()
    {
        return analyse ([] (double) { return 0.0f; });
    }

    const double sampleRate;

private:
    dsp::SpectrumAnalyser analyser { dsp::modulation::Follower::frameSize };
    juce::AudioBuffer<float> block;
};
} // namespace velqo::test
