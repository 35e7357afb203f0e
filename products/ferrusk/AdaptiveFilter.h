#pragma once

#include "BinSmoother.h"
#include "FrequencyBoxSmoother.h"

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace velqo::dsp::fd::fx
{
/** Ferrusk's spectral matching filter. Once per frame it moves the main
    input's magnitudes towards the side chain's spectral envelope: per bin it
    measures the level difference in dB (side chain minus input), smooths it
    over frequency, scales it by the per-frequency curve amounts, limits it
    to -60..+60 dB and applies it as a gain; a limited difference at or below
    -60 dB mutes the bin. Before the comparison the side chain is smoothed
    over time, shifted in frequency (formant shift) and corrected for the
    change of loudness the shift causes. Phases are not touched.

    prepare runs in the host's prepare; everything else runs on the audio
    thread without allocating. */
class AdaptiveFilter
{
public:
    /** The set-up must outlive the filter. */
    explicit AdaptiveFilter (const SpectralProcessingSetup& setupToUse);

    /** Sizes every buffer for `numChannels` x the largest bin count and builds
        the loudness table for the set-up's Nyquist frequency; then reset.
        [host's prepare call] */
    void prepare (int numChannels);

    /** Takes the set-up's bin count, refills the frequency tables (no formant
        shift), clears the time smoother, sets the detail base, then clearState.
        [audio thread] */
    void reset() noexcept;

    /** Gains 1, curve amounts 0, the time smoother's state 1 (0 dB). For the
        blocks without a side chain. [audio thread] */
    void clearState() noexcept;

    /** The side chain's smoothing time; 0 or less is none. [audio thread] */
    void setSmoothing (float seconds) noexcept;

    /** 0 smooths the differences over the widest range of bins, 1 not at all. [audio thread] */
    void setDetail (float detail) noexcept;

    /** Moves the side chain's spectral envelope by `octaves` (-2..2). [audio thread] */
    void setFormantShift (float octaves) noexcept;

    /** The per-frequency scale of the differences from a table of values over
        0..Nyquist (the curve sampler's): value k of channel c is the table's
        value k x (table length / bins) of the same channel. [audio thread] */
    void setCurveAmounts (const juce::dsp::AudioBlock<float>& table) noexcept;

    /** Filters one frame: the input's magnitudes (channels x bins) are
        multiplied by the gains computed against the side chain's, which are
        smoothed, warped and compensated in place. [audio thread] */
    void process (juce::dsp::AudioBlock<float> inputMagnitudes, juce::dsp::AudioBlock<float> sideChainMagnitudes) noexcept;

    //==============================================================================
    /** The loudness offset in dB of the normalised frequency x (0..1 of
        `nyquist`) on the 70-phon contour, flattened to 0 from 16 kHz. [any thread] */
    static float loudnessOffset (float x, double nyquist) noexcept;

    /** The frequency width of a detail value for a bin count. [any thread] */
    static float widthForDetail (float detail, float detailBase) noexcept;

    static constexpr float threshold = -60.0f;
    static constexpr float gainMin = -60.0f;
    static constexpr float gainMax = 60.0f;

    int getNumChannels() const noexcept { return numChannels; }
    int getNumBins() const noexcept { return bins; }
    float getDetailBase() const noexcept { return detailBase; }

    /** The last frame's linear gains (bin 0 always 1). */
    juce::dsp::AudioBlock<float> getGains() noexcept { return view (gains); }
    juce::dsp::AudioBlock<float> getCurveAmounts() noexcept { return view (curveAmounts); }
    juce::dsp::AudioBlock<float> getFormantPosition() noexcept { return view (formantPosition); }
    juce::dsp::AudioBlock<float> getFormantCompensation() noexcept { return view (formantCompensation); }
    juce::dsp::AudioBlock<float> getLoudnessAtBin() noexcept { return view (loudnessAtBin); }

    BinSmoother& getTimeSmoother() noexcept { return timeSmoother; }
    FrequencyBoxSmoother& getFrequencySmoother() noexcept { return frequencySmoother; }

private:
    juce::dsp::AudioBlock<float> view (juce::AudioBuffer<float>& buffer) noexcept;
    float lookUpLoudness (float x) const noexcept;
    void warpSideChain (juce::dsp::AudioBlock<float>& sideChain, int channels, int length) noexcept;
    void buildWarp (int length) noexcept;

    const SpectralProcessingSetup& setup;
    int numChannels = 0;
    int bins = 0;
    float detailBase = 0.0f;
    float formantOctaves = 0.0f;

    juce::AudioBuffer<float> gains, curveAmounts, ramp, loudnessAtBin, formantCompensation, formantPosition, scratch;

    // Where the formant shift reads each bin of the side chain (two
    // neighbours and their weights), for the length it was built for;
    // -1 until the next warp builds it.
    std::vector<int> warpLower, warpUpper;
    juce::AudioBuffer<float> warpLowerWeight, warpUpperWeight;
    int warpStride = 0;
    int warpLength = -1;

    BinSmoother timeSmoother;
    FrequencyBoxSmoother frequencySmoother;

    std::unique_ptr<juce::dsp::LookupTableTransform<float>> loudnessTable;
    double tableNyquist = -1.0;
};
} // namespace velqo::dsp::fd::fx
