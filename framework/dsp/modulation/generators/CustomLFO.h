#pragma once

#include "core/parameters/ValueAttachment.h"
#include "dsp/curves/Curve.h"
#include "dsp/curves/LockFreeExchange.h"
#include "dsp/modulation/generators/Generator.h"

namespace velqo::dsp::modulation
{
/** The editor's snapping grid of the custom LFO (CustomLFO::GridSize),
    stored in `gridSize`: 2 to 16 divisions, in stored order. */
enum class CustomLFOGridSize
{
    Two = 0,
    Three,
    Four,
    Five,
    Six,
    Seven,
    Eight,
    Nine,
    Ten,
    Eleven,
    Twelve,
    Thirteen,
    Fourteen,
    Fifteen,
    Sixteen
};
} // namespace velqo::dsp::modulation

namespace velqo::utilities
{
template <> struct EnumTraits<dsp::modulation::CustomLFOGridSize>
{
    static constexpr int count = static_cast<int> (dsp::modulation::CustomLFOGridSize::Sixteen) + 1;
};

static_assert (EnumTraits<dsp::modulation::CustomLFOGridSize>::count == dsp::modulation::numCustomLFOGridSizes);
} // namespace velqo::utilities

namespace velqo::dsp::modulation
{
/** The drawable LFO: plays one pass of a user-drawn curve per cycle of the
    phase generator, publishing 2y - 1 in output 0 once per block.

    The curve is the JSON text in the property `curve` of the modulator's
    child `customLFOCurve`; every valid change is handed to the audio thread
    through a lock-free exchange (this modulator is its one reader). The
    child's `stepMode`, `gridActive` and `gridSize` serve only the editor
    that draws the curve. */
class CustomLFO : public Generator
{
public:
    /** The editor's snapping grid. */
    using GridSize = CustomLFOGridSize;

    /** The number of grid divisions of a grid size. */
    static constexpr int getNumDivisions (GridSize size) noexcept { return static_cast<int> (size) + 2; }

    /** Reads the generator's keys and the stored curve, and follows their
        later changes; an invalid stored curve leaves the default flat line.
        @throws std::runtime_error "Bad enum index" from the generator's keys.
        [message thread] */
    explicit CustomLFO (juce::ValueTree& modulatorTree);

    ~CustomLFO() override;

    /** Advances the phase, takes a newly handed-over curve if there is one
        and publishes the curve's value at the phase in output 0. Reads only
        the transport record. Allocation- and lock-free. [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) override;

    //==============================================================================
    /** The curve's output at phase p, 2y - 1 clamped to -1..1: linear between
        the two points around p; where two points share an x, the value jumps
        when p reaches it. Before the first point the first y holds, from the
        last point on the last y; an empty curve gives 0. [any thread] */
    static float outputAt (const velqo::utilities::Curve& curve, float phase) noexcept;

private:
    void curveTextChanged (const juce::var& curveText);

    velqo::utilities::ValueAttachment curveAttachment;
    velqo::utilities::LockFreeExchange<velqo::utilities::Curve> curveExchange;
    velqo::utilities::Curve workingCurve;

    JUCE_LEAK_DETECTOR (CustomLFO)
};
} // namespace velqo::dsp::modulation
