/*
 * Tests the channel controls of the editor against a fake MIDI backend whose devices are plugged
 * and unplugged through record. Changes run both ways: a choice in a combo writes the device's
 * state, and a change of the state or of the teaching channel comes back to the widgets. The way
 * back needs the message loop, so the tests call pumpMessages before they look at a widget. Blocks
 * are addressed from 0, and their routing widgets show only in edit mode.
 */
#include "UmbraxEditorFixture.h"

namespace
{
using namespace velqo;
using velqo::test::pumpMessages;

/** A combo's entries in order: (text, id), separators as ("-", 0). */
std::vector<std::pair<juce::String, int>> entriesOf (juce::ComboBox& combo)
{
    std::vector<std::pair<juce::String, int>> entries;
    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        // Checked before the id, because the branch below drops entries whose id is 0 and would
        // take the separators with them.
        if (item.isSeparator)
            entries.emplace_back ("-", 0);
        else if (item.itemID != 0)
            entries.emplace_back (item.text, item.itemID);
    }
    return entries;
}

using Entries = std::vector<std::pair<juce::String, int>>;

class ChannelControls : public velqo::test::UmbraxEditorFixture
{
protected:
    // Looks the channel up in the live state on each call. The channel counts from 0, as the
    // blocks do.
    juce::ValueTree device (int channel)
    {
        return processor->getAudioParameterValueTree().getState().getChildWithName (velqo::midiDevices).getChild (channel);
    }

    // Toggles only a block that is not in edit mode yet, so a second call for the same id does not
    // close it again.
    gui::components::ChannelControl& editBlock (int id)
    {
        auto& block = content->getChannelControl (id);
        if (! block.isEditMode())
            block.toggleEditMode();
        return block;
    }

    // The synchronous notification runs the combo's listeners before this returns, so a test can
    // read the written state on the next line.
    static void choose (juce::ComboBox& combo, int id) { combo.setSelectedId (id, juce::sendNotificationSync); }
};

/** The devices plugged before the editor opens, and the combo they give. */
struct DeviceListCase
{
    // Also becomes the last part of the test's name, so it has to consist of letters and digits
    // only.
    const char* name;
    std::vector<std::pair<const char*, const char*>> devices;   // (name, identifier)
    Entries expected;
};

class DeviceLists : public ChannelControls, public ::testing::WithParamInterface<DeviceListCase>
{
};

TEST_P (DeviceLists, TheComboListsWhatTheEngineHasOpened)
{
    // Plugged before openEditor, so no "Refresh" is needed for the devices to appear.
    for (const auto& [name, identifier] : GetParam().devices)
        record->plug (name, identifier);

    openEditor();
    auto& combo = content->getChannelControl (2).getDeviceCombo();
    EXPECT_EQ (combo.getNumItems(), 0) << "empty until the block first enters edit mode";

    editBlock (2);
    EXPECT_EQ (entriesOf (combo), GetParam().expected);
    EXPECT_EQ (combo.getSelectedId(), 2) << "a new patch sends to the host: \"Internal\"";
}

