#include "editor/Editor.h"

#include "PluginProcessor.h"

#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo
{
namespace
{
using gui::components::Slider;
using gui::components::ToggleButton;

juce::Rectangle<int> scaled (std::string_view key) { return gui::scaleBounds (gui::getSkinBounds (key)); }

std::unique_ptr<Slider> makeKnob (VELQOAudioProcessor& processor, Parameters id, std::string_view filmstrip,
                                  std::optional<juce::String> title = std::nullopt,
                                  std::optional<juce::String> textAtMinimum = std::nullopt)
{
    auto& parameter = processor.getParameter (id);
    auto& state = processor.getAudioParameterValueTree().getStateForParameter (parameter.getParameterID());
    return std::make_unique<Slider> (parameter, Slider::Style::knob, filmstrip, state, std::move (title), std::move (textAtMinimum));
}

ToggleButton::Style swapStyle()
{
    ToggleButton::Style style ("cross", "straight");
    style.onColourKey = "swap_toggle";
    style.offColourKey = "swap_toggle";
    return style;
}

/** A knob laid out by its own rectangle and the three areas inside it. */
void layOut (Slider& slider, std::string_view key, std::string_view valueKey, std::string_view knobKey, std::string_view labelKey)
{
    slider.setLayout (scaled (key), scaled (valueKey), scaled (knobKey), scaled (labelKey));
}

constexpr const char* inputText = "IN";
constexpr const char* sidechainText = "SC";
} // namespace

Editor::Editor (bool isCollapsible, juce::ValueTree& curveBoardState, juce::ValueTree stepSetting, CurveEdited curveEdited,
                FetchDisplay fetchCurveDisplay, FetchDisplay fetchSpreadDisplay, SetCurveGrid setGrid, VELQOAudioProcessor& owner)
    : collapsible (isCollapsible),
      processor (owner),
      parameterTree (owner.getAudioParameterValueTree()),
      background ("background", std::nullopt, juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop)),
      curveBoard (std::make_unique<gui::components::CurveBoard> (
          &owner.getUndoManager(), curveBoardState,
          std::array { &owner.getParameter (CurveBoard_Solo_A), &owner.getParameter (CurveBoard_Solo_B),
                       &owner.getParameter (CurveBoard_Solo_C), &owner.getParameter (CurveBoard_Solo_D) },
          std::pair { &owner.getParameter (CurveBoard_Position_X), &owner.getParameter (CurveBoard_Position_Y) },
          std::move (curveEdited), std::move (fetchCurveDisplay), std::move (fetchSpreadDisplay), [] { return false; },
          gui::components::CurveBoard::Mapping {}, gui::components::CurveBoard::Mapping {})),
      setCurveGrid (std::move (setGrid)),
      invertCurveIcon ("curve_invert", "icon_colour_hinting"),
      shiftCurveIcon ("curve_shift", "icon_colour_hinting"),
      skewCurveIcon ("curve_skew", "icon_colour_hinting"),
      detailIcon ("detail", "icon_colour_hinting"),
      formantIcon ("formant_shift", "icon_colour_hinting"),
      inputIndicator ("transparent_white", "icon_colour"),
      sidechainIndicator ("transparent_white", "icon_colour"),
      streamIndicator ("ferrusk"),
      inputLevel (makeKnob (owner, InputLevel, "knob_tertiary", "Input", "-Inf")),
      invertCurve (makeKnob (owner, InvertCurve, "knob_primary", "Invert")),
      shiftCurve (makeKnob (owner, ShiftCurve, "knob_primary", "Shift")),
      skewCurve (makeKnob (owner, SkewCurve, "knob_primary", "Skew")),
      invertSpread (makeKnob (owner, InvertSpread, "knob_primary")),
      shiftSpread (makeKnob (owner, ShiftSpread, "knob_primary")),
      skewSpread (makeKnob (owner, SkewSpread, "knob_primary")),
      inLabel (inputText),
      scLabel (sidechainText),
      smooth (makeKnob (owner, Smooth, "knob_secondary", "Smooth")),
      formant (makeKnob (owner, FormantShift, "knob_secondary", "Formant")),
      detail (makeKnob (owner, Detail, "knob_secondary", "Detail")),
      sidechainLevel (makeKnob (owner, SidechainLevel, "knob_tertiary", "Sidechain", "-Inf")),
      amount (makeKnob (owner, FXAmount, "knob_primary", "FX")),
      outputLevel (makeKnob (owner, OutputLevel, "knob_tertiary", "Output", "-Inf")),
      invertSpreadIcon ("spread", "icon_colour_hinting"),
      shiftSpreadIcon ("spread", "icon_colour_hinting"),
      skewSpreadIcon ("spread", "icon_colour_hinting"),
      reset ("Reset", "reset"),
      monitorInput ("Monitor Input", "speaker"),
      monitorSidechain ("Monitor Sidechain", "speaker"),
      stepMode (stepSetting, &owner.getUndoManager(), ToggleButton::Style ("stepmode_grid", "stepmode_free"),
                "#Switch between stepped Curves or free Curves"),
      swap (owner.getParameter (Swap), swapStyle(), true, false, &owner.getUndoManager()),
      swapValue (owner.getParameter (Swap).getValueObject())
{
    using gui::utilities::setModulatable;
    using gui::utilities::setRandomisable;

    const auto add = [this] (juce::Component& child) { addAndMakeVisible (child); };
    const auto randomisableKnob = [&add] (Slider& knob, const juce::String& tooltip, bool hideValue) {
        setRandomisable (knob, true);
        knob.setTooltip (tooltip);
        if (hideValue)
            knob.hideTextBox();
        add (knob);
    };
    const auto levelKnob = [&add] (Slider& knob, const juce::String& tooltip) {
        setModulatable (knob, false);
        knob.setTooltip (tooltip);
        add (knob);
    };

    add (background);
    levelKnob (*inputLevel, "#Adjusts the input level in dB");

    setModulatable (stepMode, false);
    stepMode.setStyle ("active_toggle", "active_toggle", "active_icon", "active_icon");
    stepMode.onToggle = [this] (bool) { applyCurveStepMode(); };
    add (stepMode);

    for (auto* icon : { &invertSpreadIcon, &shiftSpreadIcon, &skewSpreadIcon, &invertCurveIcon, &shiftCurveIcon, &skewCurveIcon,
                        &detailIcon, &formantIcon })
        add (*icon);

    reset.setColourKey ("icon_colour_hinting");
    reset.setTooltip ("#Reset Curve Modifiers");
    reset.onClick = [this] { resetCurveModifiers(); };
    add (reset);

    randomisableKnob (*invertCurve, "#Invert Curve", true);
    randomisableKnob (*shiftCurve, "#Shift Curve", true);
    randomisableKnob (*skewCurve, "#Skew Curve", true);
    randomisableKnob (*invertSpread, "#Spread Invert\nSets an offset for the right channel for Stereo FX", true);
    randomisableKnob (*shiftSpread, "#Spread Shift\nSets an offset for the right channel for Stereo FX", true);
    randomisableKnob (*skewSpread, "#Spread Skew\nSets an offset for the right channel for Stereo FX", true);

    add (inLabel);
    add (scLabel);

    streamIndicator.levelSource = [this] {
        const auto levels = processor.getLevels();
        // The upper stream always belongs to the upper label.
        return swapShown.load() ? gui::components::StreamIndicator::Levels { levels.output, levels.input, levels.sidechain }
                                : gui::components::StreamIndicator::Levels { levels.output, levels.sidechain, levels.input };
    };
    add (streamIndicator);

    inputIndicator.levelSource = [this] { return processor.getLevels().inputRaw; };
    sidechainIndicator.levelSource = [this] { return processor.getLevels().sidechainRaw; };
    add (inputIndicator);
    add (sidechainIndicator);

    setModulatable (swap, false);
    // The switch hears the parameter at once; the state tree behind swapValue
    // is flushed by a timer that may run half a second later.
    swap.onToggle = [this] (bool swapped) { showSwap (swapped); };
    swap.setTooltip ("#Swap the input and sidechannel signals");
    add (swap);

    randomisableKnob (*smooth, "Smooth\nUse short values for quick and snappy responses or extend up to 3 seconds for a lush and smoother sound.", false);
    randomisableKnob (*formant, "Formant\nShifts the formants of the sidechain input. Most audible with vocals or other tonal input.", true);
    randomisableKnob (*detail, "Detail\nAdjusts the amount of detail in the filter response.", true);
    levelKnob (*sidechainLevel, "#Adjusts the sidechain level in dB");

    for (auto* button : { &monitorInput, &monitorSidechain })
    {
        setModulatable (*button, false);
        button->setColourKeys ("key_listen_inactive", "key_listen_inactive");
        button->onStateChange = [this, button] { monitorStateChanged (*button, button == &monitorInput); };
        add (*button);
    }
    monitorInput.setTooltip ("#Press this to monitor the input signal");
    monitorSidechain.setTooltip ("#Press this to monitor the sidechain signal");

    randomisableKnob (*amount, "#FX\nAdjusts the amount of FX applied.", true);
    levelKnob (*outputLevel, "#Adjusts the output level in dB");

    curveBoard->getInfoText = [] (juce::Point<float> point, juce::String& text) {
        auto y = point.y;
        VELQOAudioProcessor::formatCurvePointText (point.x, y, text);
    };
    add (*curveBoard);

    swapValue.callback = [this] (const juce::var& newValue) { showSwap (static_cast<bool> (newValue)); };
    showSwap (swap.getToggleState());

    applyCurveStepMode();
    postTwoInputWarning();
}

