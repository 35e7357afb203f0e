#pragma once

#include "dsp/phasevocoder/SimdMath.h"
#include "dsp/phasevocoder/SplitBuffer.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velqo::dsp::fd
{
class SpectralAnalysis;

/** The integer nearest to `position`, halves to even. */
inline int nearestBin (float position) noexcept
{
#if VELQO_SIMD_SSE2
    // lrint without the library call: the conversion rounds to nearest, ties to even.
    return _mm_cvtss_si32 (_mm_set_ss (position));
#else
    return static_cast<int> (std::lrint (position));
#endif
}

/** The bin a partial at `position` is drawn around and takes its phase from:
    the nearest bin, at most numBins - 1, so a partial within half a bin of
    Nyquist stays inside the frame. */
inline int centreBin (float position, int numBins) noexcept
{
    return juce::jmin (nearestBin (position), numBins - 1);
}

/** The frame store: per channel the current synthesis frame and analysis
    (FFT) frame with their spectra, magnitudes, phases and instantaneous
    frequencies, the constant per-bin phase advances, the residual magnitudes
    and the peak table that lists the frame's partials.

    Peak table: slot s stands for the normalised frequency s / (slots - 1)
    (0 DC, 1 Nyquist); amplitude 0 marks an empty slot.

    Every row is sized from the set-up's limits in prepare, so reset (also run
    by the set-up change listener) only sets lengths, clears and refills the
    constants. prepare runs in the host's prepare; the rest on the audio thread. */
class PhaseVocoder
{
public:
    static constexpr int numChannels = 2;

    explicit PhaseVocoder (const SpectralProcessingSetup& setupToUse) noexcept : setup (&setupToUse) {}

    /** Finishes any rows its analysis left for later. */
    ~PhaseVocoder();

    PhaseVocoder (const PhaseVocoder&) = delete;
    PhaseVocoder& operator= (const PhaseVocoder&) = delete;

    /** Sizes every row for two channels and the set-up's limits (allocating
        only when a size changes), then reset. [message thread, audio stopped] */
    void prepare();

    /** Sets the lengths for the current set-up, clears every row over its
        length and every count, and fills the constant rows. [audio thread] */
    void reset() noexcept;

    /** Zeroes every row and count; lengths stay. [audio thread] */
    void clear() noexcept;

    /** For a mono input: copies channel 0's peak rows (amplitude, frequency,
        phase), residual and counts to channel 1. [audio thread] */
    void duplicateFirstChannel() noexcept;

    //==============================================================================
    // Synthesis frame (frameSize samples, packed spectra of frameSize values).
    juce::dsp::AudioBlock<float> getFrame() noexcept { return frames.getPart (0); }
    juce::dsp::AudioBlock<float> getFrameSpectrum() noexcept { return frames.getPart (1); }
    /** Scratch spectrum of the partial model. */
    juce::dsp::AudioBlock<float> getModelSpectrum() noexcept { return frames.getPart (2); }

    // Per frame bin (frameBins values).
    juce::dsp::AudioBlock<float> getMagnitudes() noexcept { return frameData.getPart (0); }
    juce::dsp::AudioBlock<float> getPhases() noexcept { return frameData.getPart (1); }
    /** Instantaneous frequency, normalised to Nyquist. */
    juce::dsp::AudioBlock<float> getFrequencies() noexcept { return frameData.getPart (2); }
    /** Taking the residual for writing counts as changing it: until the next
        analysis the frame is no longer as analysed (see isAsAnalysed). */
    juce::dsp::AudioBlock<float> getResidual() noexcept
    {
        asAnalysed = false;
        coherentResidual = false;
        return frameData.getPart (3);
    }
    /** Whether no one took the residual for writing since the analysis of
        this frame: then partials and residual may give back the analysed
        frame as it was. */
    bool isAsAnalysed() const noexcept { return asAnalysed; }
    /** Marks the complex residual (getResidualReal, getResidualImag) as
        written by an effect, phases and all: the frame is no longer as
        analysed, but the synthesis adds these values as they stand rather
        than the magnitudes with random phases. Until the next analysis, or
        until the magnitudes are taken for writing (getResidual), which then
        no longer match them. */
    void takeCoherentResidual() noexcept
    {
        asAnalysed = false;
        coherentResidual = true;
    }
    bool hasCoherentResidual() const noexcept { return coherentResidual; }
    /** Clears a channel's residual below `count` bins, which the synthesis
        never adds from it, without counting as a change. */
    void clearResidualBelow (int channel, int count) noexcept;
    /** Model magnitudes, warped residual, random phases. */
    juce::dsp::AudioBlock<float> getScratch() noexcept { return frameData.getPart (4); }
    /** What the analysis left of each bin as a complex value: the frame less
        the partial model (its DC element doubled, as the synthesis has it;
        bin 0's imaginary part is the frame's Nyquist element). */
    juce::dsp::AudioBlock<float> getResidualReal() noexcept { return frameData.getPart (5); }
    juce::dsp::AudioBlock<float> getResidualImag() noexcept { return frameData.getPart (6); }
    /** The mean taken out of a channel's synthesis frame before its
        transform, which bins 0 and 1 of its spectrum then miss. */
    void setFrameMean (int channel, float mean) noexcept
    {
        if (juce::isPositiveAndBelow (channel, numChannels))
            frameMeans[static_cast<size_t> (channel)] = mean;
    }
    float getFrameMean (int channel) const noexcept
    {
        return juce::isPositiveAndBelow (channel, numChannels) ? frameMeans[static_cast<size_t> (channel)] : 0.0f;
    }

    /** omega_k = 2 pi k / frameSize, omega_k x hopSize and k (one channel). */
    juce::dsp::AudioBlock<const float> getFrameOmega() const noexcept { return frameConstants.getPart (0); }
    juce::dsp::AudioBlock<const float> getFrameOmegaHop() const noexcept { return frameConstants.getPart (1); }
    juce::dsp::AudioBlock<const float> getFrameBinIndex() const noexcept { return frameConstants.getPart (2); }

    // Analysis frame (fftSize samples) and its bins (fftBins values). The
    // analysis fills the bins above those it searches for peaks only when one
    // of these rows is asked for, so read them through a view taken after it.
    juce::dsp::AudioBlock<float> getFftFrame() noexcept { return fftFrames.getPart (0); }
    juce::dsp::AudioBlock<float> getFftSpectrum() noexcept { return fftFrames.getPart (1); }
    juce::dsp::AudioBlock<float> getFftMagnitudes() noexcept { completeFftRows(); return fftData.getPart (0); }
    juce::dsp::AudioBlock<float> getFftPhases() noexcept { completeFftRows(); return fftData.getPart (1); }
    juce::dsp::AudioBlock<float> getFftFrequencies() noexcept { completeFftRows(); return fftData.getPart (2); }

    /** Fills whatever part of the analysis frame's magnitude, phase and
        frequency rows the last analysis left for later (the getters above do
        this themselves). [audio thread] */
    void completeFftRows() noexcept
    {
        if (fftRowsPending != nullptr)
            finishFftRows();
    }

    juce::dsp::AudioBlock<const float> getFftOmega() const noexcept { return fftConstants.getPart (0); }
    juce::dsp::AudioBlock<const float> getFftOmegaHop() const noexcept { return fftConstants.getPart (1); }
    juce::dsp::AudioBlock<const float> getFftBinIndex() const noexcept { return fftConstants.getPart (2); }

    // Peak table (maxFftBins slots). Handing out the amplitude or the frequency
    // row for writing makes the store forget which slots hold partials (see
    // getPartialSlots); write through a view taken after the last analysis.
    juce::dsp::AudioBlock<float> getPeakAmplitudes() noexcept;
    juce::dsp::AudioBlock<float> getPeakFrequencies() noexcept;
    /** The analysis phase, then the wrapped synthesis phase. */
    juce::dsp::AudioBlock<float> getPeakPhases() noexcept { return peaks.getPart (2); }
    /** The synthesis phase before wrapping. */
    juce::dsp::AudioBlock<float> getPeakSynthesisPhases() noexcept { return peaks.getPart (3); }
    /** Each partial's amplitude and frequency as the analysis of this frame
        entered it (other slots hold older values): a partial that still has
        both at synthesis was not moved or changed. */
    float* getAnalysedAmplitudes (int channel) noexcept { return peaks.getPointer (channel, 4); }
    float* getAnalysedFrequencies (int channel) noexcept { return peaks.getPointer (channel, 5); }

    //==============================================================================
    // The partials of the peak table without a scan of its 4096 slots.
    //
    // Per channel the store keeps the list of the slots that may hold a partial.
    // The analysis enters its peaks with enterPeak and empties the table with
    // clearPeaks; code that only changes or silences partials (the effects, the
    // synthesis) writes through getPartialAmplitudes and getPartialFrequencies.
    // After getPeakAmplitudes() or getPeakFrequencies() anything may have been
    // written, so the next getPartialSlots finds the partials by one scan.

    /** The slots of a channel that may hold a partial: every slot with an
        amplitude above 0 is among them, each once; some may have been silenced
        since they were entered, so callers check the amplitude. The order is
        the order of entry (ascending after a scan). [audio thread] */
    const int* getPartialSlots (int channel, int& count) noexcept;

    /** A channel's amplitude and frequency rows, for changing partials that are
        there (scaling, silencing, moving) but never entering new ones. [audio thread] */
    float* getPartialAmplitudes (int channel) noexcept { return peaks.getPointer (channel, 0); }
    float* getPartialFrequencies (int channel) noexcept { return peaks.getPointer (channel, 1); }

    /** Empties the amplitude and frequency rows of every channel. [audio thread] */
    void clearPeaks() noexcept;

    /** Sets a slot's amplitude and frequency and lists it. [audio thread] */
    void enterPeak (int channel, int slot, float amplitude, float frequency) noexcept
    {
        if (! juce::isPositiveAndBelow (channel, numChannels) || peaks.getNumChannels() <= channel
            || ! juce::isPositiveAndBelow (slot, peaks.getPartLength()))
        {
            jassertfalse;
            return;
        }

        setPeak (partials[static_cast<size_t> (channel)], peaks.getPointer (channel, 0), peaks.getPointer (channel, 1),
                 slot, amplitude, frequency);
    }

    /** enterPeak for `count` peaks in turn (a later one in the same slot
        overwrites an earlier one). [audio thread] */
    void enterPeaks (int channel, const int* slots, const float* amplitudes, const float* frequencies, int count) noexcept;

    /** Empties one slot. [audio thread] */
    void removePeak (int channel, int slot) noexcept;

    /** Slots of the peak table; slot s is the normalised frequency s / (slots - 1). */
    int getNumPeakSlots() const noexcept { return peaks.getPartLength(); }

    /** Peaks entered in the frame, and how many of them came from the analysis frame. */
    int getTotalPeakCount (int channel) const noexcept;
    int getFftPeakCount (int channel) const noexcept;
    void setTotalPeakCount (int channel, int count) noexcept;
    void setFftPeakCount (int channel, int count) noexcept;

    const SpectralProcessingSetup& getSetup() const noexcept { return *setup; }

private:
    friend class SpectralAnalysis;

    void finishFftRows() noexcept;
    /** Zeroes the rows, whole or over their lengths, and every count. */
    void clearRows (bool withinLengths) noexcept;
    void forgetPartials() noexcept;
    void emptyPartialList (int channel) noexcept;

    const SpectralProcessingSetup* setup;

    SplitBuffer frames;
    SplitBuffer frameData;
    SplitBuffer frameConstants;
    SplitBuffer fftFrames;
    SplitBuffer fftData;
    SplitBuffer fftConstants;
    SplitBuffer peaks;

    std::vector<int> totalPeakCount;
    std::vector<int> fftPeakCount;

    // Per channel: the listed slots, a flag per slot that mirrors the list,
    // whether the list is known, and whether every value other than 0 of the
    // amplitude and frequency rows lies in a listed slot (then clearing the
    // listed slots clears the rows).
    struct PartialList
    {
        std::vector<int> slots;
        std::vector<unsigned char> listed;
        int count = 0;
        bool known = true;
        bool covering = true;
    };

    std::array<PartialList, numChannels> partials;
    std::array<float, numChannels> frameMeans {};
    bool asAnalysed = false;
    bool coherentResidual = false;

    /** enterPeak's work once the channel and the slot are known to be valid. */
    static forcedinline void setPeak (PartialList& list, float* amplitudeRow, float* frequencyRow, int slot,
                                      float amplitude, float frequency) noexcept
    {
        amplitudeRow[slot] = amplitude;
        frequencyRow[slot] = frequency;

        const auto index = static_cast<size_t> (slot);

        if (list.known && list.listed[index] == 0)
        {
            list.slots[static_cast<size_t> (list.count++)] = slot;
            list.listed[index] = 1;
        }
    }

    // The analysis whose frame's rows are not yet complete, if any.
    SpectralAnalysis* fftRowsPending = nullptr;
};
} // namespace velqo::dsp::fd
