/*
 * Holds the behaviour that control blocks share: label editing, mute and solo reports, the edit
 * mode switch, teaching, and the MIDI device and channel combos. Derived blocks own the combos,
 * attachments and Teach objects and pass them to the init functions, which install handlers that
 * keep references to them. A user's choice is written to a value or parameter, and changes there
 * flow back into the combos without notification, so the two directions do not feed each other.
 * For devices, a list stored per combo links the item ids to the identifiers behind them.
 */
#include "CommonChannelControl.h"

#include "ChannelControl.h"

#include "core/state/Identifiers.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <cmath>

namespace velqo::gui::components
{
namespace
{
    // Ids start at 1 because a combo box uses 0 for no selection. Devices take consecutive ids
    // from 3, so subtracting firstDeviceId gives the index in the list, with None at -2 and
    // Internal at -1.
    constexpr int noneId = 1;
    constexpr int internalId = 2;
    constexpr int firstDeviceId = 3;

    ToggleButton::Style makeChannelButtonStyle (std::string_view imageKey)
    {
        ToggleButton::Style style;
        style.onImageKey = imageKey;
        style.onColourKey = "active_channel_button_secondary";
        style.offColourKey = "inactive_channel_button";
        return style;
    }

    // Teach looks like the other channel buttons but blinks while on, as a reminder that a signal
    // keeps being sent.
    ToggleButton::Style makeTeachStyle()
    {
        auto style = makeChannelButtonStyle ("teach");
        style.blinkWhenOn = true;
        return style;
    }
} // namespace

// The button is built on value, so value has to be declared before it in the struct.
CommonChannelControl::Teach::Teach (velqo::utilities::MidiOutputManager& engineToUse)
    : value (juce::var (false)), button (value, makeTeachStyle(), {}), client (engineToUse)
{
}

CommonChannelControl::CommonChannelControl (std::string_view primaryBackgroundKey, std::string_view secondaryBackgroundKey,
                                            velqo::utilities::NormalisedAudioParameter& muteParameter,
                                            velqo::utilities::NormalisedAudioParameter& soloParameter,
                                            velqo::utilities::MidiOutputManager& engineToUse, juce::UndoManager& undoManagerToUse)
    // Stretched over the whole block: a wide block (486 pixels for a 480
    // picture) places its parts by its own width, so a centred picture would
    // leave them standing over its left edge.
    : primaryBackground (primaryBackgroundKey, std::nullopt, juce::RectanglePlacement::stretchToFit),
      secondaryBackground (secondaryBackgroundKey, std::nullopt, juce::RectanglePlacement::stretchToFit),
      label ("Default Text"),
      editButton ({}, "edit"),
      mute (muteParameter, makeChannelButtonStyle ("mute_button"), true, false, &undoManagerToUse),
      solo (soloParameter, makeChannelButtonStyle ("solo_button"), true, false, &undoManagerToUse),
      engine (engineToUse),
      undoManager (undoManagerToUse)
{
    label.setEditable (true, false, false);
    label.setJustificationType (juce::Justification::centred);
    label.setTooltip ("#Controller label\nHit the label to edit the text (stored with the preset).");
    label.onTextChange = [this]
    {
        // Skips text that setLabelText() puts in, including the call just below, so the handler
        // cannot re-enter itself or report a change that the user did not make.
        if (settingLabel)
            return;

        // The label keeps the edited text, so a skin change does not undo it.
        const auto text = label.getText();
        setLabelText (text.toStdString());

        // By now the guard has been released, so a listener may call setLabelText() itself.
        if (onLabelChanged != nullptr)
            onLabelChanged (text);
    };

    editButton.setColourKeys ("active_channel_button", "inactive_channel_button");
    // Matches the initial editMode of false; afterwards toggleEditMode() keeps the two in step.
    editButton.setActive (false);
    editButton.setTooltip ("#Toggle Edit\nToggles between edit mode and control mode.");
    editButton.onClick = [this] { onEditButtonClicked(); };

    mute.setTooltip ("#Mute\nLong press for Mute-In-Place or Unmute All");
    solo.setTooltip ("#Solo\nLong press for Solo-In-Place or Unsolo All");

    for (auto* button : { &mute, &solo })
    {
        // Acting on the press means the toggle does not wait for a release, which a long press
        // holds back.
        button->getButton().setTriggeredOnMouseDown (true);
        utilities::setModulatable (*button, false);
    }

    // The second argument tells the listener that this was a long press; the handlers from
    // initCommonHandlers() pass false there.
    mute.onLongPress = [this]
    {
        if (onMuteChanged != nullptr)
            onMuteChanged (mute.getToggleState(), true);
    };
    solo.onLongPress = [this]
    {
        if (onSoloChanged != nullptr)
            onSoloChanged (solo.getToggleState(), true);
    };
}

CommonChannelControl::~CommonChannelControl() = default;

// The callbacks are looked up on each toggle, so the editor may assign them after this call. The
// null test matters because calling an empty std::function throws.
void CommonChannelControl::initCommonHandlers()
{
    mute.onToggle = [this] (bool state)
    {
        if (onMuteChanged != nullptr)
            onMuteChanged (state, false);
    };
    solo.onToggle = [this] (bool state)
    {
        if (onSoloChanged != nullptr)
            onSoloChanged (state, false);
    };
}

void CommonChannelControl::setMuteQuietly (bool muted)
{
    mute.setToggleState (muted, true);
}

void CommonChannelControl::setSoloQuietly (bool soloed)
{
    solo.setToggleState (soloed, true);
}

void CommonChannelControl::setLabelText (std::string_view text)
{
    // Restores the previous flag on leaving the scope rather than plain false, so nested calls
    // stay quiet until the outermost one ends.
    const juce::ScopedValueSetter<bool> quiet (settingLabel, true);
    label.setText (text);
}

void CommonChannelControl::setPrimaryBackgroundDrawnByParent (bool drawnByParent)
{
    primaryBackgroundDrawnByParent = drawnByParent;
    // Applies the change at once; the derived class reads the flag there to show or hide its
    // background.
    updateEditMode();
}

void CommonChannelControl::onEditButtonClicked()
{
    toggleEditMode();
}

void CommonChannelControl::toggleEditMode()
{
    // The flag has to flip first, since updateEditMode() reads it to choose the widgets.
    editMode = ! editMode;
    editButton.setActive (editMode);
    editButton.repaint();
    updateEditMode();
}

//==============================================================================
void CommonChannelControl::initTeachButton (Teach& teach, int channelIndex)
{
    teach.button.setName ("TeachToggle " + juce::String (channelIndex));
    teach.button.setTooltip ("#Teach\nContinuously sends a signal in order to be able to teach a receiver.");
    // Switching on starts the engine for this channel; switching off stops it, unless the engine
    // ended the teach itself. The takenOver flag tells these two cases apart and is cleared at
    // each switch-off, so it does not carry over to the next teach.
    teach.button.onToggle = [&teach, channelIndex] (bool on)
    {
        if (on)
        {
            teach.client.startTeaching (channelIndex, [&teach]
            {
                // Set before the button goes off, because the toggle handler reads it. In the
                // reverse order, a handler running in between would take this for a user's click
                // and call stopTeaching().
                teach.takenOver = true;
                teach.button.setToggleState (false, true);
            });
        }
        else if (! teach.takenOver)
        {
            teach.client.stopTeaching();
        }

        // The switch-off that the engine's call caused has now been handled.
        if (! on)
            teach.takenOver = false;
    };
}

// Can be called when nothing is being taught: updateEditMode() does so each time it runs in
// control mode. The button is only touched if it is on.
void CommonChannelControl::stopTeaching (Teach& teach)
{
    if (teach.button.getToggleState())
        teach.button.setToggleState (false, false);

    // The switch's handler runs later; the engine must stop now.
    teach.client.stopTeaching();
}

//==============================================================================
void CommonChannelControl::initMidiDeviceCombo (juce::ComboBox& combo, velqo::utilities::ValueAttachment& identifierValue,
                                                velqo::utilities::ValueAttachment& sendToHostValue)
{
    combo.getProperties().set (velqo::drawArrow, false);
    combo.getProperties().set (velqo::bg_colour, getSkinColour ("channel_control_combo_bg").toString());
    combo.setName ("ChannelControl Midi Device Combo");
    combo.setTooltip ("#MIDI Device\nSelect the desired MIDI device. Internal will use the plugin's MIDI output.");
    // The handlers keep references to the combo and both attachments, so these must live as long
    // as the handlers can run. The combo's address also serves as its key in deviceLists and must
    // not change.
    combo.onChange = [this, &combo, &identifierValue, &sendToHostValue] { onMidiDeviceSelected (combo, identifierValue, sendToHostValue); };

    // One function serves both values, because the selected item depends on the two together. It
    // ignores the value passed in and reads both afresh, so an undo or a change from another block
    // also updates the combo.
    const auto refill = [this, &combo, &identifierValue, &sendToHostValue] (const juce::var&) { refillMidiDeviceCombo (combo, identifierValue, sendToHostValue); };
    identifierValue.callback = refill;
    sendToHostValue.callback = refill;
}

void CommonChannelControl::refillMidiDeviceCombo (juce::ComboBox& combo, velqo::utilities::ValueAttachment& identifierValue,
                                                  velqo::utilities::ValueAttachment& sendToHostValue)
{
    updateMidiDeviceItems (combo, identifierValue.getValue().toString(), static_cast<bool> (sendToHostValue.getValue()));
}

void CommonChannelControl::updateMidiDeviceItems (juce::ComboBox& combo, const juce::String& deviceId, bool shouldSend)
{
    // Keeps a copy of the list exactly as shown. onMidiDeviceSelected() looks up the chosen item
    // there, so an index still means the device the user saw, even if the engine's list has
    // changed since.
    auto& devices = deviceLists[&combo];
    devices = engine.getOutputDeviceNames();

    // Without notification, because clearing would otherwise run onChange and could write a choice
    // that nobody made.
    combo.clear (juce::dontSendNotification);
    combo.addItem ("None", noneId);
    combo.addSeparator();
    combo.addItem ("Internal", internalId);

    for (size_t i = 0; i < devices.size(); ++i)
        combo.addItem (devices[i].first, firstDeviceId + static_cast<int> (i));

    if (! devices.empty())
        combo.addSeparator();

    // Refresh takes the id after the last device. With two devices these have 3 and 4, and Refresh
    // has 5; with none, Refresh has 3.
    combo.addItem ("Refresh", firstDeviceId + static_cast<int> (devices.size()));

    // Sending to the host wins over an identifier. An identifier that is not in the list shows
    // None but stays stored, so the device is selected again once a refill finds it.
    auto selected = noneId;

    if (shouldSend)
        selected = internalId;
    else if (deviceId.isNotEmpty())
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].second == deviceId)
            {
                selected = firstDeviceId + static_cast<int> (i);
                break;
            }

    combo.setSelectedId (selected, juce::dontSendNotification);
}

