/*
 * Turns the raw feature of extractFeature into a smoothed, range-mapped modulation signal. The
 * constructor binds a holder to each stored setting; the first load and later changes go through
 * the same setters, whose values process picks up as atomics. For a block, process clamps the
 * feature to 0..1, moves the envelope towards it at the attack or release rate, learns the input
 * range if enabled, then applies the input and output ranges. The three stages are published as
 * values from -1 to 1.
 */
#include "dsp/modulation/followers/Follower.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationCurves.h"

#include <algorithm>
#include <cmath>

namespace velqo::dsp::modulation
{
namespace
{
    // Rates are envelope units per second. A curve result of 0 gives 0.01, a full sweep in 100 s;
    // a result of 1 gives 4.0, a full sweep in 0.25 s.
    constexpr float minimumRate = 0.01f;
    constexpr float rateSpan = 3.99f;
    constexpr float learnMarginFraction = 0.3f;
    constexpr float minimumLearnMargin = 0.025f;

    // What extractFeature reads when there is no frame to read.
    constexpr std::array<float, Follower::frameSize> zeroSamples {};
    // An AudioBlock keeps the pointer to this array and does not copy it, so the array needs
    // static storage to outlive zeroView.
    const float* const zeroChannels[] = { zeroSamples.data(), zeroSamples.data() };

    juce::dsp::AudioBlock<const float> zeroView() noexcept
    {
        return { zeroChannels, 2, static_cast<size_t> (Follower::frameSize) };
    }

    // Features read channel 0 as samples and channel 1 as the spectrum, so both must be present
    // and long enough.
    bool isReadableFrame (const juce::dsp::AudioBlock<const float>& view) noexcept
    {
        return view.getNumChannels() >= 2 && view.getNumSamples() >= static_cast<size_t> (Follower::frameSize);
    }

    // The child that holds a setting; a modulator element without it (a
    // damaged state) gets a detached default, so the follower still works.
    juce::ValueTree settingElement (const juce::ValueTree& modulatorTree, const juce::Identifier& type, float defaultValue, bool isSwitch)
    {
        if (auto child = utilities::getChild (modulatorTree, type); child.isValid())
            return child;

        return isSwitch ? utilities::createRangedValueNode (type, defaultValue != 0.0f)
                        : utilities::createUnitRangedValueNode (type, defaultValue);
    }

    float plainValueOf (const utilities::InternalAudioParameter& holder) noexcept
    {
        return holder.convertFrom0To1Snapped (holder.getCurrentValue());
    }

