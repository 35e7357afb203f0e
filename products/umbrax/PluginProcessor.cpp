/*
 * Turns parameter values into MIDI control changes, up to one per channel, and hands them to an
 * output manager. The constructor gives the base class the layout, id lists and state hooks, ties
 * the device and send settings in the state tree to the manager, and loads a starting template.
 * For a block, updateParameters refreshes modulation and fills or empties each channel's slot in
 * ccMessages by the teach, solo and mute rules. processAudio passes those slots on, so it needs
 * updateParameters to have run first.
 */
#include "PluginProcessor.h"

#include "FactoryPresets.h"
#include "editor/Editor.h"
#include "editor/SettingsMenuItems.h"

#include "common/ProductEditor.h"
#include "common/ProductIdentity.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "core/upgrade/LiveSettingsInPatch.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace velqo;

/** The nearest whole number, ties to even; 0 for what is not a number. */
int nearestWholeNumber (float value) noexcept
{
    // Infinities give 0 too, not only NaN.
    if (! std::isfinite (value))
        return 0;

    // The limit comes before the cast because converting a float that does not fit an int is
    // undefined. nearbyint follows the current rounding mode, by default ties to even: 62.5 gives
    // 62 and 63.5 gives 64.
    return static_cast<int> (std::nearbyint (juce::jlimit (-1.0e6f, 1.0e6f, value)));
}

// Children are appended in channel order, and bindChannelState finds a channel's device by that
// position. A new device has an empty identifier and sends to the host.
juce::ValueTree makeMidiDevices()
{
    juce::ValueTree devices (velqo::midiDevices);

    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        juce::ValueTree device (velqo::midiDevice);
        device.setProperty (velqo::index, channel, nullptr);
        device.setProperty (velqo::identifier, juce::String(), nullptr);
        device.setProperty (velqo::sendToHost, true, nullptr);
        devices.appendChild (device, nullptr);
    }

    return devices;
}

juce::ValueTree makeControllerLabels()
{
    juce::ValueTree labels (velqo::controllerLabels);
    const auto texts = VELQOAudioProcessor::makeDefaultControllerLabels();

    // The property names end in _0 to _21, one for each default label.
    for (int label = 0; label < texts.size(); ++label)
        labels.setProperty (velqo::controllerLabel.toString() + "_" + juce::String (label), texts[label], nullptr);

    return labels;
}
} // namespace

VELQOAudioProcessor::VELQOAudioProcessor()
    : VELQOAudioProcessor (utilities::makeSystemMidiOutputBackend(), utilities::MidiOutputManager::TimerMode::automatic)
{
}

VELQOAudioProcessor::VELQOAudioProcessor (std::unique_ptr<utilities::MidiOutputBackend> backend,
                                          utilities::MidiOutputManager::TimerMode timerMode)
    : VELQOAudioProcessorBase (products::makeProductIdentity(),
                               createParameterLayout(),
                               getAllParameterIds(),
                               addProductValues,
                               upgradeProductState,
                               keepValuesOnPresetLoad,
                               makeParameterIdList (Macro_1, numModulationSlots),
                               makeParameterIdList (Modulator_Amount_1, numModulationSlots),
                               velqo::getParameterID (BypassModulation),
                               velqo::getParameterID (GlobalModulationAmount),
                               velqo::holdModulation,
                               makeBusesProperties()),
      midiOutputManager (std::move (backend), timerMode),
      muteAudioOutputAttachment (utilities::getPluginConfiguration (getStateTree()).getPropertyAsValue (velqo::muteAudioOutput, nullptr))
{
    // Runs once the base has built the state tree, and before the template is loaded below.
    bindChannelState();

    // The callback follows later changes, while the store after it takes over the present value.
    // The flag is atomic because updateParameters reads it on the audio thread.
    muteAudioOutputAttachment.callback = [this] (const juce::var& muted) { audioOutputMuted.store (static_cast<bool> (muted)); };
    audioOutputMuted.store (static_cast<bool> (muteAudioOutputAttachment.getValue()));

    for (const auto& entry : getCCValueParameters())
        getParameterManager().setRandomisable (velqo::getParameterID (entry.index), true);

    // An instance starts from the standard template.
    auto& presets = getStateManager();
    utilities::StateManager::RefreshResult scanned;
    // The presets are scanned before one is loaded by name, and the undo history is cleared last
    // so that it does not begin with the template load.
    presets.refreshPresets (scanned, false);
    presets.loadPreset ({ "Standard MIDI", 0, "Templates", -1 });
    presets.clearUndoHistory();
}

