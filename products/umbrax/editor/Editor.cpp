/*
 * Builds the plugin's main panel from single-channel controls, XY pads that take two channels
 * each, and a modulation board above them. The channel id links everything: it selects a control's
 * parameters, its device element and its place in the skin, with ids 0 to 19 for single controls
 * and the pads' pairs after them. Long presses and "apply to all" requests come up from a control
 * through callbacks, and the editor then loops over all blocks. The blocks' primary backgrounds
 * are painted into one cached image, which is marked dirty on a resize or skin change and rebuilt
 * at the next paint.
 */
#include "editor/Editor.h"

#include "PluginProcessor.h"

#include "common/editor/ProductControls.h"

#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo
{
namespace
{
    using gui::components::ChannelControl;
    using gui::components::CommonChannelControl;
    using gui::components::DualChannelControl;
    using Style = gui::components::Slider::Style;

    // What createChannelControl needs to know about one control besides its id. The wide flag
    // makes a difference only for the rotary style.
    struct SingleControl
    {
        Style style;
        const char* filmstripKey;
        bool wide;
    };

    // The position in the table is the channel id: 0 is the left slider, 1 to 12 are two rows of
    // six knobs, 13 is the right slider, 14 to 17 the third row, 18 and 19 the wide sliders. The
    // order must agree with getLayoutKey, or a control would be built in one style and placed
    // where another belongs.
    constexpr std::array<SingleControl, Editor::numSingleControls> singleControlTable {
        SingleControl { Style::vertical, "", false },
        { Style::knob, "knob_row_1", false }, { Style::knob, "knob_row_1", false }, { Style::knob, "knob_row_1", false },
        { Style::knob, "knob_row_1", false }, { Style::knob, "knob_row_1", false }, { Style::knob, "knob_row_1", false },
        { Style::knob, "knob_row_2", false }, { Style::knob, "knob_row_2", false }, { Style::knob, "knob_row_2", false },
        { Style::knob, "knob_row_2", false }, { Style::knob, "knob_row_2", false }, { Style::knob, "knob_row_2", false },
        { Style::vertical, "", false },
        { Style::knob, "knob_row_3", false }, { Style::knob, "knob_row_3", false }, { Style::knob, "knob_row_3", false },
        { Style::knob, "knob_row_3", false },
        { Style::rotary, "", true }, { Style::rotary, "", true }
    };

    // Entry i becomes keys[i] of the control, so the order counts. Too few names would still
    // compile but leave null pointers at the end, from which makeSkinKeySet may not build a
    // string.
    constexpr std::array<const char*, ChannelControl::numKeys> singleKeyNames {
        "channel_control", "channel_control_label", "channel_control_edit", "channel_control_mute", "channel_control_solo",
        "channel_control_global_device", "channel_control_global_channel", "channel_control_teach", "channel_control_knob",
        "channel_control_midi_devices", "channel_control_midi_channel", "channel_control_cc", "channel_control_cc_text_entry",
        "channel_control_cc_knob"
    };

    // DualChannelControl::resized reads these by position: 0 to 4 are the shared parts, 11 is the
    // pad, and the rest are pairs with x first, such as 12 and 13 for the device lists.
    constexpr std::array<const char*, DualChannelControl::numKeys> padKeyNames {
        "dual_channel_control", "dual_channel_control_label", "dual_channel_control_edit", "dual_channel_control_mute",
        "dual_channel_control_solo", "dual_channel_control_global_device_x", "dual_channel_control_global_device_y",
        "dual_channel_control_global_channel_x", "dual_channel_control_global_channel_y", "dual_channel_control_teach_x",
        "dual_channel_control_teach_y", "dual_channel_control_xy", "dual_channel_control_midi_devices_x",
        "dual_channel_control_midi_devices_y", "dual_channel_control_midi_channel_x", "dual_channel_control_midi_channel_y",
        "dual_channel_control_cc_x", "dual_channel_control_cc_y", "dual_channel_control_cc_text_entry_x",
        "dual_channel_control_cc_text_entry_y", "dual_channel_control_cc_knob_x", "dual_channel_control_cc_knob_y",
        "dual_channel_control_label_x", "dual_channel_control_label_y"
    };

    // Goes from the channel to its table entry, and from that entry's index to the parameter. The
    // parameter must exist, as jassert checks this in debug builds only.
    utilities::NormalisedAudioParameter& findParameter (VELQOAudioProcessor& processor, const ChannelParameterTable& table, int channel)
    {
        auto* parameter = processor.getParameterManager().getParameter (static_cast<int> (table.at (static_cast<size_t> (channel)).index));
        jassert (parameter != nullptr);
        return *parameter;
    }
} // namespace

Editor::Editor (bool isCollapsible, VELQOAudioProcessor& processorToUse)
    : collapsible (isCollapsible),
      processor (processorToUse),
      undoManager (processorToUse.getUndoManager()),
      background ("background", std::nullopt, juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop)),
      engine (processorToUse.getMidiOutputManager())
{
    // ValueTree objects are handles to shared nodes, so the members taken from this local below
    // keep referring to the same nodes after it is gone.
    const auto liveState = processor.getAudioParameterValueTree().getState();
    modulationBoard = std::make_unique<gui::components::ModulationBoard> (
        processor.getParameterManager(), liveState.getChildWithName (velqo::modulationBoard),
        utilities::getGlobalSettings (processor.getStateTree()), collapsible, undoManager);

    // Stays hidden because composeBackdrop paints it into the cached image. As a child it is still
    // told about look-and-feel changes.
    addChildComponent (background);
    // Holds because paint fills the whole area with an image that has no alpha channel, so JUCE
    // can skip whatever lies behind.
    setOpaque (true);

    midiDevices = liveState.getChildWithName (velqo::midiDevices);
    controllerLabels = liveState.getChildWithName (velqo::controllerLabels);

    // midiDevices has to be set by now, as each control takes its device element from it while
    // being built.
    for (int controlId = 0; controlId < numSingleControls; ++controlId)
    {
        const auto& entry = singleControlTable[static_cast<size_t> (controlId)];
        addAndMakeVisible (createChannelControl (controlId, entry.style, entry.filmstripKey, entry.wide));
    }

    for (int pad = 0; pad < numPads; ++pad)
        createPad (pad);

    // Has to wait until every single control and pad exists, because forEachControl dereferences
    // each slot.
    forEachControl ([] (CommonChannelControl& control) { control.setPrimaryBackgroundDrawnByParent (true); });

    // Last, so that it lies above the controls.
    addAndMakeVisible (*modulationBoard);

    // The call is deferred because showWelcome looks for the plugin editor around this component,
    // and nothing can contain it while it is still being constructed.
    if (processor.getStateManager().getHintsEnabled())
    {
        // The window may close before the call runs.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)]
        {
            if (safeThis != nullptr)
                safeThis->showWelcome();
        });
    }
}

