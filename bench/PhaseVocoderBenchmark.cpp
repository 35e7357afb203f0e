#include "dsp/effects/PitchShift.h"
#include "dsp/fft/RealFFT.h"
#include "dsp/phasevocoder/MultiResolutionSTFT.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/phasevocoder/SinusoidalSynthesis.h"
#include "dsp/phasevocoder/SpectralAnalysis.h"
#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

/** Analysis and resynthesis of a stereo stream in a product's frame order,
    with the description left unchanged or, with a pitch shifter, moved by it
    between analysis and synthesis. */
struct PhaseVocoderChain
{
    explicit PhaseVocoderChain (int resolution, fd::fx::PitchShift* shifterToUse = nullptr)
        : shifter (shifterToUse)
    {
        manager.prepare (sampleRate, blockSize, resolution, false);
        input.resize (blockSize, numChannels);
        output.resize (blockSize, numChannels);
        stft.setNumChannels (numChannels, numChannels);
        store.prepare();
        analysis.prepare (numChannels);
        synthesis.prepare();
        synthesis.setRandomSeed (1);
    }

    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto& setup = manager.getSetup();
        manager.process (buffer);
        input.push (buffer);

        for (auto frames = input.framesAvailable(); frames > 0; --frames)
        {
            if (input.readFftFrame (store.getFftFrame()))
            {
                stft.forward (store.getFftFrame(), store.getFftSpectrum(), setup.fftSize);
                analysis.analyseFftFrame (store);
            }

            input.readFrame (store.getFrame());
            stft.forward (store.getFrame(), store.getFrameSpectrum(), setup.frameSize);
            analysis.analyseFrame (store);

            if (shifter != nullptr)
                shifter->process (store);

            synthesis.synthesize (store);
            stft.inverse (store.getFrameSpectrum(), store.getFrame(), setup.frameSize);
            output.addFrame (store.getFrame());
        }

        output.readBlock (buffer);
        manager.finishBlock (buffer);
    }

    fd::fx::PitchShift* shifter;
    fd::SpectralProcessingManager manager;
    fd::FrameInputBuffer input { manager.getSetup() };
    fd::OverlapAddBuffer output { manager.getSetup() };
    fd::MultiResolutionSTFT stft;
    fd::PhaseVocoder store { manager.getSetup() };
    fd::SpectralAnalysis analysis { manager.getSetup() };
    fd::SinusoidalSynthesis synthesis { manager.getSetup() };
};

/** The bare transforms the chain needs per block: for every pass and channel
    one forward transform of the analysis frame and one forward and one inverse
    transform of the synthesis frame. */
struct TransformWork
{
    explicit TransformWork (const fd::SpectralProcessingSetup& setup)
        : passes (blockSize / setup.hopSize),
          fftFrame (setup.fftSize),
          frame (setup.frameSize),
          fftInput (static_cast<size_t> (setup.fftSize)),
          fftData (static_cast<size_t> (numChannels * setup.fftSize)),
          frameData (static_cast<size_t> (numChannels * setup.frameSize))
    {
        juce::Random random (2);
        for (auto& x : fftInput)
            x = random.nextFloat() - 0.5f;
        for (auto& x : frameData)
            x = random.nextFloat() - 0.5f;
    }

    void processBlock() noexcept
    {
        const auto fftSize = static_cast<size_t> (fftFrame.getSize());
        const auto frameSize = static_cast<size_t> (frame.getSize());
        const auto inverseScale = 1.0f / static_cast<float> (frameSize);

        for (int pass = 0; pass < passes; ++pass)
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
            {
                auto* const analysisFrame = fftData.data() + channel * fftSize;
                auto* const synthesisFrame = frameData.data() + channel * frameSize;

                // A frame is read from the FIFO before each transform; the
                // synthesis frame comes back from its own round trip unchanged.
                fftFrame.forward (fftInput.data(), analysisFrame);
                frame.forward (synthesisFrame);
                frame.inverse (synthesisFrame);
                juce::FloatVectorOperations::multiply (synthesisFrame, inverseScale, static_cast<int> (frameSize));
            }
        }
    }

    int passes;
    fd::RealFFT fftFrame;
    fd::RealFFT frame;
    std::vector<float> fftInput;
    std::vector<float> fftData;
    std::vector<float> frameData;
};

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));
}

void setCounters (benchmark::State& state, const fd::SpectralProcessingSetup& setup)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["frame"] = static_cast<double> (setup.frameSize);
    state.counters["fft"] = static_cast<double> (setup.fftSize);

    // Seconds of stereo audio processed per second: the real-time factor.
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