// Ids follow the position: "None" is 1, "Internal" is 2, devices start at 3 in plug order and
// "Refresh" takes the next free one, so three devices put it at 6. The separator before "Refresh"
// is there only when devices are listed, and a repeated name gets its identifier added.
INSTANTIATE_TEST_SUITE_P (
    Outputs, DeviceLists,
    ::testing::Values (
        DeviceListCase { "NoDevice", {}, { { "None", 1 }, { "-", 0 }, { "Internal", 2 }, { "Refresh", 3 } } },
        DeviceListCase { "ThreeDevices",
                         { { "Synth", "A" }, { "Drums", "B" }, { "Pads", "C" } },
                         { { "None", 1 }, { "-", 0 }, { "Internal", 2 }, { "Synth", 3 }, { "Drums", 4 }, { "Pads", 5 }, { "-", 0 }, { "Refresh", 6 } } },
        DeviceListCase { "TwoOfOneName",
                         { { "Synth", "A" }, { "Synth", "B" } },
                         { { "None", 1 }, { "-", 0 }, { "Internal", 2 }, { "Synth", 3 }, { "Synth (B)", 4 }, { "-", 0 }, { "Refresh", 5 } } }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (ChannelControls, TheDeviceChoicesSetIdentifierAndSendToHost)
{
    record->plug ("Synth", "A");
    record->plug ("Keys", "K");
    openEditor();
    auto& combo = editBlock (6).getDeviceCombo();
    const auto state = [&] { return std::make_pair (device (6)[velqo::identifier].toString(), static_cast<bool> (device (6)[velqo::sendToHost])); };

    // The devices take 3 and 4 in plug order, so 4 is "Keys" with the identifier "K".
    choose (combo, 4);
    EXPECT_EQ (state(), std::make_pair (juce::String ("K"), false));
    // "None" and "Internal" both store an empty identifier, and only the send-to-host flag tells
    // them apart.
    choose (combo, 1);
    EXPECT_EQ (state(), std::make_pair (juce::String(), false)) << "\"None\"";
    choose (combo, 2);
    EXPECT_EQ (state(), std::make_pair (juce::String(), true)) << "\"Internal\"";
    choose (combo, 3);
    EXPECT_EQ (state(), std::make_pair (juce::String ("A"), false));
    pumpMessages (5);

    // "Refresh" reopens the outputs and keeps the assignment, shown again.
    record->plug ("New", "N");
    const auto opensBefore = record->opens;
    // With two devices known "Refresh" is 3 + 2 = 5. Afterwards "New" takes 5 and "Refresh" moves
    // to 6, which is why the last choice below uses 6.
    choose (combo, 5);
    EXPECT_GT (record->opens, opensBefore);
    EXPECT_EQ (state(), std::make_pair (juce::String ("A"), false));
    // The combo returns to the assigned device, so "Refresh" acts as a command and does not stay
    // selected.
    EXPECT_EQ (combo.getSelectedId(), 3);
    EXPECT_EQ (combo.getItemText (combo.indexOfItemId (5)), "New");

    // A device that goes away keeps its identifier; the combo shows "None".
    record->unplug ("A");
    choose (combo, 6);
    // If the "None" on display were written back, the assignment would be lost and could not
    // return with the device.
    EXPECT_EQ (state(), std::make_pair (juce::String ("A"), false));
    EXPECT_EQ (combo.getSelectedId(), 1);
}

TEST_F (ChannelControls, TheDeviceComboFollowsTheStateWithoutWritingIt)
{
    record->plug ("Synth", "A");
    openEditor();
    auto& combo = editBlock (0).getDeviceCombo();
    auto& undoManager = processor->getUndoManager();
    // Cleared after the block has entered edit mode. The writes below pass no undo manager, so an
    // undo step found later can only come from the control itself.
    undoManager.clearUndoHistory();

    device (0).setProperty (velqo::identifier, "A", nullptr);
    device (0).setProperty (velqo::sendToHost, false, nullptr);
    pumpMessages (5);
    EXPECT_EQ (combo.getSelectedId(), 3);
    EXPECT_FALSE (undoManager.canUndo()) << "following the state writes nothing";

    // A preset may hold both: the combo shows "Internal".
    device (0).setProperty (velqo::sendToHost, true, nullptr);
    // With both set, send-to-host wins over the identifier, so the entry is 2 and not 3.
    pumpMessages (5);
    EXPECT_EQ (combo.getSelectedId(), 2);
}

TEST_F (ChannelControls, OneTeachIsOnAtATimeAndLeavingEditModeEndsIt)
{
    openEditor();
    auto& engine = processor->getMidiOutputManager();
    auto& seven = editBlock (6).getTeachButton();
    auto& three = editBlock (2).getTeachButton();

    clickToggle (seven);
    pumpMessages (5);
    // The button belongs to block 6 and the engine counts channels from 0 too, so the numbers
    // match. -1 stands for no teacher.
    EXPECT_EQ (engine.getTeachChannel(), 6);

    clickToggle (three);
    pumpMessages (5);
    EXPECT_EQ (engine.getTeachChannel(), 2);
    EXPECT_FALSE (seven.getToggleState()) << "the earlier teacher's button went off";
    EXPECT_TRUE (three.getToggleState());

    clickToggle (three);
    pumpMessages (5);
    EXPECT_EQ (engine.getTeachChannel(), -1);

    clickToggle (three);
    pumpMessages (5);
    ASSERT_EQ (engine.getTeachChannel(), 2);
    // The engine is checked right after this with no messages pumped, so the teach has to end
    // inside the call. The button may follow later.
    content->getChannelControl (2).toggleEditMode();
    EXPECT_EQ (engine.getTeachChannel(), -1) << "leaving edit mode ends the teach";
    pumpMessages (5);
    EXPECT_FALSE (three.getToggleState());

    // The pads' two axes teach their own channels.
    auto& pad = content->getPad (1);
    pad.toggleEditMode();
    clickToggle (pad.getAxis (1).teach.button);
    pumpMessages (5);
    // 23 is the last of the 24 channels when counted from 0.
    EXPECT_EQ (engine.getTeachChannel(), 23);
    pad.toggleEditMode();
    EXPECT_EQ (engine.getTeachChannel(), -1);
}

TEST_F (ChannelControls, ClosingTheEditorWhileAChannelTeachesEndsTheTeach)
{
    openEditor();
    auto& engine = processor->getMidiOutputManager();
    clickToggle (editBlock (4).getTeachButton());
    pumpMessages (5);
    ASSERT_EQ (engine.getTeachChannel(), 4);

    // Destroys the control while the engine still holds its teach, so the control has to take its
    // callback back as it goes.
    closeEditor();
    EXPECT_EQ (engine.getTeachChannel(), -1);

    // Another teacher taking over calls no callback into the closed control.
    engine.setTeachChannel (9, [] {});
    engine.setTeachChannel (-1, {});
    pumpMessages (5);
}

TEST_F (ChannelControls, TheCCNumberShowsItsTextWithThePrefix)
{
    openEditor();
    auto& slider = editBlock (1).getCCNumberSlider();
    const auto& range = parameter (CCNumber_2).getValueRangeRef();
    // The parameter's name counts from 1 and the block from 0, so CCNumber_2 belongs to block 1.
    // The host sends normalised values, hence the conversion of 74.
    setFromHost (CCNumber_2, range.convertTo0To1 (74.0f));
    pumpMessages (5);
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "CC 74");
}

TEST_F (ChannelControls, EditModeShowsTheRoutingAndControlModeTheValue)
{
    openEditor();
    auto& block = content->getChannelControl (8);
    // Collects the visibility of eight widgets in a fixed order: three for control mode, four for
    // edit mode, then the edit button, which shows in both.
    const auto controlModeShown = [&] {
        return std::vector<bool> { block.getLabel().isVisible(), block.getMuteButton().isVisible(), block.getValueWidget()->isVisible(),
                                   block.getDeviceCombo().isVisible(), block.getChannelCombo().isVisible(),
                                   block.getCCNumberSlider().isVisible(), block.getTeachButton().isVisible(), block.getEditButton().isVisible() };
    };

    EXPECT_EQ (controlModeShown(), (std::vector<bool> { true, true, true, false, false, false, false, true }));
    block.getEditButton().triggerClick();
    // triggerClick only posts the click, so the mode changes while messages are pumped.
    pumpMessages (5);
    EXPECT_TRUE (block.isEditMode());
    EXPECT_TRUE (block.getEditButton().isActive());
    EXPECT_EQ (controlModeShown(), (std::vector<bool> { false, false, false, true, true, true, true, true }));

    // A new editor starts in control mode.
    openEditor();
    EXPECT_FALSE (content->getChannelControl (8).isEditMode());
}
} // namespace
