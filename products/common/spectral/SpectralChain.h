#pragma once

#include "core/transport/TransportState.h"
#include "dsp/phasevocoder/MultiResolutionSTFT.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/phasevocoder/SinusoidalSynthesis.h"
#include "dsp/phasevocoder/SpectralAnalysis.h"
#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo::products
{
/** The short-time analysis and resynthesis loop that the spectral products
    run per block: the spectral manager's fades and set-up changes around an
    input FIFO, the analysis of every hop into the spectral frame, the
    product's effects, the sinusoidal resynthesis and the overlap-add.

    The product passes its effects as a hooks object with three members, each
    taking the frame (dsp::fd::PhaseVocoder&) once per hop:
    - process: between analysis and synthesis (the frame's planes);
    - afterSynthesis: on the synthesised spectra of both channels;
    - beforeInverse: after a mono output's two channels were averaged. */
class SpectralChain
{
public:
    SpectralChain();

    SpectralChain (const SpectralChain&) = delete;
    SpectralChain& operator= (const SpectralChain&) = delete;

    /** Sizes everything for the format and sets up by resolution, dropping a
        change still pending. Does not call the manager's listener.
        [host's prepare call, audio stopped] */
    void prepare (double sampleRate, int blockSize, int resolution, bool flag, int numInputs, int numOutputs);

    /** The same, set up by an explicit frame size and overlap (no long
        analysis window). [host's prepare call, audio stopped] */
    void prepareBySize (double sampleRate, int blockSize, int size, int overlap, int numInputs, int numOutputs);

    /** Empties the FIFOs, the frame and the analysis and synthesis histories
        for the current set-up, and takes the overlap-add gain of its overlap.
        [audio thread, from the set-up listener] */
    void reset() noexcept;

    /** Runs one block in place. The transport's position is moved to each
        hop's start within the block while that hop is processed, and back to
        the block's start afterwards. [audio thread] */
    template <typename Hooks>
    void process (juce::AudioBuffer<float>& block, utilities::TransportState& transport, Hooks& hooks) noexcept
    {
        manager.process (block);
        input.push (block);

        const auto& setup = manager.getSetup();
        const auto frames = input.framesAvailable();

        for (int frame = 0; frame < frames; ++frame)
        {
            transport.setPosition (static_cast<juce::int64> (frame) * setup.hopSize);
            analyseNextFrame();
            hooks.process (store);
            synthesis.synthesize (store);
            hooks.afterSynthesis (store);

            if (numOutputChannels == 1)
                averageSpectraIntoFirstChannel();

            hooks.beforeInverse (store);
            synthesiseNextFrame();
        }

        transport.setPosition (0);
        output.readBlock (block);
        manager.finishBlock (block);
    }

    dsp::fd::SpectralProcessingManager& getManager() noexcept { return manager; }
    const dsp::fd::SpectralProcessingManager& getManager() const noexcept { return manager; }
    const dsp::fd::OverlapAddBuffer& getOutput() const noexcept { return output; }
    const dsp::fd::SpectralProcessingSetup& getSetup() const noexcept { return manager.getSetup(); }
    dsp::fd::PhaseVocoder& getFrame() noexcept { return store; }
    dsp::fd::SpectralAnalysis& getAnalysis() noexcept { return analysis; }
    dsp::fd::SinusoidalSynthesis& getSynthesis() noexcept { return synthesis; }
    dsp::fd::MultiResolutionSTFT& getTransform() noexcept { return stft; }
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }

private:
    void resizeBuffers (int blockSize, int numInputs, int numOutputs);
    void analyseNextFrame() noexcept;
    void averageSpectraIntoFirstChannel() noexcept;
    void synthesiseNextFrame() noexcept;

    dsp::fd::SpectralProcessingManager manager;
    dsp::fd::FrameInputBuffer input { manager.getSetup() };
    dsp::fd::OverlapAddBuffer output { manager.getSetup() };
    dsp::fd::PhaseVocoder store { manager.getSetup() };
    dsp::fd::MultiResolutionSTFT stft;
    dsp::fd::SpectralAnalysis analysis { manager.getSetup() };
    dsp::fd::SinusoidalSynthesis synthesis { manager.getSetup() };
    int numInputChannels = 2;
    int numOutputChannels = 2;
};
} // namespace velqo::products