Editor::~Editor() = default;

// The result is appended to the layout keys and to both background keys, so one style picks a
// matching set: a knob uses "bg_primary_1x1", a wide rotary "bg_primary_4xH".
std::string Editor::sizeSuffix (Style style, bool wide)
{
    switch (style)
    {
        case Style::knob:
            return "_1x1";
        case Style::rotary:
            return wide ? "_4xH" : "_2x1";
        case Style::vertical:
            return "_1x2";
        // No entry of the table uses this style, so it ends in an empty suffix. With every case
        // listed and no default, the compiler can warn when a style is added.
        case Style::endless:
            break;
    }

    return {};
}

// For "_1x1" the ninth name becomes "channel_control_knob_1x1".
ChannelControl::Keys Editor::makeSkinKeySet (std::string_view suffix)
{
    ChannelControl::Keys keys;
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = std::string (singleKeyNames[i]) + std::string (suffix);
    return keys;
}

DualChannelControl::Keys Editor::makePadSkinKeySet()
{
    DualChannelControl::Keys keys;
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = std::string (padKeyNames[i]) + "_2x2";
    return keys;
}

std::string Editor::getLayoutKey (ChannelControlID controlId)
{
    if (controlId == 0)
        return "v_slider_left";
    // Six knobs to a row, counted from id 1: id 6 gives "knob_6_row_1", id 7 gives "knob_1_row_2"
    // and id 12 gives "knob_6_row_2".
    if (controlId >= 1 && controlId <= 12)
        return "knob_" + std::to_string ((controlId - 1) % 6 + 1) + "_row_" + std::to_string ((controlId - 1) / 6 + 1);
    if (controlId == 13)
        return "v_slider_right";
    // The third row starts again at 1: id 14 gives "knob_1_row_3" and id 17 "knob_4_row_3".
    if (controlId >= 14 && controlId <= 17)
        return "knob_" + std::to_string (controlId - 13) + "_row_3";
    if (controlId == 18)
        return "h_slider_upper";
    if (controlId == 19)
        return "h_slider_lower";
    // Both channels of a pad share one block, hence one place.
    if (controlId == 20 || controlId == 21)
        return "xy_left";
    if (controlId == 22 || controlId == 23)
        return "xy_right";
    return {};
}

