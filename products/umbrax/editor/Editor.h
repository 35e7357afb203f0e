#pragma once

#include "editor/ChannelControl.h"
#include "editor/DualChannelControl.h"

#include "editor/modulation/ModulationBoard.h"
#include "gui/components/Image.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

class VELQOAudioProcessor;

namespace velqo
{
/** A control's channel index (0..23): the single controls have 0..19, the
    left XY pad owns 20 (x) and 21 (y), the right one 22 and 23. */
using ChannelControlID = int;

/** Umbrax's editor content: the background, 20 single channel controls and
    two XY pads at their skin rectangles, the bindings of the free controller
    labels, and the rules that span controls: long presses on mute and solo,
    applying one channel's device or MIDI channel to all, and the welcome
    dialog while hints are on. It reads and writes the processor's state and
    parameters only; closing it leaves the MIDI engine running. [message thread] */
class Editor : public juce::Component
{
public:
    static constexpr int numSingleControls = 20;
    static constexpr int numPads = 2;
    static constexpr int numLabels = numSingleControls + numPads;

    /** The welcome text's tutorial page. */
    static constexpr const char* tutorialAddress = "https://velqo.audio/umbrax/tutorials";

    Editor (bool collapsible, VELQOAudioProcessor& processor);
    ~Editor() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    /** "_1x1" for knobs; "_4xH" (wide) or "_2x1" for horizontal sliders;
        "_1x2" for vertical ones; "" otherwise. */
    static std::string sizeSuffix (gui::components::Slider::Style style, bool wide);
    /** The single control's skin keys with the suffix. */
    static gui::components::ChannelControl::Keys makeSkinKeySet (std::string_view suffix);
    /** The pad's skin keys, "_2x2" included. */
    static gui::components::DualChannelControl::Keys makePadSkinKeySet();
    /** The layout key of a single control (0..19) or a pad (20, 21 the left one). */
    static std::string getLayoutKey (ChannelControlID controlId);

    void unmuteAll();
    void muteInPlace (ChannelControlID controlId);
    void unsoloAll();
    void soloInPlace (ChannelControlID controlId);

    /** One undo transaction over all 24 channels. */
    void applyDeviceToAll (const juce::String& deviceId, bool shouldSend);
    /** In the current undo transaction. */
    void applyMidiChannelToAll (int channel);

    /** The dialog shown, when hints are on, once the editor has the content. */
    void showWelcome();
    static juce::String getWelcomeText();

    gui::components::ChannelControl& getChannelControl (int control) { return *singleControls.at (static_cast<size_t> (control)); }
    gui::components::DualChannelControl& getPad (int pad) { return *pads.at (static_cast<size_t> (pad)); }
    /** The block that holds a channel. */
    gui::components::CommonChannelControl& getControlHolding (ChannelControlID controlId);
    gui::components::Image& getBackground() noexcept { return background; }
    gui::components::ModulationBoard& getModulationBoard() noexcept { return *modulationBoard; }

private:
    juce::Component* createChannelControl (ChannelControlID controlId, gui::components::Slider::Style style, std::string_view filmstripKey, bool wide);
    void createPad (int pad);
    void bindControllerLabel (gui::components::CommonChannelControl& control, size_t labelIndex);
    void setDeviceOfAll (const juce::String& deviceId, bool shouldSend);
    void composeBackdrop();
    void connectGroupActions (gui::components::CommonChannelControl& control, ChannelControlID controlId);
    template <typename Function>
    void forEachControl (Function&& function);

    const bool collapsible;
    VELQOAudioProcessor& processor;
    juce::UndoManager& undoManager;
    gui::components::Image background;
    std::unique_ptr<gui::components::ModulationBoard> modulationBoard;
    velqo::utilities::MidiOutputManager& engine;
    juce::ValueTree midiDevices;
    juce::ValueTree controllerLabels;
    std::array<std::unique_ptr<gui::components::ChannelControl>, numSingleControls> singleControls;
    std::array<std::unique_ptr<gui::components::DualChannelControl>, numPads> pads;
    std::array<std::unique_ptr<velqo::utilities::ValueAttachment>, numLabels> labelAttachments;
    /** The background with every block's control-mode background on it, one
        opaque picture per skin and size: the editor repaints every frame,
        and 22 blended block pictures were most of a frame's cost. */
    juce::Image backdrop;
    bool backdropDirty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace velqo
