#pragma once

#include "core/transport/TransportState.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velqo::dsp::fd::fx
{
/** Per channel and bin a phase running at the bin's rate (one cycle per blur
    time); the bin latches a new frame each time its phase wraps. Bins of
    exactly equal rate are pulled onto the phase of the first of their run, so
    that neighbours with the same blur time move together.

    prepare allocates; everything else runs on the audio thread without
    allocating. */
class BlurClock
{
public:
    /** What the clock needs of the host transport for one block. */
    struct TransportEvents
    {
        bool positionValid = false;
        /** Playback started in this block at the position 0; a start from
            anywhere else goes on from what was held. */
        bool startedAtZero = false;
        /** Playback went on from another position than the last block's end. */
        bool jumped = false;

        /** The events of the block the tracker was last updated for. Take them
            right after the tracker's update, before anything moves its
            position within the block. [audio thread] */
        static TransportEvents fromTransport (const velqo::utilities::TransportState& transport) noexcept;
    };

    /** Keeps the set-up, which must outlive the clock. */
    explicit BlurClock (const SpectralProcessingSetup& setupToUse) noexcept : setup (&setupToUse) {}

    BlurClock (const BlurClock&) = delete;
    BlurClock& operator= (const BlurClock&) = delete;

    /** Sizes the planes for two channels of the set-up's largest bin count,
        then reset. [host's prepare, audio stopped] */
    void prepare();

    /** Views the planes at the set-up's bin count, stops every bin (rate 0)
        and makes every bin latch in the next update. [audio thread] */
    void reset() noexcept;

    /** Every phase, previous phase and trigger to 1; every bin latches in the
        next update. [audio thread] */
    void restart() noexcept;

    /** A start of playback or a jump makes every bin latch in the next update,
        so that a render from the same position always sounds the same. Once
        per block. [audio thread] */
    void setTransport (const TransportEvents& events) noexcept;

    /** The rate of every bin of a channel in Hz: 0 holds the bin, the hop
        rate or more latches it every frame. [audio thread] */
    float* getRates (int channel) noexcept { return rates.data() + channel * stride; }

    /** Advances every phase by one hop and sets the triggers. First step of
        every frame. [audio thread] */
    void update() noexcept;

    //==============================================================================
    int getNumBins() const noexcept { return numBins; }
    int getNumChannels() const noexcept { return numChannels; }
    const float* getPhases (int channel) const noexcept { return phases.data() + channel * stride; }
    const float* getPreviousPhases (int channel) const noexcept { return previousPhases.data() + channel * stride; }
    const float* getTriggers (int channel) const noexcept { return triggers.data() + channel * stride; }
    /** Whether any bin of the channel latches in this frame. */
    bool hasTriggers (int channel) const noexcept
    {
        return juce::isPositiveAndBelow (channel, numChannels) && anyTriggered[static_cast<size_t> (channel)];
    }
    const float* getRates (int channel) const noexcept { return rates.data() + channel * stride; }

    /** The rate at and above which a bin latches in every frame: sample rate / hop. */
    float getHopRate() const noexcept;

private:
    void advance (int channel) noexcept;

    const SpectralProcessingSetup* setup;
    int numChannels = 0;
    int stride = 0;
    int numBins = 0;
    std::vector<float> phases, previousPhases, triggers, rates;
    std::array<bool, 2> anyTriggered {};
    bool latchAll = true;
};

//==============================================================================
/** Blurs the analysed spectrum over time, bin by bin. Every bin holds two
    frames (older and newer), latches the current analysis into newer when its
    clock wraps, and glides from one held frame to the other over its blur
    time: the residual magnitude per bin, and amplitude and frequency per peak
    slot (a new peak starts at its own frequency, a vanishing one fades at its
    last). A bin whose blur time is at most one hop is silent (the dry signal
    is mixed in elsewhere); a bin at the maximum time holds its frames.

    prepare allocates every buffer for the largest set-up, so a change of
    set-up only needs reset. Everything else runs on the audio thread without
    allocating or locking. */
class SpectralBlur
{
public:
    /** Keeps the set-up, which must outlive the blur. Nothing is allocated. */
    explicit SpectralBlur (const SpectralProcessingSetup& setupToUse) noexcept;

    SpectralBlur (const SpectralBlur&) = delete;
    SpectralBlur& operator= (const SpectralBlur&) = delete;

    /** Allocates for two channels of the set-up's limits, then reset.
        [host's prepare, audio stopped] */
    void prepare();

    /** After every change of set-up: views at the new bin count, the blur
        times applied anew for the new hop, the held frames cleared and every
        bin latching in the next frame. [audio thread] */
    void reset() noexcept;

    /** Every bin latches in the next frame; held frames are kept. Once after
        the host bypass has faded to dry. [audio thread] */
    void lightReset() noexcept;

    /** Per channel the blur time in seconds over frequency (any length; bin k
        reads value k x length / bins) and the maximum time T: times up to one
        hop are dry, times of T or more hold. A block of one channel sets
        channel 0 only. Once per block. [audio thread] */
    void setBlurTimes (const juce::dsp::AudioBlock<const float>& times, float maxTime) noexcept;

    /** The wet level in dB; -100 and below is silence. [audio thread] */
    void setGain (float decibels) noexcept;

    /** -1..1: above 0 the level grows over each blur period, below 0 it
        decays; 0 leaves it flat. [audio thread] */
    void setEnvelope (float newEnvelope) noexcept { envelope = newEnvelope; }

    /** On: from the older held frame to the newer; off: the other way. [audio thread] */
    void setDirection (bool forwards) noexcept { direction = forwards; }

    /** On: every bin shows its newer held frame, still refreshed at each latch. [audio thread] */
    void setFreeze (bool shouldFreeze) noexcept { freeze = shouldFreeze; }

    /** On (the default): the residual goes out as complex values, each bin
        on a phase of its own (see process). Off: as magnitudes alone, for
        the synthesis's random phases, where a later stage gives the frame
        new phases or moves its bins anyway. [audio thread] */
    void setPhasesKept (bool shouldKeep) noexcept { phasesKept = shouldKeep; }
    bool getPhasesKept() const noexcept { return phasesKept; }

    /** The host transport of this block (see BlurClock::setTransport). [audio thread] */
    void setTransport (const BlurClock::TransportEvents& events) noexcept { clock.setTransport (events); }

    /** Once per analysed frame, before the pitch shifter: advances the clock,
        latches, and writes the blurred residual and peaks into the frame.
        With phases kept the residual goes out as complex values too: a bin
        whose glide meets the analysis (within 5 %) with the analysed phase;
        one that stands still (held, frozen) or has just taken the frame it
        latched with its own phase, turned by its centre frequency per hop;
        any other with a random phase and the gain of an incoherent sum.
        [audio thread] */
    void process (PhaseVocoder& frame) noexcept;

    //==============================================================================
    int getNumChannels() const noexcept { return numChannels; }
    int getNumBins() const noexcept { return numBins; }
    float getGain() const noexcept { return gain; }
    float getEnvelope() const noexcept { return envelope; }
    bool getDirection() const noexcept { return direction; }
    bool getFreeze() const noexcept { return freeze; }
    const BlurClock& getClock() const noexcept { return clock; }

    /** Per bin 1 where the bin sounds, 0 where it is dry. */
    const float* getDryMask (int channel) const noexcept { return dryMask.data() + channel * binStride; }

    /** The envelope's level at a phase of the blur period. [any thread] */
    static float envelopeAt (float envelope, float phase) noexcept;

private:
    /** The constants of an envelope amount; at() gives its level at a phase. */
    struct EnvelopeShape
    {
        bool rising = true;
        /** Above 0: the power curve of the outer quarter of the range. */
        float exponent = 0.0f;
        /** The linear curve's level at its low end. */
        float floor = 1.0f;
        float boost = 1.0f;

        float at (float phase) const noexcept
        {
            const auto towards = rising ? phase : 1.0f - phase;
            const auto level = exponent > 0.0f ? std::pow (towards, exponent) : towards + floor * (1.0f - towards);
            return level * boost;
        }
    };

    static EnvelopeShape makeEnvelopeShape (float amount) noexcept;

    float* plane (std::vector<float>& buffer, int channel, int channelStride) noexcept
    {
        return buffer.data() + channel * channelStride;
    }

    void applyBlurTimes() noexcept;
    void setTurns() noexcept;
    void startPhases() noexcept;
    void latchPhases (PhaseVocoder& frame, int channel, int bins) noexcept;
    void renderPhases (PhaseVocoder& frame, int channel, int bins) noexcept;
    void latch (PhaseVocoder& frame, int channel) noexcept;
    void forgetPower() noexcept;
    /** A channel's rows of the steady-bin statistics (see renderPhases). */
    struct SteadyRows
    {
        float *sum, *count, *low, *high, *older, *newer, *heldLow, *heldHigh;
        const float *trigger, *rate;
        float hopRate, unlessFrozen;

        /** Takes a bin's power of this frame into its period; whether the bin is steady. */
        bool update (int k, float power) const noexcept;
    };

    SteadyRows getSteadyRows (int channel) noexcept;
    void render (PhaseVocoder& frame, int channel) noexcept;

    /** How far a partial may move between two held frames and still count as the same. */
    static constexpr int neighbourSlots = 1;
    /** Whether a slot within neighbourSlots of `slot` holds a partial. */
    static bool hasNeighbourIn (const float* amplitudes, int slot, int slots) noexcept;
    void markHeldSlots() noexcept;

    std::uint64_t* heldWords (int channel) noexcept { return heldSlots.data() + channel * wordsPerChannel; }

    const SpectralProcessingSetup* setup;
    BlurClock clock;

    int numChannels = 0;
    int binStride = 0;
    int slotStride = 0;
    int numBins = 0;

    float gain = 1.0f;
    float envelope = 0.0f;
    bool direction = true;
    bool freeze = false;
    bool phasesKept = true;

    // Per bin: the blur times as given (up to binStride values), the dry mask
    // and the held residual pair.
    std::vector<float> blurTimes, dryMask, olderResidual, newerResidual;
    int numBlurTimes = 0;
    float maximumTime = 0.0f;

    // Per peak slot: the held amplitude and frequency pairs.
    std::vector<float> olderAmplitude, newerAmplitude, olderFrequency, newerFrequency;

    // Per channel, one bit per slot whose older or newer amplitude is not 0:
    // the only slots a latch or a render has anything to do with. A latch
    // also looks at the slots of the frame's partials; it collects both in
    // `touchedSlots`.
    std::vector<std::uint64_t> heldSlots;
    std::vector<std::uint64_t> touchedSlots;
    int wordsPerChannel = 0;

    // Per bin and channel: the phase the residual goes on with, as a unit
    // phasor; per bin its turn over one hop, the advance of the bin's centre
    // frequency, so that the frames of a hold add up as a steady signal's do.
    std::vector<float> phaseReal, phaseImag, turnReal, turnImag;
    // Per bin and channel the magnitude of the last frame: one that stands
    // still is held. Per bin of one channel the random phases of a frame.
    std::vector<float> previousMagnitude, randomAngles, randomSines, randomCosines, analysedMagnitudes;
    static constexpr juce::int64 phaseSeed = 0x6b1e;
    juce::Random random;

    // Per bin and channel, over the blur period being gathered: the sum, count,
    // lowest and highest power of the analysed residual; of the last two
    // whole periods the mean power, of the last its lowest and highest.
    std::vector<float> powerSum, powerCount, powerLow, powerHigh, olderMeanPower, newerMeanPower, heldLowPower, heldHighPower;

    // Per bin of one channel: the wet level of the frame being rendered.
    std::vector<float> levels;
};
} // namespace velqo::dsp::fd::fx
