/*
 * Turns the host's play head readings, one per block, into a position record, play state events
 * and a phase within the current four bars, and derives note lengths, rates and phases from them.
 * An update compares the new reading with the kept record before replacing it, then places the
 * phase at sample 0. Moving the offset afterwards shifts both the tempo-synced phase and the phase
 * of a rate in Hz. A block without a complete host position leaves the record, the bar length and
 * the phase as they were.
 */
#include "core/transport/TransportState.h"

#include <cmath>

namespace velqo::utilities
{
namespace
{
    constexpr double defaultBPM = 120.0;

    bool isUsableTempo (double bpm) noexcept
    {
        // The comparison already rejects NaN; isfinite is there for +infinity.
        return bpm > 0.0 && std::isfinite (bpm);
    }

    double fractionalPart (double x) noexcept
    {
        return x - std::floor (x);
    }
} // namespace

//==============================================================================
void TransportState::prepare (double newSampleRate, bool isAudioSuiteProcess) noexcept
{
    audioSuite = isAudioSuiteProcess;

    // An unchanged rate keeps the position, so preparing again does not lose the bar phase.
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    // The reset signature of -1/-1 differs from any real one, so the next complete position
    // recomputes the bar geometry at the new rate.
    position.reset();
    fourBarPhase = -1.0;
    fourBarLength = 0.0;
    quartersPerBarPerSample = 0.0;
}

void TransportState::update (juce::AudioPlayHead* playHead, juce::int64 numSamplesInBlock)
{
    // Shifted even when the host gives no position, because jump detection needs the length of the
    // block just before this one.
    previousNumSamples = numSamples;
    numSamples = numSamplesInBlock;

    const auto info = playHead != nullptr ? playHead->getPosition()
                                          : juce::Optional<juce::AudioPlayHead::PositionInfo> {};

    if (! info.hasValue())
    {
        positionValid = false;
        return;
    }

    const auto hostBPM = info->getBpm();
    const auto hostPpq = info->getPpqPosition();
    const auto hostTimeSignature = info->getTimeSignature();
    const auto hostTimeInSamples = info->getTimeInSamples();

    if (! (hostBPM.hasValue() && hostPpq.hasValue() && hostTimeSignature.hasValue() && hostTimeInSamples.hasValue()))
    {
        positionValid = false;
        return;
    }

    PositionRecord next;
    next.bpm = *hostBPM;
    next.timeSigNumerator = hostTimeSignature->numerator;
    next.timeSigDenominator = hostTimeSignature->denominator;
    next.timeInSamples = *hostTimeInSamples;
    next.timeInSeconds = 0.0;
    next.editOriginTime = info->getEditOriginTime().orFallback (0.0);
    next.ppqPosition = *hostPpq;
    next.ppqPositionOfLastBarStart = info->getPpqPositionOfLastBarStart().orFallback (0.0);
    next.frameRate = info->getFrameRate().orFallback (juce::AudioPlayHead::FrameRate {});

    const auto loop = info->getLoopPoints().orFallback (juce::AudioPlayHead::LoopPoints {});
    next.ppqLoopStart = loop.ppqStart;
    next.ppqLoopEnd = loop.ppqEnd;
    next.isPlaying = info->getIsPlaying();
    next.isRecording = info->getIsRecording();
    next.isLooping = info->getIsLooping();

    positionValid = true;

    // Must run while position still holds the previous block, as must the comparisons below, and
    // before setPosition, which divides by the four-bar length.
    if (next.timeSigNumerator != position.timeSigNumerator || next.timeSigDenominator != position.timeSigDenominator)
        updateBarGeometry (next.timeSigNumerator, next.timeSigDenominator);

    // A previous tempo of 0 means none was known, so the first host tempo is not reported as a
    // change.
    const auto tempoDidChange = position.bpm > 0.0 && position.bpm != next.bpm;
    const auto wasPlaying = position.isPlaying;

    // With a previous block of 512 samples at 10000, playback is continuous at 10512; a loop back
    // to 0 gives -10000 and counts as a jump.
    jumped = wasPlaying && next.isPlaying
             && (next.timeInSamples - position.timeInSamples) != previousNumSamples;
    started = ! wasPlaying && next.isPlaying;
    stopped = wasPlaying && ! next.isPlaying;

    position = next;

    if (isUsableTempo (next.bpm))
        lastHostBPM.store (next.bpm, std::memory_order_relaxed);

    setPosition (0);

    // Called last, so the callback already sees the new tempo, position and phase.
    if (tempoDidChange && tempoChanged)
        tempoChanged();
}

// Derives the bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3, so four bars are 12.
void TransportState::updateBarGeometry (int numerator, int denominator) noexcept
{
    double quartersPerBar = 4.0;

    if (numerator > 0 && denominator > 0)
        quartersPerBar = static_cast<double> (numerator) * 4.0 / static_cast<double> (denominator);
    else if (fourBarLength > 0.0)
        // A host that reports a meaningless signature keeps the bars it had
        // (4/4 when it never gave one), so the phase stays finite.
        quartersPerBar = fourBarLength / 4.0;

    fourBarLength = 4.0 * quartersPerBar;
    quartersPerBarPerSample = sampleRate > 0.0 ? quartersPerBar / sampleRate : 0.0;
}

// Computes from the block's start position each time, so repeated calls do not accumulate. In 4/4
// at 120 BPM and 48000 Hz, offset 12000 adds 0.5 quarters: from 17.5 this reaches 18, which is 2
// into the 16, phase 0.125. Positions before zero give phase 0.
void TransportState::setPosition (juce::int64 sampleOffset) noexcept
{
    positionOffset = sampleOffset;

    // The offset advances the host position at the host's own tempo.
    const auto quartersPerSample = sampleRate > 0.0 ? getEffectiveBPM() / (60.0 * sampleRate) : 0.0;
    const auto x = static_cast<double> (sampleOffset) * quartersPerSample + position.ppqPosition;

    if (x >= 0.0 && fourBarLength > 0.0)
        fourBarPhase = std::fmod (x, fourBarLength) / fourBarLength;
    else
        fourBarPhase = 0.0;
}

bool TransportState::isStorableTempo (double bpm) noexcept
{
    // NaN fails both comparisons and is therefore refused; both limits are accepted.
    return bpm >= minStoredBPM && bpm <= maxStoredBPM;
}

void TransportState::setFallbackBPM (double bpm) noexcept
{
    // A stored tempo comes from a chunk or preset: only what a host could send.
    fallbackBPM.store (isStorableTempo (bpm) ? bpm : defaultBPM, std::memory_order_relaxed);
}

double TransportState::getEffectiveBPM() const noexcept
{
    // The record outlives blocks without a position, so its tempo still wins there. The result is
    // above 0 either way, which lets callers divide by it.
    return isUsableTempo (position.bpm) ? position.bpm : getFallbackBPM();
}

//==============================================================================
double TransportState::getDivisionFactor (BPMType type, BPMDivision division) noexcept
{
    return getNoteValueInQuarters (type, division);
}

double TransportState::getDivisionSeconds (BPMType type, BPMDivision division) const noexcept
{
    // A dotted eighth is 0.75 quarters, so at 120 BPM it lasts 0.75 * 60 / 120 = 0.375 seconds.
    return getDivisionFactor (type, division) * 60.0 / getEffectiveBPM();
}

float TransportState::getDivisionRateHz (BPMType type, BPMDivision division) const noexcept
{
    return 1.0f / static_cast<float> (getDivisionSeconds (type, division));
}

double TransportState::getDivisionRatePerSample (BPMType type, BPMDivision division) const noexcept
{
    if (sampleRate <= 0.0)
        return 0.0;

    // Passes through the float rate, so the result has single precision only.
    return static_cast<double> (getDivisionRateHz (type, division)) / sampleRate;
}

double TransportState::getSyncedPhase (BPMType type, BPMDivision division) const noexcept
{
    if (fourBarPhase < 0.0)
        return 0.0;

    // Cycles of the note value within the current four bars, whatever their
    // length in quarter notes; in 4/4 this is 16 / factor.
    const auto barsInQuarters = fourBarLength > 0.0 ? fourBarLength : 16.0;
    // A dotted quarter fits 16 / 1.5 = 10.67 times into four bars of 4/4; at phase 0.125 that is
    // 1.33 cycles, giving 0.33. Such uneven values restart at each four-bar boundary.
    return fractionalPart (barsInQuarters / getDivisionFactor (type, division) * fourBarPhase);
}

double TransportState::getPhaseForRate (float rateHz) const noexcept
{
    // An infinite rate would make the period 0 and the remainder NaN.
    if (rateHz == 0.0f || ! std::isfinite (rateHz)
        || sampleRate <= 0.0 || position.timeInSamples <= 0)
        return 0.0;

    // At 48000 Hz a rate of 2 has a period of 24000 samples; sample 30000 is 6000 into it, phase
    // 0.25, and a rate of -2 gives 0.75.
    const auto period = sampleRate / std::abs (static_cast<double> (rateHz));
    const auto samples = static_cast<double> (position.timeInSamples + positionOffset);
    auto phase = std::fmod (samples, period) / period;

    // The remainder takes the sign of the sample count, which a negative offset can push below
    // zero.
    if (phase < 0.0)
        phase += 1.0;

    if (rateHz > 0.0f)
        return phase;

    // 1 - 0 would be a full cycle: keep the result in 0..1 (exclusive).
    return phase > 0.0 ? 1.0 - phase : 0.0;
}

float TransportState::samplesToSeconds (float samples) const noexcept
{
    if (sampleRate <= 0.0)
        return 0.0f;

    return static_cast<float> (static_cast<double> (samples) / sampleRate);
}

double TransportState::normalisedModulo (double x, double y) noexcept
{
    // Guards the division as well as the range: 18 and 16 give 0.125, while a zero length gives 0.
    if (x < 0.0 || y <= 0.0)
        return 0.0;

    return std::fmod (x, y) / y;
}
} // namespace velqo::utilities