juce::Component* Editor::createChannelControl (ChannelControlID controlId, Style style, std::string_view filmstripKey, bool wide)
{
    const auto suffix = sizeSuffix (style, wide);
    const auto keys = makeSkinKeySet (suffix);

    // The slot owns the control on the heap, so the references captured by callbacks stay valid
    // until the slot is refilled.
    auto& slot = singleControls.at (static_cast<size_t> (controlId));
    slot = std::make_unique<ChannelControl> (style, midiDevices.getChild (controlId), findParameter (processor, getMuteParameters(), controlId),
                                             findParameter (processor, getSoloParameters(), controlId),
                                             findParameter (processor, getCCValueParameters(), controlId),
                                             findParameter (processor, getMidiChannelParameters(), controlId),
                                             findParameter (processor, getCCNumberParameters(), controlId), engine,
                                             processor.getAudioParameterValueTree(), undoManager, "bg_primary" + suffix,
                                             "bg_secondary" + suffix, filmstripKey, keys);
    auto& control = *slot;
    bindControllerLabel (control, static_cast<size_t> (controlId));
    connectGroupActions (control, controlId);
    // A single control opens no transaction here, so this goes through applyDeviceToAll, which
    // does so before writing.
    control.onApplyDeviceToAll = [this] (const juce::String& deviceId, bool shouldSend) { applyDeviceToAll (deviceId, shouldSend); };
    control.onApplyMidiChannelToAll = [this] (int channel) { applyMidiChannelToAll (channel); };
    return &control;
}

void Editor::createPad (int pad)
{
    // Each pad takes two ids in a row after the single controls: pad 0 gets 20 and 21, pad 1 gets
    // 22 and 23.
    const auto x = numSingleControls + 2 * pad;
    const auto makeChannel = [this] (int channel) {
        return DualChannelControl::Channel { midiDevices.getChild (channel),
                                             findParameter (processor, getMuteParameters(), channel),
                                             findParameter (processor, getSoloParameters(), channel),
                                             findParameter (processor, getCCValueParameters(), channel),
                                             findParameter (processor, getMidiChannelParameters(), channel),
                                             findParameter (processor, getCCNumberParameters(), channel) };
    };

    auto& slot = pads.at (static_cast<size_t> (pad));
    slot = std::make_unique<DualChannelControl> (makeChannel (x), makeChannel (x + 1), engine, processor.getAudioParameterValueTree(),
                                                 undoManager, "bg_primary_2x2", "bg_secondary_2x2", makePadSkinKeySet());
    auto& control = *slot;
    addAndMakeVisible (control);
    // Labels count blocks, not channels, so pad 1 uses label 21 although its channels are 22 and
    // 23.
    bindControllerLabel (control, static_cast<size_t> (numSingleControls + pad));
    // The x id is enough to name the pad, because getControlHolding maps either of its ids to the
    // same block.
    connectGroupActions (control, x);

    // The pad has opened the transaction and set its own two channels.
    control.onApplyDeviceToAll = [this] (const juce::String& deviceId, bool shouldSend) { setDeviceOfAll (deviceId, shouldSend); };
    control.onApplyMidiChannelToAll = [this] (int channel) { applyMidiChannelToAll (channel); };
}

