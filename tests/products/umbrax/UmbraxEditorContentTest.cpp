/*
 * Tests the Umbrax editor as a whole: layout and skin keys, mute and solo groups, the pads' paired
 * channels, apply-to-all buttons, label edits, the welcome dialog, the settings menu and closing
 * the window. The tests act through widgets or through setFromHost, pump messages where an update
 * arrives later, and then read the parameters, the state tree or the widgets. Ids 0 to 19 are
 * single controls and 20 to 23 the axes of two pads, so a pad's mute or solo stands for two
 * channels. Undo tests depend on the order of steps, since each undo takes back the latest one.
 */
#include "UmbraxEditorFixture.h"

#include "products/editor/ControlOverlaps.h"

#include "editor/SettingsMenuItems.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/SkinAccess.h"
#include "support/ParameterLockProbe.h"

#include <algorithm>
#include <set>

namespace
{
using namespace velqo;
using velqo::test::ParameterWatch;
using velqo::test::pumpMessages;

// Adds helpers that read and set a whole parameter table, so that a test can compare the state of
// all channels at once and not just the one it touched.
class UmbraxEditorContent : public velqo::test::UmbraxEditorFixture
{
protected:
    /** Every channel's mute (or solo) parameter that is on. */
    std::set<int> channelsOn (const ChannelParameterTable& table)
    {
        // Holds zero-based channel numbers, so the left pad appears as 20 and 21. A parameter
        // counts as on from 0.5 upwards.
        std::set<int> on;
        for (int channel = 0; channel < numMidiChannels; ++channel)
            if (value (table[static_cast<size_t> (channel)].index) >= 0.5f)
                on.insert (channel);
        return on;
    }

    // Sets the parameters from the host side and then pumps, so that the buttons show the new
    // state before a test presses one.
    void switchAllOn (const ChannelParameterTable& table)
    {
        for (const auto& entry : table)
            setFromHost (entry.index, 1.0f);
        pumpMessages (5);
    }