Editor::~Editor()
{
    // Monitoring lasts only while a button is held: a window closed meanwhile
    // must not leave the plug-in playing the unfiltered signal.
    processor.setMonitoring (false, false);
}

void Editor::applyCurveStepMode()
{
    const auto stepped = stepMode.getToggleState();
    curveBoard->setStepMode (stepped);

    if (setCurveGrid)
        setCurveGrid (stepped, nullptr);
}

void Editor::showSwap (bool swapped)
{
    swapShown = swapped;
    inLabel.setText (swapped ? sidechainText : inputText);
    scLabel.setText (swapped ? inputText : sidechainText);
    streamIndicator.repaint();
}

void Editor::monitorStateChanged (gui::components::ImageButton& button, bool isInputButton)
{
    const auto held = button.getState() == juce::Button::buttonDown;
    const auto* colour = held ? "key_listen_active" : "key_listen_inactive";
    button.setColourKeys (colour, colour);
    processor.setMonitoring (isInputButton && held, ! isInputButton && held);
}

void Editor::resetCurveModifiers()
{
    auto& undoManager = processor.getUndoManager();
    undoManager.beginNewTransaction();

    for (const auto modifier : { InvertCurve, InvertSpread, ShiftCurve, ShiftSpread, SkewCurve, SkewSpread })
    {
        auto& modified = processor.getParameter (modifier);
        modified.beginChangeGesture();
        modified.setValueNotifyingHost (modified.getDefaultValue());
        modified.endChangeGesture();
    }

    // Into the tree now, so that the six land in this one transaction.
    parameterTree.copyState();
    undoManager.beginNewTransaction();
}

