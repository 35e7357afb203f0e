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
/** The short-time analysis and resynthesis loop of Vismeran: the products'
    shared chain, able to run by resolution or by an explicit size and
    overlap (the "Lush" set-up), with the output's overlap gain following the
    overlap of every set-up.

    The hooks object has the same three members as the shared chain's, each
    taking the frame (dsp::fd::PhaseVocoder&) once per hop: process (between
    analysis and synthesis), afterSynthesis (on both synthesised spectra) and
    beforeInverse (after a mono output's two channels were averaged). */
class BlurSpectralChain
{
public:
    /** The set-up a preparation applies. */
    struct Format
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        int numInputs = 2;
        int numOutputs = 2;
    };

    BlurSpectralChain() = default;

    BlurSpectralChain (const BlurSpectralChain&) = delete;
    BlurSpectralChain& operator= (const BlurSpectralChain&) = delete;

    /** Sizes everything for the format and sets up by resolution, dropping a
        change still pending. Does not call the manager's listener.
        [host's prepare call, audio stopped] */
    void prepareByResolution (const Format& format, int resolution, bool flag);

    /** The same, set up by size and overlap (no long analysis window).
        [host's prepare call, audio stopped] */
    void prepareBySize (const Format& format, int size, int overlap);

    /** Empties the FIFOs, the frame and the analysis and synthesis histories
        for the current set-up, and takes its overlap gain. [audio thread, from
        the set-up listener] */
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
    const dsp::fd::SpectralProcessingSetup& getSetup() const noexcept { return manager.getSetup(); }
    dsp::fd::PhaseVocoder& getFrame() noexcept { return store; }
    const dsp::fd::OverlapAddBuffer& getOutput() const noexcept { return output; }
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }

private:
    void resizeBuffers (const Format& format);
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