/** The whole analysis and resynthesis chain at 48 kHz stereo, 512-sample
    blocks, resolution state.range (0), on noise (many partials and a full
    residual). "xTransforms" is its time over that of the bare transforms it
    needs, timed for as many blocks right after. */
void phaseVocoderChain (benchmark::State& state)
{
    PhaseVocoderChain chain (static_cast<int> (state.range (0)));
    TransformWork transforms (chain.manager.getSetup());

    juce::AudioBuffer<float> signal (numChannels, blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    fillNoise (signal);

    using Clock = std::chrono::steady_clock;
    const auto chainStart = Clock::now();

    for (auto _ : state)
    {
        buffer.makeCopyOf (signal, true);
        chain.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double> chainTime = Clock::now() - chainStart;

    const auto transformStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        transforms.processBlock();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> transformTime = Clock::now() - transformStart;

    setCounters (state, chain.manager.getSetup());
    state.counters["xTransforms"] = transformTime.count() > 0.0 ? chainTime.count() / transformTime.count() : 0.0;
}

/** The chain with a pitch shifter between analysis and synthesis, as a
    product runs it: once per block the maps are rebuilt from a two-channel
    curve table (a different curve per channel, one octave of range, a
    frequency range of 1 kHz and an offset of 3 semitones) with equal loudness
    on; every frame is moved. "xTransforms" as for the unshifted chain. */
void pitchShiftChain (benchmark::State& state)
{
    PhaseVocoderChain chain (static_cast<int> (state.range (0)));
    fd::fx::PitchShift shifter (chain.manager.getSetup());
    shifter.prepare (numChannels);
    shifter.setEqualLoudness (1.0f);
    chain.shifter = &shifter;
    TransformWork transforms (chain.manager.getSetup());

    juce::AudioBuffer<float> curves (numChannels, fd::fx::PitchShift::curveTableSize);
    for (int i = 0; i < curves.getNumSamples(); ++i)
    {
        const auto x = static_cast<double> (i) / (curves.getNumSamples() - 1);
        curves.setSample (0, i, static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * x)));
        curves.setSample (1, i, static_cast<float> (0.5 * std::cos (juce::MathConstants<double>::pi * x)));
    }
    const juce::dsp::AudioBlock<const float> curveTable (curves);

    juce::AudioBuffer<float> signal (numChannels, blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    fillNoise (signal);

    using Clock = std::chrono::steady_clock;
    const auto chainStart = Clock::now();

    for (auto _ : state)
    {
        buffer.makeCopyOf (signal, true);
        shifter.update (curveTable, 1.0f, 3.0f, 1000.0f, 0.0f, 0.0f, 1.0f);
        shifter.setEqualLoudness (1.0f);
        chain.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double> chainTime = Clock::now() - chainStart;

    const auto transformStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        transforms.processBlock();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> transformTime = Clock::now() - transformStart;

    setCounters (state, chain.manager.getSetup());
    state.counters["xTransforms"] = transformTime.count() > 0.0 ? chainTime.count() / transformTime.count() : 0.0;
}

/** A few seconds of a music-like stereo mix: a chord of four notes with
    decaying harmonics, each channel slightly detuned with a gentle vibrato,
    over a noise floor about 30 dB down. Blocks are taken from it in turn, so
    the frames see a changing signal rather than one block repeated. */
juce::AudioBuffer<float> makeMusicLikeMixUncached (int length)
{
    juce::AudioBuffer<float> mix (numChannels, length);
    mix.clear();

    constexpr double notes[] = { 110.0, 164.81, 277.18, 440.0 };
    constexpr int harmonics = 8;
    juce::Random random (7);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const samples = mix.getWritePointer (channel);
        const auto detune = 1.0 + 0.002 * channel;

        for (const auto note : notes)
        {
            for (int h = 1; h <= harmonics; ++h)
            {
                const auto frequency = note * h * detune;
                const auto amplitude = 0.12 / h;
                const auto phase = random.nextDouble() * juce::MathConstants<double>::twoPi;
                auto angle = phase;

                for (int n = 0; n < length; ++n)
                {
                    // Vibrato of 0.3 % at 5 Hz.
                    const auto t = static_cast<double> (n) / sampleRate;
                    const auto instantaneous = frequency * (1.0 + 0.003 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * t));
                    angle += juce::MathConstants<double>::twoPi * instantaneous / sampleRate;
                    samples[n] += static_cast<float> (amplitude * std::sin (angle));
                }
            }
        }

        for (int n = 0; n < length; ++n)
            samples[n] += 0.02f * (random.nextFloat() - 0.5f);
    }

    return mix;
}

