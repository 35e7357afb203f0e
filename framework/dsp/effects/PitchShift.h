#pragma once

#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace velqo::dsp::fd::fx
{
/** Moves the spectral components of a frame: every partial of the peak table
    to a new frequency and the residual magnitudes along with them, from two
    per-bin position maps (positions normalised to Nyquist, 0 = DC).

    `targetPosition` says where the content of a bin goes (it moves the
    partials), `sourcePosition` where the content arriving at a bin comes from
    (it stretches the residual). The maps are built once per block by update()
    (a curve per channel, a pitch part and a frequency part) or setSemitones()
    (one ratio), and used by every frame until the next call.

    With equal loudness on, a moved component is raised or lowered by the
    difference of the 70-phon contour between where it arrives and where it
    came from, so that it stays as loud; the switch glides over 50 ms.

    prepare allocates; everything else is allocation-free. */
class PitchShift
{
public:
    /** Points of the curve table update() reads per channel. */
    static constexpr int curveTableSize = 4096;

    /** Points of the equal-loudness table over [0, 1] (normalised frequency). */
    static constexpr int loudnessTableSize = 4096;

    /** Keeps `setupToUse`, which must outlive the shifter. [message thread] */
    explicit PitchShift (const SpectralProcessingSetup& setupToUse) noexcept;

    PitchShift (const PitchShift&) = delete;
    PitchShift& operator= (const PitchShift&) = delete;

    /** Allocates the per-bin rows for `numChannels` (1 or 2) and maxFrameBins,
        fills the loudness table for the set-up's sample rate, then reset().
        Call after the manager's prepare. [message thread, audio stopped] */
    void prepare (int numChannels);

    /** Sets the rows' length to frameBins and the maps to the identity:
        nothing moves and every loudness gain is 1. The equal-loudness amount
        carries on where it was. [audio thread] */
    void reset() noexcept;

    /** Builds the maps from a curve table and the product's settings, once per
        block after the curves have been sampled. `curveTable` holds per channel
        4096 curve values in -1..1 (a table of one channel serves both), the
        ratio of a bin is 2^((c x pitchRange + pitchOffset / 12) x wp x fx) with
        c the curve value at the bin, and the frequency shift
        (sign (c) (40^|c| - 1) / 39 x frequencyRange + frequencyOffset) x wf x fx
        in Hz; balance > 0 fades the pitch part out (wp = 1 - balance), balance
        < 0 the frequency part (wf = 1 + balance). [audio thread]

        @param pitchRange       octaves the curve's full swing gives
        @param pitchOffset      semitones added everywhere
        @param frequencyRange   Hz the curve's full swing gives
        @param frequencyOffset  Hz added everywhere
        @param balance          -1 (pitch only) .. 1 (frequency only)
        @param fx               0 (no shift) .. 1 (full shift) */
    void update (const juce::dsp::AudioBlock<const float>& curveTable, float pitchRange, float pitchOffset,
                 float frequencyRange, float frequencyOffset, float balance, float fx) noexcept;

    /** One ratio 2^(semitones / 12) for every bin and channel, no frequency
        shift: the uniform form used instead of update. [audio thread] */
    void setSemitones (float semitones) noexcept;

    /** The requested equal-loudness amount, 0 (off) .. 1 (on); the amount
        used moves toward it by at most 20 / frameRate per frame. [audio thread] */
    void setEqualLoudness (float amount) noexcept;

    /** Moves the partials and the residual of one analysed frame and corrects
        their loudness; between the analysis and the synthesis. [audio thread] */
    void process (PhaseVocoder& store) noexcept;

    //==============================================================================
    int getNumChannels() const noexcept { return numChannels; }

    /** Per bin k: k / (frameBins - 1). */
    juce::dsp::AudioBlock<const float> getBinPositions() const noexcept { return views[binPositionRow]; }
    /** Per bin: where the content of the bin goes, within [0, 1]. */
    juce::dsp::AudioBlock<const float> getTargetPositions() const noexcept { return views[targetPositionRow]; }
    /** Per bin: where the content arriving at the bin comes from (not limited). */
    juce::dsp::AudioBlock<const float> getSourcePositions() const noexcept { return views[sourcePositionRow]; }
    /** Per bin: the additive part of the last update's shift (normalised). */
    juce::dsp::AudioBlock<const float> getFrequencyShifts() const noexcept { return views[frequencyShiftRow]; }
    /** Per bin: the contour at the bin's position (dB relative to 70 dB). */
    juce::dsp::AudioBlock<const float> getLoudnessAtBins() const noexcept { return views[loudnessAtBinRow]; }
    /** Per bin: the full correction of the partials leaving the bin. */
    juce::dsp::AudioBlock<const float> getLoudnessGains() const noexcept { return views[loudnessGainRow]; }
    /** Per bin: the full correction of the residual arriving at the bin. */
    juce::dsp::AudioBlock<const float> getResidualLoudnessGains() const noexcept { return views[residualGainRow]; }
    /** Per bin: the partials' correction blended by the current amount, as the last frame used it. */
    juce::dsp::AudioBlock<const float> getGains() const noexcept { return views[gainsRow]; }

    float getLoudnessAmount() const noexcept { return loudnessAmount; }
    float getLoudnessTarget() const noexcept { return loudnessTarget; }
    float getLoudnessStep() const noexcept { return loudnessStep; }

    /** The loudness table at a normalised frequency (limited to [0, 1]): the
        70-phon level there in dB relative to 70 dB; 0 before prepare. [any thread after prepare] */
    float getLoudnessAt (float position) const noexcept;

private:
    enum Row
    {
        binPositionRow,
        targetPositionRow,
        sourcePositionRow,
        frequencyShiftRow,
        loudnessAtBinRow,
        gainsRow,
        loudnessGainRow,
        residualGainRow,
        numRows
    };

    float* row (Row which, int channel) noexcept { return rows[static_cast<size_t> (which)].getWritePointer (channel); }
    const float* row (Row which, int channel) const noexcept { return rows[static_cast<size_t> (which)].getReadPointer (channel); }

    void computeLoudnessGains (int channel) noexcept;
    void prepareStretch (int channel) noexcept;
    void movePartials (PhaseVocoder& store, int channel, const float* targets) noexcept;
    void stretchResidual (PhaseVocoder& store, int channel, int mapChannel) noexcept;

    const SpectralProcessingSetup* setup;
    float octaveScale = 4.0f;
    int numChannels = 0;
    float loudnessAmount = 0.0f;
    float loudnessTarget = 0.0f;
    float loudnessStep = 0.0f;

    std::array<juce::AudioBuffer<float>, numRows> rows;
    std::array<juce::dsp::AudioBlock<float>, numRows> views;
    // The loudness contour's points with a guard point, read as juce::dsp::LookupTableTransform reads its own.
    std::vector<float> loudnessPoints;

    // The residual stretch worked out once per map: per channel and bin the
    // two source bins and their weights (0 where nothing arrives).
    std::vector<int> stretchLower;
    std::vector<int> stretchUpper;
    std::vector<float> stretchLowerWeight;
    std::vector<float> stretchUpperWeight;
    int stretchStride = 0;
    int stretchFirstBin = 0;

    // What the maps were last built from by update: they are rebuilt only
    // when the curve values at the bins or a setting differ.
    std::vector<float> lastCurves;
    std::array<float, 7> lastSettings {};
    bool mapsFromUpdate = false;

    int frameBins = 0;
    // Per channel: the maps are exactly the identity, so nothing needs moving.
    std::array<bool, 2> isIdentity { true, true };
    // The blended gains are all 1 (set while the amount is 0).
    bool gainsAreUnity = true;
};
} // namespace velqo::dsp::fd::fx
