#pragma once

#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <initializer_list>

namespace velqo::test
{
/** Number of children a modulator had before its first upgrade (kind ..
    outputRangeMax); later layouts appended to this. */
inline constexpr int numOldestModulatorChildren = 23;

/** A modulator as the oldest layout wrote it: the first children of today's
    modulator, `kind` over 10 choices and `genBPMType` over 3, and routes
    without their last field. */
inline juce::ValueTree makeOldestModulator (int slotId)
{
    juce::ValueTree current (velqo::modulator);
    velqo::dsp::modulation::createModulatorState (slotId, current);

    juce::ValueTree old (velqo::modulator);
    old.setProperty (velqo::id, slotId, nullptr);
    old.setProperty (velqo::parameters, "[]", nullptr);

    for (int i = 0; i < numOldestModulatorChildren; ++i)
        old.appendChild (current.getChild (i).createCopy(), nullptr);

    old.getChildWithName (velqo::kind).setProperty (velqo::end, 10.0, nullptr);
    old.getChildWithName (velqo::genBPMType).setProperty (velqo::end, 3.0, nullptr);
    return old;
}

/** A patch holding a few parameters, `randomisable` and, when given
    modulators, a board of the oldest layout around them. No `subCatOrder`,
    no `internalParameters`. */
inline juce::ValueTree makePatch (const juce::String& product, const juce::String& release, std::initializer_list<juce::ValueTree> modulators = {})
{
    juce::ValueTree patch (velqo::velqoPatch);
    patch.setProperty (velqo::name, product, nullptr);
    patch.setProperty (velqo::version, release, nullptr);
    patch.setProperty (velqo::presetCategory, "user", nullptr);
    patch.setProperty (velqo::subCategory, "Old", nullptr);
    patch.setProperty (velqo::displayName, "Old patch", nullptr);

    juce::ValueTree parametersTree (velqo::parameters);
    parametersTree.appendChild (juce::ValueTree ("PARAM", { { velqo::id, "Gain" }, { velqo::value, 0.25 } }), nullptr);
    parametersTree.appendChild (juce::ValueTree (velqo::randomisable), nullptr);

    if (modulators.size() > 0)
    {
        juce::ValueTree board (velqo::modulationBoard);
        auto current = velqo::dsp::modulation::createModulationBoardState (static_cast<int> (modulators.size()));
        board.appendChild (current.getChildWithName (velqo::showModulation).createCopy(), nullptr);
        board.appendChild (current.getChildWithName (velqo::activeModulator).createCopy(), nullptr);

        for (const auto& modulatorTree : modulators)
            board.appendChild (modulatorTree, nullptr);

        parametersTree.appendChild (board, nullptr);
    }

    patch.appendChild (parametersTree, nullptr);
    return patch;
}

inline juce::ValueTree modulatorOf (const juce::ValueTree& patch, int index = 0)
{
    auto board = patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard);

    for (const auto& child : board)
        if (child.getType() == velqo::modulator && index-- == 0)
            return child;

    return {};
}

/** The stored normalised value of a modulator's ranged child. */
inline double valueOf (const juce::ValueTree& modulatorTree, const juce::Identifier& key, const juce::Identifier& property = velqo::value)
{
    return static_cast<double> (modulatorTree.getChildWithName (key).getProperty (property));
}

/** A one-modulator patch whose modulator is edited by the caller. */
template <typename Edit>
juce::ValueTree makePatchWithModulator (const juce::String& product, const juce::String& release, Edit&& edit)
{
    auto modulatorTree = makeOldestModulator (0);
    edit (modulatorTree);
    return makePatch (product, release, { modulatorTree });
}
} // namespace velqo::test
