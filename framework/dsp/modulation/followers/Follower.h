#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "dsp/modulation/IModulate.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <utility>

namespace velqo::dsp::modulation
{
/** The base of every modulator that measures a signal once per block.

    A subclass measures one feature per block in extractFeature (nominally
    0..1). The base clamps it, smooths it with separate rise and fall rates
    (a slew limiter: linear towards the target, never past it), optionally
    learns the range the envelope has been moving in, maps the envelope
    through an input range and an output range and publishes:
    - firstOutput: the modulation value;
    - smoothedFeatureOutput: the envelope before any range;
    - preOutputRangeOutput: the value after the input range;
    all as 2x - 1.

    Settings come from the `modulator` element's children `attack`,
    `release` (0..1, a higher value is slower), `learn`, `inputRangeMin`,
    `inputRangeMax`, `outputRangeMin` and `outputRangeMax`; a missing child
    gives its default. They reach the audio thread as atomics.

    The analysis view is the analyser's frame: channel 0 the last
    frameSize samples, channel 1 their magnitude spectrum (numBins values). */
class Follower : public IModulate
{
public:
    /** Samples of the analysed block. */
    static constexpr int frameSize = 1024;
    /** Magnitudes read from the spectrum channel (bin 0 the DC term). */
    static constexpr int numBins = frameSize / 2;
    /** Envelope values the range learner keeps at most. */
    static constexpr int learnHistorySize = 512;
    /** The window of time the learned range covers. */
    static constexpr juce::int64 learnWindowMs = 2000;
    /** The learned range is refreshed at most this often. */
    static constexpr juce::int64 learnIntervalMs = 101;

    /** A source of time in milliseconds that never runs backwards. */
    using Clock = juce::int64 (*)() noexcept;

    /** Binds the follower's settings in the modulator element and reads them
        once. runsWithoutFrame keeps the follower working (with a zeroed view)
        when the slot supplies no active frame. [message thread] */
    Follower (juce::ValueTree modulatorTree, bool runsWithoutFrame);

    ~Follower() override;

    //==============================================================================
    /** Measures, smooths, learns and maps for one block. An inactive frame
        (without runsWithoutFrame) publishes -1 on all three values and
        leaves everything else alone. [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) override;

    /** The input range now in force, which learning may have moved. The
        editor commits it into the range keys when learning is switched off.
        [any thread] */
    std::pair<float, float> getOutputRange() const override;

    /** Clears the envelope and the last target before the next block. Safe
        while the audio thread processes; the learned range stays. [any thread] */
    void reset() override;

    /** The subclass's measurement of one block, clamped to 0..1 by the caller.
        The view has at least two channels of frameSize samples (a zeroed
        one when the frame is inactive and runsWithoutFrame is set). Must not
        allocate, lock or wait. [audio thread] */
    virtual float extractFeature (const velqo::utilities::TransportState& transport,
                                  const juce::dsp::AudioBlock<const float>& view) = 0;

    /** Adds an envelope value to the learn history and, at most every
        learnIntervalMs, sets the input range to what the history covers in
        the last learnWindowMs, widened by 30 % of its width on each side (at
        least 0.025) and clipped to 0..1. [audio thread] */
    void learnRange (float value) noexcept;

    //==============================================================================
    // Setters, each one atomic store; values that are not finite are ignored. [any thread]

    void setInputMin (float newValue) noexcept;
    void setInputMax (float newValue) noexcept;
    void setOutputMin (float newValue) noexcept;
    void setOutputMax (float newValue) noexcept;
    void setLearnEnabled (bool shouldLearn) noexcept { learnEnabled.store (shouldLearn); }
    /** Takes an `attack` key value (0..1) through the rate curve. */
    void setAttack (float keyValue) noexcept;
    /** Takes a `release` key value (0..1) through the rate curve. */
    void setRelease (float keyValue) noexcept;

    //==============================================================================
    // Readers of the settings in force. [any thread]

    float getAttackRate() const noexcept { return attackRate.load(); }
    float getReleaseRate() const noexcept { return releaseRate.load(); }
    bool isLearnEnabled() const noexcept { return learnEnabled.load(); }
    std::pair<float, float> getOutputRangeEnds() const noexcept { return { outputMin.load(), outputMax.load() }; }
    bool runsWithoutAnalysisFrame() const noexcept { return runsWithoutFrame; }

    /** The rate curve of `attack` and `release`: 0.01 + 3.99 x knobCurve (1 - v)
        full scale per second (0.25 s for the whole range at 0, 1.8 s at 0.5,
        100 s at 1). The key value is clamped to 0..1. */
    static float rateFromKey (float keyValue) noexcept;

    /** Replaces the learner's clock (the system's millisecond counter by
        default), for tests. [before processing starts] */
    void setClock (Clock newClock) noexcept { clock.store (newClock); }

private:
    struct LearnEntry
    {
        float value = 0.0f;
        juce::int64 timeMs = 0;
    };

    static juce::int64 systemClock() noexcept;
    void bindHolders();
    void dropOldestLearnEntry() noexcept;
    void publishInactive() noexcept;

    // Holders of the seven keys; their callbacks store into the atomics below.
    utilities::InternalAudioParameter attackHolder;
    utilities::InternalAudioParameter releaseHolder;
    utilities::InternalAudioParameter learnHolder;
    utilities::InternalAudioParameter inputMinHolder;
    utilities::InternalAudioParameter inputMaxHolder;
    utilities::InternalAudioParameter outputMinHolder;
    utilities::InternalAudioParameter outputMaxHolder;

    std::atomic<float> attackRate { 0.1f };
    std::atomic<float> releaseRate { 0.1f };
    std::atomic<bool> learnEnabled { true };
    std::atomic<float> inputMin { 0.0f };
    std::atomic<float> inputMax { 1.0f };
    std::atomic<float> outputMin { 0.0f };
    std::atomic<float> outputMax { 1.0f };
    std::atomic<bool> resetPending { false };
    std::atomic<Clock> clock { &Follower::systemClock };

    // Audio thread only.
    float envelope = 0.0f;
    float lastTarget = 0.0f;
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    juce::int64 lastLearnUpdate = 0;
    bool learnedOnce = false;

    // The learn history: a ring of learnHistorySize entries, oldest at learnStart.
    std::array<LearnEntry, learnHistorySize> learnHistory {};
    int learnStart = 0;
    int learnCount = 0;

    const bool runsWithoutFrame;

    static_assert (std::atomic<Follower::Clock>::is_always_lock_free);

    JUCE_LEAK_DETECTOR (Follower)
};
} // namespace velqo::dsp::modulation
