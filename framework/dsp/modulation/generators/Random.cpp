/*
 * Produces a random control value per block from a pair of values, the start and the target of the
 * current cycle. A wrap of the generator's phase shifts the target into the start and draws a new
 * target. Settings and reseed requests cross to the audio thread through atomics, while the engine
 * and the pair are changed only in process.
 */
#include "dsp/modulation/generators/Random.h"

#include "core/state/Identifiers.h"

#include <cmath>

namespace velqo::dsp::modulation
{
namespace
{
    std::uint32_t seedFromDevice()
    {
        std::random_device device;
        return device();
    }

    float clampToBipolar (float value) noexcept
    {
        return juce::jlimit (-1.0f, 1.0f, value);
    }
} // namespace

Random::Random (juce::ValueTree& modulatorTree, std::optional<std::uint32_t> seed)
    : Generator (modulatorTree),
      distributionAttachment (getSettingElement (modulatorTree, velqo::distribution), nullptr),
      glideAttachment (getSettingElement (modulatorTree, velqo::glide)),
      stepSizeParameter (getSettingElement (modulatorTree, velqo::stepSize), nullptr),
      engine (seed.has_value() ? *seed : seedFromDevice())
{
    distribution.exchange (static_cast<int> (distributionAttachment.getValue()));
    glide.exchange (glideAttachment.getValue());
    stepSize.exchange (stepSizeParameter.convertFrom0To1Snapped (stepSizeParameter.getCurrentValue()));

    distributionAttachment.callback = [this] (Distribution member) { distribution.exchange (static_cast<int> (member)); };
    glideAttachment.callback = [this] (bool on) { glide.exchange (on); };
    stepSizeParameter.onValueChange = [this] (float step) { stepSize.exchange (step); };
}

Random::~Random() = default;

void Random::requestReseed (std::uint32_t seed) noexcept
{
    // The pending bit lets seed 0 count as a request. Flag and seed share one atomic, so they
    // cannot be torn apart, and a later request replaces an unread one.
    pendingReseed.exchange (reseedPendingBit | seed);
}

float Random::drawUniform() noexcept
{
    // The engine's 32 bits scaled by 2^-32 in single precision, onto -1..1.
    const auto u = static_cast<float> (engine()) * 0x1p-32f;
    return -1.0f + 2.0f * u;
}

float Random::drawValue (Distribution kind) noexcept
{
    switch (kind)
    {
        case Distribution::Uniform:
            return drawUniform();

        case Distribution::Normal:
            return clampToBipolar (normal (engine));

        case Distribution::RandomWalk:
        {
            const auto step = stepSize.load();
            // The walk steps from the current target: 0.95 with step 0.1 gives 0.85, or 1.05
            // clamped to 1.
            return clampToBipolar (drawUniform() >= 0.0f ? targetValue + step : targetValue - step);
        }

        case Distribution::RandomOscillator:
        {
            // A random depth on the side of 0 opposite to the current target.
            const auto depth = 0.5f * drawUniform() + 0.5f;
            return targetValue >= 0.0f ? -depth : depth;
        }
    }

    return targetValue;
}

void Random::process (const velqo::utilities::TransportState& transport, const AnalysisFrame&)
{
    if (const auto request = pendingReseed.load(); (request & reseedPendingBit) != 0)
    {
        // Uses the exchanged value, not the loaded one, so a newer seed arriving in between is
        // honoured.
        const auto taken = pendingReseed.exchange (0);
        engine.seed (static_cast<std::uint32_t> (taken & 0xffffffffu));
        normal.reset();
    }

    advance (transport);
    const auto p = static_cast<float> (getPhase());

    // A wrap from 0.95 to 0.05 differs by 0.9 and draws. The initial previous phase of -1 makes
    // the first block draw too.
    if (std::abs (p - previousPhase) > 0.5f)
    {
        const auto kind = distribution.load();
        const auto next = drawValue (kind >= 0 && kind < numRandomDistributions ? static_cast<Distribution> (kind)
                                                                                : Distribution::Uniform);
        // The old target becomes the start, so a glide stays continuous across cycles. Without
        // glide, a drawn value is therefore heard one cycle later.
        startValue = targetValue;
        targetValue = next;
    }

    previousPhase = p;

    // With start 0.2, target -0.6 and p = 0.25, gliding gives 0 and stepping holds 0.2.
    const auto output = glide.load() ? startValue + (targetValue - startValue) * p : startValue;
    setOutput (firstOutput, clampToBipolar (output));
}
} // namespace velqo::dsp::modulation