    // A NaN or infinite setting is dropped and the last good value stays in force.
    void storeIfFinite (std::atomic<float>& target, float newValue) noexcept
    {
        if (std::isfinite (newValue))
            target.store (newValue);
    }
} // namespace

Follower::Follower (juce::ValueTree modulatorTree, bool shouldRunWithoutFrame)
    : IModulate (modulatorTree),
      attackHolder (settingElement (modulatorTree, velqo::attack, 0.5f, false), nullptr),
      releaseHolder (settingElement (modulatorTree, velqo::release, 0.5f, false), nullptr),
      learnHolder (settingElement (modulatorTree, velqo::learn, 1.0f, true), nullptr),
      inputMinHolder (settingElement (modulatorTree, velqo::inputRangeMin, 0.0f, false), nullptr),
      inputMaxHolder (settingElement (modulatorTree, velqo::inputRangeMax, 1.0f, false), nullptr),
      outputMinHolder (settingElement (modulatorTree, velqo::outputRangeMin, 0.0f, false), nullptr),
      outputMaxHolder (settingElement (modulatorTree, velqo::outputRangeMax, 1.0f, false), nullptr),
      runsWithoutFrame (shouldRunWithoutFrame)
{
    bindHolders();

    // The stored settings are pushed through the setters once, so that the atomics match the state
    // before the first block.
    setAttack (plainValueOf (attackHolder));
    setRelease (plainValueOf (releaseHolder));
    setLearnEnabled (plainValueOf (learnHolder) != 0.0f);
    setInputMin (plainValueOf (inputMinHolder));
    setInputMax (plainValueOf (inputMaxHolder));
    setOutputMin (plainValueOf (outputMinHolder));
    setOutputMax (plainValueOf (outputMaxHolder));
}

Follower::~Follower() = default;

void Follower::bindHolders()
{
    // The holders only deliver finite values; the callbacks store and cannot throw.
    attackHolder.onValueChange = [this] (float v) { setAttack (v); };
    releaseHolder.onValueChange = [this] (float v) { setRelease (v); };
    learnHolder.onValueChange = [this] (float v) { setLearnEnabled (v != 0.0f); };
    inputMinHolder.onValueChange = [this] (float v) { setInputMin (v); };
    inputMaxHolder.onValueChange = [this] (float v) { setInputMax (v); };
    outputMinHolder.onValueChange = [this] (float v) { setOutputMin (v); };
    outputMaxHolder.onValueChange = [this] (float v) { setOutputMax (v); };
}

//==============================================================================
float Follower::rateFromKey (float keyValue) noexcept
{
    const auto v = juce::jlimit (0.0f, 1.0f, keyValue);
    // The key is inverted before the curve, so the rate follows 1 - v: key 0 feeds 1 into the
    // curve and key 1 feeds 0.
    return minimumRate + rateSpan * knobCurve (1.0f - v);
}

void Follower::setAttack (float keyValue) noexcept
{
    if (std::isfinite (keyValue))
        attackRate.store (rateFromKey (keyValue));
}

void Follower::setRelease (float keyValue) noexcept
{
    if (std::isfinite (keyValue))
        releaseRate.store (rateFromKey (keyValue));
}

void Follower::setInputMin (float newValue) noexcept { storeIfFinite (inputMin, newValue); }
void Follower::setInputMax (float newValue) noexcept { storeIfFinite (inputMax, newValue); }
void Follower::setOutputMin (float newValue) noexcept { storeIfFinite (outputMin, newValue); }
void Follower::setOutputMax (float newValue) noexcept { storeIfFinite (outputMax, newValue); }

std::pair<float, float> Follower::getOutputRange() const
{
    return { inputMin.load(), inputMax.load() };
}

void Follower::reset()
{
    // The envelope belongs to the audio thread: ask it to clear at the start
    // of its next block instead of writing under its feet.
    resetPending.store (true);
}

juce::int64 Follower::systemClock() noexcept
{
    // A monotonic counter: a wall clock set back would stall the learner.
    return static_cast<juce::int64> (juce::Time::getMillisecondCounterHiRes());
}

//==============================================================================
void Follower::publishInactive() noexcept
{
    // -1 is what an envelope of 0 would publish on the first output stage. The envelope itself is
    // not touched here, so it resumes from its held value when frames return.
    setOutput (smoothedFeatureOutput, -1.0f);
    setOutput (preOutputRangeOutput, -1.0f);
    setOutput (firstOutput, -1.0f);
}

void Follower::process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame)
{
    // The exchange consumes the request exactly once. It comes before the early return below, so a
    // reset also takes effect while there is no frame.
    if (resetPending.exchange (false))
    {
        envelope = 0.0f;
        lastTarget = 0.0f;
    }

    // A frame of the wrong shape is treated as no frame: reading it would run
    // past the analyser's memory.
    const auto readable = frame.active && isReadableFrame (frame.view);

    if (! readable && ! runsWithoutFrame)
    {
        publishInactive();
        return;
    }

    const auto rawFeature = extractFeature (transport, readable ? frame.view : zeroView());

    // NaN counts as 0, so that it can never reach the envelope.
    const auto target = rawFeature >= 0.0f ? std::min (1.0f, rawFeature) : 0.0f;

    const auto numSamples = transport.getPreviousBlockSize();
    const auto sampleRate = transport.getSampleRate();

    // Without a positive block length and sample rate no step can be formed; the envelope holds
    // and the outputs are still published from it.
    if (numSamples > 0 && sampleRate > 0.0)
    {
        attackStep = static_cast<float> (static_cast<double> (attackRate.load()) / sampleRate);
        releaseStep = static_cast<float> (static_cast<double> (releaseRate.load()) / sampleRate);
        lastTarget = target;

        const auto blockLength = static_cast<float> (numSamples);
        // At 2 units per second and 48000 Hz, 480 samples allow a rise of 0.02. From 0.50 the
        // envelope goes to 0.52 for a target of 0.90, but lands exactly on a target of 0.51
        // instead of overshooting.
        const auto difference = target - envelope;

        if (difference >= 0.0f)
        {
            const auto rise = blockLength * attackStep;
            envelope = rise >= difference ? target : envelope + rise;
        }
        else
        {
            const auto fall = blockLength * releaseStep;
            envelope = fall >= -difference ? target : envelope - fall;
        }
    }

    setOutput (smoothedFeatureOutput, 2.0f * envelope - 1.0f);

    // Learning runs before the input range is loaded, so a new range already maps this block. Each
    // update replaces the limits that setInputMin and setInputMax stored.
    if (learnEnabled.load())
        learnRange (envelope);

    const auto inMin = inputMin.load();
    const auto inMax = inputMax.load();
    // An input range of 0.2..0.6 maps an envelope of 0.3 to 0.25, published as -0.5. An empty or
    // reversed range lets the envelope through unmapped, which also avoids dividing by zero.
    const auto x = inMax > inMin ? (juce::jlimit (inMin, inMax, envelope) - inMin) / (inMax - inMin) : envelope;

    setOutput (preOutputRangeOutput, 2.0f * x - 1.0f);

    const auto outMin = outputMin.load();
    const auto outMax = outputMax.load();
    auto y = x < outMin ? outMin : std::min (outMax, x);

    // The clamped value is stretched back to 0..1: with 0.5..1.0, x = 0.75 gives 0.5, published as
    // 0. Equal limits skip the division and leave y at that limit.
    if (outMin != outMax)
        y = (y - outMin) / (outMax - outMin);

    setOutput (firstOutput, 2.0f * y - 1.0f);
}

