#pragma once

#include "core/parameters/BoolAttachment.h"
#include "core/parameters/ValueAttachment.h"
#include "core/transport/TransportState.h"
#include "dsp/modulation/AnalysisFrame.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <utility>

namespace velqo::dsp::modulation
{
/** The interface of every modulator kind.

    A modulator advances once per audio block in process and publishes up to
    five values in -1..1 (see the output indices below); the modulation slot
    and the editor read them at any time. Every kind also shares three
    settings of its `modulator` element, followed through attachments: the
    modulation amount (child `amount`, 0..1), the skew of that amount (child
    `skewAmount`, 0..1, 0.5 = none) and the unipolar switch (child `unipolar`).

    Published values and settings are single atomics: readers never race the
    writers, but several of them are not read as one consistent group.
    Nothing is reset when another kind is selected; an unselected modulator
    keeps its last values.

    A kind derives from this class, implements process (and, as needed,
    getOutputRange, getNumOutputs and reset) and publishes with setOutput. */
class IModulate
{
public:
    //==============================================================================
    /** Indices of the published values. */
    enum OutputIndex : int
    {
        /** The first output, written by every kind. */
        firstOutput = 0,
        /** The second output: the y axis of the XY macro. */
        secondOutput = 1,
        /** A third routable output; no kind writes it yet. */
        thirdOutput = 2,
        /** A follower's smoothed feature, mapped 2x - 1, before its input range. */
        smoothedFeatureOutput = 3,
        /** A follower's value after its input range and before its output
            range, mapped 2x - 1; the slot's pre-output-range reading. */
        preOutputRangeOutput = 4
    };

    /** How many values are published. */
    static constexpr int numPublishedValues = 5;
    /** How many outputs a route may take (indices 0 to 2). */
    static constexpr int maxRoutableOutputs = 3;
    /** What every published value holds until a kind writes it. */
    static constexpr float unwrittenOutput = -1.0f;

    //==============================================================================
    /** Binds the shared settings of a `modulator` element: reads `amount`,
        `skewAmount` and `unipolar` now and follows their later changes. A
        missing child reads 0 (false) and never changes. All published values
        start at -1. [message thread] */
    explicit IModulate (juce::ValueTree modulatorTree);

    /** Releases the unipolar, skew and amount attachments, in that order. [message thread] */
    virtual ~IModulate();

    IModulate (const IModulate&) = delete;
    IModulate& operator= (const IModulate&) = delete;

    //==============================================================================
    /** Advances the modulator by one audio block and publishes its outputs
        with setOutput. Kinds that follow no signal ignore the frame.
        Must not allocate, lock or wait. [audio thread] */
    virtual void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) = 0;

    /** The range (start, end) of the modulator's raw input: {0, 1} by default;
        a follower gives the input range now in force. [message thread] */
    virtual std::pair<float, float> getOutputRange() const;

    /** How many outputs (from index 0) the slot and the parameter manager
        read: 1 by default, at most maxRoutableOutputs. [any thread] */
    virtual int getNumOutputs() const;

    /** Called when the slot is switched on and by the editor's reset button;
        does nothing by default. It may overlap process, so whatever a kind
        touches here must be atomic. [message thread] */
    virtual void reset();

    //==============================================================================
    /** Published value `index` (0 to numPublishedValues - 1); -1 for any other
        index. With mapIfUnipolar set and the modulator unipolar, the value is
        read as 0.5 v + 0.5. [any thread] */
    float getOutput (int index, bool mapIfUnipolar = false) const noexcept;

    /** The modulation amount, 0..1. [any thread] */
    float getAmount() const noexcept { return amount.load(); }

    /** The skew of the amount, 0..1, 0.5 = no skew. [any thread] */
    float getSkewAmount() const noexcept { return skewAmount.load(); }

    /** The amount after its skew curve (applySkew without mapping). [any thread] */
    float getSkewedAmount() const noexcept;

    /** Whether readers that ask for it map the outputs to 0..1. [any thread] */
    bool isUnipolar() const noexcept { return unipolar.load(); }

protected:
    /** Publishes value `index`; indices outside 0 to numPublishedValues - 1
        are ignored. [audio thread] */
    void setOutput (int index, float value) noexcept;

private:
    std::array<std::atomic<float>, numPublishedValues> outputs;

    velqo::utilities::ValueAttachment amountAttachment;
    std::atomic<float> amount { 0.0f };
    velqo::utilities::ValueAttachment skewAttachment;
    std::atomic<float> skewAmount { 0.0f };
    velqo::utilities::BoolAttachment unipolarAttachment;
    std::atomic<bool> unipolar { false };

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

    JUCE_LEAK_DETECTOR (IModulate)
};
} // namespace velqo::dsp::modulation
