#pragma once

#include "editor/CommonChannelControl.h"

#include "core/parameters/AudioParameterValueTree.h"
#include "gui/components/Slider.h"

#include <array>
#include <memory>
#include <string>

namespace velqo::gui::components
{
/** The block of one of Umbrax's single controls: in control mode its CC
    value (a knob, a vertical or a horizontal slider), its label, mute and
    solo; in edit mode its MIDI device, MIDI channel, CC number and teach.
    [message thread] */
class ChannelControl : public juce::Component, public CommonChannelControl
{
public:
    static constexpr size_t numKeys = 14;
    using Keys = std::array<std::string, numKeys>;

    /** The node is the channel's `midiDevice` element (invalid when missing);
        the keys carry the block's size suffix. */
    ChannelControl (Slider::Style style, juce::ValueTree midiDevice, velqo::utilities::NormalisedAudioParameter& mute,
                    velqo::utilities::NormalisedAudioParameter& solo, velqo::utilities::NormalisedAudioParameter& ccValue,
                    velqo::utilities::NormalisedAudioParameter& midiChannel, velqo::utilities::NormalisedAudioParameter& ccNumber,
                    velqo::utilities::MidiOutputManager& engine, velqo::utilities::AudioParameterValueTree& parameterTree,
                    juce::UndoManager& undoManager, std::string_view primaryBackgroundKey, std::string_view secondaryBackgroundKey,
                    std::string_view filmstripKey, const Keys& keys);
    ~ChannelControl() override;

    /** Through the undo manager, in the current transaction. */
    void setMidiDevice (const juce::String& deviceId, bool shouldSend);
    void setMidiChannel (int channel);

    void updateEditMode() override;
    void resized() override;

    int getChannelIndex() const noexcept { return channelIndex; }
    /** The CC value's knob or slider; null for a style without one. */
    juce::Component* getValueWidget() const noexcept { return valueWidget.get(); }
    juce::ComboBox& getDeviceCombo() noexcept { return deviceCombo; }
    juce::ComboBox& getChannelCombo() noexcept { return channelCombo; }
    Slider& getCCNumberSlider() noexcept { return ccNumberSlider; }
    ToggleButton& getTeachButton() noexcept { return teach.button; }
    juce::Button& getDeviceToAllButton() noexcept { return deviceToAll; }
    juce::Button& getChannelToAllButton() noexcept { return channelToAll; }

private:
    void initialise (velqo::utilities::NormalisedAudioParameter& ccValue);

    int channelIndex = 0;
    Keys keys;
    ImageButton deviceToAll;
    ImageButton channelToAll;
    Teach teach;
    std::unique_ptr<juce::Component> valueWidget;
    velqo::utilities::ValueAttachment sendToHostAttachment;
    velqo::utilities::ValueAttachment identifierAttachment;
    juce::ComboBox deviceCombo;
    velqo::utilities::NormalisedAudioParameter& midiChannelParameter;
    std::unique_ptr<juce::ParameterAttachment> channelAttachment;
    juce::ComboBox channelCombo;
    Slider ccNumberSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelControl)
};

/** The layout both block kinds share: a skin rectangle times the block's
    scale, each coordinate truncated. */
juce::Rectangle<int> scaleChannelControlBounds (std::string_view key, float scale);

/** The CC number slider's place: its rectangle less the height of its
    knob's, and the value text area. */
void layOutCCNumberSlider (Slider& slider, std::string_view ccKey, std::string_view textEntryKey, std::string_view knobKey, float scale);
} // namespace velqo::gui::components
