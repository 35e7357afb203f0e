#pragma once

#include "core/transport/PositionRecord.h"
#include "core/transport/TempoSync.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace velqo::utilities
{
/** Follows the host's play head from block to block: tempo, time signature,
    position, play state and the started, stopped and jumped events. Keeps a
    fallback tempo for hosts that give none, the phase within the current four
    bars, and converts tempo-synced note values into seconds, rates and phases.

    Owned and updated on the audio thread, and read there by the modulators.
    Only the fallback tempo and the last host tempo may be touched from other
    threads. */
class TransportState
{
public:
    TransportState() = default;

    TransportState (const TransportState&) = delete;
    TransportState& operator= (const TransportState&) = delete;

    /** Called from update when the host tempo changes from one it gave before.
        Install it while processing is stopped. [audio thread] */
    std::function<void()> tempoChanged;

    //==============================================================================
    /** Stores the AudioSuite flag; a new sample rate forgets the position and
        the bar geometry until the next complete host position.
        [while processing is stopped] */
    void prepare (double newSampleRate, bool isAudioSuiteProcess) noexcept;

    /** Reads the host position for a block of the given length. Call once per
        block before anything reads the tracker. Allocation- and lock-free.
        [audio thread] */
    void update (juce::AudioPlayHead* playHead, juce::int64 numSamplesInBlock);

    /** Moves the four-bar phase to a sample offset within the current block,
        advancing the host position at the block's tempo. [audio thread] */
    void setPosition (juce::int64 sampleOffset) noexcept;

    /** The tempo used while the host gives none; a value that is not above 0
        (or not a number) stores 120. [any thread] */
    /** Keeps a tempo from 1 to 999 BPM; anything else (not a number, 0,
        1e300) gives 120. */
    void setFallbackBPM (double bpm) noexcept;

    /** Whether a tempo may be stored in the state: 1 to 999 BPM, the range
        hosts send. */
    static bool isStorableTempo (double bpm) noexcept;
    static constexpr double minStoredBPM = 1.0, maxStoredBPM = 999.0;
    double getFallbackBPM() const noexcept { return fallbackBPM.load (std::memory_order_relaxed); }

    /** The last tempo above 0 that the host gave; 0 while it never gave one.
        Kept through blocks without a host position. [any thread] */
    double getLastHostBPM() const noexcept { return lastHostBPM.load (std::memory_order_relaxed); }

    //==============================================================================
    // Readers. [audio thread]

    /** The host gave a complete position for the current block. */
    bool isPositionValid() const noexcept { return positionValid; }
    bool isAudioSuite() const noexcept { return audioSuite; }
    bool isPlaying() const noexcept { return position.isPlaying; }
    /** Playback continued but the position moved by other than the previous block's length. */
    bool hasJumped() const noexcept { return jumped; }
    /** Playback started in this block, and the phase is still at its start. */
    bool hasStarted() const noexcept { return started && positionOffset == 0; }
    /** Playback stopped in this block, and the phase is still at its start. */
    bool hasStopped() const noexcept { return stopped && positionOffset == 0; }
    bool isAtBlockStart() const noexcept { return positionOffset == 0; }
    /** The host tempo of the last complete position; 0 while none was ever given. */
    double getBPM() const noexcept { return position.bpm; }
    /** The host tempo when above 0, else the fallback tempo. */
    double getEffectiveBPM() const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }
    juce::int64 getBlockSize() const noexcept { return numSamples; }
    juce::int64 getPreviousBlockSize() const noexcept { return previousNumSamples; }
    /** The last complete host position. */
    const PositionRecord& getPosition() const noexcept { return position; }
    juce::int64 getPositionOffset() const noexcept { return positionOffset; }
    /** Four bars in quarter notes; 0 until a complete position was given. */
    double getFourBarLength() const noexcept { return fourBarLength; }
    /** Position within the current four bars, 0..1; negative before the first
        complete position. */
    double getFourBarPhase() const noexcept { return fourBarPhase; }
    /** Quarter notes per bar divided by the sample rate. */
    double getQuartersPerBarPerSample() const noexcept { return quartersPerBarPerSample; }

    //==============================================================================
    // Tempo-sync conversions, at the effective tempo. [audio thread]

    /** The length of a note value in quarter notes. */
    static double getDivisionFactor (BPMType type, BPMDivision division) noexcept;
    /** The length of a note value in seconds. */
    double getDivisionSeconds (BPMType type, BPMDivision division) const noexcept;
    /** The rate of a note value, one cycle per note, in Hz. */
    float getDivisionRateHz (BPMType type, BPMDivision division) const noexcept;
    /** The rate of a note value in cycles per sample; 0 without a sample rate. */
    double getDivisionRatePerSample (BPMType type, BPMDivision division) const noexcept;
    /** The phase 0..1 of a note value locked to the host position; 0 before
        the first complete position. */
    double getSyncedPhase (BPMType type, BPMDivision division) const noexcept;
    /** The phase 0..1 of a rate in Hz locked to the host position in samples;
        a negative rate runs backwards. 0 without a rate, a sample rate or a
        host position. */
    double getPhaseForRate (float rateHz) const noexcept;
    /** 0 without a sample rate. */
    float samplesToSeconds (float samples) const noexcept;
    /** fmod (x, y) / y; 0 when x is negative or y is not above 0. */
    static double normalisedModulo (double x, double y) noexcept;

private:
    void updateBarGeometry (int numerator, int denominator) noexcept;

    PositionRecord position;
    bool positionValid = false;
    bool audioSuite = false;
    juce::int64 numSamples = 0;
    juce::int64 previousNumSamples = 0;
    double sampleRate = 0.0;
    juce::int64 positionOffset = 0;
    std::atomic<double> fallbackBPM { 120.0 };
    std::atomic<double> lastHostBPM { 0.0 };
    double fourBarLength = 0.0;
    double fourBarPhase = -1.0;
    double quartersPerBarPerSample = 0.0;
    bool started = false;
    bool stopped = false;
    bool jumped = false;
};
} // namespace velqo::utilities
