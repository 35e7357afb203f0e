#pragma once

#include "MidiOutputManager.h"

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Label.h"
#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velqo::gui::components
{
/** What every block of an Umbrax control has, whether it serves one channel
    or an XY pad's two: the two backgrounds, the free label, the edit button,
    mute and solo, and the MIDI device, channel and teach widgets' rules. Not a
    component: the block classes derive from juce::Component first and from
    this second, and own the widgets' parent. [message thread] */
class CommonChannelControl
{
public:
    using DeviceList = std::vector<std::pair<juce::String, juce::String>>;

    CommonChannelControl (std::string_view primaryBackgroundKey, std::string_view secondaryBackgroundKey,
                          velqo::utilities::NormalisedAudioParameter& mute, velqo::utilities::NormalisedAudioParameter& solo,
                          velqo::utilities::MidiOutputManager& engine, juce::UndoManager& undoManager);
    virtual ~CommonChannelControl();

    /** Shows the widgets of the current mode. */
    virtual void updateEditMode() = 0;

    /** Switches mute (solo) without running the block's own change handler,
        for the editor's group actions; a pad sets both its channels. */
    virtual void setMuteQuietly (bool muted);
    virtual void setSoloQuietly (bool soloed);

    /** (state after the change, whether it came from a long press) */
    std::function<void (bool, bool)> onSoloChanged;
    std::function<void (bool, bool)> onMuteChanged;
    /** (device identifier, send to host) */
    std::function<void (const juce::String&, bool)> onApplyDeviceToAll;
    std::function<void (int)> onApplyMidiChannelToAll;
    std::function<void (const juce::String&)> onLabelChanged;

    /** The label's text, without calling onLabelChanged. */
    void setLabelText (std::string_view text);

    /** As a click on the edit button. */
    void toggleEditMode();
    bool isEditMode() const noexcept { return editMode; }

    /** The parent draws the control-mode background itself, in one picture
        with the others: the block then never shows its own. */
    void setPrimaryBackgroundDrawnByParent (bool drawnByParent);
    Image& getPrimaryBackground() noexcept { return primaryBackground; }

    Label& getLabel() noexcept { return label; }
    ImageButton& getEditButton() noexcept { return editButton; }
    ToggleButton& getMuteButton() noexcept { return mute; }
    ToggleButton& getSoloButton() noexcept { return solo; }

    /** The channel combo's items are 1..16; this is the item of a parameter value. */
    static int getMidiChannelId (const velqo::utilities::NormalisedAudioParameter& parameter, float normalisedValue);

    /** "CC " and the parameter's own text of the value. */
    static std::function<juce::String (double)> makeCCTextFromValueFn (velqo::utilities::NormalisedAudioParameter& parameter);

protected:
    /** One teach switch and its handle on the engine: at most one teaches in
        the whole editor, and one that is destroyed while teaching ends it. */
    struct Teach
    {
        explicit Teach (velqo::utilities::MidiOutputManager& engine);

        juce::Value value;
        ToggleButton button;
        velqo::utilities::MidiOutputManager::TeachClient client;
        bool takenOver = false;
    };

    void initTeachButton (Teach& teach, int channelIndex);
    /** Ends the teach of a block that leaves edit mode. */
    static void stopTeaching (Teach& teach);

    void initMidiDeviceCombo (juce::ComboBox& combo, velqo::utilities::ValueAttachment& identifierValue,
                              velqo::utilities::ValueAttachment& sendToHostValue);
    void updateMidiDeviceItems (juce::ComboBox& combo, const juce::String& deviceId, bool shouldSend);
    void refillMidiDeviceCombo (juce::ComboBox& combo, velqo::utilities::ValueAttachment& identifierValue,
                                velqo::utilities::ValueAttachment& sendToHostValue);
    void onMidiDeviceSelected (juce::ComboBox& combo, velqo::utilities::ValueAttachment& identifierValue,
                               velqo::utilities::ValueAttachment& sendToHostValue);

    /** Writes the parameter only on the user's choice: following the
        parameter never echoes it back to the host. */
    static void initMidiChannelCombo (juce::ComboBox& combo, velqo::utilities::NormalisedAudioParameter& parameter,
                                      std::unique_ptr<juce::ParameterAttachment>& attachment, juce::UndoManager& undoManager);

    static void setIdentifierAndSendToHost (velqo::utilities::ValueAttachment& identifierValue, velqo::utilities::ValueAttachment& sendToHostValue,
                                            const juce::String& newIdentifier, bool shouldSendToHost);
    /** The channel as the parameter's plain value, one host gesture, in the current undo transaction. */
    static void writeMidiChannel (velqo::utilities::NormalisedAudioParameter& parameter, int channel);

    void initCommonHandlers();
    void onEditButtonClicked();

    /** Places what every block has (both backgrounds, the label, the edit,
        mute and solo buttons) by its first five keys: the block's own, then
        those of the label, edit, mute and solo; returns the block's scale,
        by which its other parts are placed. */
    float placeCommonParts (const juce::Component& block, std::span<const std::string, 5> keys);

    bool editMode = false;
    bool primaryBackgroundDrawnByParent = false;
    Image primaryBackground;
    Image secondaryBackground;
    Label label;
    ImageButton editButton;
    ToggleButton mute;
    ToggleButton solo;
    std::map<const juce::ComboBox*, DeviceList> deviceLists;
    velqo::utilities::MidiOutputManager& engine;
    juce::UndoManager& undoManager;

private:
    bool settingLabel = false;
};
} // namespace velqo::gui::components
