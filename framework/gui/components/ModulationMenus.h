#pragma once

#include "gui/components/ComboBox.h"

#include <memory>

/** The menus of the five modulation enumerations, each over its element of a
    slot's `modulator` element (ModulationState.h), with its labels and the
    members it leaves out. [message thread] */
namespace velqo::gui::components
{
using KindMenu = ComboBox<dsp::modulation::ModulatorKind>;
using LFOShapeMenu = ComboBox<dsp::modulation::LFOShape>;
using GridSizeMenu = ComboBox<dsp::modulation::CustomLFOGridSize>;
using DistributionMenu = ComboBox<dsp::modulation::RandomDistribution>;
using CameraAlgorithmMenu = ComboBox<dsp::modulation::CameraAlgorithm>;

/** The modulator kind, `kind`: every kind but Macro 2D. */
std::unique_ptr<KindMenu> makeKindMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager);

/** The LFO's wave shape, `shape`. */
std::unique_ptr<LFOShapeMenu> makeLFOShapeMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager);

/** The custom LFO's grid, `gridSize` in `customLFOCurve`: "2" to "16". */
std::unique_ptr<GridSizeMenu> makeGridSizeMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager);

/** The random source's distribution, `distribution`. */
std::unique_ptr<DistributionMenu> makeDistributionMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager);

/** The camera follower's algorithm, `cameraAlgorithm`. */
std::unique_ptr<CameraAlgorithmMenu> makeCameraAlgorithmMenu (const juce::ValueTree& modulator, juce::UndoManager* undoManager);
} // namespace velqo::gui::components
