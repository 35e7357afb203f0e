/*
 * Builds the test product, its skin and an editor around a modulation board, and gives tests short
 * ways to read and write the board's state. The order of calls is makeProcessor, then openBoard,
 * since the board and the tree helpers use the processor. Values are read and written in the
 * processor's own state tree, so a change made there reaches the board through its listeners once
 * messages are delivered. Closing or rebuilding runs the other way: editor, board, then processor.
 */
#include "ModulationBoardFixture.h"

#include "core/files/ApplicationData.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "support/FixtureResources.h"

namespace velqo::test
{
// Rectangles are x, y, width, height: the header takes 32 of the 600 pixels and the editor the
// other 568. A rectangle that a panel newly needs has to be added here.
std::string makeModulationSkinDocument()
{
    return R"json({
  "import": "common_json",
  "defaultSkin": "Default",
  "Product": { "public": false, "images": { "velqo_logo": "logo.png" },
    "colours": { "box_primary": "#FF000000", "menu_open": "#FF101010", "button_bg": "#FF202020",
                 "tooltipmask_background": "#FF303030", "tooltipmask_text": "#FFFFFFFF", "icon_colour_inactive": "#80FFFFFF",
                 "menu_highlight": "#FF404040" },
    "bounds": { "plugin": [0, 0, 900, 600], "header": [0, 0, 900, 32],
                "header_background": [0, 0, 1800, 64], "editor": [0, 32, 900, 568], "editor_expanded": [0, 32, 900, 706],
                "choice_dialog": [0, 0, 300, 150], "choice_dialog_text": [2, 2, 296, 97],
                "choice_dialog_left_button": [2, 101, 147, 47], "choice_dialog_right_button": [151, 101, 147, 47],
                "camera_algo": [260, 24, 140, 20], "camera_attack": [255, 24, 70, 100], "camera_box": [0, 0, 446, 128],
                "camera_combo": [39, 24, 144, 20], "camera_kind_combo": [0, 0, 446, 20], "camera_preview": [39, 44, 144, 80],
                "camera_release": [335, 24, 70, 100], "generator_frequency": [170, 24, 70, 100],
                "generator_bpm_type": [120, 0, 70, 124], "generator_bpm_division": [215, 0, 70, 124],
                "generator_bpm_toggle": [35, 43, 36, 36], "generator_sync": [35, 83, 36, 36],
                "generator_sync_bpm_box": [10, 30, 90, 90], "macro_2d": [4, 24, 100, 100], "macro_amount": [4, 24, 363, 100],
                "macro_smooth": [310, 24, 70, 100], "macro_skew": [220, 58, 30, 40], "macro_skew_box": [190, 54, 60, 44],
                "modulation_amount_slider": [492, 4, 70, 124], "modulation_skew_amount_slider": [551, 51, 27, 36],
                "modulation_skew_amount_box": [520, 47, 56, 39] } },
  "Default": { "public": true, "parents": ["CommonDefault", "Product"] }
})json";
}

// The resources go last, when nothing built from them is left.
ModulationBoardFixture::~ModulationBoardFixture()
{
    closeEditor();
    processor.reset();
    fixtureResources::reset();
}

// Can be called again within a test; the old editor and processor are gone before the settings
// folder is deleted. The skin is registered before the new processor is built.
void ModulationBoardFixture::makeProcessor (int numSlots, std::function<void (juce::ValueTree&)> changeBoard)
{
    closeEditor();
    processor.reset();
    // Each test starts without the global settings an earlier one saved.
    if (const auto folder = velqo::utilities::getApplicationDataFolder ("TestProduct"))
        folder->deleteRecursively();
    fixtureResources::set ("skins_json", makeModulationSkinDocument());
    TestProductSetup setup;
    setup.withParameters = true;
    setup.numModulationSlots = numSlots;
    processor = std::make_unique<LiveProcessor<TestProduct>> (std::move (setup));

    if (changeBoard)
    {
        // A ValueTree is a handle to shared data, so what the callback changes in this local
        // changes the processor's state.
        auto tree = boardTree();
        changeBoard (tree);
        deliverMessages();
    }
}

// The reference is valid until the editor is closed, which the next openBoard or makeProcessor
// also does. A short settle time may return before the board's deferred start.
ModulationBoardFixture::ModulationBoard& ModulationBoardFixture::openBoard (bool collapsible, int settleMilliseconds)
{
    closeEditor();
    board = std::make_shared<ModulationBoard> (processor->getParameterManager(), boardTree(), globalSettings(), collapsible,
                                               processor->getUndoManager());
    // The editor's bounds are picked by the extra height: with none it is 568 high, otherwise the
    // expanded entry gives 706.
    editor = std::make_unique<gui::VELQOAudioProcessorEditor> (
        *processor, "plugin", "editor", board,
        [] (int, int extra) { return std::string (extra > 0 ? "editor_expanded" : "editor"); }, [] (juce::PopupMenu&) {});
    deliverMessages (settleMilliseconds);
    return *board;
}

void ModulationBoardFixture::closeEditor()
{
    // The editor shares ownership of the board, so it goes first and the reset below then drops
    // the fixture's own share.
    editor.reset();
    board.reset();
}

juce::ValueTree ModulationBoardFixture::boardTree() const
{
    return processor->getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);
}

// Finds the slot by its id property, not by its position among the children. An unknown index
// gives an invalid tree.
juce::ValueTree ModulationBoardFixture::slotTree (int index) const
{
    return boardTree().getChildWithProperty (velqo::id, index);
}

float ModulationBoardFixture::boardValue (const juce::Identifier& key) const
{
    return static_cast<float> (boardTree().getChildWithName (key).getProperty (velqo::value));
}

// Written without an undo manager, so preparing a slot adds no undo step and a test's undo reaches
// only what the panel did.
void ModulationBoardFixture::setSlotValue (int slot, const juce::Identifier& key, float normalised)
{
    slotTree (slot).getChildWithName (key).setProperty (velqo::value, normalised, nullptr);
}

// A missing slot or key reads as 0, just like a stored 0, so a mistyped key can make a check for 0
// pass.
float ModulationBoardFixture::slotValue (int slot, const juce::Identifier& key) const
{
    return static_cast<float> (slotTree (slot).getChildWithName (key).getProperty (velqo::value));
}

void ModulationBoardFixture::deliverMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// triggerClick only posts the click, so the messages must run before its effect can be seen. For a
// component that is no button, nothing is clicked and only the messages run.
void ModulationBoardFixture::click (juce::Component& component)
{
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        button->triggerClick();
    deliverMessages();
}
} // namespace velqo::test