// Plain toggles pass through here without effect. A long press that ends switched on clears the
// switch on the other blocks, and one that ends switched off clears it on all.
void Editor::connectGroupActions (CommonChannelControl& control, ChannelControlID controlId)
{
    control.onSoloChanged = [this, controlId] (bool state, bool longPress)
    {
        if (longPress)
            state ? soloInPlace (controlId) : unsoloAll();
    };
    control.onMuteChanged = [this, controlId] (bool state, bool longPress)
    {
        if (longPress)
            state ? muteInPlace (controlId) : unmuteAll();
    };
}

void Editor::bindControllerLabel (CommonChannelControl& control, size_t labelIndex)
{
    // Each label has its own property, so index 20 gives a name ending in "_20". The undo manager
    // passed here makes edits of the text undoable.
    auto labelValue = controllerLabels.getPropertyAsValue (velqo::controllerLabel.toString() + "_" + juce::String (static_cast<int> (labelIndex)),
                                                      &undoManager);
    auto& attachment = labelAttachments.at (labelIndex);
    attachment = std::make_unique<utilities::ValueAttachment> (labelValue);
    // Brings changes made elsewhere, such as an undo, back to the control.
    attachment->callback = [&control] (const juce::var& text) { control.setLabelText (text.toString().toStdString()); };

    // The captured reference points into the attachment, so replacing that attachment means
    // setting this handler again, as a new call of this method does.
    control.onLabelChanged = [this, &labelValue = attachment->getWatchedValue()] (const juce::String& text)
    {
        // Unchanged text stops here, before it could open an undo step for nothing.
        if (labelValue.getValue().toString() == text)
            return;

        undoManager.beginNewTransaction();
        labelValue.setValue (text);
    };

    // The attachment existed before its callback was set, so the starting text has to be put in by
    // hand.
    control.setLabelText (labelValue.getValue().toString().toStdString());
}

//==============================================================================
CommonChannelControl& Editor::getControlHolding (ChannelControlID controlId)
{
    // Integer division joins the two ids of a pad: 20 and 21 give pad 0, 22 and 23 give pad 1.
    if (controlId >= numSingleControls)
        return getPad ((controlId - numSingleControls) / 2);

    return getChannelControl (controlId);
}

template <typename Function>
void Editor::forEachControl (Function&& function)
{
    // Callers see only the common base, so one function serves both kinds of block. Every slot
    // must be filled.
    for (auto& control : singleControls)
        function (static_cast<CommonChannelControl&> (*control));

    for (auto& pad : pads)
        function (static_cast<CommonChannelControl&> (*pad));
}

// On a pad the call reaches the override that also carries the state to y, so one call for each
// block covers both channels.
void Editor::unmuteAll()
{
    forEachControl ([] (CommonChannelControl& control) { control.setMuteQuietly (false); });
}

void Editor::muteInPlace (ChannelControlID controlId)
{
    auto* holder = &getControlHolding (controlId);
    forEachControl ([holder] (CommonChannelControl& control)
    {
        // Blocks are compared by address, so a pad is spared as a whole. Its own mute is left as
        // the long press set it.
        if (&control != holder)
            control.setMuteQuietly (false);
    });
}

void Editor::unsoloAll()
{
    forEachControl ([] (CommonChannelControl& control) { control.setSoloQuietly (false); });
}

// The solo counterpart of muteInPlace: the holder keeps its state and only the others are cleared.
void Editor::soloInPlace (ChannelControlID controlId)
{
    auto* holder = &getControlHolding (controlId);
    forEachControl ([holder] (CommonChannelControl& control)
    {
        if (&control != holder)
            control.setSoloQuietly (false);
    });
}

void Editor::applyDeviceToAll (const juce::String& deviceId, bool shouldSend)
{
    undoManager.beginNewTransaction();
    setDeviceOfAll (deviceId, shouldSend);
}

// Kept apart from applyDeviceToAll so that a pad's request, which has already begun its
// transaction, stays a single undo step.
void Editor::setDeviceOfAll (const juce::String& deviceId, bool shouldSend)
{
    for (auto& control : singleControls)
        control->setMidiDevice (deviceId, shouldSend);

    for (auto& pad : pads)
    {
        pad->setMidiDeviceX (deviceId, shouldSend);
        pad->setMidiDeviceY (deviceId, shouldSend);
    }
}