//==============================================================================
void Follower::dropOldestLearnEntry() noexcept
{
    // The history is a ring: the start index moves and wraps, and the entry itself stays until it
    // is overwritten.
    learnStart = (learnStart + 1) % learnHistorySize;
    --learnCount;
}

void Follower::learnRange (float value) noexcept
{
    const auto now = clock.load()();

    // A full ring gives up its oldest entry whatever its age, so with very short blocks the
    // history can cover less than the learning window.
    if (learnCount == learnHistorySize)
        dropOldestLearnEntry();

    learnHistory[static_cast<size_t> ((learnStart + learnCount) % learnHistorySize)] = { value, now };
    ++learnCount;

    // Values are recorded on each call, but the range is recomputed only once per interval. The
    // first call passes straight through, as there is no earlier update to wait for.
    if (learnedOnce && now - lastLearnUpdate < learnIntervalMs)
        return;

    // Entries are appended in time order, so the old ones sit at the front;
    // the one just added always stays.
    while (learnCount > 1 && learnHistory[static_cast<size_t> (learnStart)].timeMs < now - learnWindowMs)
        dropOldestLearnEntry();

    auto lowest = learnHistory[static_cast<size_t> (learnStart)].value;
    auto highest = lowest;

    for (int i = 1; i < learnCount; ++i)
    {
        const auto entry = learnHistory[static_cast<size_t> ((learnStart + i) % learnHistorySize)].value;
        lowest = std::min (lowest, entry);
        highest = std::max (highest, entry);
    }

    // Values from 0.4 to 0.6 give a margin of 0.06 and the range 0.34..0.66. A steady 0.5 takes
    // the minimum margin and gives 0.475..0.525, so the learned range never collapses to zero
    // width.
    const auto margin = std::max (minimumLearnMargin, learnMarginFraction * (highest - lowest));
    inputMin.store (std::max (0.0f, lowest - margin));
    inputMax.store (std::min (1.0f, highest + margin));

    lastLearnUpdate = now;
    learnedOnce = true;
}
} // namespace velqo::dsp::modulation
