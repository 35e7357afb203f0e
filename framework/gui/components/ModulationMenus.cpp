/*
 * Builds the menus that edit a modulator's enumerated settings in the state tree. A factory looks
 * up the child element that holds the setting, turns the DSP side's own names or numbers into
 * labels, and hands both to a ComboBox together with the members to leave out and the caller's
 * undo manager. Nothing is kept here: the caller owns the menu, and the ValueTree handles share
 * their data with the tree passed in.
 */
#include "gui/components/ModulationMenus.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/camera/Camera.h"
#include "dsp/modulation/generators/CustomLFO.h"
#include "dsp/modulation/generators/LFO.h"
#include "dsp/modulation/generators/Random.h"
#include "dsp/modulation/slot/ModulatorDSP.h"

namespace velqo::gui::components
{
namespace
{
    // N is deduced from the array, so a name table that grows needs no change here. The order is
    // kept: label i is names[i].
    template <std::size_t N> juce::StringArray toStringArray (const std::array<const char*, N>& names)
    {
        juce::StringArray labels;

        for (const auto* name : names)
            labels.add (name);

        return labels;
    }

    juce::StringArray getGridSizeLabels()
    {
        juce::StringArray labels;

        // The cast needs members numbered from 0 without gaps up to numCustomLFOGridSizes - 1. The
        // text comes from getNumDivisions, so a label cannot drift from the grid the LFO uses.
        for (int member = 0; member < dsp::modulation::numCustomLFOGridSizes; ++member)
            labels.add (juce::String (dsp::modulation::CustomLFO::getNumDivisions (static_cast<dsp::modulation::CustomLFOGridSize> (member))));

        return labels;
    }
} // namespace

std::unique_ptr<KindMenu> makeKindMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager)
{
    using dsp::modulation::ModulatorDSP;
    // The name table is passed whole and Macro2D is named separately as a member, so leaving it
    // out does not shift the labels of the other kinds.
    return std::make_unique<KindMenu> (velqo::utilities::getChild (modulator, velqo::kind), toStringArray (ModulatorDSP::kindNames),
                                       std::set { ModulatorDSP::Kind::Macro2D }, undoManager);
}

std::unique_ptr<LFOShapeMenu> makeLFOShapeMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager)
{
    // The set is empty, so no shape is left out. Its type is spelled out because make_unique
    // cannot deduce one from bare braces.
    return std::make_unique<LFOShapeMenu> (velqo::utilities::getChild (modulator, velqo::shape),
                                           toStringArray (dsp::modulation::LFO::shapeNames), std::set<dsp::modulation::LFOShape> {},
                                           undoManager);
}

std::unique_ptr<GridSizeMenu> makeGridSizeMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager)
{
    // The grid size lies one level deeper than the other settings: first the curve element, then
    // its child.
    const auto curve = velqo::utilities::getChild (modulator, velqo::customLFOCurve);
    return std::make_unique<GridSizeMenu> (velqo::utilities::getChild (curve, velqo::gridSize), getGridSizeLabels(),
                                           std::set<dsp::modulation::CustomLFOGridSize> {}, undoManager);
}

std::unique_ptr<DistributionMenu> makeDistributionMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager)
{
    return std::make_unique<DistributionMenu> (velqo::utilities::getChild (modulator, velqo::distribution),
                                               toStringArray (dsp::modulation::Random::distributionNames),
                                               std::set<dsp::modulation::RandomDistribution> {}, undoManager);
}

std::unique_ptr<CameraAlgorithmMenu> makeCameraAlgorithmMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager)
{
    return std::make_unique<CameraAlgorithmMenu> (velqo::utilities::getChild (modulator, velqo::cameraAlgorithm),
                                                  toStringArray (dsp::modulation::Camera::algorithmNames),
                                                  std::set<dsp::modulation::CameraAlgorithm> {}, undoManager);
}
} // namespace velqo::gui::components
