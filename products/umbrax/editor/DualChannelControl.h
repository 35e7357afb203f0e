#pragma once

#include "editor/ChannelControl.h"

#include "editor/curves/XY.h"

#include <array>
#include <memory>
#include <string>

namespace velqo::gui::components
{
/** The block of one of Umbrax's XY pads, which serves two channels: x (the
    pad's horizontal axis) and y. Its one mute and one solo stand for both
    channels: they are bound to x's parameters and keep y's equal, whichever
    side changes. In edit mode every routing widget shows twice, for x and y.
    [message thread] */
class DualChannelControl : public juce::Component, public CommonChannelControl
{
public:
    static constexpr size_t numKeys = 24;
    using Keys = std::array<std::string, numKeys>;

    /** One channel's parameters and `midiDevice` element. */
    struct Channel
    {
        juce::ValueTree midiDevice;
        velqo::utilities::NormalisedAudioParameter& mute;
        velqo::utilities::NormalisedAudioParameter& solo;
        velqo::utilities::NormalisedAudioParameter& ccValue;
        velqo::utilities::NormalisedAudioParameter& midiChannel;
        velqo::utilities::NormalisedAudioParameter& ccNumber;
    };

    DualChannelControl (const Channel& x, const Channel& y, velqo::utilities::MidiOutputManager& engine,
                        velqo::utilities::AudioParameterValueTree& parameterTree, juce::UndoManager& undoManager,
                        std::string_view primaryBackgroundKey, std::string_view secondaryBackgroundKey, const Keys& keys);
    ~DualChannelControl() override;

    void setMidiDeviceX (const juce::String& deviceId, bool shouldSend);
    void setMidiDeviceY (const juce::String& deviceId, bool shouldSend);
    void setMidiChannelX (int channel);
    void setMidiChannelY (int channel);

    void setMuteQuietly (bool muted) override;
    void setSoloQuietly (bool soloed) override;

    void updateEditMode() override;
    void resized() override;

    /** The widgets of one axis (0 x, 1 y). */
    struct Axis
    {
        explicit Axis (velqo::utilities::MidiOutputManager& engine, const Channel& channel,
                       velqo::utilities::AudioParameterValueTree& parameterTree, juce::UndoManager& undoManager);

        int channelIndex = 0;
        ImageButton deviceToAll;
        ImageButton channelToAll;
        Teach teach;
        velqo::utilities::ValueAttachment identifier;
        velqo::utilities::ValueAttachment sendToHost;
        juce::ComboBox deviceCombo;
        velqo::utilities::NormalisedAudioParameter& midiChannelParameter;
        std::unique_ptr<juce::ParameterAttachment> channelAttachment;
        juce::ComboBox channelCombo;
        Slider ccNumberSlider;
        juce::Label name;
    };

    Axis& getAxis (size_t axis) noexcept { return axis == 0 ? axisX : axisY; }
    XY& getPad() noexcept { return pad; }

private:
    void initialise();
    void initialiseAxis (Axis& axis, Axis& other);
    // One key per switch, whichever way it mirrors: the latest change wins.
    enum MirrorKey
    {
        muteMirror,
        soloMirror
    };

    static void writeSwitch (velqo::utilities::NormalisedAudioParameter& parameter, bool on);
    void mirrorToY (int key, ToggleButton& button, velqo::utilities::NormalisedAudioParameter& y);
    void followY (int key, ToggleButton& button, velqo::utilities::NormalisedAudioParameter& y,
                  const std::function<void (bool, bool)>& callback);

    velqo::utilities::NormalisedAudioParameter& muteY;
    velqo::utilities::NormalisedAudioParameter& soloY;
    Keys keys;
    std::unique_ptr<juce::ParameterAttachment> muteYAttachment;
    std::unique_ptr<juce::ParameterAttachment> soloYAttachment;
    XY pad;
    bool padDragging = false;
    Axis axisX;
    Axis axisY;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualChannelControl)
};
} // namespace velqo::gui::components
