/*
 * Builds the block for a single MIDI channel, with two sets of widgets sharing one area: one for
 * control mode, one for edit mode. The constructor binds parameters and device properties to
 * widgets, then initialise() connects handlers and adds all widgets as children, most of them
 * hidden. From then on updateEditMode() alone decides which set shows, and it also refills the
 * device list or ends teaching. User choices go through the rules inherited from
 * CommonChannelControl into the parameters or the device node, and resized() places everything by
 * position in the key array.
 */
#include "editor/ChannelControl.h"

#include "core/state/Identifiers.h"
#include "gui/components/ThumbSlider.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo::gui::components
{
namespace
{
    constexpr const char* ccValueTooltip = "#CC Value\nDefines the MIDI CC value that will be sent - or the center value if modulated. (0-127)";

    // Picks the widget for the CC value and hands its ownership to the caller. The result can be
    // null, so every use of valueWidget in this file tests it first.
    std::unique_ptr<juce::Component> makeValueWidget (Slider::Style style, velqo::utilities::NormalisedAudioParameter& ccValue,
                                                      std::string_view filmstripKey, juce::AudioProcessorValueTreeState& state)
    {
        switch (style)
        {
            case Slider::Style::knob:
            {
                auto knob = std::make_unique<Slider> (ccValue, Slider::Style::knob, filmstripKey, state);
                knob->hideTextBox();
                return knob;
            }
            case Slider::Style::vertical:
            case Slider::Style::rotary:
            {
                auto slider = std::make_unique<ThumbSlider> (ccValue, state, ThumbSlider::Importance::primary);
                // The rotary style gives a horizontal linear slider here; only the knob style
                // turns.
                slider->setSliderStyle (style == Slider::Style::vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
                return slider;
            }
            // An endless control gets no value widget, so its block shows only the other parts.
            case Slider::Style::endless:
                break;
        }

        return {};
    }
} // namespace

juce::Rectangle<int> scaleChannelControlBounds (std::string_view key, float scale)
{
    return scaleBounds (getSkinBounds (key), scale);
}

void layOutCCNumberSlider (Slider& slider, std::string_view ccKey, std::string_view textEntryKey, std::string_view knobKey, float scale)
{
    const auto cc = getSkinBounds (ccKey);
    const auto knobHeight = getSkinBounds (knobKey).getHeight();
    // The subtraction is done in skin units, before scaling. The top edge stays put and the strip
    // is cut from the bottom: a rectangle 60 high with a knob 40 high leaves 20. A knob taller
    // than the rectangle leaves 0 rather than a negative height.
    const auto area = cc.withHeight (juce::jmax (0, cc.getHeight() - knobHeight));
    slider.setLayout (scaleBounds (area, scale), scaleChannelControlBounds (textEntryKey, scale), {}, {});
}

// The parameters, the engine and the undo manager are held by reference, so they must outlive the
// block. The tree node is a shared handle, so the attachments work on the caller's own data; a
// node without an index gives channel 0.
ChannelControl::ChannelControl (Slider::Style style, juce::ValueTree midiDevice, velqo::utilities::NormalisedAudioParameter& muteParameter,
                                velqo::utilities::NormalisedAudioParameter& soloParameter,
                                velqo::utilities::NormalisedAudioParameter& ccValue,
                                velqo::utilities::NormalisedAudioParameter& midiChannel,
                                velqo::utilities::NormalisedAudioParameter& ccNumber, velqo::utilities::MidiOutputManager& engineToUse,
                                velqo::utilities::AudioParameterValueTree& parameterTree, juce::UndoManager& undoManagerToUse,
                                std::string_view primaryBackgroundKey, std::string_view secondaryBackgroundKey,
                                std::string_view filmstripKey, const Keys& keysToUse)
    : CommonChannelControl (primaryBackgroundKey, secondaryBackgroundKey, muteParameter, soloParameter, engineToUse, undoManagerToUse),
      channelIndex (static_cast<int> (midiDevice.getProperty (velqo::index, 0))),
      keys (keysToUse),
      deviceToAll ({}, "global"),
      channelToAll ({}, "global"),
      teach (engineToUse),
      valueWidget (makeValueWidget (style, ccValue, filmstripKey, parameterTree.getHostState())),
      sendToHostAttachment (midiDevice.getPropertyAsValue (velqo::sendToHost, &undoManagerToUse)),
      identifierAttachment (midiDevice.getPropertyAsValue (velqo::identifier, &undoManagerToUse)),
      midiChannelParameter (midiChannel),
      ccNumberSlider (ccNumber, Slider::Style::knob, "knob_tertiary", parameterTree.getHostState(), juce::String ("CC"))
{
    // Runs in the body because the handlers it installs capture members, which must all exist by
    // then.
    initialise (ccValue);
}

ChannelControl::~ChannelControl() = default;

void ChannelControl::initialise (velqo::utilities::NormalisedAudioParameter& ccValue)
{
    // The editor's randomiser sets the value it is given, as one gesture.
    getProperties().set (velqo::randomiser, juce::var (juce::var::NativeFunction (
        [&ccValue] (const juce::var::NativeFunctionArgs& arguments)
        {
            if (arguments.numArguments > 0)
            {
                ccValue.beginChangeGesture();
                ccValue.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, static_cast<float> (static_cast<double> (arguments.arguments[0]))));
                ccValue.endChangeGesture();
            }

            return juce::var();
        })));

    if (valueWidget != nullptr)
    {
        // makeValueWidget() returns a plain Component, so the tooltip interface has to be looked
        // up at run time.
        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (valueWidget.get()))
            tooltipClient->setTooltip (ccValueTooltip);

        utilities::setRandomisable (*valueWidget, true);
    }

    // These widgets choose where and how the value is sent, so they are marked as no targets for
    // modulation. The value widget is left out of the list.
    for (juce::Component* widget : { static_cast<juce::Component*> (&deviceCombo), static_cast<juce::Component*> (&channelCombo),
                                     static_cast<juce::Component*> (&ccNumberSlider) })
        utilities::setModulatable (*widget, false);

    // The base constructor connects only the long presses; without this call plain mute and solo
    // clicks would not reach onMuteChanged and onSoloChanged.
    initCommonHandlers();

    for (auto* button : { &deviceToAll, &channelToAll })
    {
        button->setColourKey ("active_channel_button");
        button->setTooltip ("#Apply this to all");
    }

    // Both handlers read the values at the moment of the click, so they pass on the block's latest
    // choice, and do nothing while no callback is set.
    deviceToAll.onClick = [this]
    {
        if (onApplyDeviceToAll != nullptr)
            onApplyDeviceToAll (identifierAttachment.getValue().toString(), static_cast<bool> (sendToHostAttachment.getValue()));
    };
    channelToAll.onClick = [this]
    {
        if (onApplyMidiChannelToAll != nullptr)
            onApplyMidiChannelToAll (getMidiChannelId (midiChannelParameter, midiChannelParameter.getValue()));
    };

    initTeachButton (teach, channelIndex);
    // This only connects the device combo. Its items are filled in when updateEditMode() enters
    // edit mode, whereas the channel combo gets its items at once.
    initMidiDeviceCombo (deviceCombo, identifierAttachment, sendToHostAttachment);
    initMidiChannelCombo (channelCombo, midiChannelParameter, channelAttachment, undoManager);

    ccNumberSlider.textFromValueFunction = makeCCTextFromValueFn (ccNumberSlider.getParameter());
    // The text made so far did not use the function just installed, so it has to be built again.
    ccNumberSlider.updateText();
    ccNumberSlider.setTooltip ("#CC Number\nHit the label to edit the MIDI CC number. (0-127)");

    // Children added earlier lie further back, so both backgrounds must come first. The edit
    // button alone is made visible here, because it stays in both modes and updateEditMode() does
    // not touch it.
    addChildComponent (primaryBackground);
    addChildComponent (secondaryBackground);
    addChildComponent (label);
    addAndMakeVisible (editButton);
    addChildComponent (mute);
    addChildComponent (solo);
    addChildComponent (deviceToAll);
    addChildComponent (channelToAll);
    addChildComponent (teach.button);

    if (valueWidget != nullptr)
        addChildComponent (*valueWidget);

    addChildComponent (deviceCombo);
    addChildComponent (channelCombo);
    addChildComponent (ccNumberSlider);
    // Comes last, when all children are in place. Since editMode starts as false, the block opens
    // in control mode.
    updateEditMode();
}

