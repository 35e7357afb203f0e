/*
 * Builds the child components, binds them to the processor's parameters and settings, and lays
 * them out from the skin. Levels are pulled: the indicators call back into the processor for its
 * current meter values. Swap reaches the display by two routes, the switch itself and the state
 * tree, and both end in showSwap, which stores the flag that the stream indicator's level source
 * reads. The step switch goes through applyCurveStepMode to the board and the caller's grid
 * callback. The constructor runs both functions once, so the display is right before any event
 * arrives. The processor is held by reference and must outlive the editor.
 */
#include "editor/Editor.h"

#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo
{
namespace
{
using gui::components::Slider;
using gui::components::ToggleButton;
using products::skinRectangle;

// On and off share one colour key, so the tint stays the same and does not tell the two states
// apart.
ToggleButton::Style swapStyle()
{
    ToggleButton::Style style ("cross", "straight");
    style.onColourKey = "swap_toggle";
    style.offColourKey = "swap_toggle";
    return style;
}

/** The step switch keeps one background and tint in both states. */
constexpr products::SwitchColours stepColours { "active_toggle", "active_toggle", "active_icon", "active_icon" };

// Smooth is the one caller that passes true for showValue and so gets makeKnob; the others get
// makeModifierKnob. Each knob made here is also marked randomisable, which the level knobs, made
// directly in the constructor, are not.
std::unique_ptr<Slider> makeMatchingKnob (utilities::AudioParameterValueTree& parameters, Parameters id,
                                          std::string_view filmstrip, const juce::String& label, const juce::String& tooltip,
                                          bool showValue)
{
    auto knob = showValue ? products::makeKnob (parameters, getParameterID (id), filmstrip, tooltip, label)
                          : products::makeModifierKnob (parameters, getParameterID (id), filmstrip, tooltip, label);
    gui::utilities::setRandomisable (*knob, true);
    return knob;
}

// The constructor and showSwap both take the label texts from this pair, so the starting labels
// and the unswapped ones cannot drift apart.
constexpr const char* inputText = "IN";
constexpr const char* sidechainText = "SC";
} // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// parameterTree therefore has to stay declared before the modulation board, the modifiers and the
// knobs, whose initialisers read it. The callbacks are moved into their new owners, so the body
// must use the member setCurveGrid and not the emptied parameter setGrid.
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
      modulationBoard (std::make_unique<gui::components::ModulationBoard> (
          owner.getParameterManager(), parameterTree.getState().getChildWithName (velqo::modulationBoard),
          utilities::getGlobalSettings (owner.getStateTree()), isCollapsible, owner.getUndoManager())),
      setCurveGrid (std::move (setGrid)),
      detailIcon ("detail", "icon_colour_hinting"),
      formantIcon ("formant_shift", "icon_colour_hinting"),
      inputIndicator ("transparent_white", "icon_colour"),
      sidechainIndicator ("transparent_white", "icon_colour"),
      streamIndicator ("ferrusk"),
      inputLevel (products::makeLevelKnob (parameterTree, getParameterID (InputLevel), "Input", "#Adjusts the input level in dB")),
      modifiers (parameterTree, std::nullopt),
      inLabel (inputText),
      scLabel (sidechainText),
      smooth (makeMatchingKnob (parameterTree, Smooth, "knob_secondary", "Smooth",
                                "Smooth\nUse short values for quick and snappy responses or extend up to 3 seconds for a lush and smoother sound.",
                                true)),
      formant (makeMatchingKnob (parameterTree, FormantShift, "knob_secondary", "Formant",
                                 "Formant\nShifts the formants of the sidechain input. Most audible with vocals or other tonal input.", false)),
      detail (makeMatchingKnob (parameterTree, Detail, "knob_secondary", "Detail",
                                "Detail\nAdjusts the amount of detail in the filter response.", false)),
      sidechainLevel (products::makeLevelKnob (parameterTree, getParameterID (SidechainLevel), "Sidechain",
                                               "#Adjusts the sidechain level in dB")),
      amount (makeMatchingKnob (parameterTree, FXAmount, "knob_primary", "FX", "#FX\nAdjusts the amount of FX applied.", false)),
      outputLevel (products::makeLevelKnob (parameterTree, getParameterID (OutputLevel), "Output", "#Adjusts the output level in dB")),
      monitorInput ("Monitor Input", "speaker"),
      monitorSidechain ("Monitor Sidechain", "speaker"),
      stepMode (products::makeSettingSwitch (stepSetting, &owner.getUndoManager(), "stepmode_grid", "stepmode_free", stepColours,
                                             "#Switch between stepped Curves or free Curves")),
      swap (owner.getParameter (Swap), swapStyle(), true, false, &owner.getUndoManager()),
      swapValue (owner.getParameter (Swap).getValueObject())
{
    // Children are stacked in the order they are added, each over the earlier ones, so the
    // sequence of calls below is also the drawing order and the background has to come first.
    const auto add = [this] (juce::Component& child) { addAndMakeVisible (child); };

    add (background);
    add (*inputLevel);

    // The new state passed in is ignored, because applyCurveStepMode reads it from the switch.
    // That lets the constructor and a click share one path.
    stepMode->onToggle = [this] (bool) { applyCurveStepMode(); };
    modifiers.addTo (*this);
    // Over the invert knob's empty corner, which its rectangle reaches into.
    add (*stepMode);
    add (detailIcon);
    add (formantIcon);

    add (inLabel);
    add (scLabel);

    // Swap exchanges the second and third values: unswapped gives output, side chain, input;
    // swapped gives output, input, side chain. swapShown is atomic and getLevels may be called on
    // any thread, so this source does not depend on which thread asks.
    streamIndicator.levelSource = [this] {
        const auto levels = processor.getLevels();
        // The upper stream always belongs to the upper label.
        return swapShown.load() ? gui::components::StreamIndicator::Levels { levels.output, levels.input, levels.sidechain }
                                : gui::components::StreamIndicator::Levels { levels.output, levels.sidechain, levels.input };
    };
    add (streamIndicator);

    // These two show the raw levels and do not consult swapShown, so unlike the stream indicator
    // they keep their source when Swap changes.
    inputIndicator.levelSource = [this] { return processor.getLevels().inputRaw; };
    sidechainIndicator.levelSource = [this] { return processor.getLevels().sidechainRaw; };
    add (inputIndicator);
    add (sidechainIndicator);

    gui::utilities::setModulatable (swap, false);
    // The switch hears the parameter at once; the state tree behind swapValue
    // is flushed by a timer that may run half a second later.
    swap.onToggle = [this] (bool swapped) { showSwap (swapped); };
    swap.setTooltip ("#Swap the input and sidechannel signals");
    add (swap);

    for (auto* knob : { smooth.get(), formant.get(), detail.get(), sidechainLevel.get() })
        add (*knob);

    for (auto* button : { &monitorInput, &monitorSidechain })
    {
        // A monitor button drives setMonitoring directly and has no parameter behind it, so there
        // is nothing for modulation to act on.
        gui::utilities::setModulatable (*button, false);
        // Both tints are made once; a press only picks one.
        button->setColourKeys ("key_listen_active", "key_listen_inactive");
        button->setActive (false);
        // Both buttons share one handler; comparing addresses tells it which of them changed. The
        // captured pointer refers to a member, so it stays valid as long as the callback that
        // holds it.
        button->onStateChange = [this, button] { monitorStateChanged (*button, button == &monitorInput); };
        add (*button);
    }
    monitorInput.setTooltip ("#Press this to monitor the input signal");
    monitorSidechain.setTooltip ("#Press this to monitor the sidechain signal");

    add (*amount);
    add (*outputLevel);

    // formatCurvePointText writes the displayed height back to its y argument. It gets a local
    // copy here, so showing the text does not move the point.
    curveBoard->getInfoText = [] (juce::Point<float> point, juce::String& text) {
        auto y = point.y;
        VELQOAudioProcessor::formatCurvePointText (point.x, y, text);
    };
    add (*curveBoard);
    // Last, so that it lies over everything while open.
    add (*modulationBoard);

    // This route also catches changes that did not start at the switch. After a click it may
    // repeat what onToggle has already shown, which is harmless because showSwap only sets the
    // same state again.
    swapValue.callback = [this] (const juce::var& newValue) { showSwap (static_cast<bool> (newValue)); };
    // The labels and swapShown start out unswapped, so without this call a window opened while
    // Swap is on would show the wrong order until the next change.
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

// Needs stepMode and curveBoard to exist, so the constructor calls it only in its body. The grid
// callback is optional, and calling an empty std::function would throw, hence the test. The null
// pointer means that no particular grid is handed over, just the stepped flag.
void Editor::applyCurveStepMode()
{
    const auto stepped = stepMode->getToggleState();
    curveBoard->setStepMode (stepped);

    if (setCurveGrid)
        setCurveGrid (stepped, nullptr);
}

// The texts move, not the labels: with swapped true, inLabel reads SC and scLabel reads IN, while
// both keep their places. The flag is stored before the repaint is requested, so that levels
// fetched for the new picture already follow the new order.
void Editor::showSwap (bool swapped)
{
    swapShown = swapped;
    inLabel.setText (swapped ? sidechainText : inputText);
    scLabel.setText (swapped ? inputText : sidechainText);
    streamIndicator.repaint();
}

// Runs on every change of button state, and any state other than buttonDown, hovering included,
// counts as released. Both flags are written each time: holding the input button sends true,
// false; holding the side-chain button sends false, true; letting go of either sends false, false.
// The two can therefore never be on together.
void Editor::monitorStateChanged (gui::components::ImageButton& button, bool isInputButton)
{
    const auto held = button.getState() == juce::Button::buttonDown;
    button.setActive (held);
    button.repaint();
    processor.setMonitoring (isInputButton && held, ! isInputButton && held);
}

// The constructor calls this before the content has a parent, so a search for the surrounding
// plug-in editor would find nothing yet. The dialog is therefore posted to the message queue. The
// window may be closed before the message runs, which the SafePointer detects.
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
        // The callback captures the processor's state manager and not this editor, so an answer
        // given after the content has gone does not touch a deleted component. Left true turns
        // hints off; left false keeps them on.
        editor->showChoiceDialog (twoInputWarning, "Don't show this again", "OK", [&stateManager] (bool left) {
            stateManager.setHintsEnabled (! left);
        });
    });
}