// Members are destroyed in reverse order of declaration, so the device and send attachments, whose
// callbacks use midiOutputManager, go before it does. Keep that order in the class.
VELQOAudioProcessor::~VELQOAudioProcessor() = default;

void VELQOAudioProcessor::bindChannelState()
{
    const auto devices = getAudioParameterValueTree().getState().getChildWithName (velqo::midiDevices);

    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        // A missing device list or a short one yields an invalid tree here; that channel is
        // skipped and its attachments stay null.
        auto device = devices.getChild (channel);
        if (! device.isValid())
            continue;

        const auto slot = static_cast<size_t> (channel);

        auto& deviceAttachment = deviceAttachments[slot];
        // Bound with the undo manager, so a change made through this value can be undone, unlike
        // the mute setting, which is bound without one.
        deviceAttachment = makeValueAttachment (device.getPropertyAsValue (velqo::identifier, &getUndoManager()));
        deviceAttachment->callback = [this, channel] (const juce::var& identifier) {
            midiOutputManager.setDevice (channel, identifier.toString());
        };

        auto& sendAttachment = sendToHostAttachments[slot];
        sendAttachment = makeValueAttachment (device.getPropertyAsValue (velqo::sendToHost, &getUndoManager()));
        sendAttachment->callback = [this, channel] (const juce::var& shouldSend) {
            midiOutputManager.setSendToHost (channel, static_cast<bool> (shouldSend));
        };

        // Hands the values already in the tree to the manager, since the callbacks are there for
        // changes.
        midiOutputManager.setDevice (channel, deviceAttachment->getValue().toString());
        midiOutputManager.setSendToHost (channel, static_cast<bool> (sendAttachment->getValue()));
    }
}

juce::AudioProcessorEditor* VELQOAudioProcessor::createEditor()
{
    // The menu callback captures this, so the editor must not outlive the processor.
    return products::makeProductEditor (*this, std::make_shared<velqo::Editor> (true, *this),
                                        [this] (juce::PopupMenu& menu) { velqo::addSettingsMenuItems (*this, menu); });
}

//==============================================================================
juce::StringArray VELQOAudioProcessor::makeDefaultControllerLabels()
{
    juce::StringArray labels;

    for (int control = 1; control <= 20; ++control)
        labels.add ("Control " + juce::String (control));

    // Each pad has one label for two channels, so there are 22 labels for 24 channels, and from 20
    // on a label's index is no longer its channel.
    labels.add ("Control 21:x 22:y");
    labels.add ("Control 23:x 24:y");
    return labels;
}

void VELQOAudioProcessor::addProductValues (juce::ValueTree& parameters)
{
    parameters.appendChild (makeMidiDevices(), nullptr);
    parameters.appendChild (makeControllerLabels(), nullptr);
}

// Accepts a state of any version and leaves it as it is.
bool VELQOAudioProcessor::upgradeProductState (juce::ValueTree&, const juce::String&)
{
    return true;
}

void VELQOAudioProcessor::keepValuesOnPresetLoad (const juce::ValueTree& liveParameters, juce::ValueTree& incoming,
                                                  bool keepActiveModulator, const std::vector<juce::var>& lockedIds)
{
    // The preset's devices and labels are its own: only the board's view and
    // the locked parameters stay.
    utilities::keepLiveSettingsInPatch (liveParameters, incoming, keepActiveModulator, lockedIds);
}

