#pragma once

#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace velqo::dsp::fd
{
/** Renders a frame's spectrum from the peak table and the residual of the
    frame store: each partial continues its phase from the previous frame's
    partial at the same or a neighbouring slot and is drawn into the five bins
    around its frequency with the Hann window's spectral shape; the residual is
    added with random phases.

    prepare runs in the host's prepare; the rest on the audio thread,
    allocation-free. */
class SinusoidalSynthesis
{
public:
    /** The seed of the residual's random phases unless another is set. */
    static constexpr juce::int64 defaultSeed = 0x5eed;

    /** The residual's phases start from defaultSeed. [message thread] */
    explicit SinusoidalSynthesis (const SpectralProcessingSetup& setupToUse);

    SinusoidalSynthesis (const SinusoidalSynthesis&) = delete;
    SinusoidalSynthesis& operator= (const SinusoidalSynthesis&) = delete;

    /** Sizes the previous-frame rows for two channels of maxFftBins slots,
        cleared. [message thread, audio stopped] */
    void prepare();

    /** Forgets the previous frame: every partial starts again from its
        analysis phase, the random phases from the seed. [audio thread] */
    void reset() noexcept;

    /** propagatePhases, renderPeaks and addResidual, in this order. [audio thread] */
    void synthesize (PhaseVocoder& store) noexcept;

    /** Synthesis phases of the partials, wrapped into the peak phase row; the
        table becomes the previous frame. [audio thread] */
    void propagatePhases (PhaseVocoder& store) noexcept;

    /** Clears the synthesis frame's spectrum and draws the partials into it. [audio thread] */
    void renderPeaks (PhaseVocoder& store) noexcept;

    /** A frame no effect changed (the store is as analysed) gets the residual
        as the analysis left it, phase and all, below 20 Hz too, and so does
        one whose effect wrote a coherent residual; any other the residual
        magnitudes from frameBin20 up with random phases, times the
        incoherent gain. Both times the residual gain. [audio thread] */
    void addResidual (PhaseVocoder& store) noexcept;

    /** sqrt (frameOverlap): what frames of random phases need on top of the
        overlap-add's gain, which is set for frames that add up coherently
        (Hann squared over R frames sums to 3R / 8; random phases sum by power
        to its square root), so that the residual keeps the power it had. */
    float getIncoherentGain() const noexcept;

    /** Restarts the residual's random phases from `newSeed`, now and after
        every reset. [audio thread or before processing] */
    void setRandomSeed (juce::int64 newSeed) noexcept
    {
        seed = newSeed;
        random.setSeed (seed);
    }

    void setPeakGain (float gain) noexcept { peakGain = gain; }
    void setResidualGain (float gain) noexcept { residualGain = gain; }
    float getPeakGain() const noexcept { return peakGain; }
    float getResidualGain() const noexcept { return residualGain; }

    /** The peak table of the previous frame (channel, slot). */
    const float* getPreviousAmplitudes (int channel) const noexcept { return previousAmplitude.getReadPointer (channel); }
    const float* getPreviousFrequencies (int channel) const noexcept { return previousFrequency.getReadPointer (channel); }
    const float* getPreviousPhases (int channel) const noexcept { return previousPhase.getReadPointer (channel); }

private:
    int findPartner (int slot, float frequency, const float* previousAmplitudes, const float* previousFrequencies) const noexcept;
    void findOccupiedSlots (PhaseVocoder& store) noexcept;
    void propagateOccupied (PhaseVocoder& store, bool thenRender) noexcept;
    void renderOccupied (PhaseVocoder& store) noexcept;
    void drawGathered (PhaseVocoder& store, int channel, int count) noexcept;

    const SpectralProcessingSetup* setup;

    juce::AudioBuffer<float> previousAmplitude;
    juce::AudioBuffer<float> previousFrequency;
    juce::AudioBuffer<float> previousPhase;

    // The slots that may hold partials in the current frame (the store's list)
    // and those that held one in the previous frame, per channel: a peak table
    // is mostly empty, so only these are visited.
    std::array<const int*, PhaseVocoder::numChannels> currentSlots {};
    std::array<int, PhaseVocoder::numChannels> numCurrentSlots {};
    std::vector<int> previousSlots;
    std::array<int, PhaseVocoder::numChannels> numPreviousSlots {};
    int slotStride = 0;

    // Per partial or bin: amplitudes, positions, phases and their sines and cosines.
    std::vector<float> amplitudeScratch;
    std::vector<float> positionScratch;
    std::vector<float> phaseScratch;
    std::vector<float> sineScratch;
    std::vector<float> cosineScratch;

    juce::int64 seed = defaultSeed;
    juce::Random random;
    int numChannels = 0;
    float peakGain = 1.0f;
    float residualGain = 1.0f;
};
} // namespace velqo::dsp::fd
