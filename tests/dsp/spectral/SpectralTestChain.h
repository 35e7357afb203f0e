/*
 * Runs host blocks through a complete transform chain that leaves the spectrum alone, so that the
 * output can be compared with the delayed input. The manager holds the setup on which both FIFOs
 * are built, and its sizes select the transform and window for each frame. One of the prepare
 * methods has to run before process, as it also sizes the FIFOs and the frame storage. Counters
 * record the frames read and the setup changes for the tests to inspect.
 */
#pragma once

#include "dsp/fft/RealFFT.h"
#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace velqo::test
{
/** The whole short-time chain with the spectrum left unchanged, in a product's
    order: manager, input FIFO, Hann-windowed forward transform scaled by 4 / N,
    inverse scaled by 0.25 with the window again, overlap-add, manager. The
    analysis frame is read and transformed too, as a product does. */
class SpectralTestChain
{
public:
    static constexpr int numSizes = 6; // 256 .. 8192

    SpectralTestChain()
    {
        // Transforms and windows for the powers of two from 256 to 8192 are built up front, so a
        // change of resolution on the audio thread picks existing ones.
        for (int level = 0; level < numSizes; ++level)
        {
            const auto size = 256 << level;
            ffts[static_cast<size_t> (level)] = std::make_unique<dsp::fd::RealFFT> (size);
            windows[static_cast<size_t> (level)].setSize (1, size);
            dsp::fd::fillHannWindow (juce::dsp::AudioBlock<float> (windows[static_cast<size_t> (level)]), true);
        }

        // Samples queued for the old frame and hop sizes do not suit the new ones, so both FIFOs
        // start afresh. The lambda holds `this`, so the chain must stay at its address.
        manager.onSetupChanged = [this] {
            ++setupChanges;
            input.reset();
            output.resetWithGain();
        };
    }

    void prepare (double sampleRate, int blockSize, int numChannels, int resolution)
    {
        manager.prepare (sampleRate, blockSize, resolution, false);
        resizeMembers (blockSize, numChannels);
    }

    void prepareBySize (double sampleRate, int blockSize, int numChannels, int size, int overlap)
    {
        manager.prepareBySize (sampleRate, blockSize, size, overlap);
        resizeMembers (blockSize, numChannels);
    }

    /** One host block, in place. [audio thread] */
    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        manager.process (buffer);
        input.push (buffer);

        // The sizes are read after manager.process, which may just have installed a new setup, and
        // the frames are counted after the push. With blocks of 512 and a hop of 128, a steady
        // stream gives 4 frames per block.
        const auto& setup = manager.getSetup();
        const auto frames = input.framesAvailable();
        const auto channels = static_cast<size_t> (input.getNumChannels());

        auto frame = juce::dsp::AudioBlock<float> (frameStorage).getSubBlock (0, static_cast<size_t> (setup.frameSize)).getSubsetChannelBlock (0, channels);
        auto fftFrame = juce::dsp::AudioBlock<float> (fftStorage).getSubBlock (0, static_cast<size_t> (setup.fftSize)).getSubsetChannelBlock (0, channels);

        for (int i = 0; i < frames; ++i)
        {
            if (input.readFftFrame (fftFrame))
            {
                ++fftFramesRead;
                forward (fftFrame, setup.fftSize);
            }
            else
            {
                // A missing analysis frame does not hold up the synthesis frame, which is still
                // read and added below.
                ++fftFramesMissed;
            }

            input.readFrame (frame);
            ++framesRead;
            forward (frame, setup.frameSize);
            inverse (frame, setup.frameSize);
            output.addFrame (frame);
        }

        output.readBlock (buffer);
        manager.finishBlock (buffer);
    }

    /** The spectrum of the last analysis frame read. */
    juce::dsp::AudioBlock<float> getFftFrame() { return juce::dsp::AudioBlock<float> (fftStorage); }

    // Declared before both FIFOs, because members are initialised in this order and the FIFOs take
    // the manager's setup in their initialisers.
    dsp::fd::SpectralProcessingManager manager;
    dsp::fd::FrameInputBuffer input { manager.getSetup() };
    dsp::fd::OverlapAddBuffer output { manager.getSetup() };

    int setupChanges = 0;
    int framesRead = 0;
    int fftFramesRead = 0;
    int fftFramesMissed = 0;

    static int levelOf (int size) noexcept
    {
        int level = 0;
        // 2048 gives level 3, since 256 << 3 = 2048. Anything above 8192 stops at level 5, which
        // keeps the index inside the arrays.
        while ((256 << level) < size && level < numSizes - 1)
            ++level;

        return level;
    }

private:
    void resizeMembers (int blockSize, int numChannels)
    {
        input.resize (blockSize, numChannels);
        output.resize (blockSize, numChannels);

        // Storage for the largest frame rather than the current one means that a later change of
        // setup needs no allocation.
        const auto maxSize = manager.getSetup().maxFrameSize;
        frameStorage.setSize (numChannels, maxSize);
        fftStorage.setSize (numChannels, maxSize);
    }

    void forward (juce::dsp::AudioBlock<float>& block, int size) noexcept
    {
        const auto level = static_cast<size_t> (levelOf (size));
        const auto* const window = windows[level].getReadPointer (0);
        // Under a Hann window, a bin-centred sine of amplitude A peaks at A * N / 4, so 4 / N
        // makes the bin show A itself.
        const auto scale = 4.0f / static_cast<float> (size);

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* const samples = block.getChannelPointer (channel);
            juce::FloatVectorOperations::multiply (samples, window, size);
            ffts[level]->forward (samples);
            juce::FloatVectorOperations::multiply (samples, scale, size);
        }
    }

    void inverse (juce::dsp::AudioBlock<float>& block, int size) noexcept
    {
        const auto level = static_cast<size_t> (levelOf (size));
        const auto* const window = windows[level].getReadPointer (0);

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* const samples = block.getChannelPointer (channel);
            ffts[level]->inverse (samples);
            juce::FloatVectorOperations::multiply (samples, window, size);
            // Together with the 4 / N of the forward step this leaves 1 / N, the usual factor for
            // a transform pair. The window applied twice is made up for by the overlap-add gain.
            juce::FloatVectorOperations::multiply (samples, 0.25f, size);
        }
    }

    std::array<std::unique_ptr<dsp::fd::RealFFT>, numSizes> ffts;
    std::array<juce::AudioBuffer<float>, numSizes> windows;
    juce::AudioBuffer<float> frameStorage;
    juce::AudioBuffer<float> fftStorage;
};
} // namespace velqo::test
