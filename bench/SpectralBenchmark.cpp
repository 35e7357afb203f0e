/*
 * Measures a stereo stream passing through windowed transforms and overlap-add with its spectrum
 * left alone. The manager's prepare settles the set-up, which then sizes the stream buffers,
 * transforms and frames, so it has to run first. In each pass a block goes through the manager
 * into the input buffer, comes out as however many frames are ready, and each frame is
 * transformed, inverted and added to the output, from which the block is read back.
 */
#include "dsp/fft/RealFFT.h"
#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace
{
namespace fd = velqo::dsp::fd;

/** One size of windowed transform, scaled so that forward then inverse is the identity under overlap-add. */
struct Transform
{
    explicit Transform (int newSize) : size (newSize), fft (newSize), window (1, newSize)
    {
        fd::fillHannWindow (juce::dsp::AudioBlock<float> (window), true);
    }

    // Works in place: the windowed samples of each channel are replaced by their spectrum, which
    // is scaled over the same `size` floats. Every channel uses the one window, so the block needs
    // at least `size` samples per channel.
    void forward (juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* const samples = block.getChannelPointer (channel);
            juce::FloatVectorOperations::multiply (samples, window.getReadPointer (0), size);
            fft.forward (samples);
            // Together with the 0.25 in inverse this makes 1/size, the factor an unnormalised
            // transform pair needs: for a size of 2048, 4/2048 * 0.25 = 1/2048.
            juce::FloatVectorOperations::multiply (samples, 4.0f / static_cast<float> (size), size);
        }
    }

    void inverse (juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* const samples = block.getChannelPointer (channel);
            fft.inverse (samples);
            // The window is applied a second time, so a sample where it is 0.5 comes back weighted
            // by 0.25; the overlapping frames have to make up for the squared window.
            juce::FloatVectorOperations::multiply (samples, window.getReadPointer (0), size);
            juce::FloatVectorOperations::multiply (samples, 0.25f, size);
        }
    }

    int size;
    fd::RealFFT fft;
    juce::AudioBuffer<float> window;
};

/** Analysis and resynthesis of a stereo stream at 48 kHz, 512-sample blocks,
    spectrum unchanged, at resolution state.range (0). Both frames of every pass
    are transformed, as a product's frame loop does; "realtime" is seconds of
    audio processed per second. */
void spectralRoundTrip (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;

    fd::SpectralProcessingManager manager;
    manager.prepare (sampleRate, blockSize, static_cast<int> (state.range (0)), false);
    const auto& setup = manager.getSetup();

    fd::FrameInputBuffer input (setup);
    fd::OverlapAddBuffer output (setup);
    input.resize (blockSize, numChannels);
    output.resize (blockSize, numChannels);

    Transform frameTransform (setup.frameSize);
    Transform fftTransform (setup.fftSize);
    juce::AudioBuffer<float> frameBuffer (numChannels, setup.frameSize);
    juce::AudioBuffer<float> fftBuffer (numChannels, setup.fftSize);
    auto frame = juce::dsp::AudioBlock<float> (frameBuffer);
    auto fftFrame = juce::dsp::AudioBlock<float> (fftBuffer);

    juce::AudioBuffer<float> signal (numChannels, blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::Random random (1);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            signal.setSample (channel, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        // The pass ends with the output written over buffer, so the same noise is restored each
        // time; `true` keeps the existing allocation.
        buffer.makeCopyOf (signal, true);

        manager.process (buffer);
        input.push (buffer);

        // The count is taken once per block and may be zero, in which case only the read below
        // runs.
        for (auto frames = input.framesAvailable(); frames > 0; --frames)
        {
            // The spectrum of this longer frame goes nowhere: the transform is here for its cost,
            // and is skipped when no frame is delivered.
            if (input.readFftFrame (fftFrame))
                fftTransform.forward (fftFrame);

            input.readFrame (frame);
            frameTransform.forward (frame);
            frameTransform.inverse (frame);
            output.addFrame (frame);
        }

        output.readBlock (buffer);
        manager.finishBlock (buffer);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["frame"] = static_cast<double> (setup.frameSize);
    state.counters["fft"] = static_cast<double> (setup.fftSize);
    // kIsRate divides the audio seconds by the measured time: 9375 passes are 9375 * 512 / 48000 =
    // 100 s of audio, so a run of 2 s reports 50.
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (spectralRoundTrip)->ArgName ("resolution")->Arg (0)->Arg (1)->Arg (2);