void CommonChannelControl::setIdentifierAndSendToHost (velqo::utilities::ValueAttachment& identifierValue,
                                                       velqo::utilities::ValueAttachment& sendToHostValue,
                                                       const juce::String& newIdentifier, bool shouldSendToHost)
{
    // Both values are written for each choice, since one alone could leave a mixed state: a device
    // identifier with sending to the host still on would show as Internal.
    identifierValue.getWatchedValue().setValue (newIdentifier);
    sendToHostValue.getWatchedValue().setValue (shouldSendToHost);
}

void CommonChannelControl::onMidiDeviceSelected (juce::ComboBox& combo, velqo::utilities::ValueAttachment& identifierValue,
                                                 velqo::utilities::ValueAttachment& sendToHostValue)
{
    const auto& devices = deviceLists[&combo];
    const auto numDevices = static_cast<int> (devices.size());
    // With two devices, ids 1 to 5 become -2 to 2: None, Internal, the two devices and Refresh. An
    // empty selection has id 0, becomes -3 and is ignored below.
    const auto position = combo.getSelectedId() - firstDeviceId;

    if (position < -2)
        return;

    // Refresh is a command, not a choice. Nothing is stored, and the refill selects the item of
    // the stored values again, so Refresh does not remain selected.
    if (position >= numDevices)
    {
        engine.refreshOutputs();
        refillMidiDeviceCombo (combo, identifierValue, sendToHostValue);
        return;
    }

    if (position == -1)
    {
        setIdentifierAndSendToHost (identifierValue, sendToHostValue, {}, true);
        return;
    }

    // Separates this choice from earlier edits, so the two writes that follow are undone together.
    undoManager.beginNewTransaction();

    if (position == -2)
        setIdentifierAndSendToHost (identifierValue, sendToHostValue, {}, false);
    else
        setIdentifierAndSendToHost (identifierValue, sendToHostValue, devices[static_cast<size_t> (position)].second, false);
}