// Apart from the background, positions come from the skin by name and not from the editor's
// current size.
void Editor::resized()
{
    products::placeBackground (background, *this);

    curveBoard->setBounds (skinRectangle ("curve_board"));
    swap.setBounds (skinRectangle ("swap"));
    products::placeLevelKnob (*inputLevel, "input_level", "horiz_slider_textentry", "horiz_slider", "horiz_slider_label");
    stepMode->setBounds (skinRectangle ("step_mode"));
    modifiers.place();
    detailIcon.setBounds (skinRectangle ("detail_icon"));
    formantIcon.setBounds (skinRectangle ("formant_shift_icon"));
    monitorInput.setBounds (skinRectangle ("input_signal_listen"));
    monitorSidechain.setBounds (skinRectangle ("sidechain_signal_listen"));
    inLabel.setBounds (skinRectangle ("stream_in_label"));
    scLabel.setBounds (skinRectangle ("stream_sc_label"));
    smooth->setBounds (skinRectangle ("smooth"));
    detail->setBounds (skinRectangle ("detail"));
    inputIndicator.setBounds (skinRectangle ("input_signal_indicator"));
    sidechainIndicator.setBounds (skinRectangle ("sidechain_signal_indicator"));
    streamIndicator.setBounds (skinRectangle ("stream_indicator"));
    products::placeLevelKnob (*sidechainLevel, "sidechain_level", "horiz_slider_textentry", "horiz_slider", "horiz_slider_label");
    formant->setBounds (skinRectangle ("formant_shift"));
    amount->setBounds (skinRectangle ("amount"));
    products::placeLevelKnob (*outputLevel, "output_level");

    // A board that cannot collapse always gets the open rectangle; the closed one applies only
    // when it is collapsible and hidden. isShown is read here, at layout time.
    const auto open = ! collapsible || modulationBoard->isShown();
    modulationBoard->setBounds (skinRectangle (open ? "modulation_board_open" : "modulation_board_closed"));
}
} // namespace velqo
