/*
 * Builds the plug-in's controls, ties them to parameters, tree nodes and values, and places them
 * by named skin rectangles. The curve board converts its values through the editor, which reads
 * the note-type switches, brings the grid list up to date and lets the processor do the
 * arithmetic. The zero-latency and Kill switches report through callbacks set once they exist. The
 * maximum delay value opens the choice dialog when it is 0 and closes it otherwise. Callbacks
 * capture the editor, so the destructor settles pending work before the members go.
 */
#include "Editor.h"

#include "PluginProcessor.h"

#include "common/editor/ProductControls.h"

#include "core/parameters/AudioParameterValueTree.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "gui/utilities/ComponentProperties.h"

#include <utility>

namespace velqo
{
namespace
{
    using gui::components::Slider;
    using gui::components::ToggleButton;
    using products::skinRectangle;

    juce::String idOf (Parameters which) { return getParameterID (which); }
} // namespace

// The order of construction matters: the grid switches are given the finished curve board, and
// addControls dereferences the controls, so it has to follow them. Callbacks that are not needed
// again are moved into the board or the switches.
Editor::Editor (bool collapsibleFlag, juce::ValueTree curveBoardTree, juce::ValueTree stepEnabled, juce::ValueTree gridRegular,
                juce::ValueTree gridTriplet, juce::ValueTree gridDotted, juce::ValueTree zeroLatencyNode, juce::Value mixLockValue,
                juce::Value maxDelayValue, CurveEdited curveEdited, FetchDisplay fetchCurveDisplay, FetchDisplay fetchSpreadDisplay,
                MakeGridValues makeGridValues, SetCurveGrid setCurveGrid, ConsumeCurvesChanged consumeCurvesChanged,
                VELQOAudioProcessor& processorToUse)
    : collapsible (collapsibleFlag),
      processor (processorToUse),
      parameterTree (processorToUse.getAudioParameterValueTree()),
      background ("background", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop),
      makeGridValuesCallback (std::move (makeGridValues)),
      noteTypeNodes { gridRegular, gridTriplet, gridDotted }
{
    auto* undo = &processor.getUndoManager();
    using products::makeModifierKnob;

    modulationBoard = std::make_unique<gui::components::ModulationBoard> (
        processor.getParameterManager(), parameterTree.getState().getChildWithName (velqo::modulationBoard),
        processor.getStateTree().getChildWithName (velqo::globalSettings), collapsible, processor.getUndoManager());

    algorithm = std::make_unique<gui::components::TripleChoice> (processor.getParameter (Algorithm), "algorithm_percussive",
                                                                 "algorithm_mixed", "algorithm_tonal", undo);
    algorithm->setTooltip ("#Changes the algorithm to better suit your input type: Percussive / Mixed / Tonal");
    gui::utilities::setRandomisable (*algorithm, false);
    gui::utilities::setModulatable (*algorithm, false);

    inputLevel = products::makeLevelKnob (parameterTree, idOf (InputLevel), "Input", "#Adjusts the input level in dB");
    modifiers = std::make_unique<products::CurveModifiers> (parameterTree, std::nullopt);
    feedback = makeModifierKnob (parameterTree, idOf (Feedback), "knob_secondary", "#Feedback amount", juce::String ("Feedback"));
    feedbackLowPass = makeModifierKnob (parameterTree, idOf (FeedbackLP), "knob_secondary", "#Feedback Low-Pass filter");
    feedbackHighPass = makeModifierKnob (parameterTree, idOf (FeedbackHP), "knob_secondary", "#Feedback High-Pass filter");
    dryWet = makeModifierKnob (parameterTree, idOf (DryWet), "knob_primary", "#DryWet\nAdjusts the mix between dry (Input) and wet (FX)",
                               juce::String ("Dry/Wet"));
    outputLevel = products::makeLevelKnob (parameterTree, idOf (OutputLevel), "Output", "#Adjusts the output level in dB");

    highPassIcon = std::make_unique<gui::components::Image> ("high_pass", "icon_colour");
    lowPassIcon = std::make_unique<gui::components::Image> ("low_pass", "icon_colour");

    // Tied to a tree node rather than a parameter; onZeroLatencyChanged hands the new state to the
    // processor.
    zeroLatencySwitch = products::makeSettingSwitch (zeroLatencyNode, undo, "zero_latency", {}, products::primarySwitchColours,
                                                     "#Zero Latency Mode\nUse this when playing live and latency is an issue. The "
                                                     "minimum delay time is limited when active.");

    // The feedback type shows its two pictures alone, on no background.
    feedbackTypeSwitch = std::make_unique<ToggleButton> (processor.getParameter (FeedbackType),
                                                         ToggleButton::Style ("absolute_feedback", "relative_feedback"), true, false, undo);
    feedbackTypeSwitch->setTooltip ("#FeedbackType\nSwitch between conventional feedback in percent and an absolute feedback which "
                                    "adjusts the feedback dynamically depending on the delay time");
    gui::utilities::setModulatable (*feedbackTypeSwitch, false);

    const auto& secondary = products::secondarySwitchColours;
    overFeedbackSwitch = products::makeParameterSwitch (processor.getParameter (FeedbackOver), undo, "over_feedback", {}, secondary,
                                                        "#Over-Feedback\nTurn this on to allow feedback values above 100% - be "
                                                        "careful though!");
    crossFeedSwitch = products::makeParameterSwitch (processor.getParameter (XFeed), undo, "cross", {}, secondary,
                                                     "#XFeed\nSend the left channel to the right channel and vice versa");
    // Kill is momentary: neither its click nor its release is a step to undo.
    killSwitch = products::makeParameterSwitch (processor.getParameter (Kill), nullptr, "kill", {}, secondary,
                                                "#Kill Feedback\nTemporary turn feedback off");

    mixLockSwitch = std::make_unique<ToggleButton> (mixLockValue, ToggleButton::Style ("lock", ""), juce::String());
    mixLockSwitch->setStyle ("active_toggle_secondary", "inactive_toggle_lines", "active_icon_secondary", "inactive_icon_secondary");
    mixLockSwitch->setOutlineWhenOff (true);
    mixLockSwitch->setTooltip ("#MixLock\nIgnores changes to DryWet when loading a preset.");
    gui::utilities::setModulatable (*mixLockSwitch, false);

    // Turns the reference the processor returns into the pointer the board takes, so the board
    // works on the processor's own parameters and not on copies.
    const auto find = [this] (Parameters which) { return &processor.getParameter (which); };
    // The last two callbacks convert a y value in opposite directions. They go through the editor
    // because the conversion depends on the note-type switches, whose nodes the editor holds.
    curveBoard = std::make_unique<gui::components::CurveBoard> (
        undo, curveBoardTree,
        std::array { find (CurveBoard_Solo_A), find (CurveBoard_Solo_B), find (CurveBoard_Solo_C), find (CurveBoard_Solo_D) },
        std::pair { find (CurveBoard_Position_X), find (CurveBoard_Position_Y) }, std::move (curveEdited),
        std::move (fetchCurveDisplay), std::move (fetchSpreadDisplay), std::move (consumeCurvesChanged),
        [this] (float y) { return curveValueToStored (y); }, [this] (float y) { return storedToCurveValue (y); });

    // For example, "Triplet" and "triplet" give "#Triplet", a line break and "Adds triplet note
    // types to the grid.", followed by the sentence on turning the grid off.
    const auto noteTooltip = [] (const char* type, const char* plural) {
        return juce::String ("#") + type + "\nAdds " + plural
               + " note types to the grid. The grid is turned off if none of the note types are activated.";
    };
    // makeGridValuesCallback is copied, not moved, because refreshGridList still calls the member
    // later. setCurveGrid has no further use here and is moved.
    gridSwitches = std::make_unique<products::CurveGridSwitches> (
        *curveBoard, undo, stepEnabled,
        std::array { products::CurveGridSwitches::GridSwitch { gridRegular, "grid_a", noteTooltip ("Regular", "regular"), "grid_regular" },
                     products::CurveGridSwitches::GridSwitch { gridTriplet, "grid_b", noteTooltip ("Triplet", "triplet"), "grid_tripled" },
                     products::CurveGridSwitches::GridSwitch { gridDotted, "grid_c", noteTooltip ("Dotted", "dotted"), "grid_dotted" } },
        false, makeGridValuesCallback, std::move (setCurveGrid));

    addControls();

    // The processor's function also takes a number to fill, but the board asks only for the text,
    // so shownValue is dropped.
    curveBoard->getInfoText = [this] (juce::Point<float> point, juce::String& text) {
        auto shownValue = 0.0f;
        processor.formatCurvePointText (point, shownValue, text);
    };
    // A change on the board refreshes the grid and then gives the active curve to the board's
    // editor again.
    curveBoard->onChange = [this] { refreshGrid(); };

    zeroLatencySwitch->onToggle = [this] (bool state) { onZeroLatencyChanged (state); };
    killSwitch->onToggle = [this] (bool state) { onKillChanged (state); };

    gridSwitches->start();

    maxDelayDialog = std::make_unique<gui::components::FourChoiceDialog> ("seconds_half", "seconds_one", "seconds_one_and_half",
                                                                          "seconds_two");
    // Added without being made visible, so it stays hidden until it is asked for. Being added
    // after addControls, it lies above the other children, the modulation board included.
    addChildComponent (*maxDelayDialog);
    maxDelayDialog->onChoice = [this] (int choice) { onMaxDelayChoice (choice); };

    maxDelayAttachment = std::make_unique<utilities::ValueAttachment> (std::move (maxDelayValue));
    // 0 stands for no maximum delay, so the dialog opens to ask for one; any other number closes
    // it. A var that holds nothing converts to 0 and opens it too.
    maxDelayAttachment->callback = [this] (const juce::var& seconds) {
        if (static_cast<double> (seconds) == 0.0)
            showMaxDelayDialog();
        else
            hideMaxDelayDialog();
    };

    // An editor opened after a failed allocation or a memory warning asks at once.
    juce::MessageManager::callAsync ([safeThis = juce::WeakReference<Editor> (this)] {
        // Runs from the message queue, when the constructor has long returned and the editor can
        // have a parent. The editor may also be gone by then, in which case the weak reference is
        // null and nothing happens. The negated comparison treats NaN like a length of 0.
        if (safeThis != nullptr && ! (safeThis->processor.getMaxDelayTime() > 0.0f))
            safeThis->showMaxDelayDialog();
    });
}

// The members still exist while this body runs, so the switch and the dialog can be used here.
// killRelease is non-null only while a release is pending, and it is emptied before the switch
// goes off, as in the timed release.
Editor::~Editor()
{
    // Kill must not stay on (no feedback at all) once its switch is gone.
    if (std::exchange (killRelease, nullptr) != nullptr)
        killSwitch->setToggleState (false, false);

    // The dialog may have moved to the framework editor, which is being
    // destroyed itself: it must not keep a child that goes with this.
    if (auto* parent = maxDelayDialog->getParentComponent(); parent != nullptr && parent != this)
        parent->removeChildComponent (maxDelayDialog.get());

    // Makes the weak references to this editor null before its members are destroyed, so that the
    // message posted by the constructor finds nothing to act on.
    masterReference.clear();
}

// Children added later are drawn over earlier ones, so the background has to come first. A control
// added after the modulation board would show through it when it is open.
void Editor::addControls()
{
    const auto add = [this] (juce::Component& component) { addAndMakeVisible (component); };

    add (background);
    add (*inputLevel);
    add (*algorithm);
    gridSwitches->addTo (*this);
    modifiers->addTo (*this);
    for (auto* toggle : { feedbackTypeSwitch.get(), overFeedbackSwitch.get(), crossFeedSwitch.get(), killSwitch.get() })
        add (*toggle);
    for (auto* knob : { feedback.get(), feedbackLowPass.get(), feedbackHighPass.get() })
        add (*knob);
    add (*highPassIcon);
    add (*lowPassIcon);
    add (*mixLockSwitch);
    add (*dryWet);
    add (*outputLevel);
    add (*zeroLatencySwitch);
    add (*curveBoard);
    // Last, so that it lies over everything while it is open.
    add (*modulationBoard);
}

//==============================================================================
bool Editor::isNoteTypeOn (std::size_t type) const { return utilities::isSwitchOn (noteTypeNodes[type]); }

// Without a callback the list keeps what it held before.
void Editor::refreshGridList()
{
    if (makeGridValuesCallback)
        makeGridValuesCallback (gridList, isNoteTypeOn (0), isNoteTypeOn (1), isNoteTypeOn (2));
}

// The list is brought up to date before the processor converts, so that both work from the present
// state of the switches. With all three note types off the grid is off, and the list is left
// alone.
float Editor::curveValueToStored (float curveValue)
{
    // The indices follow the order in which the constructor fills noteTypeNodes: 0 regular, 1
    // triplet, 2 dotted. The nodes share their data with the tree, so this reads the current
    // state.
    const auto regular = isNoteTypeOn (0), triplet = isNoteTypeOn (1), dotted = isNoteTypeOn (2);

    if (regular || triplet || dotted)
        refreshGridList();

    return processor.curveValueToStored (curveValue, regular, triplet, dotted);
}

// Only a stored note needs the grid list, so a plain value goes to the processor without a
// refresh.
float Editor::storedToCurveValue (float storedValue)
{
    if (isStoredNote (storedValue))
        refreshGridList();

    return processor.storedToCurveValue (storedValue);
}

void Editor::updateGrid() { gridSwitches->updateGrid(); }

// getActiveCurve gives a negative index when no curve is active. The test has to precede the cast,
// which would turn -1 into a huge index.
void Editor::refreshGrid()
{
    gridSwitches->refreshGrid();

    // The edited curve's points may have moved with the tempo or the maximum.
    if (const auto active = curveBoard->getActiveCurve(); active >= 0)
        curveBoard->getEditor().setCurve (curveBoard->getCurve (static_cast<std::size_t> (active)));
}

void Editor::onZeroLatencyChanged (bool state)
{
    // The processor takes the mode first, so that the grid is updated under the new setting and
    // not the old one.
    processor.setZeroLatency (state);
    updateGrid();
}

// A click arms a timer that switches Kill off again. KillSwitch acts on a rising edge it samples
// once per block, so the state has to last a while and then drop before another click can count.
// The release itself arrives here as false and returns at once.
void Editor::onKillChanged (bool state)
{
    // One click clears the delay once; clicks while it is on don't prolong it.
    if (! state || killRelease != nullptr)
        return;

    // A non-null killRelease marks the release as pending, which is what turns further clicks
    // away.
    killRelease = std::make_unique<utilities::CallOnceAfter> (killReleaseMilliseconds, [this] {
        // Off first: the switch's callback must see no release pending.
        auto pending = std::move (killRelease);
        // Switching off may call onKillChanged again; with state false it does nothing.
        killSwitch->setToggleState (false, false);
        // pending owns the CallOnceAfter that is running this callback and keeps it until the
        // closing brace, after the switch has gone off. The call only counts as a use of the
        // variable.
        juce::ignoreUnused (pending);
    });
}

//==============================================================================
void Editor::resized()
{
    products::placeBackground (background, *this);

    // The dialog covers the whole framework editor and not just this component. Without such an
    // editor above this one, it keeps the bounds it had.
    if (auto* editor = gui::utilities::findAudioProcessorEditor (*this))
        maxDelayDialog->setBounds (0, 0, editor->getWidth(), editor->getHeight());

    placeControls();
}

// The rectangles come from the skin by key and not from this component's size, so a key has to
// match the skin's name for that control.
void Editor::placeControls()
{
    const auto place = [] (juce::Component& component, std::string_view key) { component.setBounds (skinRectangle (key)); };

    place (*curveBoard, "curve_board");
    place (*algorithm, "algorithm_choice");
    products::placeLevelKnob (*inputLevel, "input_level");
    place (*zeroLatencySwitch, "zero_latency");
    gridSwitches->place();
    modifiers->place();
    place (*feedback, "feedback");
    place (*feedbackTypeSwitch, "feedback_type");
    place (*feedbackLowPass, "feedback_lo_pass");
    place (*feedbackHighPass, "feedback_hi_pass");
    place (*highPassIcon, "feedback_hi_icon");
    place (*lowPassIcon, "feedback_lo_icon");
    place (*overFeedbackSwitch, "feedback_over");
    place (*crossFeedSwitch, "feedback_xfeed");
    place (*killSwitch, "feedback_kill");
    place (*mixLockSwitch, "mix_lock");
    place (*dryWet, "dry_wet");
    products::placeLevelKnob (*outputLevel, "output_level");
    // The closed rectangle applies only to a collapsible board that is not shown; a board that
    // cannot collapse takes the open one whatever its state. The choice is made only here, so the
    // bounds change only when this runs again after the board opens or closes.
    place (*modulationBoard, collapsible && ! modulationBoard->isShown() ? "modulation_board_closed" : "modulation_board_open");
}
} // namespace velqo