void Editor::postTwoInputWarning()
{
    if (! processor.getStateManager().getHintsEnabled())
        return;

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)] {
        if (safeThis == nullptr)
            return;

        auto* editor = gui::utilities::findAudioProcessorEditor (*safeThis);
        if (editor == nullptr)
            return;

        auto& stateManager = safeThis->processor.getStateManager();
        editor->showChoiceDialog (twoInputWarning, "Don't show this again", "OK", [&stateManager] (bool left) {
            stateManager.setHintsEnabled (! left);
        });
    });
}

void Editor::resized()
{
    background.setBounds (getLocalBounds());
    background.sourceArea = gui::getSkinBounds ("plugin_background");
    background.lookAndFeelChanged();

    curveBoard->setBounds (scaled ("curve_board"));
    swap.setBounds (scaled ("swap"));
    layOut (*inputLevel, "input_level", "horiz_slider_textentry", "horiz_slider", "horiz_slider_label");
    invertCurveIcon.setBounds (scaled ("invert_curve_icon"));
    shiftCurveIcon.setBounds (scaled ("shift_curve_icon"));
    skewCurveIcon.setBounds (scaled ("skew_curve_icon"));
    stepMode.setBounds (scaled ("step_mode"));
    invertCurve->setBounds (scaled ("invert_curve"));
    shiftCurve->setBounds (scaled ("shift_curve"));
    skewCurve->setBounds (scaled ("skew_curve"));
    invertSpreadIcon.setBounds (scaled ("invert_spread_icon"));
    invertSpread->setBounds (scaled ("invert_spread"));
    shiftSpreadIcon.setBounds (scaled ("shift_spread_icon"));
    shiftSpread->setBounds (scaled ("shift_spread"));
    skewSpreadIcon.setBounds (scaled ("skew_spread_icon"));
    skewSpread->setBounds (scaled ("skew_spread"));
    reset.setBounds (scaled ("reset_curve_controls"));
    detailIcon.setBounds (scaled ("detail_icon"));
    formantIcon.setBounds (scaled ("formant_shift_icon"));
    monitorInput.setBounds (scaled ("input_signal_listen"));
    monitorSidechain.setBounds (scaled ("sidechain_signal_listen"));
    inLabel.setBounds (scaled ("stream_in_label"));
    scLabel.setBounds (scaled ("stream_sc_label"));
    smooth->setBounds (scaled ("smooth"));
    detail->setBounds (scaled ("detail"));
    inputIndicator.setBounds (scaled ("input_signal_indicator"));
    sidechainIndicator.setBounds (scaled ("sidechain_signal_indicator"));
    streamIndicator.setBounds (scaled ("stream_indicator"));
    layOut (*sidechainLevel, "sidechain_level", "horiz_slider_textentry", "horiz_slider", "horiz_slider_label");
    formant->setBounds (scaled ("formant_shift"));
    amount->setBounds (scaled ("amount"));
    layOut (*outputLevel, "output_level", "level_textentry", "level_slider", "level_label");
}
} // namespace velqo
