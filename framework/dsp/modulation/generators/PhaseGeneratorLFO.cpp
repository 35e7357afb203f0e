#include "dsp/modulation/generators/PhaseGeneratorLFO.h"

#include <cmath>

namespace velqo::dsp::utilities
{
namespace
{
    using velqo::utilities::BPMDivision;
    using velqo::utilities::BPMType;

    // frac by floor, kept below 1: a tiny negative sum would round up to 1.
    double wrapPhase (double x) noexcept
    {
        const auto wrapped = x - std::floor (x);
        return wrapped < 1.0 ? wrapped : 0.0;
    }
} // namespace

PhaseGeneratorLFO::~PhaseGeneratorLFO() = default;

void PhaseGeneratorLFO::setBPMType (int typeIndex) noexcept
{
    if (typeIndex >= 0 && typeIndex < velqo::utilities::numBPMTypes)
        bpmType.exchange (typeIndex);
}

void PhaseGeneratorLFO::setBPMDivision (int divisionIndex) noexcept
{
    if (divisionIndex >= 0 && divisionIndex < velqo::utilities::numBPMDivisions)
        bpmDivision.exchange (divisionIndex);
}

void PhaseGeneratorLFO::setFrequency (float frequencyHz) noexcept
{
    // A NaN rate would leave the phase NaN for good.
    if (std::isfinite (frequencyHz))
        frequency.exchange (frequencyHz);
}

void PhaseGeneratorLFO::clearResetRequest() noexcept
{
    // Cleared only when found set, so a request raised after this block's
    // test waits for the next block instead of being lost.
    if (resetRequested.load())
        resetRequested.exchange (false);
}

void PhaseGeneratorLFO::advance (const velqo::utilities::TransportState& transport) noexcept
{
    const auto type = static_cast<BPMType> (bpmType.load());
    const auto division = static_cast<BPMDivision> (bpmDivision.load());
    const auto tempoRate = useBPM.load();
    const auto positionValid = transport.isPositionValid();
    const auto event = transport.hasStarted() || transport.hasJumped() || resetRequested.load();

    if (sync.load() && ! transport.isAudioSuite())
    {
        if (positionValid && event)
        {
            phase = wrapPhase (tempoRate ? transport.getSyncedPhase (type, division)
                                         : transport.getPhaseForRate (frequency.load()));
            clearResetRequest();
            return;
        }
    }
    else if (positionValid && event)
    {
        phase = 0.0;
        clearResetRequest();
    }

    double increment = 0.0;

    if (tempoRate)
        increment = transport.getDivisionRatePerSample (type, division);
    else if (transport.getSampleRate() > 0.0)
        increment = static_cast<double> (frequency.load()) / transport.getSampleRate();

    phase = wrapPhase (phase + increment * static_cast<double> (transport.getPreviousBlockSize()));
}
} // namespace velqo::dsp::utilities
