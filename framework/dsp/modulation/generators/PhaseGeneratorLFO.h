#pragma once

#include "core/transport/TransportState.h"
#include "dsp/functions/UtilitiesNamespace.h"

#include <atomic>

namespace velqo::dsp::utilities
{
/** The phase accumulator of the clocked modulators.

    The phase runs free at a rate in hertz or at a tempo-synced note value,
    and, when `sync` is set, locks to the host's timeline whenever playback
    starts, the position jumps or a reset is requested. It is advanced once
    per block by the length of the previous block, so it always describes the
    start of the block being processed.

    The settings are atomics written by any thread (the message thread, as a
    rule) and read by the audio thread once per use; they are not read as one
    consistent group. The phase itself belongs to the audio thread. */
class PhaseGeneratorLFO
{
public:
    PhaseGeneratorLFO() = default;
    virtual ~PhaseGeneratorLFO();

    PhaseGeneratorLFO (const PhaseGeneratorLFO&) = delete;
    PhaseGeneratorLFO& operator= (const PhaseGeneratorLFO&) = delete;

    //==============================================================================
    /** Moves the phase to the start of the current block: locks it to the
        host on a restart event (or sets it to 0 when not synced), otherwise
        advances it by the previous block's length. Allocation- and lock-free.
        [audio thread] */
    void advance (const velqo::utilities::TransportState& transport) noexcept;

    /** The phase at the start of the current block, 0 <= phase < 1. [audio thread] */
    double getPhase() const noexcept { return phase; }

    //==============================================================================
    /** Takes the rate from the tempo (true) or from the frequency (false). [any thread] */
    void setUseBPM (bool shouldUseBPM) noexcept { useBPM.exchange (shouldUseBPM); }
    /** A velqo::utilities::BPMType index; one outside the enumeration is ignored. [any thread] */
    void setBPMType (int typeIndex) noexcept;
    /** A velqo::utilities::BPMDivision index; one outside the enumeration is ignored. [any thread] */
    void setBPMDivision (int divisionIndex) noexcept;
    /** The free rate in Hz; a value that is not finite is ignored. [any thread] */
    void setFrequency (float frequencyHz) noexcept;
    /** Locks the phase to the host position on restart events. [any thread] */
    void setSync (bool shouldSync) noexcept { sync.exchange (shouldSync); }
    /** Asks the audio thread to restart the phase at the next block that has
        a host position. Safe while the audio thread runs. [any thread] */
    void requestReset() noexcept { resetRequested.exchange (true); }

    bool isUsingBPM() const noexcept { return useBPM.load(); }
    int getBPMType() const noexcept { return bpmType.load(); }
    int getBPMDivision() const noexcept { return bpmDivision.load(); }
    float getFrequency() const noexcept { return frequency.load(); }
    bool isSynced() const noexcept { return sync.load(); }
    bool isResetRequested() const noexcept { return resetRequested.load(); }

private:
    void clearResetRequest() noexcept;

    std::atomic<bool> useBPM { true };
    std::atomic<int> bpmType { static_cast<int> (velqo::utilities::BPMType::Regular) };
    std::atomic<int> bpmDivision { static_cast<int> (velqo::utilities::BPMDivision::Quarter) };
    std::atomic<float> frequency { 1.0f };
    std::atomic<bool> sync { true };
    std::atomic<bool> resetRequested { true };
    double phase = 0.0;

    static_assert (std::atomic<int>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);
};
} // namespace velqo::dsp::utilities
