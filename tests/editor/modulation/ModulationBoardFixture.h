#pragma once

#include "EditorFixture.h"

#include "core/processor/ParameterManager.h"
#include "core/state/Identifiers.h"
#include "editor/modulation/ModulationBoard.h"

#include <memory>

namespace velqo::test
{
/** The editor skin plus every rectangle the modulation board and its panels
    read, laid out as a product lays them. */
std::string makeModulationSkinDocument();

/** A test product with a number of modulation slots and a framework editor
    whose content is a modulation board over it. */
class ModulationBoardFixture : public ::testing::Test
{
protected:
    using ModulationBoard = gui::components::ModulationBoard;
    using Modulator = gui::components::Modulator;
    using Kind = dsp::modulation::ModulatorDSP::Kind;

    ~ModulationBoardFixture() override;

    /** A new processor with n slots; an editor is opened by openBoard. */
    void makeProcessor (int numSlots, std::function<void (juce::ValueTree&)> changeBoard = {});
    /** The editor with the board as its content, laid out and past the
        board's deferred start. */
    ModulationBoard& openBoard (bool collapsible = true, int settleMilliseconds = 250);
    void closeEditor();

    juce::ValueTree boardTree() const;
    juce::ValueTree slotTree (int index) const;
    juce::ValueTree globalSettings() const { return processor->getStateTree().getChildWithName ("globalSettings"); }
    float boardValue (const juce::Identifier& key) const;
    void setSlotValue (int slot, const juce::Identifier& key, float normalised);
    float slotValue (int slot, const juce::Identifier& key) const;
    juce::UndoManager& undoManager() const { return processor->getUndoManager(); }

    static void deliverMessages (int milliseconds = 20);
    static void click (juce::Component& component);

    std::unique_ptr<TestProduct> processor;
    std::shared_ptr<ModulationBoard> board;
    std::unique_ptr<gui::VELQOAudioProcessorEditor> editor;
};
} // namespace velqo::test
