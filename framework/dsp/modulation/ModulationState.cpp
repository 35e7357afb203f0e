/*
 * Builds the default state of the modulation board as a ValueTree: board switches, the active
 * slot's element and one modulator subtree for each slot. Small helpers turn plain defaults into
 * elements whose value is normalised, and one list of such elements defines what a modulator
 * contains. The board function creates an empty modulator tree for each slot and passes it to the
 * modulator function, which can also be called alone to put the defaults into an existing tree.
 * Board building uses no undo manager, while the modulator function writes through the one it is
 * given.
 */
#include "dsp/modulation/ModulationState.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/transport/TempoSync.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/ModulationEnums.h"

#include <vector>

namespace velqo::dsp::modulation
{
namespace
{
    constexpr int maxCameraDevice = 100;
    // Defaults for enumerations are zero-based member indices, not stored values; enumElement does
    // the conversion.
    constexpr int defaultBPMTypeMember = static_cast<int> (velqo::utilities::BPMType::Regular);
    constexpr int defaultBPMDivisionMember = static_cast<int> (velqo::utilities::BPMDivision::OneBar);
    constexpr int defaultGridSizeMember = 6;
    const juce::String emptyJsonArray { "[]" };

    // The range is given in plain units but the default already normalised, so callers convert
    // first. Passing a plain default here would store a wrong position, for example 6 instead of 6
    // / 14.
    juce::ValueTree rangedElement (const juce::Identifier& type, float start, float end, float interval, float normalised)
    {
        if (end > start)
            return velqo::utilities::writeRangedValue (type, velqo::utilities::makeValueRange (start, end, interval, start), normalised);

        // A board of one slot has the range 0..0, which a NormalisableRange refuses.
        juce::ValueTree element (type);
        element.setProperty (velqo::value, static_cast<double> (normalised), nullptr);
        // Value and default start equal, as this is a fresh element; its range properties are
        // written by hand so that readers still find them.
        element.setProperty (velqo::defaultValue, static_cast<double> (normalised), nullptr);
        element.setProperty (velqo::start, static_cast<double> (start), nullptr);
        element.setProperty (velqo::end, static_cast<double> (end), nullptr);
        element.setProperty (velqo::interval, static_cast<double> (interval), nullptr);
        return element;
    }

    juce::ValueTree switchElement (const juce::Identifier& type, bool on)
    {
        return velqo::utilities::createRangedValueNode (type, on);
    }

    juce::ValueTree fractionElement (const juce::Identifier& type, float plainDefault)
    {
        return velqo::utilities::createUnitRangedValueNode (type, plainDefault);
    }

    // Maps a plain default in -1..1 to 0..1: 0 is stored as 0.5, -1 as 0 and 1 as 1.
    juce::ValueTree signedElement (const juce::Identifier& type, float plainDefault)
    {
        return rangedElement (type, -1.0f, 1.0f, 0.0f, (plainDefault + 1.0f) / 2.0f);
    }

    // The plain range counts from 1 while members count from 0. Member 6 of 15 is stored as 6 /
    // 14, about 0.43, which stands for plain value 7.
    juce::ValueTree enumElement (const juce::Identifier& type, int numMembers, int defaultMember)
    {
        return rangedElement (type, 1.0f, static_cast<float> (numMembers), 1.0f, normalisedFromEnumIndex (defaultMember, numMembers));
    }

    juce::ValueTree countElement (const juce::Identifier& type, int last, int plainDefault)
    {
        const auto end = static_cast<float> (last);
        // With last at 0 the division would be 0 / 0 and store NaN, so the only possible position
        // is stored as 0.
        return rangedElement (type, 0.0f, end, 1.0f, last > 0 ? static_cast<float> (plainDefault) / end : 0.0f);
    }

    juce::ValueTree customLFOCurveElement()
    {
        juce::ValueTree element (velqo::customLFOCurve);
        element.setProperty (velqo::curve, velqo::utilities::curveToVar (getDefaultCustomLFOCurve()), nullptr);
        element.setProperty (velqo::stepMode, false, nullptr);
        element.setProperty (velqo::gridActive, false, nullptr);
        // Grid size is a ranged child element, unlike the curve and the two flags, which are plain
        // properties of this element.
        element.appendChild (enumElement (velqo::gridSize, numCustomLFOGridSizes, defaultGridSizeMember), nullptr);
        return element;
    }