    // Reads the text from the state tree, not from the label component, so a test can tell the two
    // apart. A missing property gives an empty string.
    juce::String labelProperty (int k)
    {
        return processor->getAudioParameterValueTree().getState().getChildWithName (velqo::controllerLabels)
            .getProperty ("controllerLabel_" + juce::String (k)).toString();
    }
};

TEST_F (UmbraxEditorContent, EveryControlLiesAtItsSkinRectangleTimesTheScale)
{
    auto& editorContent = openEditor();

    for (int id = 0; id < Editor::numSingleControls; ++id)
        EXPECT_EQ (editorContent.getChannelControl (id).getBounds(), gui::getSkinBounds (Editor::getLayoutKey (id))) << id;

    // The pads are compared with fixed numbers, not with a skin lookup, so a change to their skin
    // rectangles has to be repeated here.
    EXPECT_EQ (editorContent.getPad (0).getBounds(), juce::Rectangle<int> (2, 226, 242, 222));
    EXPECT_EQ (editorContent.getPad (1).getBounds(), juce::Rectangle<int> (734, 226, 242, 222));
    EXPECT_EQ (editorContent.getModulationBoard().getBounds(), gui::getSkinBounds ("modulation_board_closed"));
    EXPECT_EQ (editorContent.getModulationBoard().getNumSlots(), 24);

    auto& ccNumber = editorContent.getChannelControl (1).getCCNumberSlider();
    EXPECT_EQ (ccNumber.getBounds(), juce::Rectangle<int> (2, 50, 59, 21)) << "a 1x1 block's CC number slider";
    EXPECT_EQ (ccNumber.getTextBoxArea(), juce::Rectangle<int> (0, 0, 58, 20));

    // At 1.5 the CC number slider's 2, 50, 59, 21 become 3, 75, 88.5 and 31.5; the expected bounds
    // hold the last two as 88 and 31.
    dynamic_cast<gui::VELQOAudioProcessorEditor&> (*editor).setGUIScale (1.5f, true, false);
    pumpMessages (5);
    EXPECT_EQ (content->getChannelControl (1).getBounds(), juce::Rectangle<int> (186, 3, 180, 165)) << "\"knob_1_row_1\" at 1.5";
    EXPECT_EQ (content->getChannelControl (1).getCCNumberSlider().getBounds(), juce::Rectangle<int> (3, 75, 88, 31));
}

TEST_F (UmbraxEditorContent, InEditModeNoPartOfABlockLiesOverAnotherInAnySkinOrSize)
{
    // Edit mode is switched on once, before the loops, and has to survive the changes of skin and
    // scale that follow.
    auto& editorContent = openEditor();
    auto& frameworkEditor = dynamic_cast<gui::VELQOAudioProcessorEditor&> (*editor);
    for (int id = 0; id < Editor::numSingleControls; ++id)
        editorContent.getChannelControl (id).toggleEditMode();
    for (int pad = 0; pad < Editor::numPads; ++pad)
        editorContent.getPad (pad).toggleEditMode();

    for (const auto& skin : gui::getPublicSkinNames())
    {
        frameworkEditor.setSkin (skin, false, false);
        for (const auto scale : { 0.5f, 0.7f, 1.0f, 1.5f, 2.0f })
        {
            frameworkEditor.setGUIScale (scale, true, false);
            pumpMessages (5);
            // Comparing with an empty string, not a bool, makes a failure print the overlaps that
            // were found, next to the skin and scale.
            EXPECT_EQ (velqo::test::unexpectedOverlaps (velqo::test::findOverlappingControls (editorContent), "Umbrax", {}), "")
                << skin << " at " << scale;
        }
    }
}

TEST_F (UmbraxEditorContent, TheSkinKeysCarryTheBlockSizes)
{
    using Style = gui::components::Slider::Style;
    EXPECT_EQ (Editor::sizeSuffix (Style::knob, false), "_1x1");
    EXPECT_EQ (Editor::sizeSuffix (Style::rotary, true), "_4xH");
    EXPECT_EQ (Editor::sizeSuffix (Style::rotary, false), "_2x1");
    EXPECT_EQ (Editor::sizeSuffix (Style::vertical, false), "_1x2");
    EXPECT_EQ (Editor::sizeSuffix (Style::endless, false), "");
    // The positions 13 and 23 tie this test to the order of the key sets: a key inserted ahead of
    // them shifts the entries and fails here.
    EXPECT_EQ (Editor::makeSkinKeySet ("_1x2")[13], "channel_control_cc_knob_1x2");
    EXPECT_EQ (Editor::makePadSkinKeySet()[23], "dual_channel_control_label_y_2x2");
}

/** A long press or a click on one control's mute or solo, and which
    channels are on afterwards. */
struct GroupCase
{
    // Used as the suffix of the test's name, so it must be unique among the cases and made of
    // letters and digits only.
    const char* name;
    int control;          ///< a single control's id, or 20 / 22 for the pads
    bool solo;
    bool startAllOn;      ///< every channel on before, else all off
    bool longPress;
    // Zero-based channels that are on in the table chosen by solo. The other table is not looked
    // at.
    std::set<int> expectedOn;
};

// Joins the editor helpers with the parameter interface, so that each GroupCase gets an editor and
// processor setup of its own.
class UmbraxGroupActions : public UmbraxEditorContent, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P (UmbraxGroupActions, ActOnAll24Channels)
{
    const auto& c = GetParam();
    auto& editorContent = openEditor();
    const auto& table = c.solo ? getSoloParameters() : getMuteParameters();

    // Has to come before the press, because a press flips the state the button shows: from all on
    // it turns the control off, from all off it turns it on.
    if (c.startAllOn)
        switchAllOn (table);

    auto& block = editorContent.getControlHolding (c.control);
    auto& toggle = c.solo ? block.getSoloButton() : block.getMuteButton();
    c.longPress ? longPress (toggle) : clickToggle (toggle);
    pumpMessages (5);

