/*
 * Drives a modulator's kind menu as a user would: a click opens the popup in a real window, and
 * key presses sent to the popup's own peer choose an item. The choice must then reach the state
 * tree, the callback, the menu's selection and the undo manager. Opening and reporting may need
 * the message loop, so the test polls with waitFor.
 */
#include "WindowTestSupport.h"

#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/ModulationState.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "gui/components/ModulationMenus.h"

using velqo::dsp::modulation::ModulatorKind;
using velqo::test::waitFor;

namespace
{
/** The shown popup menu: the one window on the desktop besides the test's. */
juce::Component* findMenuWindow (const juce::Component& besides)
{
    // Null means that no menu is open, so the test can use this both to wait for the popup and to
    // check that it closed.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != &besides && window->isShowing())
            return window;

    return nullptr;
}
} // namespace

TEST (ComboBoxPopup, ChoosingInTheShownMenuStoresTheMember)
{
    auto board = velqo::dsp::modulation::createModulationBoardState (1);
    const auto modulator = board.getChildWithName (velqo::modulator);
    juce::UndoManager undoManager;

    juce::Component content;
    content.setSize (300, 200);
    // The menu is given a pointer to the undo manager, which is declared earlier and so outlives
    // it.
    const auto menu = velqo::gui::components::makeKindMenu (modulator, &undoManager);
    content.addAndMakeVisible (*menu);
    menu->setBounds (10, 10, 150, 24);

    std::vector<ModulatorKind> reported;
    menu->onEnumChanged = [&] (ModulatorKind kind) { reported.push_back (kind); };

    // Declared after the content and the menu, so the window leaves the desktop before they are
    // destroyed.
    velqo::test::TestWindow window (content);
    window.click (*menu);

    juce::Component* shown = nullptr;
    ASSERT_TRUE (waitFor ([&] { return (shown = findMenuWindow (window.get())) != nullptr; })) << "no menu was shown";

    // From the ticked LFO, one item down is Custom LFO.
    shown->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    shown->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    const auto kind = modulator.getChildWithName (velqo::kind);
    // One choice is expected to report twice with the same kind, so waiting for a single report
    // could let the checks run too early.
    ASSERT_TRUE (waitFor ([&] { return reported.size() == 2; }));
    // The tree holds the normalised value of the kind, not its index.
    EXPECT_EQ (static_cast<double> (kind[velqo::value]), static_cast<double> (velqo::dsp::modulation::normalisedFromEnum (ModulatorKind::CustomLFO)));
    EXPECT_EQ (reported, (std::vector<ModulatorKind> { ModulatorKind::CustomLFO, ModulatorKind::CustomLFO }));
    EXPECT_EQ (menu->getSelectedId(), 2);
    EXPECT_TRUE (undoManager.canUndo());
    EXPECT_EQ (findMenuWindow (window.get()), nullptr) << "the menu closed";
}
