#pragma once

#include "core/utilities/StaticVector.h"
#include "dsp/modulation/IModulate.h"
#include "dsp/modulation/slot/RoutingMatrix.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <utility>

namespace velqo::dsp::modulation
{
/** The JSON texts a modulation slot keeps in its `modulator` element.

    Routes (property `parameters`): an array with one [row, depth, output]
    triple per enabled route, row an unsigned integer, depth a float literal,
    output an integer 0..2, e.g. [[3,0.5,0],[12,-0.25,1]].
    Held values (`sampledOutputs`, `sampledOutputsPreOutputRange`): arrays of
    float literals.

    The texts come from presets and host chunks, so every reader treats them
    as outside input: nothing here throws, a text that is not JSON at all is
    reported as nothing (the caller keeps what it had), and elements of the
    wrong shape are skipped. Writers give compact JSON with each float written
    as the double of the 32-bit value in the shortest form that reads back,
    whole numbers keeping ".0". [message thread: allocates] */

/** The held outputs of a slot: at most one per routable output. */
using HeldOutputs = velqo::utilities::StaticVector<float, IModulate::maxRoutableOutputs>;

/** The held value before the output range: at most one. */
using HeldPreRange = velqo::utilities::StaticVector<float, 1>;

/** The routes of a `parameters` text for a slot of numRows parameters.
    Nothing when the text is not JSON; all routes off when it is JSON but not
    an array. Of an array, each element that is exactly [integer, float,
    integer] with 0 <= row < numRows, 0 <= output <= 2 and a depth finite as a
    float enables that cell at that depth; a later element for the same cell
    wins; everything else is skipped (a depth written as 1 instead of 1.0
    too). Cells the text does not enable are {false, 0.5}. */
std::optional<RoutingMatrix> routesFromText (const juce::var& text, std::size_t numRows);

/** The `parameters` text after one route is set, or nothing when the text
    must not be written: it is not a JSON array, or a route is disabled that
    the text does not list. The first element listing the same row and output
    (numbers compared by value) is removed; an enabled route is then appended
    as [row, depth, output], so it moves to the end. */
std::optional<juce::String> setRouteInText (const juce::var& text, std::size_t row, bool enabled, float depth, int output);

/** The float literals of a held-values text, in order, up to the list's
    capacity; integers, non-finite values and other elements are skipped.
    Nothing when the text is not JSON; an empty list when it is JSON but not
    an array. */
std::optional<HeldOutputs> heldOutputsFromText (const juce::var& text);
std::optional<HeldPreRange> heldPreRangeFromText (const juce::var& text);

/** The held-value texts after a hold starts or ends, or nothing when the
    outputs text is not a JSON array (then nothing may change).
    Holding: an empty outputs array takes the sampled outputs, and the
    pre-range array (an empty one when it is not an array) gets the sampled
    pre-range value appended; a non-empty outputs array keeps both texts'
    values, so values frozen by one hold stay frozen under another.
    Not holding: both become "[]". Returns (outputs text, pre-range text). */
std::optional<std::pair<juce::String, juce::String>> heldTextsAfterHold (const juce::var& outputsText,
                                                                        const juce::var& preRangeText,
                                                                        bool holding,
                                                                        const HeldOutputs& sampledOutputs,
                                                                        float sampledPreRange);
} // namespace velqo::dsp::modulation