    // The whole set is compared, so a channel that changed by mistake fails the case just as a
    // missing one does.
    EXPECT_EQ (channelsOn (table), c.expectedOn);
}

std::set<int> allChannels()
{
    std::set<int> all;
    for (int channel = 0; channel < numMidiChannels; ++channel)
        all.insert (channel);
    return all;
}

// Returns the channels that are not excluded: allBut ({ 20, 21 }) holds 0 to 19, 22 and 23. A
// number that is no channel has no effect.
std::set<int> allBut (std::set<int> excluded)
{
    auto all = allChannels();
    for (auto channel : excluded)
        all.erase (channel);
    return all;
}

// A long press that turns a control on leaves only its own channels on, and one that turns it off
// clears all 24. With all off, a long press on 9 gives { 9 }; with all on, it gives the empty set.
// A plain click changes just the control's own one or two channels.
INSTANTIATE_TEST_SUITE_P (
    MuteAndSolo, UmbraxGroupActions,
    ::testing::Values (
        GroupCase { "LongPressOnMutesKnob3Row2InPlace", 9, false, false, true, { 9 } },
        GroupCase { "LongPressOffUnmutesAllWithBothPadsChannels", 9, false, true, true, {} },
        GroupCase { "AClickOffOnTheLeftPadsSoloClearsBothItsChannelsOnly", 20, true, true, false, allBut ({ 20, 21 }) },
        GroupCase { "LongPressOnTheRightPadsMuteKeepsItsTwoChannels", 22, false, false, true, { 22, 23 } },
        GroupCase { "LongPressOffOnThePadUnsolosAll", 20, true, true, true, {} },
        GroupCase { "AClickChangesOnlyThatControl", 5, false, false, false, { 5 } },
        GroupCase { "AClickOnThePadMutesBothItsChannels", 22, false, false, false, { 22, 23 } },
        GroupCase { "AClickOffOnASliderLeavesTheOthers", 0, true, true, false, allBut ({ 0 }) }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (UmbraxEditorContent, ALongPressOnThePadsSoloThatTurnsItOnClearsEveryOtherSolo)
{
    auto& editorContent = openEditor();
    // 22 and 23 are the other pad's channels, so this also shows that one pad's long press clears
    // the other pad. The pad pressed below starts with its solo off.
    for (auto channel : { 3, 14, 19, 22, 23 })
        setFromHost (getSoloParameters()[static_cast<size_t> (channel)].index, 1.0f);
    pumpMessages (5);

    longPress (editorContent.getPad (0).getSoloButton());
    pumpMessages (5);
    EXPECT_EQ (channelsOn (getSoloParameters()), (std::set<int> { 20, 21 }));
}

TEST_F (UmbraxEditorContent, ThePadsOneMuteStandsForBothChannelsAlsoWhenTheHostSetsOnlyY)
{
    auto& pad = openEditor().getPad (0);

    setFromHost (Mute_XYLeft_Y, 1.0f);
    pumpMessages (5);
    EXPECT_TRUE (pad.getMuteButton().getToggleState());
    EXPECT_GE (value (Mute_XYLeft_X), 0.5f) << "x follows y";

    setFromHost (Solo_XYLeft_Y, 1.0f);
    // On and off follow each other with no messages pumped between them, so the pad has to settle
    // on the last value and must not leave x at the first.
    setFromHost (Solo_XYLeft_Y, 0.0f);
    pumpMessages (5);
    EXPECT_FALSE (pad.getSoloButton().getToggleState());
    EXPECT_LT (value (Solo_XYLeft_X), 0.5f);

    // The mute is still on from the first step, so this click turns it off. Nothing is pumped
    // before the checks: the click itself must have written both channels.
    clickToggle (pad.getMuteButton());
    EXPECT_LT (value (Mute_XYLeft_X), 0.5f);
    EXPECT_LT (value (Mute_XYLeft_Y), 0.5f) << "a click sets both";
}

// Mirrored inside the other channel's listeners, x's lock is taken under y's
// and y's under x's.
TEST_F (UmbraxEditorContent, ThePadsChannelsAreNeverMirroredInsideEachOthersListeners)
{
    velqo::test::ParameterLockProbe probe ({ &parameter (Mute_XYLeft_X), &parameter (Mute_XYLeft_Y), &parameter (Solo_XYLeft_X),
                                             &parameter (Solo_XYLeft_Y) });
    auto& pad = openEditor().getPad (0);
    // Armed only once the editor is open, so the changes made below are the ones under test.
    probe.arm();

    clickToggle (pad.getMuteButton());
    EXPECT_GE (value (Mute_XYLeft_Y), 0.5f) << "a click sets both at once";

    // Covers both directions: the mute is changed on y and must reach x, the solo is changed on x
    // and must reach y.
    setFromHost (Mute_XYLeft_Y, 0.0f);
    setFromHost (Solo_XYLeft_X, 1.0f);
    pumpMessages (5);
    EXPECT_LT (value (Mute_XYLeft_X), 0.5f);
    EXPECT_GE (value (Solo_XYLeft_Y), 0.5f);
    EXPECT_TRUE (pad.getSoloButton().getToggleState());

    // Without this check, a probe that had never been notified would also report zero nested calls
    // and the test would prove nothing.
    EXPECT_GT (probe.notifications, 0);
    EXPECT_EQ (probe.nested, 0);
}

TEST_F (UmbraxEditorContent, ApplyingTheDeviceToAllIsOneUndoStepOverAll24Channels)
{
    record->plug ("Synth", "A");
    auto& editorContent = openEditor();
    // A ValueTree is a handle to shared data, so this copy shows later edits and undos without
    // being fetched again.
    const auto devices = processor->getAudioParameterValueTree().getState().getChildWithName (velqo::midiDevices);
    // Both properties are checked together: a channel with a device has sendToHost off, and one
    // without a device has it on.
    const auto check = [&] (const juce::String& identifier, bool sendToHost)
    {
        for (int channel = 0; channel < numMidiChannels; ++channel)
        {
            EXPECT_EQ (devices.getChild (channel)[velqo::identifier].toString(), identifier) << channel;
            EXPECT_EQ (static_cast<bool> (devices.getChild (channel)[velqo::sendToHost]), sendToHost) << channel;
        }
    };

    // Both rounds use the same editor. The second relies on the two undos of the first having put
    // all channels back to no device.
    for (const auto fromPad : { false, true })
    {
        SCOPED_TRACE (fromPad ? "from the left pad's x" : "from knob 1");
        auto& block = editorContent.getChannelControl (1);
        auto& pad = editorContent.getPad (0);

        if (fromPad)
        {
            pad.toggleEditMode();
            // Axis 0 of pad 0 is channel 20, the one that must keep the device after the first
            // undo.
            pad.getAxis (0).deviceCombo.setSelectedId (3, juce::sendNotificationSync);
            pad.getAxis (0).deviceToAll.triggerClick();
        }
        else
        {
            block.toggleEditMode();
            block.getDeviceCombo().setSelectedId (3, juce::sendNotificationSync);
            block.getDeviceToAllButton().triggerClick();
        }
        pumpMessages (10);
        check ("A", false);

        // Takes back only the spreading to all. The device picked in the combo stays, on channel 1
        // in the first round and on channel 20 in the second.
        ASSERT_TRUE (processor->getUndoManager().undo());
        pumpMessages (10);
        for (int channel = 0; channel < numMidiChannels; ++channel)
        {
            const auto chosen = fromPad ? 20 : 1;
            EXPECT_EQ (devices.getChild (channel)[velqo::identifier].toString(), channel == chosen ? "A" : "") << channel;
        }

        ASSERT_TRUE (processor->getUndoManager().undo()) << "the choice in the combo was its own step";
        pumpMessages (10);
        check ("", true);
    }
}

TEST_F (UmbraxEditorContent, ApplyingTheMidiChannelToAllSetsAll24)
{
    auto& editorContent = openEditor();
    auto& block = editorContent.getChannelControl (7);
    block.toggleEditMode();
    block.getChannelCombo().setSelectedId (9, juce::sendNotificationSync);
    block.getChannelToAllButton().triggerClick();
    pumpMessages (10);

    // The normalised value is turned back into a channel number and snapped, which is why an exact
    // comparison with 9 works.
    for (const auto& entry : getMidiChannelParameters())
        EXPECT_EQ (parameter (entry.index).convertFrom0To1Snapped (value (entry.index)), 9.0f) << entry.name;

    auto& pad = editorContent.getPad (1);
    pad.toggleEditMode();
    // Axis 1 of pad 1 is channel 23. Picking 2 here also shows that a second apply-to-all replaces
    // the 9 set from control 7.
    pad.getAxis (1).channelCombo.setSelectedId (2, juce::sendNotificationSync);
    pad.getAxis (1).channelToAll.triggerClick();
    pumpMessages (10);

    for (const auto& entry : getMidiChannelParameters())
        EXPECT_EQ (parameter (entry.index).convertFrom0To1Snapped (value (entry.index)), 2.0f) << entry.name;
}

TEST_F (UmbraxEditorContent, TheChannelCombosNeverEchoThePatchOrTheHostBack)
{
    // The pointers keep every watch at a fixed address while the vector grows. The watches exist
    // before the editor does, so changes made while it opens are counted too.
    std::vector<std::unique_ptr<ParameterWatch>> watches;
    for (const auto& entry : getMidiChannelParameters())
        watches.push_back (std::make_unique<ParameterWatch> (parameter (entry.index)));

    auto& editorContent = openEditor();
    pumpMessages (20);
    for (const auto& watch : watches)
        EXPECT_EQ (watch->changes, 0) << "opening the editor writes no MIDI channel";

    setFromHost (MidiChannel_5, parameter (MidiChannel_5).getValueRangeRef().convertTo0To1 (5.0f));
    pumpMessages (20);
    // The count runs from before the editor opened, so a combo that wrote the host's value back
    // would bring it to 2. Index 4 is MidiChannel_5, as the table is zero-based.
    EXPECT_EQ (watches[4]->changes, 1) << "only the host's own change";
    EXPECT_EQ (editorContent.getChannelControl (4).getChannelCombo().getText(), "5");

    editorContent.getChannelControl (4).getChannelCombo().setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (value (MidiChannel_5), 1.0f) << "\"16\" is the top of the range";
}

TEST_F (UmbraxEditorContent, ALabelEditWritesItsPropertyAndUndoBringsTheOldTextBack)
{
    auto& editorContent = openEditor();
    auto& label = editorContent.getChannelControl (5).getLabel();
    const auto original = labelProperty (5);
    EXPECT_EQ (label.getText(), original);

    label.showEditor();
    // An assertion, not an expectation, because the next line dereferences the pointer.
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("Cutoff");
    // The argument false means the text is kept, not discarded, so closing the text editor commits
    // "Cutoff".
    label.hideEditor (false);
    EXPECT_EQ (labelProperty (5), "Cutoff");

    ASSERT_TRUE (processor->getUndoManager().undo());
    pumpMessages (5);
    EXPECT_EQ (labelProperty (5), original);
    EXPECT_EQ (label.getText(), original);

    // A pad's label, from the state (a preset load, a host restore).
    processor->getAudioParameterValueTree().getState().getChildWithName (velqo::controllerLabels)
        .setProperty ("controllerLabel_21", "Filter XY", nullptr);
    pumpMessages (5);
    // Labels are counted per control, not per channel: 20 is the left pad and 21 the right one,
    // whose channels are 22 and 23.
    EXPECT_EQ (editorContent.getPad (1).getLabel().getText(), "Filter XY");
}

TEST_F (UmbraxEditorContent, TheWelcomeShowsWhileHintsAreOnAndItsButtonsSetThem)
{
    openEditor();
    pumpMessages (5);
    auto& frameworkEditor = dynamic_cast<gui::VELQOAudioProcessorEditor&> (*editor);
    EXPECT_FALSE (frameworkEditor.getChoiceDialog().isVisible()) << "hints off: no dialog";

    // The right button comes first and leaves hints on, then the left one turns them off. Each
    // round switches hints on and opens the editor again, because the welcome is shown on opening.
    for (const auto left : { false, true })
    {
        processor->getStateManager().setHintsEnabled (true);
        openEditor();
        pumpMessages (5);
        // Looked up through editor after each opening, so the dialog belongs to the editor that is
        // open now.
        auto& dialog = dynamic_cast<gui::VELQOAudioProcessorEditor&> (*editor).getChoiceDialog();
        ASSERT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getLabel().getUntranslatedText(), Editor::getWelcomeText().toStdString());
        (left ? dialog.getLeftButton() : dialog.getRightButton()).triggerClick();
        pumpMessages (5);
        EXPECT_EQ (processor->getStateManager().getHintsEnabled(), ! left) << (left ? "\"Don't show this again\"" : "\"OK\"");
    }

    EXPECT_EQ (Editor::getWelcomeText(), juce::String ("Welcome!\nNeed help? Check out our tutorials:\n") + Editor::tutorialAddress
                                             + "\n\nAUM Users: This plugin needs to be inserted as an audio effect!");
}

TEST_F (UmbraxEditorContent, AWindowClosedBeforeTheWelcomeIsDueShowsNothing)
{
    processor->getStateManager().setHintsEnabled (true);
    editor.reset (processor->createEditor());
    // The editor is destroyed before any messages are pumped, so a welcome still waiting in the
    // queue finds its window gone when the pump below runs.
    editor.reset();
    pumpMessages (10);
    // No button was pressed, so the setting must be unchanged.
    EXPECT_TRUE (processor->getStateManager().getHintsEnabled());
}

TEST_F (UmbraxEditorContent, TheSettingsMenuOffersHintsAndTheMuteOfThisInstance)
{
    const auto itemsOf = [] (juce::PopupMenu& menu)
    {
        std::vector<std::pair<juce::String, bool>> items;
        // The true makes the iterator enter submenus, so a parent entry and its children end up in
        // one flat list in menu order.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            items.emplace_back (it.getItem().text, it.getItem().isTicked);
        return items;
    };

    // A second processor in the same process shows which settings are common to the instances and
    // which belong to one of them.
    auto other = std::make_unique<Processor> (std::make_unique<velqo::test::FakeMidiOutputBackend> (record),
                                              utilities::MidiOutputManager::TimerMode::manual);
    juce::PopupMenu menu;
    addSettingsMenuItems (*processor, menu);
    using Items = std::vector<std::pair<juce::String, bool>>;
    EXPECT_EQ (itemsOf (menu), (Items { { "Hints", false }, { "Enabled", false }, { "Disabled", true }, { "Mute Audio Output", false } }));

    // Another instance turns hints on and mutes itself.
    other->getStateManager().setHintsEnabled (true);
    other->getMuteAudioOutputValue().setValue (true);
    // A new menu is built because the ticks are set when the items are added; the first menu would
    // keep showing the old state.
    juce::PopupMenu again;
    addSettingsMenuItems (*processor, again);
    // The other instance's hints setting shows up here as a tick on "Enabled", while its mute does
    // not.
    EXPECT_EQ (itemsOf (again), (Items { { "Hints", false }, { "Enabled", true }, { "Disabled", false }, { "Mute Audio Output", false } }));

    for (juce::PopupMenu::MenuItemIterator it (again, true); it.next();)
        if (it.getItem().text == "Mute Audio Output")
            it.getItem().action();
    pumpMessages (5);
    EXPECT_TRUE (processor->isAudioOutputMuted());
    // The mute must also be written to the state tree, not just take effect in the running
    // processor.
    EXPECT_TRUE (static_cast<bool> (processor->getStateTree().getChildWithName (velqo::pluginConfiguration)[velqo::muteAudioOutput]));
}

TEST_F (UmbraxEditorContent, ClosingTheEditorLeavesTheEngineSending)
{
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    const auto messagesOfABlock = [&]
    {
        processor->processBlock (buffer, midi);
        std::vector<std::vector<juce::uint8>> events;
        for (const auto metadata : midi)
            events.emplace_back (metadata.data, metadata.data + metadata.numBytes);
        return events;
    };
    // Runs one block before the change and ignores its events, so what the engine sends at the
    // start is not compared.
    messagesOfABlock();

    // The window is closed while a block is still in edit mode.
    openEditor().getChannelControl (3).toggleEditMode();
    closeEditor();
    pumpMessages (5);

    setFromHost (CCValue_4, 0.9f);
    // Read from the parameter, so the test does not depend on which controller number the channel
    // has by default.
    const auto controller = static_cast<juce::uint8> (parameter (CCNumber_4).convertFrom0To1Snapped (value (CCNumber_4)));
    const auto events = messagesOfABlock();
    const auto sent = std::count_if (events.begin(), events.end(), [&] (const auto& event) {
        // 0xb0 is the status of a control change; the mask drops the low four bits, so any MIDI
        // channel matches. The value 0.9 times 127 is 114.3, sent as 114.
        return event.size() == 3 && (event[0] & 0xf0) == 0xb0 && event[1] == controller && event[2] == 114;
    });
    // Exactly one: zero would mean the engine stopped with the editor, two that the change was
    // sent twice.
    EXPECT_EQ (sent, 1) << "the changed value still reaches the host";
}
} // namespace
