#pragma once

#include "dsp/modulation/generators/Generator.h"

#include <array>
#include <atomic>

namespace velqo::dsp::modulation
{
/** The wave shapes of the LFO (LFO::Shape), in stored order; see
    velqo::dsp::utilities::wavetables. Declared outside the class so that the
    class can hold an attachment over it. */
enum class LFOShape
{
    Sine = 0,
    Cosine,
    Triangle,
    Square,
    Saw,
    Ramp,
    Spike,
    Round
};
} // namespace velqo::dsp::modulation

namespace velqo::utilities
{
template <> struct EnumTraits<dsp::modulation::LFOShape>
{
    static constexpr int count = static_cast<int> (dsp::modulation::LFOShape::Round) + 1;
};

static_assert (EnumTraits<dsp::modulation::LFOShape>::count == dsp::modulation::numLFOShapes);
} // namespace velqo::utilities

namespace velqo::dsp::modulation
{
/** The low-frequency oscillator: the phase generator's phase, moved by the
    phase offset and bent by the skew, read from one of eight wave tables.

    Follows `shape`, `phaseOffset` (-1..1) and `skew` (-1..1) besides the
    generator's keys, and publishes output 0 in -1..1 once per block. */
class LFO : public Generator
{
public:
    /** The wave shapes, in stored order. */
    using Shape = LFOShape;

    /** The display text of each shape, in the order of Shape. */
    static constexpr std::array<const char*, numLFOShapes> shapeNames {
        "Sine", "Cosine", "Triangle", "Square", "Saw", "Ramp", "Spike", "Round"
    };

    /** Reads the generator's keys and the LFO's own keys, and follows their
        later changes. A stored shape that selects no member leaves Sine.
        @throws std::runtime_error "Bad enum index" from the generator's keys.
        [message thread] */
    explicit LFO (juce::ValueTree& modulatorTree);

    ~LFO() override;

    /** Advances the phase and publishes the wave's value at the start of the
        block in output 0. Reads only the transport record. Allocation- and
        lock-free. [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) override;

    //==============================================================================
    /** The phase the wave is read at: frac (phase + phaseOffset), then bent by
        the skew exponent k: p^(1 - k) for k > 0, 1 - (1 - p)^(1 + k) for k < 0.
        [any thread] */
    static float shapePhase (float phase, float phaseOffset, float skewExponent) noexcept;

    /** The skew exponent of a plain skew setting (-1..1): minus one half of it. */
    static constexpr float skewExponentFromSkew (float skew) noexcept { return -0.5f * skew; }

    Shape getShape() const noexcept { return static_cast<Shape> (shape.load()); }
    /** The plain phase offset, -1..1. [any thread] */
    float getPhaseOffset() const noexcept { return phaseOffset.load(); }
    /** The skew exponent, -0.5..0.5. [any thread] */
    float getSkewExponent() const noexcept { return skewExponent.load(); }

private:
    velqo::utilities::EnumClassAttachment<Shape> shapeAttachment;
    velqo::utilities::InternalAudioParameter phaseOffsetParameter;
    velqo::utilities::InternalAudioParameter skewParameter;

    std::atomic<int> shape { static_cast<int> (Shape::Sine) };
    std::atomic<float> phaseOffset { 0.0f };
    std::atomic<float> skewExponent { 0.0f };

    JUCE_LEAK_DETECTOR (LFO)
};
} // namespace velqo::dsp::modulation