// The control that asked is written again with the channel it already has, so no block needs to be
// left out.
void Editor::applyMidiChannelToAll (int channel)
{
    for (auto& control : singleControls)
        control->setMidiChannel (channel);

    for (auto& pad : pads)
    {
        pad->setMidiChannelX (channel);
        pad->setMidiChannelY (channel);
    }
}

//==============================================================================
juce::String Editor::getWelcomeText()
{
    return juce::StringArray { "Welcome!", "Need help? Check out our tutorials:", tutorialAddress, "",
                               "AUM Users: This plugin needs to be inserted as an audio effect!" }
        .joinIntoString ("\n");
}

void Editor::showWelcome()
{
    auto* editor = gui::utilities::findAudioProcessorEditor (*this);
    // Without a surrounding plugin editor there is nothing to show the dialog, and the hint
    // setting stays as it is.
    if (editor == nullptr)
        return;

    // The handler captures the state manager instead of this editor, so it does not depend on the
    // editor still being there when the user answers. The left choice turns hints off, and later
    // editors then skip the welcome.
    editor->showChoiceDialog (getWelcomeText(), "Don't show this again", "OK",
                              [&manager = processor.getStateManager()] (bool left) { manager.setHintsEnabled (! left); });
}

//==============================================================================
void Editor::resized()
{
    const auto s = gui::getGUIScale();

    for (int controlId = 0; controlId < numSingleControls; ++controlId)
        singleControls[static_cast<size_t> (controlId)]->setBounds (gui::scaleBounds (gui::getSkinBounds (getLayoutKey (controlId)), s));

    // Asks with the pad's x id: pad 0 uses id 20, "xy_left", and pad 1 uses id 22, "xy_right".
    for (int pad = 0; pad < numPads; ++pad)
        pads[static_cast<size_t> (pad)]->setBounds (gui::scaleBounds (gui::getSkinBounds (getLayoutKey (numSingleControls + 2 * pad)), s));

    // The closed bounds apply only to a collapsible board that is not shown; a board that cannot
    // collapse gets the open bounds regardless.
    const auto boardKey = collapsible && ! modulationBoard->isShown() ? "modulation_board_closed" : "modulation_board_open";
    modulationBoard->setBounds (gui::scaleBounds (gui::getSkinBounds (boardKey), s));

    products::placeBackground (background, *this);
    // The cached image contains the blocks' backgrounds at their old places, so it is out of date
    // once the bounds have been set.
    backdropDirty = true;
}

void Editor::lookAndFeelChanged()
{
    // The children take the new skin after this: the backdrop is drawn at the next paint.
    backdropDirty = true;
    // A skin of the same size causes no resize, so the repaint has to be requested here.
    repaint();
}

void Editor::composeBackdrop()
{
    // Cleared before the size check, so an empty editor does not try again at each paint. The next
    // resize sets it again.
    backdropDirty = false;
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        // An image needs a positive width and height, so an empty editor keeps a null one, which
        // JUCE draws as nothing.
        backdrop = {};
        return;
    }

    backdrop = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics g (backdrop);
    background.paintEntireComponent (g, false);

    forEachControl ([&g] (CommonChannelControl& control)
    {
        // The common base is not itself a Component, so this casts across to the block's other
        // base. A block without that base would throw std::bad_cast.
        auto& block = dynamic_cast<juce::Component&> (control);
        auto& picture = control.getPrimaryBackground();
        // Restores the origin after each block; otherwise the offsets would add up from one block
        // to the next.
        const juce::Graphics::ScopedSaveState state (g);
        // The picture paints from its own corner, so its place in the block is added to the
        // block's place in the editor: a block at (100, 50) with its picture at (4, 6) is drawn
        // from (104, 56).
        g.setOrigin (block.getPosition() + picture.getPosition());
        picture.paintEntireComponent (g, false);
    });
}

void Editor::paint (juce::Graphics& g)
{
    // Composing here means that several resizes before a paint cost one redraw, and that the
    // children have their final bounds by then.
    if (backdropDirty)
        composeBackdrop();

    g.drawImageAt (backdrop, 0, 0);
}
} // namespace velqo