// Opens no undo transaction of its own, so a caller that sets several blocks can keep them in one
// undo step.
void ChannelControl::setMidiDevice (const juce::String& deviceId, bool shouldSend)
{
    setIdentifierAndSendToHost (identifierAttachment, sendToHostAttachment, deviceId, shouldSend);
}

void ChannelControl::setMidiChannel (int channel)
{
    writeMidiChannel (midiChannelParameter, channel);
}

// Also runs when the parent takes over the background, without a mode change, so it must give the
// same result when repeated.
void ChannelControl::updateEditMode()
{
    const auto edit = editMode;

    primaryBackground.setVisible (! edit && ! primaryBackgroundDrawnByParent);

    for (juce::Component* widget : { static_cast<juce::Component*> (&label), static_cast<juce::Component*> (&mute),
                                     static_cast<juce::Component*> (&solo), valueWidget.get() })
        if (widget != nullptr)
            widget->setVisible (! edit);

    for (juce::Component* widget : { static_cast<juce::Component*> (&secondaryBackground), static_cast<juce::Component*> (&deviceToAll),
                                     static_cast<juce::Component*> (&channelToAll), static_cast<juce::Component*> (&teach.button),
                                     static_cast<juce::Component*> (&deviceCombo), static_cast<juce::Component*> (&channelCombo),
                                     static_cast<juce::Component*> (&ccNumberSlider) })
        widget->setVisible (edit);

    // Entering edit mode asks the engine for its devices again, so the list is current each time.
    // Leaving it hides the teach button, so a running teach is ended here, while the user could no
    // longer switch it off.
    if (edit)
        refillMidiDeviceCombo (deviceCombo, identifierAttachment, sendToHostAttachment);
    else
        stopTeaching (teach);
}

void ChannelControl::resized()
{
    // The first five keys belong to the common parts; the rest must keep the order used below. The
    // returned scale comes from the block's width, so a block half as wide as its skin rectangle
    // places these parts at 0.5.
    const auto s = placeCommonParts (*this, std::span<const std::string, 5> (keys.data(), 5));
    deviceToAll.setBounds (scaleChannelControlBounds (keys[5], s));
    channelToAll.setBounds (scaleChannelControlBounds (keys[6], s));
    teach.button.setBounds (scaleChannelControlBounds (keys[7], s));

    if (valueWidget != nullptr)
        valueWidget->setBounds (scaleChannelControlBounds (keys[8], s));

    deviceCombo.setBounds (scaleChannelControlBounds (keys[9], s));
    channelCombo.setBounds (scaleChannelControlBounds (keys[10], s));
    // Key 11 is the whole CC number area, 12 its text entry and 13 the knob whose height is taken
    // off.
    layOutCCNumberSlider (ccNumberSlider, keys[11], keys[12], keys[13], s);
}
} // namespace velqo::gui::components
