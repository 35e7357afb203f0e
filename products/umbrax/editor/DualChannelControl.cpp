/*
 * Ties one widget block to the parameters and device properties of two channels. A toggle of mute
 * or solo posts a write of y's parameter to ParameterWriteQueue, and a change of y posts an update
 * of the button, both under the same key and both reading the current state when they run. Each
 * axis has its own routing widgets, whose "to all" buttons first set the other axis and then call
 * the owner's callback. The constructor runs the wiring once and ends it by applying the edit
 * mode, and layout finds each skin key by its fixed position.
 */
#include "editor/DualChannelControl.h"

#include "core/state/Identifiers.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"
#include "gui/utilities/ParameterWriteQueue.h"

namespace velqo::gui::components
{
// The tree is copied because getPropertyAsValue is not const while channel is. A ValueTree copy
// shares its node, so both Values still watch the real device element. A missing index property
// gives channelIndex 0.
DualChannelControl::Axis::Axis (velqo::utilities::MidiOutputManager& engine, const Channel& channel,
                                velqo::utilities::AudioParameterValueTree& parameterTree, juce::UndoManager& undoManager)
    : channelIndex (static_cast<int> (channel.midiDevice.getProperty (velqo::index, 0))),
      deviceToAll ({}, "global"),
      channelToAll ({}, "global"),
      teach (engine),
      identifier (juce::ValueTree (channel.midiDevice).getPropertyAsValue (velqo::identifier, &undoManager)),
      sendToHost (juce::ValueTree (channel.midiDevice).getPropertyAsValue (velqo::sendToHost, &undoManager)),
      midiChannelParameter (channel.midiChannel),
      ccNumberSlider (channel.ccNumber, Slider::Style::knob, "knob_tertiary", parameterTree.getHostState(), juce::String ("CC"))
{
}

// The base class receives x's switches and y's are kept here for mirroring. The addresses given to
// the pad are those of the parameters behind the references, not of the Channel structs, so a
// caller may pass temporary Channels as long as the parameters live on.
DualChannelControl::DualChannelControl (const Channel& x, const Channel& y, velqo::utilities::MidiOutputManager& engineToUse,
                                        velqo::utilities::AudioParameterValueTree& parameterTree, juce::UndoManager& undoManagerToUse,
                                        std::string_view primaryBackgroundKey, std::string_view secondaryBackgroundKey, const Keys& keysToUse)
    : CommonChannelControl (primaryBackgroundKey, secondaryBackgroundKey, x.mute, x.solo, engineToUse, undoManagerToUse),
      muteY (y.mute),
      soloY (y.solo),
      keys (keysToUse),
      pad ({ &x.ccValue, &y.ccValue }),
      axisX (engineToUse, x, parameterTree, undoManagerToUse),
      axisY (engineToUse, y, parameterTree, undoManagerToUse)
{
    initialise();
}

DualChannelControl::~DualChannelControl()
{
    // Posted calls hold references to this object's buttons and callbacks, so pending ones must be
    // withdrawn before the members are destroyed.
    utilities::ParameterWriteQueue::cancel (this);
}

void DualChannelControl::writeSwitch (velqo::utilities::NormalisedAudioParameter& parameter, bool on)
{
    const auto value = on ? 1.0f : 0.0f;
    // An equal value sends the host no empty gesture, and it lets the two directions settle: the
    // button goes on, y goes from 0 to 1, followY then finds the button already on and stops.
    if (parameter.getValue() == value)
        return;

    // Part of the x switch's own undo step.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

// x and y follow each other from outside their listeners: inside, the write
// would take one parameter's lock under the other's, in both orders.
void DualChannelControl::mirrorToY (int key, ToggleButton& button, velqo::utilities::NormalisedAudioParameter& y)
{
    // The button is read when the call runs, not when it is posted, so on and off again before
    // then writes the final off.
    utilities::ParameterWriteQueue::post (this, key, [&button, &y] { writeSwitch (y, button.getToggleState()); });
}

// callback is captured by reference and tested only when the call runs. It must therefore be a
// member, not a temporary, and a handler assigned after construction is still found.
void DualChannelControl::followY (int key, ToggleButton& button, velqo::utilities::NormalisedAudioParameter& y,
                                  const std::function<void (bool, bool)>& callback)
{
    const utilities::ParameterWriteQueue::ListenerScope inListener;
    utilities::ParameterWriteQueue::post (this, key, [&button, &y, &callback] {
        // Values from 0.5 up count as on, so 0.5 gives on and 0.49 gives off.
        const auto on = y.getValue() >= 0.5f;
        if (button.getToggleState() == on)
            return;

        button.setToggleState (on, true);

        // The false says that this was no long press, so a change of y cannot start one of the
        // editor's group actions.
        if (callback != nullptr)
            callback (on, false);
    });
}

void DualChannelControl::initialise()
{
    mute.onToggle = [this] (bool state)
    {
        mirrorToY (muteMirror, mute, muteY);
        if (onMuteChanged != nullptr)
            onMuteChanged (state, false);
    };
    solo.onToggle = [this] (bool state)
    {
        mirrorToY (soloMirror, solo, soloY);
        if (onSoloChanged != nullptr)
            onSoloChanged (state, false);
    };

    // ParameterAttachment calls back directly from the parameter's notification when that happens
    // on the message thread, which is why followY posts its work instead of doing it there.
    muteYAttachment = std::make_unique<juce::ParameterAttachment> (
        muteY, [this] (float) { followY (muteMirror, mute, muteY, onMuteChanged); }, &undoManager);
    soloYAttachment = std::make_unique<juce::ParameterAttachment> (
        soloY, [this] (float) { followY (soloMirror, solo, soloY, onSoloChanged); }, &undoManager);

    // Called once in each direction, so that each axis has the other as the partner its "to all"
    // buttons write to.
    initialiseAxis (axisX, axisY);
    initialiseAxis (axisY, axisX);
    axisX.name.setText ("X", juce::dontSendNotification);
    axisY.name.setText ("Y", juce::dontSendNotification);

    pad.setTooltip ("#CC Value\nDefines the MIDI CC value that will be sent - or the center value if modulated. (0-127)");
    pad.hideCornerPoints();

    // Each press to release of the pad is one undo step: the pad's writes
    // reach the undo history only when the parameter state is flushed later.
    pad.onDragChange = [this] (bool dragging)
    {
        // Only the change from not dragging to dragging opens a transaction: true, true, false
        // gives one undo step, not two.
        if (dragging && ! padDragging)
            undoManager.beginNewTransaction();
        padDragging = dragging;
    };

    // Children are added from back to front, so the backgrounds come first. All but the edit
    // button start hidden, because updateEditMode decides which of them show.
    addChildComponent (primaryBackground);
    addChildComponent (secondaryBackground);
    addChildComponent (pad);
    addChildComponent (label);
    addAndMakeVisible (editButton);
    addChildComponent (mute);
    addChildComponent (solo);
    addChildComponent (axisX.deviceToAll);
    addChildComponent (axisY.deviceToAll);
    addChildComponent (axisX.channelToAll);
    addChildComponent (axisY.channelToAll);
    addChildComponent (axisX.teach.button);
    addChildComponent (axisY.teach.button);
    addChildComponent (axisX.deviceCombo);
    addChildComponent (axisY.deviceCombo);
    addChildComponent (axisX.channelCombo);
    addChildComponent (axisY.channelCombo);
    addChildComponent (axisX.ccNumberSlider);
    addChildComponent (axisY.ccNumberSlider);
    addChildComponent (axisX.name);
    addChildComponent (axisY.name);

    // Must come last: it needs the device combos and teach buttons that initialiseAxis has set up.
    updateEditMode();
}

void DualChannelControl::initialiseAxis (Axis& axis, Axis& other)
{
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (juce::Component* widget : { static_cast<juce::Component*> (&axis.deviceCombo), static_cast<juce::Component*> (&axis.channelCombo),
                                     static_cast<juce::Component*> (&axis.ccNumberSlider) })
        utilities::setModulatable (*widget, false);

    for (auto* button : { &axis.deviceToAll, &axis.channelToAll })
    {
        button->setColourKey ("active_channel_button");
        button->setTooltip ("#Apply this to all");
    }

    axis.deviceToAll.onClick = [this, &axis, &other]
    {
        // The pad's other channel and all the rest are one undo step.
        undoManager.beginNewTransaction();
        const auto deviceId = axis.identifier.getValue().toString();
        const auto shouldSend = static_cast<bool> (axis.sendToHost.getValue());
        setIdentifierAndSendToHost (other.identifier, other.sendToHost, deviceId, shouldSend);
        updateMidiDeviceItems (other.deviceCombo, deviceId, shouldSend);

        // The callback must not open a transaction of its own, or undo would take two steps to
        // bring back the pad's other axis and the remaining channels.
        if (onApplyDeviceToAll != nullptr)
            onApplyDeviceToAll (deviceId, shouldSend);
    };
    axis.channelToAll.onClick = [this, &axis, &other]
    {
        // The channel comes from the parameter's current value, not from the combo's selection,
        // and is handed on as a channel id.
        const auto channel = getMidiChannelId (axis.midiChannelParameter, axis.midiChannelParameter.getValue());
        writeMidiChannel (other.midiChannelParameter, channel);

        if (onApplyMidiChannelToAll != nullptr)
            onApplyMidiChannelToAll (channel);
    };

    initTeachButton (axis.teach, axis.channelIndex);
    initMidiDeviceCombo (axis.deviceCombo, axis.identifier, axis.sendToHost);
    initMidiChannelCombo (axis.channelCombo, axis.midiChannelParameter, axis.channelAttachment, undoManager);

    axis.ccNumberSlider.textFromValueFunction = makeCCTextFromValueFn (axis.ccNumberSlider.getParameter());
    // Shows the present value through the function just set, so it has to follow that assignment.
    axis.ccNumberSlider.updateText();
    axis.ccNumberSlider.setTooltip ("#CC Number\nHit the label to edit the MIDI CC number. (0-127)");
    axis.name.setJustificationType (juce::Justification::centred);
}

// The posted write reads the button, so the base call has to set it first.
void DualChannelControl::setMuteQuietly (bool muted)
{
    CommonChannelControl::setMuteQuietly (muted);
    mirrorToY (muteMirror, mute, muteY);
}

void DualChannelControl::setSoloQuietly (bool soloed)
{
    CommonChannelControl::setSoloQuietly (soloed);
    mirrorToY (soloMirror, solo, soloY);
}

// To make several channels one undo step, the caller opens the transaction beforehand, as
// Editor::applyDeviceToAll does.
void DualChannelControl::setMidiDeviceX (const juce::String& deviceId, bool shouldSend)
{
    setIdentifierAndSendToHost (axisX.identifier, axisX.sendToHost, deviceId, shouldSend);
}

void DualChannelControl::setMidiDeviceY (const juce::String& deviceId, bool shouldSend)
{
    setIdentifierAndSendToHost (axisY.identifier, axisY.sendToHost, deviceId, shouldSend);
}

void DualChannelControl::setMidiChannelX (int channel)
{
    writeMidiChannel (axisX.midiChannelParameter, channel);
}

void DualChannelControl::setMidiChannelY (int channel)
{
    writeMidiChannel (axisY.midiChannelParameter, channel);
}

void DualChannelControl::updateEditMode()
{
    const auto edit = editMode;

    // When the parent paints this picture it stays hidden in both modes, so it is not drawn twice.
    primaryBackground.setVisible (! edit && ! primaryBackgroundDrawnByParent);

    for (juce::Component* widget : { static_cast<juce::Component*> (&label), static_cast<juce::Component*> (&mute),
                                     static_cast<juce::Component*> (&solo), static_cast<juce::Component*> (&pad) })
        widget->setVisible (! edit);

    secondaryBackground.setVisible (edit);

    for (auto* axis : { &axisX, &axisY })
    {
        for (juce::Component* widget : { static_cast<juce::Component*> (&axis->deviceToAll), static_cast<juce::Component*> (&axis->channelToAll),
                                         static_cast<juce::Component*> (&axis->teach.button), static_cast<juce::Component*> (&axis->deviceCombo),
                                         static_cast<juce::Component*> (&axis->channelCombo),
                                         static_cast<juce::Component*> (&axis->ccNumberSlider), static_cast<juce::Component*> (&axis->name) })
            widget->setVisible (edit);

        // Entering edit mode refills the device list, which may have gone stale while hidden.
        // Leaving it ends teaching, since the button that controls it disappears.
        if (edit)
            refillMidiDeviceCombo (axis->deviceCombo, axis->identifier, axis->sendToHost);
        else
            stopTeaching (axis->teach);
    }
}

void DualChannelControl::resized()
{
    // The first five keys are the parts that every channel block has: block, label, edit, mute and
    // solo.
    const auto s = placeCommonParts (*this, std::span<const std::string, 5> (keys.data(), 5));
    pad.setBounds (scaleChannelControlBounds (keys[11], s));

    // The other keys lie in pairs, x before y, around the pad's single key 11. With a = 1 the
    // teach button takes keys[10], the device combo keys[13] and the name keys[23], the last one.
    // A key inserted in the middle shifts these offsets and must be matched in Editor's
    // padKeyNames.
    for (size_t a = 0; a < 2; ++a)
    {
        auto& axis = getAxis (a);
        axis.deviceToAll.setBounds (scaleChannelControlBounds (keys[5 + a], s));
        axis.channelToAll.setBounds (scaleChannelControlBounds (keys[7 + a], s));
        axis.teach.button.setBounds (scaleChannelControlBounds (keys[9 + a], s));
        axis.deviceCombo.setBounds (scaleChannelControlBounds (keys[12 + a], s));
        axis.channelCombo.setBounds (scaleChannelControlBounds (keys[14 + a], s));
        layOutCCNumberSlider (axis.ccNumberSlider, keys[16 + a], keys[18 + a], keys[20 + a], s);
        axis.name.setBounds (scaleChannelControlBounds (keys[22 + a], s));
    }
}
} // namespace velqo::gui::components
