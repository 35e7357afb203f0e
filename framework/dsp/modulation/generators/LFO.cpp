/*
 * Turns the generator's phase into one wave value per block. Attachment callbacks store shape,
 * offset and skew in three separate atomics. The process method loads each once, so a change needs
 * no lock, but several changes made together may land in different blocks.
 */
#include "dsp/modulation/generators/LFO.h"

#include "core/state/Identifiers.h"
#include "dsp/functions/Wavetables.h"

#include <cmath>

namespace velqo::dsp::modulation
{
// The stored shape index goes to the table lookup unconverted, so both counts must agree.
static_assert (numLFOShapes == velqo::dsp::utilities::wavetables::numShapes);

namespace
{
    float wrapUnit (float x) noexcept
    {
        const auto wrapped = x - std::floor (x);
        // For x = -1e-9 the floor is -1 and x + 1 rounds to 1.0f, which must become 0 to stay
        // below 1.
        return wrapped < 1.0f ? wrapped : 0.0f;
    }
} // namespace

LFO::LFO (juce::ValueTree& modulatorTree)
    : Generator (modulatorTree),
      shapeAttachment (getSettingElement (modulatorTree, velqo::shape), nullptr),
      phaseOffsetParameter (getSettingElement (modulatorTree, velqo::phaseOffset), nullptr),
      skewParameter (getSettingElement (modulatorTree, velqo::skew), nullptr)
{
    // The stored settings are taken now, so an LFO built on a loaded tree
    // plays what the tree holds; a bad stored shape leaves Sine.
    if (const auto stored = shapeAttachment.tryGetValue())
        shape.exchange (static_cast<int> (*stored));

    phaseOffset.exchange (phaseOffsetParameter.convertFrom0To1Snapped (phaseOffsetParameter.getCurrentValue()));
    skewExponent.exchange (skewExponentFromSkew (skewParameter.convertFrom0To1Snapped (skewParameter.getCurrentValue())));

    shapeAttachment.callback = [this] (Shape member) { shape.exchange (static_cast<int> (member)); };
    phaseOffsetParameter.onValueChange = [this] (float offset) { phaseOffset.exchange (offset); };
    skewParameter.onValueChange = [this] (float skew) { skewExponent.exchange (skewExponentFromSkew (skew)); };
}

LFO::~LFO() = default;

float LFO::shapePhase (float phase, float offset, float exponent) noexcept
{
    auto p = phase;

    if (offset != 0.0f)
        p = wrapUnit (p + offset);

    // Both bends keep 0 and 1 in place. With exponent 0.5, p = 0.25 becomes 0.5; with -0.5, p =
    // 0.75 becomes 0.5.
    if (exponent > 0.0f)
        p = std::pow (p, 1.0f - exponent);
    else if (exponent < 0.0f)
        p = 1.0f - std::pow (1.0f - p, 1.0f + exponent);

    return p;
}

void LFO::process (const velqo::utilities::TransportState& transport, const AnalysisFrame&)
{
    // Must precede getPhase, which would otherwise still give the previous block's phase.
    advance (transport);

    const auto p = shapePhase (static_cast<float> (getPhase()), phaseOffset.load(), skewExponent.load());
    setOutput (firstOutput, velqo::dsp::utilities::wavetables::lookup (shape.load(), p));
}
} // namespace velqo::dsp::modulation