void VELQOAudioProcessor::getFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets)
{
    products::umbrax::appendFactoryPresets (presets);
}

//==============================================================================
void VELQOAudioProcessor::prepareResources (bool, bool, bool, bool)
{
    // The four change flags are ignored, so both steps run on every call. The teach period equals
    // the number of samples in one second, such as 48000 at 48 kHz.
    getParameterManager().updateModulation();
    midiOutputManager.setTeachPeriod (static_cast<float> (getSampleRateValue()));
}

float VELQOAudioProcessor::getValue (Parameters parameter) noexcept
{
    return getParameterManager().getFloat (parameter);
}

bool VELQOAudioProcessor::isAnySoloActive() noexcept
{
    // A channel that is both soloed and muted still counts here. If it is the only soloed one, no
    // channel sends, because shouldSend then asks for solo without mute.
    for (int channel = 0; channel < numMidiChannels; ++channel)
        if (getValue (static_cast<Parameters> (Solo_VSliderLeft + channel)) >= 0.5f)
            return true;

    return false;
}

bool VELQOAudioProcessor::shouldSend (int channel, int teachChannel, bool anySolo, float muteValue, float soloValue) noexcept
{
    // A negative teach channel means that none is teaching. Teaching comes before mute and solo,
    // so a muted channel still sends while it teaches.
    if (teachChannel >= 0)
        return channel == teachChannel;

    const auto muted = muteValue >= 0.5f;

    if (anySolo)
        return soloValue >= 0.5f && ! muted;

    return ! muted;
}

juce::MidiMessage VELQOAudioProcessor::makeControlChange (float midiChannel, float ccNumber, float ccValue) noexcept
{
    // Channel 16 becomes 15 and status 0xbf; a NaN becomes 0, then -1, and is limited to 0, the
    // first channel.
    const auto channelIndex = juce::jlimit (0, 15, nearestWholeNumber (midiChannel) - 1);
    const auto status = 0xb0 | channelIndex;
    // The mask wraps instead of limiting: 128 becomes 0 and -1 becomes 127. It keeps the data
    // bytes within seven bits.
    const auto controller = nearestWholeNumber (ccNumber) & 0x7f;
    const auto value = nearestWholeNumber (ccValue) & 0x7f;
    return juce::MidiMessage (status, controller, value, 0.0);
}

void VELQOAudioProcessor::updateParameters()
{
    // Comes first so that the values read below include this block's modulation. Solo and teach
    // states are then read once, so every channel is judged by the same ones.
    getParameterManager().updateModulation();

    const auto anySolo = isAnySoloActive();
    const auto teachChannel = midiOutputManager.getTeachChannel();

    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        auto& message = ccMessages[static_cast<size_t> (channel)];

        if (shouldSend (channel, teachChannel, anySolo,
                        getValue (static_cast<Parameters> (Mute_VSliderLeft + channel)),
                        getValue (static_cast<Parameters> (Solo_VSliderLeft + channel))))
        {
            message = makeControlChange (getValue (static_cast<Parameters> (MidiChannel_1 + channel)),
                                         getValue (static_cast<Parameters> (CCNumber_1 + channel)),
                                         getValue (static_cast<Parameters> (CCValue_1 + channel)));
        }
        else
        {
            // Without the reset, the message from an earlier block would stay in the slot and be
            // passed on again.
            message.reset();
        }
    }

    // The gain concerns the audio only; the messages above are filled whether or not the output is
    // muted.
    setOutputGain (audioOutputMuted.load() ? 0.0f : 1.0f);
}

void VELQOAudioProcessor::processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    midiOutputManager.processBlock (ccMessages, midi, getCurrentBlockSize());
}

#include "common/PluginEntry.h"
