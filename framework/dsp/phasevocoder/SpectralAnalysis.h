#pragma once

#include "dsp/phasevocoder/LocalMaxima.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

namespace velqo::dsp::fd
{
/** Turns the spectra of one frame into the sinusoidal-plus-residual
    description of the frame store: magnitudes and phases, instantaneous
    frequencies from the phase advance between frames, the partials in the
    peak table and the residual magnitudes the partials do not explain.

    In resolution mode the partials below 1 kHz come from the long analysis
    frame (analyseFftFrame) and those from 1 kHz up from the synthesis frame
    (analyseFrame). A peak's amplitude is its magnitude divided by the Hann
    kernel at its distance from the nearest bin (at most half a bin), so it is
    at most 1 / hannKernel (0.5) times the magnitude, noise included.

    prepare runs in the host's prepare; the rest on the audio thread,
    allocation-free. */
class SpectralAnalysis
{
public:
    /** The smallest magnitude taken as a peak: -80 dB. */
    static constexpr float defaultThreshold = 1.0e-4f;

    /** Builds the process's neighbour-ratio offset table if no instance did. [message thread] */
    explicit SpectralAnalysis (const SpectralProcessingSetup& setupToUse);

    /** Completes the rows of a frame store it left unfinished. */
    ~SpectralAnalysis();

    SpectralAnalysis (const SpectralAnalysis&) = delete;
    SpectralAnalysis& operator= (const SpectralAnalysis&) = delete;

    /** Sets the analysed channel count (the main input's, at most the frame
        store's two), allocating the previous-phase rows when it changes, then
        reset. [message thread, audio stopped] */
    void prepare (int numChannels);

    /** Sets the lengths for the current set-up and clears the previous phases. [audio thread] */
    void reset() noexcept;

    /** Clears the previous phases; lengths stay. [audio thread] */
    void clearPhases() noexcept;

    /** For a pass whose analysis frame was read and transformed into the
        store: magnitudes, phases and frequencies of the analysis frame; the
        peak table is cleared and gets the peaks in [fftBin20, fftBin1k).
        The rows above the searched bins are filled when the store is asked
        for them (the peaks need only the bins below 1 kHz). [audio thread] */
    void analyseFftFrame (PhaseVocoder& store) noexcept;

    /** For every synthesis frame, after analyseFftFrame of the same pass:
        magnitudes, phases and frequencies; peaks in [frameBin1k, frameBins)
        added to the analysis frame's in resolution mode, otherwise a fresh
        table from [frameBin20, frameBins); then the residual. [audio thread] */
    void analyseFrame (PhaseVocoder& store) noexcept;

    //==============================================================================
    float getThreshold() const noexcept { return threshold; }
    int getNumChannels() const noexcept { return numChannels; }

    /** Fractional bin offset of a Hann-windowed sinusoid (-0.5 .. 0.5) from the
        ratio of its peak's left to right neighbour magnitude (0.2 .. 5); one
        table for the process. [any thread] */
    static const juce::dsp::LookupTableTransform<float>& getOffsetTable() noexcept;

    /** The Hann response at the left neighbour over that at the right one, for
        a sinusoid `offset` bins right of a bin: 1 at 0, 5 at -0.5, 0.2 at 0.5. */
    static double neighbourRatio (double offset) noexcept;

private:
    friend class PhaseVocoder;

    /** The deferred bins of the frame store's analysis frame rows. */
    void completeFftRows (PhaseVocoder& store) noexcept;
    void completePendingRows() noexcept;
    void takePreviousPhasesFromCopy (int copy) noexcept;

    /** The kept packed spectrum `copy` (0 or 1) of a channel. */
    float* getSpectrumCopy (int copy, int channel) noexcept
    {
        return spectrumCopies.data() + static_cast<size_t> ((copy * PhaseVocoder::numChannels + channel) * copyStride);
    }

    struct Bins
    {
        const float* phases;
        float* previousPhases;
        const float* omega;
        const float* omegaHop;
        float* frequencies;
        int count;
    };

    void computeFrequencies (const Bins& bins) const noexcept;
    int pickPeaks (PhaseVocoder& store, int channel, const float* magnitudes, const float* frequencies,
                   int numBins, int first, int end, bool recordSlots, const float* resolving) noexcept;
    void findResolvingMaxima (const float* fftSpectrum) noexcept;
    bool isResolved (float frequency) const noexcept;
    int keepResolvedPeaks (int count) noexcept;
    bool enterPeak (PhaseVocoder& store, int channel, int* slots, int& numSlots, bool recordSlots,
                    float magnitude, float frequency, float binsFloat, float lastSlot) const noexcept;
    void removeStaleFramePeaks (PhaseVocoder& store) noexcept;
    void computeResidual (PhaseVocoder& store, int channel) noexcept;

    const SpectralProcessingSetup* setup;
    float threshold = defaultThreshold;

    juce::AudioBuffer<float> framePreviousPhase;
    juce::AudioBuffer<float> fftPreviousPhase;
    int numChannels = 0;
    int frameBins = 0;
    int fftBins = 0;

    // The slots the last synthesis frame entered, per channel: in a pass
    // without an analysis frame they are taken out again before new ones go in.
    std::vector<int> framePeakSlots;
    std::vector<int> numFramePeakSlots;
    bool fftAnalysedSinceLastFrame = false;

    // The analysis frame's bins from deferredFrom to deferredEnd are filled on
    // demand: the packed spectra of the last two frames are kept for them (per
    // channel, the same element indices as the spectrum), and whether the
    // previous phases of those bins are still to be taken from the older one.
    PhaseVocoder* pendingStore = nullptr;
    std::vector<float> spectrumCopies;
    std::vector<float> phaseScratch;
    int copyStride = 0;
    int currentCopy = 0;
    int deferredFrom = 0;
    int deferredEnd = 0;
    bool previousPhasesInCopy = false;

    // The analysis frame's maxima of power above the split, for the frame's
    // peaks to ask whether they stand for one partial or several.
    LocalMaxima resolvingMaxima;
    float resolvingReachBins = 0.0f;

    // The peaks of one search, in ascending order: slot, amplitude, frequency.
    std::vector<int> foundSlots;
    std::vector<float> foundAmplitudes;
    std::vector<float> foundFrequencies;

    // Scratch of the residual model, per partial: amplitude, position, phase and its sine and cosine.
    std::vector<float> modelAmplitudes;
    std::vector<float> modelPositions;
    std::vector<float> modelPhases;
    std::vector<float> modelSines;
    std::vector<float> modelCosines;
    // Per peak slot: whether this frame's partial there came from the synthesis frame.
    std::vector<std::uint8_t> shortFrameSlots;
};
} // namespace velqo::dsp::fd