const juce::AudioBuffer<float>& makeMusicLikeMix (int length)
{
    // Made once: every benchmark of the mix reads the same four seconds.
    static const auto mix = makeMusicLikeMixUncached (length);
    jassert (mix.getNumSamples() == length);
    return mix;
}

/** The median of some durations in seconds (reorders them). */
double medianSeconds (std::vector<double>& seconds)
{
    if (seconds.empty())
        return 0.0;

    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t> (seconds.size() / 2);
    std::nth_element (seconds.begin(), middle, seconds.end());
    return *middle;
}

/** The chain on the music-like mix, timed block by block against the FFT
    floor (the bare transforms the same blocks need), the two interleaved so
    that both see the same machine load, and compared by their median block
    times, which a busy machine disturbs least. "xFloor" is the chain's time
    over the floor's, "nsPerHop" the chain's time per hop (both channels),
    "cpuPerAudioSecond" and "floorPerAudioSecond" CPU seconds per second of
    stereo audio. With state.range (1) set, the chain runs with the pitch
    shifter as in pitchShiftChain. */
void musicChain (benchmark::State& state)
{
    PhaseVocoderChain chain (static_cast<int> (state.range (0)));
    fd::fx::PitchShift shifter (chain.manager.getSetup());
    const auto shifted = state.range (1) != 0;

    juce::AudioBuffer<float> curves (numChannels, fd::fx::PitchShift::curveTableSize);
    for (int i = 0; i < curves.getNumSamples(); ++i)
    {
        const auto x = static_cast<double> (i) / (curves.getNumSamples() - 1);
        curves.setSample (0, i, static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * x)));
        curves.setSample (1, i, static_cast<float> (0.5 * std::cos (juce::MathConstants<double>::pi * x)));
    }
    const juce::dsp::AudioBlock<const float> curveTable (curves);

    if (shifted)
    {
        shifter.prepare (numChannels);
        shifter.setEqualLoudness (1.0f);
        chain.shifter = &shifter;
    }

    TransformWork transforms (chain.manager.getSetup());

    constexpr int mixBlocks = 375; // four seconds
    const auto& mix = makeMusicLikeMix (mixBlocks * blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    using Clock = std::chrono::steady_clock;
    std::vector<double> chainTimes, floorTimes;
    chainTimes.reserve (1 << 16);
    floorTimes.reserve (1 << 16);
    int block = 0;

    for (auto _ : state)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, mix, channel, block * blockSize, blockSize);

        block = (block + 1) % mixBlocks;

        const auto chainStart = Clock::now();

        if (shifted)
        {
            shifter.update (curveTable, 1.0f, 3.0f, 1000.0f, 0.0f, 0.0f, 1.0f);
            shifter.setEqualLoudness (1.0f);
        }

        chain.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();

        const auto floorStart = Clock::now();
        transforms.processBlock();
        benchmark::ClobberMemory();
        const auto floorEnd = Clock::now();

        const auto chainSeconds = std::chrono::duration<double> (floorStart - chainStart).count();
        chainTimes.push_back (chainSeconds);
        floorTimes.push_back (std::chrono::duration<double> (floorEnd - floorStart).count());
        state.SetIterationTime (chainSeconds);
    }

    const auto chainBlock = medianSeconds (chainTimes);
    const auto floorBlock = medianSeconds (floorTimes);
    const auto blockSeconds = blockSize / sampleRate;
    const auto hopsPerBlock = static_cast<double> (blockSize / chain.manager.getSetup().hopSize);

    setCounters (state, chain.manager.getSetup());
    state.counters["xFloor"] = floorBlock > 0.0 ? chainBlock / floorBlock : 0.0;
    state.counters["floorPerAudioSecond"] = floorBlock / blockSeconds;
    state.counters["cpuPerAudioSecond"] = chainBlock / blockSeconds;
    state.counters["nsPerHop"] = 1.0e9 * chainBlock / hopsPerBlock;
}

/** The bare transforms alone, for the same block and resolution. */
void phaseVocoderTransforms (benchmark::State& state)
{
    fd::SpectralProcessingManager manager;
    manager.prepare (sampleRate, blockSize, static_cast<int> (state.range (0)), false);
    TransformWork transforms (manager.getSetup());

    for (auto _ : state)
    {
        transforms.processBlock();
        benchmark::ClobberMemory();
    }

    setCounters (state, manager.getSetup());
}
} // namespace




BENCHMARK (phaseVocoderChain)->ArgName ("resolution")->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (pitchShiftChain)->ArgName ("resolution")->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (musicChain)->ArgNames ({ "resolution", "shifted" })->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->UseManualTime();
BENCHMARK (phaseVocoderTransforms)->ArgName ("resolution")->Arg (0)->Arg (1)->Arg (2);
