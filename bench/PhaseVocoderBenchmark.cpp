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

#include <chrono>
#include <cmath>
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
BENCHMARK (phaseVocoderTransforms)->ArgName ("resolution")->Arg (0)->Arg (1)->Arg (2);
