#pragma once

#include "core/parameters/BoolAttachment.h"
#include "core/parameters/InternalAudioParameter.h"
#include "dsp/modulation/generators/Generator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <random>

namespace velqo::dsp::modulation
{
/** The kinds of random source (Random::Distribution), in stored order.
    Declared outside the class so that the class can hold an attachment
    over it. */
enum class RandomDistribution
{
    Uniform = 0,
    Normal,
    RandomWalk,
    RandomOscillator
};
} // namespace velqo::dsp::modulation

namespace velqo::utilities
{
template <> struct EnumTraits<dsp::modulation::RandomDistribution>
{
    static constexpr int count = static_cast<int> (dsp::modulation::RandomDistribution::RandomOscillator) + 1;
};

static_assert (EnumTraits<dsp::modulation::RandomDistribution>::count == dsp::modulation::numRandomDistributions);
} // namespace velqo::utilities

namespace velqo::dsp::modulation
{
/** The random source: draws a new value each time the phase generator
    starts a new cycle (the phase moved by more than half a cycle since the
    previous block) and either glides towards it across the cycle or steps.

    Follows `distribution`, `glide` and `stepSize` besides the generator's
    keys, and publishes output 0 in -1..1 once per block. Each instance has
    its own engine, seeded from the system's random device unless a seed is
    given, so that tests can repeat a sequence. */
class Random : public Generator
{
public:
    /** The kinds of random source, in stored order. */
    using Distribution = RandomDistribution;

    /** The display text of each distribution, in the order of Distribution. */
    static constexpr std::array<const char*, numRandomDistributions> distributionNames {
        "Uniform", "Normal", "Random Walk", "Random Oscillator"
    };

    /** Reads the generator's keys and the three keys of the random source
        and follows their later changes. The engine is seeded with `seed`
        when given, else from the system's random device.
        @throws std::runtime_error "Bad enum index" when a stored enumeration
                selects no member, or the random device's error when it fails.
        [message thread] */
    explicit Random (juce::ValueTree& modulatorTree, std::optional<std::uint32_t> seed = std::nullopt);

    ~Random() override;

    /** Advances the phase, draws when a new cycle began and publishes the
        output. Reads only the transport record. Allocation- and lock-free.
        [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) override;

    /** Asks the audio thread to reseed the engine (and forget the normal
        distribution's cached value) at its next block, so that the sequence
        starts again from that seed. The values and the phase are kept.
        [any thread] */
    void requestReseed (std::uint32_t seed) noexcept;

    //==============================================================================
    Distribution getDistribution() const noexcept { return static_cast<Distribution> (distribution.load()); }
    bool isGliding() const noexcept { return glide.load(); }
    /** The plain step of the random walk, 0..1. [any thread] */
    float getStepSize() const noexcept { return stepSize.load(); }

    /** The value at the start of the current cycle. [audio thread] */
    float getStartValue() const noexcept { return startValue; }
    /** The value drawn for the end of the current cycle. [audio thread] */
    float getTargetValue() const noexcept { return targetValue; }

    /** The standard deviation of the normal distribution. */
    static constexpr float normalDeviation = 0.5f;

private:
    float drawUniform() noexcept;
    float drawValue (Distribution kind) noexcept;

    velqo::utilities::EnumClassAttachment<Distribution> distributionAttachment;
    velqo::utilities::BoolAttachment glideAttachment;
    velqo::utilities::InternalAudioParameter stepSizeParameter;

    std::atomic<int> distribution { static_cast<int> (Distribution::Uniform) };
    std::atomic<bool> glide { true };
    std::atomic<float> stepSize { 0.1f };

    // Bit 32 marks a pending reseed, the low 32 bits hold its seed.
    static constexpr std::uint64_t reseedPendingBit = std::uint64_t { 1 } << 32;
    std::atomic<std::uint64_t> pendingReseed { 0 };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    // The audio thread's own.
    std::mt19937 engine;
    std::normal_distribution<float> normal { 0.0f, normalDeviation };
    float previousPhase = -1.0f;
    float startValue = 0.0f;
    float targetValue = 0.0f;

    JUCE_LEAK_DETECTOR (Random)
};
} // namespace velqo::dsp::modulation
