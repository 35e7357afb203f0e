#pragma once

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::fd::fx
{
/** A two-shelf tone control applied to packed spectra (element 0 DC,
    element 1 Nyquist, then re/im pairs of bins 1 .. N/2 - 1): a low shelf
    below 100 Hz fading out by 400 Hz, unity from 400 Hz to 1 kHz, and a high
    shelf fading in from 1 kHz and complete at 4 kHz.

    The per-element gain curve is rebuilt whenever the gains or the set-up
    change (once per block at most), never per frame. Both elements of a bin
    share its gain; the Nyquist element takes the gain of the top bin.

    The constructor allocates for the largest frame; everything else is
    allocation-free. */
class CPXFilter
{
public:
    /** The shelves never boost or cut by more than this (dB). */
    static constexpr float maxShelfDb = 24.0f;

    /** The number of points of the dB-to-gain table. */
    static constexpr int dbTableSize = 4096;

    /** Keeps `setupToUse` (which must outlive the filter) and allocates the
        curve for its largest frame. The curve stays empty until update().
        [message thread] */
    explicit CPXFilter (const SpectralProcessingSetup& setupToUse);

    CPXFilter (const CPXFilter&) = delete;
    CPXFilter& operator= (const CPXFilter&) = delete;

    /** How many channels process() filters. [host prepare] */
    void setNumChannels (int newNumChannels) noexcept { numChannels = juce::jmax (0, newNumChannels); }
    int getNumChannels() const noexcept { return numChannels; }

    /** Stores the shelf gains in dB and rebuilds the curve when they changed. Gains beyond
        +-maxShelfDb are clamped when the curve is built; a NaN gain counts
        as 0 dB, and 0 dB is a gain of exactly 1. [audio thread] */
    void setGains (float lowDb, float highDb) noexcept;

    /** Sizes the curve for the current frame (frameSize elements) and rebuilds
        it with the stored gains. Call after every change of set-up.
        [host prepare, audio thread] */
    void update() noexcept;

    /** Multiplies the first getNumChannels() channels of the spectra element by
        element with the curve, over the shorter of the curve and the block.
        [audio thread] */
    void process (juce::dsp::AudioBlock<float> spectrum) noexcept;

    /** The same for a whole buffer. [audio thread] */
    void process (juce::AudioBuffer<float>& spectrum) noexcept { process (juce::dsp::AudioBlock<float> (spectrum)); }

    //==============================================================================
    float getLowGainDb() const noexcept { return lowGainDb; }
    float getHighGainDb() const noexcept { return highGainDb; }

    /** The gain of every element of the packed spectrum, frameSize values once updated. */
    juce::dsp::AudioBlock<const float> getGainCurve() const noexcept { return gainCurveView; }

private:
    /** dB to gain over the shelves' range, one table for the process. [any thread] */
    static const juce::dsp::LookupTableTransform<float>& getGainTable() noexcept;
    void rebuildCurve() noexcept;
    float gainAt (float x, float low, float high, float a, float b, float c, float d) const noexcept;

    const SpectralProcessingSetup* setup;
    int numChannels = 0;
    float lowGainDb = 0.0f;
    float highGainDb = 0.0f;

    juce::AudioBuffer<float> gainCurve;
    juce::dsp::AudioBlock<float> gainCurveView;
    bool curveIsCurrent = false;
};
} // namespace velqo::dsp::fd::fx
