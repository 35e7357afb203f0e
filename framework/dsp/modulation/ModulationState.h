#pragma once

#include "dsp/curves/Curve.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::dsp::modulation
{
/** Builders of the modulation system's state: the `modulationBoard` subtree
    of a patch and the `modulator` element of one slot.

    Every setting is a ranged element (`value` and `defaultValue` normalised,
    `start`, `end`, `interval` the plain range). Patches, presets and host
    states are merged into the live board by child position, so the order of
    the children written here is part of the stored format: change it only
    together with a state version upgrade.

    Board children, in order (n = number of slots):
        showModulation (switch, off), activeModulator (0..n - 1, step 1, 0),
        n `modulator` elements with `id` 0 .. n - 1,
        holdModulation (switch, off), modulatorBankSwitch (switch, off).

    Modulator children, in order (switch 0..1 step 1; fraction 0..1; signed
    -1..1; an enumeration of N members 1..N step 1, member m stored as m / (N - 1)):
        kind (13, LFO), on (off), autoOn (on), amount (1), unipolar (off),
        macroValue (signed 0), genUseBPM (on), genFrequency (0.5),
        genBPMType (7, member 1), genBPMDivision (9, member 2), shape (8, 0),
        phaseOffset (signed 0), skew (signed 0), distribution (4, 0),
        glide (on), stepSize (0.1), followerSource (4, Input), attack (0.5),
        release (0.5), inputRangeMin (0), inputRangeMax (1), outputRangeMin (0),
        outputRangeMax (1), learn (on), sync (on), holdModulator (off),
        cameraDevice (0..100 step 1, 0), cameraAlgorithm (2, 0),
        customLFOCurve (properties `curve`, `stepMode`, `gridActive`; child
        gridSize (15, member 6)), skewAmount (0.5), skewMacro (0.5),
        smoothMacro (0), macro2dx (signed 0), macro2dy (signed 0).
    Properties of a modulator, in order: `id`, then the texts `parameters`,
    `sampledOutputs` and `sampledOutputsPreOutputRange`, each "[]".
    [message thread] */

/** A new default board of numSlots modulators, written without an undo
    manager; an invalid tree when numSlots is 0 or less. */
juce::ValueTree createModulationBoardState (int numSlots);

/** Writes the defaults of slot `slotId` into a `modulator` element, through
    the undo manager when one is given (the editor's reset button).

    Sets `id`; then, key by key in the order above, overwrites the properties
    of an existing child of that type or appends the default child; then sets
    the three texts to "[]". An existing child's own children are kept (a
    reset leaves the custom LFO's grid size alone). Every changed property
    notifies the tree's listeners, so slots and modulators follow the reset.
    An invalid tree is left alone. */
void createModulatorState (int slotId, juce::ValueTree& modulatorTree, juce::UndoManager* undoManager = nullptr);

/** The custom LFO's default drawing: a flat line at 0.5 from x = 0 to x = 1. */
velqo::utilities::Curve getDefaultCustomLFOCurve() noexcept;
} // namespace velqo::dsp::modulation
