#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "dsp/modulation/IModulate.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace velqo::dsp::modulation
{
/** The two coordinates of an XY pad as a modulator: `macro2dx` on the first
    output and `macro2dy` on the second, both -1..1, published unchanged (no
    smoothing, no skew).

    The coordinates arrive on the message thread and are published as
    atomics. A stored value that is not a number is not taken. */
class Macro2D : public IModulate
{
public:
    /** Reads `macro2dx` and `macro2dy` now and follows their changes; a
        missing element gets a free-standing default (0). [message thread] */
    explicit Macro2D (juce::ValueTree& modulatorTree);

    ~Macro2D() override;

    /** Publishes x on the first output and y on the second.
        Allocation- and lock-free. [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) override;

    /** Two outputs: x and y. [any thread] */
    int getNumOutputs() const override;

    /** The x coordinate, -1..1. [any thread] */
    float getX() const noexcept { return x.load(); }

    /** The y coordinate, -1..1. [any thread] */
    float getY() const noexcept { return y.load(); }

private:
    velqo::utilities::InternalAudioParameter xHolder;
    velqo::utilities::InternalAudioParameter yHolder;
    std::atomic<float> x { 0.0f };
    std::atomic<float> y { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macro2D)
};
} // namespace velqo::dsp::modulation
