/*
 * Runs audio blocks through analysis and resynthesis so that tests can inspect the signal, the
 * store and the counters. process feeds a block to the input buffer, handles each frame that has
 * become available, and then reads the overlapped output back into the same block. The stages
 * exchange data through the one store, whose frame and frame spectrum first carry the input and
 * are then overwritten with the output. One of the prepare methods must run before the first
 * block.
 */
#pragma once

#include "dsp/phasevocoder/MultiResolutionSTFT.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/phasevocoder/SinusoidalSynthesis.h"
#include "dsp/phasevocoder/SpectralAnalysis.h"
#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace velqo::test
{
/** The whole analysis and resynthesis chain in a product's order, with the
    description left unchanged: manager, input FIFO, forward transforms of both
    frames (the synthesis frame's mean handed to the store), analysis, (mono: channel 0 copied to 1), sinusoidal synthesis,
    inverse transform, overlap-add, manager. */
class PhaseVocoderTestChain
{
public:
    explicit PhaseVocoderTestChain (juce::int64 seed = 1)
    {
        synthesis.setRandomSeed (seed);

        // The callback captures this, so the chain must stay at its address; a copy's callback
        // would still act on the first object.
        manager.onSetupChanged = [this] {
            ++setupChanges;
            resetMembers();
        };
    }

    void prepare (double sampleRate, int blockSize, int inputs, int resolution)
    {
        // The manager goes first, as the other members size themselves from its set-up.
        manager.prepare (sampleRate, blockSize, resolution, false);
        prepareMembers (blockSize, inputs);
    }

    void prepareBySize (double sampleRate, int blockSize, int inputs, int size, int overlap)
    {
        manager.prepareBySize (sampleRate, blockSize, size, overlap);
        prepareMembers (blockSize, inputs);
    }

    /** One host block of (at least) two channels, in place. [audio thread] */
    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        manager.process (buffer);
        input.push (buffer);

        const auto& setup = manager.getSetup();

        // The number of frames is taken once and each pass consumes one. A block of 512 samples at
        // hop 128 brings four hops; a block shorter than a hop may bring none.
        for (auto frames = input.framesAvailable(); frames > 0; --frames)
        {
            // The longer analysis frame is not ready on each hop. Without a new one its previous
            // partials stay in the store, and analyseFrame, which runs afterwards, combines them
            // with its own.
            if (input.readFftFrame (store.getFftFrame()))
            {
                stft.forward (store.getFftFrame(), store.getFftSpectrum(), setup.fftSize);
                analysis.analyseFftFrame (store);
                ++fftFramesAnalysed;
            }

            input.readFrame (store.getFrame());
            stft.forward (store.getFrame(), store.getFrameSpectrum(), setup.frameSize);

            // getLastMean belongs to the latest forward transform. It must be read here, after the
            // synthesis frame's transform and not after that of the analysis frame.
            for (int channel = 0; channel < dsp::fd::PhaseVocoder::numChannels; ++channel)
                store.setFrameMean (channel, stft.getLastMean (channel));

            analysis.analyseFrame (store);

            // With one input only channel 0 has been analysed. Copying before the hook lets
            // afterAnalysis see and change both channels.
            if (numInputs == 1)
                store.duplicateFirstChannel();

            // An empty std::function would throw when called, which in this noexcept method ends
            // the program.
            if (afterAnalysis)
                afterAnalysis (store);

            synthesis.synthesize (store);
            stft.inverse (store.getFrameSpectrum(), store.getFrame(), setup.frameSize);
            output.addFrame (store.getFrame());
            ++framesSynthesised;
        }

        output.readBlock (buffer);
        manager.finishBlock (buffer);
    }

    int getLatency() const noexcept { return manager.getSetup().fftSize; }

    // Declared first because the members below bind to its set-up while they are constructed.
    dsp::fd::SpectralProcessingManager manager;
    dsp::fd::FrameInputBuffer input { manager.getSetup() };
    dsp::fd::OverlapAddBuffer output { manager.getSetup() };
    dsp::fd::MultiResolutionSTFT stft;
    dsp::fd::PhaseVocoder store { manager.getSetup() };
    dsp::fd::SpectralAnalysis analysis { manager.getSetup() };
    dsp::fd::SinusoidalSynthesis synthesis { manager.getSetup() };

    /** Called for every frame between analysis and synthesis (set it before processing). */
    std::function<void (dsp::fd::PhaseVocoder&)> afterAnalysis;

    int numInputs = 2;
    int setupChanges = 0;
    // Both frame counters run from construction on; neither prepare nor resetMembers sets them
    // back.
    int framesSynthesised = 0;
    int fftFramesAnalysed = 0;

private:
    // The input side follows the number of inputs, while the output always has both channels,
    // since mono is duplicated before synthesis.
    void prepareMembers (int blockSize, int inputs)
    {
        numInputs = inputs;
        input.resize (blockSize, inputs);
        output.resize (blockSize, dsp::fd::PhaseVocoder::numChannels);
        stft.setNumChannels (inputs, dsp::fd::PhaseVocoder::numChannels);
        store.prepare();
        analysis.prepare (inputs);
        synthesis.prepare();
    }

    void resetMembers() noexcept
    {
        input.reset();
        output.resetWithGain();
        store.reset();
        analysis.reset();
        synthesis.reset();
    }
};
} // namespace velqo::test