    // The children of a default modulator, in their stored order.
    std::vector<juce::ValueTree> createDefaultModulatorChildren()
    {
        // Each call creates new trees, since a ValueTree is a shared handle and a node can have
        // only one parent. IModulate reads a missing child as 0, so leaving out skewAmount would
        // bend the amount with base 40, whereas 0.5 leaves it unchanged.
        return {
            enumElement (velqo::kind, numModulatorKinds, 0),
            switchElement (velqo::on, false),
            switchElement (velqo::autoOn, true),
            fractionElement (velqo::amount, 1.0f),
            switchElement (velqo::unipolar, false),
            signedElement (velqo::macroValue, 0.0f),
            switchElement (velqo::genUseBPM, true),
            fractionElement (velqo::genFrequency, 0.5f),
            enumElement (velqo::genBPMType, utilities::numBPMTypes, defaultBPMTypeMember),
            enumElement (velqo::genBPMDivision, utilities::numBPMDivisions, defaultBPMDivisionMember),
            enumElement (velqo::shape, numLFOShapes, 0),
            signedElement (velqo::phaseOffset, 0.0f),
            signedElement (velqo::skew, 0.0f),
            enumElement (velqo::distribution, numRandomDistributions, 0),
            switchElement (velqo::glide, true),
            fractionElement (velqo::stepSize, 0.1f),
            enumElement (velqo::followerSource, numFollowerSources, static_cast<int> (FollowerSource::Input)),
            fractionElement (velqo::attack, 0.5f),
            fractionElement (velqo::release, 0.5f),
            fractionElement (velqo::inputRangeMin, 0.0f),
            fractionElement (velqo::inputRangeMax, 1.0f),
            fractionElement (velqo::outputRangeMin, 0.0f),
            fractionElement (velqo::outputRangeMax, 1.0f),
            switchElement (velqo::learn, true),
            switchElement (velqo::sync, true),
            switchElement (velqo::holdModulator, false),
            countElement (velqo::cameraDevice, maxCameraDevice, 0),
            enumElement (velqo::cameraAlgorithm, numCameraAlgorithms, 0),
            customLFOCurveElement(),
            fractionElement (velqo::skewAmount, 0.5f),
            fractionElement (velqo::skewMacro, 0.5f),
            fractionElement (velqo::smoothMacro, 0.0f),
            signedElement (velqo::macro2dx, 0.0f),
            signedElement (velqo::macro2dy, 0.0f),
        };
    }
} // namespace

juce::ValueTree createModulationBoardState (int numSlots)
{
    // Zero or fewer slots give an invalid tree, which callers can detect with isValid; this also
    // keeps numSlots - 1 below from going negative.
    if (numSlots <= 0)
        return {};

    juce::ValueTree board (velqo::modulationBoard);
    board.appendChild (switchElement (velqo::showModulation, false), nullptr);
    // Slots are numbered from 0, so 8 slots give the range 0..7, and a single slot takes the 0..0
    // path of rangedElement.
    board.appendChild (countElement (velqo::activeModulator, numSlots - 1, 0), nullptr);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        juce::ValueTree modulatorTree (velqo::modulator);
        // The slot is filled before it joins the board. Two elements precede the modulators, so
        // slot n is child n + 2, and an element added ahead of them would shift that index.
        createModulatorState (slot, modulatorTree, nullptr);
        board.appendChild (modulatorTree, nullptr);
    }

    board.appendChild (switchElement (velqo::holdModulation, false), nullptr);
    board.appendChild (switchElement (velqo::modulatorBankSwitch, false), nullptr);
    return board;
}

// Writes into the caller's tree and opens no undo transaction itself.
void createModulatorState (int slotId, juce::ValueTree& modulatorTree, juce::UndoManager* undoManager)
{
    if (!modulatorTree.isValid())
        return;

    modulatorTree.setProperty (velqo::id, slotId, undoManager);

    for (const auto& child : createDefaultModulatorChildren())
        velqo::utilities::copyStateTree (child, modulatorTree, undoManager);

    // These lists are properties holding JSON text rather than child elements. On a tree already
    // in use, setting them to an empty array discards their earlier content.
    modulatorTree.setProperty (velqo::parameters, emptyJsonArray, undoManager);
    modulatorTree.setProperty (velqo::sampledOutputs, emptyJsonArray, undoManager);
    modulatorTree.setProperty (velqo::sampledOutputsPreOutputRange, emptyJsonArray, undoManager);
}

velqo::utilities::Curve getDefaultCustomLFOCurve() noexcept
{
    // Both points have 0.5 as their second coordinate, so the default curve starts and ends at the
    // same level.
    return { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
}
} // namespace velqo::dsp::modulation
