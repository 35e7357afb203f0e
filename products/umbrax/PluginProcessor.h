#pragma once

#include "MidiOutputManager.h"
#include "Parameters.h"

#include "core/processor/VELQOAudioProcessorBase.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>

/** Umbrax: turns the values of its 24 modulatable channels into MIDI control
    changes, once per block, for the host and for MIDI output devices. Its
    audio passes unchanged, or muted by the "Mute Audio Output" setting. */
class VELQOAudioProcessor : public velqo::VELQOAudioProcessorBase
{
public:
    using MessageArray = velqo::utilities::MidiOutputManager::MessageArray;

    /** With the system's MIDI outputs. [message thread] */
    VELQOAudioProcessor();

    /** With other MIDI outputs (a test's) and the device road's timer on or off. */
    VELQOAudioProcessor (std::unique_ptr<velqo::utilities::MidiOutputBackend> backend,
                         velqo::utilities::MidiOutputManager::TimerMode timerMode);

    ~VELQOAudioProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;
    void prepareResources (bool sampleRateChanged, bool blockSizeChanged, bool inputsChanged, bool outputsChanged) override;
    bool hasReleasableMemory() override { return false; }
    bool releaseMemory() override { return false; }
    /** [audio thread] */
    void updateParameters() override;
    /** [audio thread] */
    void processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer& midi) override;
    /** The six factory presets; the framework's empty default is not offered. */
    void getFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets) override;
    bool areFactoryPresetsVerified() const override { return true; }
    bool offersDefaultPreset() const override { return false; }

    velqo::utilities::MidiOutputManager& getMidiOutputManager() noexcept { return midiOutputManager; }

    /** The value written to pluginConfiguration `muteAudioOutput`, for the
        settings menu. [message thread] */
    juce::Value& getMuteAudioOutputValue() noexcept { return muteAudioOutputAttachment.getWatchedValue(); }
    bool isAudioOutputMuted() const noexcept { return audioOutputMuted.load(); }

    //==============================================================================
    /** Whether a channel sends in this block: only the teaching channel while
        one teaches; else, with any solo on, the soloed channels that are not
        muted; else the channels that are not muted. Switches are on from 0.5. */
    static bool shouldSend (int channel, int teachChannel, bool anySolo, float muteValue, float soloValue) noexcept;

    /** A control change with time stamp 0 from plain parameter values, each
        rounded to the nearest whole number (ties to even): the MIDI channel
        limited to 1..16, the controller and the value masked to 0..127. */
    static juce::MidiMessage makeControlChange (float midiChannel, float ccNumber, float ccValue) noexcept;

    /** Whether any channel's solo is on in this block. [audio thread] */
    bool isAnySoloActive() noexcept;

    /** The labels of a new patch: "Control 1" .. "Control 20", then the two pads. */
    static juce::StringArray makeDefaultControllerLabels();

    /** The state hooks handed to the base. [message thread] */
    static void addProductValues (juce::ValueTree& parameters);
    static bool upgradeProductState (juce::ValueTree& state, const juce::String& version);
    static void keepValuesOnPresetLoad (const juce::ValueTree& liveParameters, juce::ValueTree& incoming,
                                        bool keepActiveModulator, const std::vector<juce::var>& lockedIds);

private:
    float getValue (velqo::Parameters parameter) noexcept;
    void bindChannelState();

    velqo::utilities::MidiOutputManager midiOutputManager;
    MessageArray ccMessages;
    std::array<std::unique_ptr<velqo::utilities::ValueAttachment>, velqo::numMidiChannels> deviceAttachments;
    std::array<std::unique_ptr<velqo::utilities::ValueAttachment>, velqo::numMidiChannels> sendToHostAttachments;
    velqo::utilities::ValueAttachment muteAudioOutputAttachment;
    std::atomic<bool> audioOutputMuted { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessor)
};