//==============================================================================
int CommonChannelControl::getMidiChannelId (const velqo::utilities::NormalisedAudioParameter& parameter, float normalisedValue)
{
    const auto& range = parameter.getValueRangeRef();
    // Snapping comes before the cast because the cast cuts off decimals. With a linear range of 1
    // to 16 in whole steps, 0.19 converts to 3.85 and snaps to 4, where the cast alone would give
    // 3.
    return static_cast<int> (range.snapToLegalValue (range.convertFrom0To1 (juce::jlimit (0.0f, 1.0f, normalisedValue))));
}

void CommonChannelControl::writeMidiChannel (velqo::utilities::NormalisedAudioParameter& parameter, int channel)
{
    // The host takes normalised values, so the channel is converted first: in a linear range of 1
    // to 16, channel 4 becomes 3 / 15 = 0.2.
    const auto normalised = parameter.getValueRangeRef().convertTo0To1 (static_cast<float> (channel));
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void CommonChannelControl::initMidiChannelCombo (juce::ComboBox& combo, velqo::utilities::NormalisedAudioParameter& parameter,
                                                 std::unique_ptr<juce::ParameterAttachment>& attachment, juce::UndoManager& undoManager)
{
    combo.getProperties().set (velqo::drawArrow, false);
    combo.getProperties().set (velqo::prefix, "Channel ");
    combo.getProperties().set (velqo::bg_colour, getSkinColour ("channel_control_combo_bg").toString());
    combo.setName ("ChannelControl Midi Channel Combo");

    for (int channel = 1; channel <= 16; ++channel)
    {
        // The item id is the channel number itself, so no table is needed to get from one to the
        // other.
        combo.addItem (juce::String (channel), channel);

        // Breaks after 4, 8 and 12 give four columns of four. Channel 16 is left out, as a break
        // there would open an empty column.
        if (channel % 4 == 0 && channel < 16)
            combo.getRootMenu()->addColumnBreak();
    }

    // The attachment is stored in the caller's pointer, and the onChange handler below keeps a
    // reference to that pointer, so the pointer must stay in place as long as the combo is used.
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter, [&combo, &parameter] (float value) { combo.setSelectedId (getMidiChannelId (parameter, value), juce::dontSendNotification); },
        &undoManager);

    // A new attachment reports later changes only, so the present value has to be selected by
    // hand.
    combo.setSelectedId (getMidiChannelId (parameter, parameter.getValue()), juce::dontSendNotification);

    // Only a choice of the user reaches here: selections that follow the
    // parameter are made without notification.
    combo.onChange = [&combo, &parameter, &attachment]
    {
        const auto channel = combo.getSelectedId();
        // An id of 0 means that nothing is selected and is not written.
        if (channel >= 1)
            attachment->setValueAsCompleteGesture (parameter.getValueRangeRef().convertTo0To1 (static_cast<float> (channel)));
    };

    combo.setTooltip ("#MIDI Channel\nSelect the desired MIDI Channel. (1-16)");
}

