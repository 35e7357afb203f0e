#pragma once

#include "SpectralDelay.h"

#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_dsp/juce_dsp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velqo::dsp::fd::fx
{
/** How the feedback knob is read. */
enum class FeedbackType
{
    percent, /**< One gain for every band: "Percent". */
    rt24     /**< A decay in dB per second, a gain per band from its delay time: "RT24". */
};

/** Feeds the delayed spectrum back into the delay: keeps the last output
    frame (in zero-latency mode a ring of FFT / hop frames, so the fed-back
    frame is as old as the delay's read offset), scales it by the feedback
    gains and adds it to the next frame inside the band range, optionally
    crossing the channels.

    The frame content is the delay's: the peak table's amplitude, frequency
    and phase rows and the residual (see SpectralDelay). A stored frame keeps
    only its partials (slot, amplitude, frequency, phase, in the frame's own
    order) and its band values, so the mix visits the partials there are, not
    every slot, and enters the new ones into the frame's partial list.
    Fed-back values not above the floor are dropped; the mixed magnitudes are
    held at a ceiling, so that over-feedback stays finite however long it runs.

    prepare allocates for the largest ring; everything else runs on the audio
    thread without allocating. */
class SpectralFeedback
{
public:
    /** Fed-back values not above this (-80 dB) are dropped. */
    static constexpr float magnitudeFloor = 1.0e-4f;
    /** The largest magnitude the feedback leaves in a frame (+40 dB). */
    static constexpr float magnitudeCeiling = 100.0f;

    /** Keeps the set-up, which must outlive the feedback. */
    explicit SpectralFeedback (const SpectralProcessingSetup& setupToUse) noexcept : setup (&setupToUse) {}

    SpectralFeedback (const SpectralFeedback&) = delete;
    SpectralFeedback& operator= (const SpectralFeedback&) = delete;

    /** Two channels, stores for the largest ring (maxOverlap frames) and the
        gain tables, all empty; then clear. [host's prepare, audio stopped] */
    void prepare();

    /** Empties the stores and the gain table, ring index 0, and takes the
        ring flag (zero-latency mode) and ring length from the set-up. After
        every change of set-up. [audio thread] */
    void clear() noexcept;

    /** Empties the stores only (Kill, bypass); ring index 0. Takes the same
        time whatever they held. [audio thread] */
    void clearStores() noexcept;

    //==============================================================================
    /** One gain for everything. [audio thread] */
    void setGain (float gain) noexcept;

    /** A gain per band that loses |D| dB per second of its delay time; bands
        delayed less than one hop get none. D <= -60 turns feedback off.
        `delayTimes`: channels x bands seconds (SpectralDelay::getDelayTimes);
        missing entries count as 0. [audio thread] */
    void setDecay (float decibelsPerSecond, const juce::dsp::AudioBlock<const float>& delayTimes) noexcept;

    /** The knob rule, once per block: "Percent" sets the gain, "RT24" the decay. [audio thread] */
    void setFeedback (float knob, FeedbackType type, bool overFeedback,
                      const juce::dsp::AudioBlock<const float>& delayTimes) noexcept;

    /** The gain of the "Percent" knob: k, or with over-feedback k / 0.75 up
        to 0.75 and then 1 + (k - 0.75) x 1.6 (1.4 at 1). [any thread] */
    static float percentGain (float knob, bool overFeedback) noexcept;

    /** The decay of the "RT24" knob in dB per second: 60 k - 60, or with
        over-feedback 60 k / 0.75 - 60 up to 0.75 and then 24 (k - 0.75). [any thread] */
    static float rt24Decay (float knob, bool overFeedback) noexcept;

    /** The bands that receive feedback, as fractions of the band range (0 the
        lowest band, 1 the highest); a band is fed while lower <= p <= upper. [audio thread] */
    void setBand (float upperEdge, float lowerEdge) noexcept;

    /** On: each channel receives the other channel's feedback. [audio thread] */
    void setCrossFeed (bool shouldCrossFeed) noexcept { crossFeed = shouldCrossFeed; }

    /** Before the delay: adds the scaled stored frame to the frame. A frame
        it adds nothing to stays as analysed. [audio thread] */
    void mix (PhaseVocoder& frame) noexcept;

    /** After the delay and the synthesis steps: stores the frame. [audio thread] */
    void store (PhaseVocoder& frame) noexcept;

    //==============================================================================
    int getNumChannels() const noexcept { return numChannels; }
    bool isPerBand() const noexcept { return perBand; }
    float getGain() const noexcept { return gain; }
    float getUpperEdge() const noexcept { return upperEdge; }
    float getLowerEdge() const noexcept { return lowerEdge; }
    bool isCrossFeed() const noexcept { return crossFeed; }
    bool isRing() const noexcept { return ring; }
    int getRingLength() const noexcept { return ringLength; }
    int getRingIndex() const noexcept { return ringIndex; }
    float getBandGain (int channel, int band) const noexcept { return bandGains[index (channel, band)]; }
    /** A fine bin's gain: its band's. */
    float getBinGain (int channel, int bin) const noexcept { return getBandGain (channel, bandOf (bin)); }

private:
    /** A partial of a stored frame. */
    struct StoredPartial
    {
        int slot;
        float amplitude, frequency, phase;
    };

    std::size_t index (int channel, int position) const noexcept
    {
        return static_cast<std::size_t> (channel) * stride + static_cast<std::size_t> (position);
    }

    /** Row `row`, channel `channel` of a store laid out as rows of channels x stride. */
    std::size_t storeIndex (int row, int channel) const noexcept
    {
        return static_cast<std::size_t> (row) * static_cast<std::size_t> (numChannels) + static_cast<std::size_t> (channel);
    }

    int bandOf (int bin) const noexcept { return juce::jmin (numBands - 1, bin / binsPerBand); }

    void markFedBands (int bands) noexcept;


    const SpectralProcessingSetup* setup;

    int numChannels = 0;
    std::size_t stride = 0;
    int maxRingLength = 0;
    int numBands = 0;
    int binsPerBand = 0;

    bool perBand = false;
    float gain = 0.0f;
    float upperEdge = 1.0f;
    float lowerEdge = 0.0f;
    bool crossFeed = false;

    bool ring = false;
    int ringLength = 1;
    int ringIndex = 0;

    // Per ring row and channel: up to stride partials and stride band values,
    // the number of partials, and per row whether it holds a stored frame.
    std::vector<StoredPartial> partialStore;
    std::vector<int> partialCounts;
    std::vector<float> bandStore;
    std::vector<unsigned char> rowStored;

    // The edges and band count the fed bands were marked for.
    int fedBandsFor = -1;
    float fedLowerEdge = 0.0f, fedUpperEdge = 0.0f;

    // The gain of every band (channels x stride), which bands are fed and the band of every slot (stride).
    std::vector<float> bandGains;
    std::vector<unsigned char> fedBands;
    std::vector<std::uint16_t> slotBands;
};

//==============================================================================
/** The Kill switch: empties the delay and the feedback stores on its rising
    edge only, so holding it on empties them once. */
class KillSwitch
{
public:
    /** Once per block with the switch's state; true when it emptied the memory. [audio thread] */
    bool update (bool on, SpectralDelay& delay, SpectralFeedback& feedback) noexcept
    {
        const auto rising = on && ! wasOn;
        wasOn = on;

        if (rising)
        {
            delay.clear();
            feedback.clearStores();
        }

        return rising;
    }

    bool isOn() const noexcept { return wasOn; }

private:
    bool wasOn = false;
};
} // namespace velqo::dsp::fd::fx