std::function<juce::String (double)> CommonChannelControl::makeCCTextFromValueFn (velqo::utilities::NormalisedAudioParameter& parameter)
{
    // The returned function refers to the parameter, which must outlive every slider that uses it.
    return [&parameter] (double value) { return "CC " + parameter.getValueRangeRef().getText (static_cast<float> (value), 0); };
}
float CommonChannelControl::placeCommonParts (const juce::Component& block, std::span<const std::string, 5> keys)
{
    // Only the width sets the scale. A block 486 wide on a 480 skin rectangle gives 1.0125, so a
    // part at x = 100 lands at 101. A skin rectangle without width falls back to 1, which avoids a
    // division by zero.
    const auto blockWidth = getSkinBounds (keys[0]).getWidth();
    const auto s = blockWidth > 0 ? static_cast<float> (block.getWidth()) / static_cast<float> (blockWidth) : 1.0f;

    // The backgrounds take the block's full bounds instead of a scaled rectangle, so they cover it
    // whatever its proportions.
    primaryBackground.setBounds (block.getLocalBounds());
    secondaryBackground.setBounds (block.getLocalBounds());
    label.setBounds (scaleChannelControlBounds (keys[1], s));
    editButton.setBounds (scaleChannelControlBounds (keys[2], s));
    mute.setBounds (scaleChannelControlBounds (keys[3], s));
    solo.setBounds (scaleChannelControlBounds (keys[4], s));
    return s;
}
} // namespace velqo::gui::components
