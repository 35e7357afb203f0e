/*
 * Builds the plug-in's editor surface and ties its controls to the processor. The constructor
 * makes the controls first, then addChildren wires their callbacks and stacks them, and only then
 * are the starting states of Lush Mode, the envelope preview and the pitch lock applied. Curve
 * heights pass through toStored and fromStored, which hand the conversion to the processor; the
 * note-type nodes shared with the grid switches decide the stored form. A change on the board
 * comes back through refreshGrid, which renews the grid and reloads the edited curve. Layout
 * happens in resized, which needs the finished set of controls.
 */
#include "vismeran/editor/Editor.h"

#include "common/tempo/BlurCurveValues.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <algorithm>
#include <cmath>

namespace velqo
{
namespace
{
    // Both ends count, so 51 points give 50 steps of 0.02 and the last point lies exactly at x =
    // 1.
    constexpr int envelopePoints = 51;

    /** The direction switch shows its arrow the same in both states. */
    constexpr products::SwitchColours directionColours { "inactive_toggle_secondary", "inactive_toggle_secondary",
                                                         "inactive_icon_secondary", "inactive_icon_secondary" };

    // The order is regular, triplet, dotted, the same as in noteTypeNodes and in the switch array
    // built by the constructor; the three must stay in step because they are matched by index.
    const char* const noteTypeTooltips[] {
        "#Regular\nAdds regular note types to the grid. The grid is turned off if none of the note types are activated.",
        "#Triplet\nAdds triplet note types to the grid. The grid is turned off if none of the note types are activated.",
        "#Dotted\nAdds dotted note types to the grid. The grid is turned off if none of the note types are activated."
    };
} // namespace

// The node arguments are handles to shared tree data, so copying or moving one leaves the setting
// itself where it is. The callbacks are moved into the board and the grid switches, and must not
// be used here after that.
Editor::Editor (bool isCollapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepEnabled, juce::ValueTree regularNode,
                juce::ValueTree tripletNode, juce::ValueTree dottedNode, juce::ValueTree pitchSteppingNode, juce::Value mixLockValue,
                VELQOAudioProcessor::CurveCallback curveEdited, VELQOAudioProcessor::FetchCallback fetchCurveDisplay,
                VELQOAudioProcessor::FetchCallback fetchSpreadDisplay, VELQOAudioProcessor::GridValuesCallback makeGridValues,
                VELQOAudioProcessor::CurveGridCallback setCurveGrid, std::function<bool()> consumeCurvesChanged,
                VELQOAudioProcessor& processorToUse)
    : collapsible (isCollapsible),
      processor (processorToUse),
      parameterTree (processorToUse.getAudioParameterValueTree()),
      background ("background", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop),
      modulationBoard (processorToUse.getParameterManager(),
                       utilities::getChild (processorToUse.getAudioParameterValueTree().getState(), velqo::modulationBoard),
                       utilities::getChild (processorToUse.getStateTree(), velqo::globalSettings), isCollapsible,
                       processorToUse.getUndoManager()),
      noteTypeNodes { regularNode, tripletNode, dottedNode },
      gainIcon ("gain", "icon_colour_hinting"),
      highPassIcon ("high_pass", "icon_colour_hinting"),
      lowPassIcon ("low_pass", "icon_colour_hinting"),
      dryWetLabel ("Dry/Wet"),
      envelopePreview ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }, gui::getSkinColour ("icon_colour_hinting"), std::nullopt, 2.5f, false, false)
{
    auto* undoManager = &processor.getUndoManager();
    auto& manager = processor.getParameterManager();
    // The result is dereferenced without a check below, so the parameter manager must already hold
    // each parameter asked for here.
    const auto find = [&manager] (Parameters which) { return manager.getParameter (static_cast<int> (which)); };

    algorithm = std::make_unique<gui::components::TripleChoice> (*find (Algorithm), "algorithm_percussive", "algorithm_mixed",
                                                                 "algorithm_tonal", undoManager);
    inputLevel = products::makeLevelKnob (parameterTree, getParameterID (InputLevel), "Input", "#Adjusts the input level in dB");

    envelope = makeKnob (Envelope, "knob_secondary",
                         "#Applies an envelope to the blurred sounds. From the mid position (no envelope) you can dial in more "
                         "exponential decay (left) or more exponential attack (right).",
                         juce::String ("Envelope"));
    pitchShift = makeKnob (PitchShift, "knob_secondary", "#Shift the pitch from -24 up to 24 semitones", juce::String ("Pitch Shift"));
    gain = makeKnob (Gain, "knob_secondary", "#Changes the gain of the wet signal");
    lowPass = makeKnob (LowPass, "knob_secondary", "#Low-Pass filter");
    highPass = makeKnob (HighPass, "knob_secondary", "#High-Pass filter");
    dryWet = makeKnob (DryWet, "knob_primary", "#DryWet\nAdjusts the mix between dry (Input) and wet (FX)");
    outputLevel = products::makeLevelKnob (parameterTree, getParameterID (OutputLevel), "Output", "#Adjusts the output level in dB");

    lushMode = makeSwitch (LushMode, "lush_mode", {}, products::primarySwitchColours,
                           "#Lush Mode\nSwitches to a special type of algorithm for washes of lush ambience and reverb type of sounds.");
    direction = makeSwitch (Direction, "arrow_right", "arrow_left", directionColours,
                            "#Direction\nChanges the blur direction between normal and reversed.");
    freeze = makeSwitch (Freeze, "freeze", {}, products::secondarySwitchColours,
                         "#Freeze\nDeactivates blurring and simply freezes the spectral snapshots.");
    // This switch writes a node of the state instead of a host parameter, which is why it doesn't
    // go through makeSwitch.
    pitchStepLock = products::makeSettingSwitch (std::move (pitchSteppingNode), undoManager, "stepping", {},
                                                 products::secondarySwitchColours,
                                                 "#Pitch Shift Step Lock\nLocks the pitch shift knob to whole semitone steps.");
    pitchStepLock->setOutlineWhenOff();

    // The lock is bound to a juce::Value, not to a parameter, and is marked as not modulatable
    // further down.
    mixLock = std::make_unique<Toggle> (std::move (mixLockValue), Toggle::Style ("lock", "lock"), "#MixLock\nIgnores changes to DryWet when loading a preset.");
    const auto& mixColours = products::secondarySwitchColours;
    mixLock->setStyle (mixColours.onBackground, mixColours.offBackground, mixColours.onIcon, mixColours.offIcon);
    mixLock->setTooltip ("#MixLock\nIgnores changes to DryWet when loading a preset.");
    mixLock->setOutlineWhenOff();
    gui::utilities::setModulatable (*mixLock, false);

    // The two conversion lambdas read noteTypeNodes through this. Those nodes are set in the
    // initialiser list, so the board can convert heights as soon as it is built, before the grid
    // switches exist.
    curveBoard = std::make_unique<gui::components::CurveBoard> (
        undoManager, curveBoardTree,
        std::array { find (CurveBoard_Solo_A), find (CurveBoard_Solo_B), find (CurveBoard_Solo_C), find (CurveBoard_Solo_D) },
        std::pair { find (CurveBoard_Position_X), find (CurveBoard_Position_Y) }, std::move (curveEdited),
        std::move (fetchCurveDisplay), std::move (fetchSpreadDisplay), std::move (consumeCurvesChanged),
        [this] (float v) { return toStored (v); }, [this] (float y) { return fromStored (y); });
    curveBoard->getInfoText = [this] (juce::Point<float> point, juce::String& text) { processor.formatCurvePointTextBlur (point, text); };
    // refreshGrid dereferences gridSwitches, which is made further down, so the board must not
    // report a change before the constructor has got that far.
    curveBoard->onChange = [this] { refreshGrid(); };

    curveModifiers = std::make_unique<products::CurveModifiers> (parameterTree, std::nullopt);

    // The nodes are moved out here, but noteTypeNodes keeps its own handles to the same data. A
    // click on one of these switches is therefore seen by the next call of readNoteTypes.
    std::array<products::CurveGridSwitches::GridSwitch, 3> noteTypes {
        products::CurveGridSwitches::GridSwitch { std::move (regularNode), "grid_a", noteTypeTooltips[0], "grid_regular" },
        products::CurveGridSwitches::GridSwitch { std::move (tripletNode), "grid_b", noteTypeTooltips[1], "grid_tripled" },
        products::CurveGridSwitches::GridSwitch { std::move (dottedNode), "grid_c", noteTypeTooltips[2], "grid_dotted" }
    };
    // The board is passed by reference, so it has to be built before this object.
    gridSwitches = std::make_unique<products::CurveGridSwitches> (
        *curveBoard, undoManager, std::move (stepEnabled), std::move (noteTypes), false, std::move (makeGridValues),
        [setGrid = std::move (setCurveGrid)] (bool step, const Grid* grid) {
            // No grid is passed on as an empty optional. Wrapping the null pointer directly would
            // give an optional that holds a value, and the receiver would take it for a grid.
            setGrid (step, grid != nullptr ? std::optional<const Grid*> (grid) : std::nullopt);
        });

    // The grid switches and the curve modifiers are dereferenced in there, so all controls must
    // have been made by now.
    addChildren();

    // The handlers set in addChildren deal with later changes; these calls bring the algorithm
    // choice, the preview and the pitch knob in line with the values found at opening.
    applyLushMode (lushMode->getToggleState());
    updateEnvelopePreview();
    products::applySemitoneLock (*pitchShift, pitchStepLock->getToggleState());
    // Started last, when the board, its callbacks and the child components are all in place.
    gridSwitches->start();
}

// Members are destroyed in reverse order of declaration, so the grid switches go before the curve
// board they were given a reference to.
Editor::~Editor() = default;

// Knobs made here are marked as randomisable. The input and output level knobs are made by
// makeLevelKnob instead and don't get that mark in this class.
std::unique_ptr<gui::components::Slider> Editor::makeKnob (Parameters which, std::string_view filmstrip, const juce::String& tooltip,
                                                           std::optional<juce::String> title)
{
    auto knob = products::makeKnob (parameterTree, getParameterID (which), filmstrip, tooltip, std::move (title));
    gui::utilities::setRandomisable (*knob, true);
    return knob;
}

// The enum value serves as the parameter's index in the manager. Use this only for switches backed
// by a parameter; the pitch lock and the mix lock have other backing and are built separately.
std::unique_ptr<gui::components::ToggleButton> Editor::makeSwitch (Parameters which, std::string_view onImage, std::string_view offImage,
                                                                   const products::SwitchColours& colours, const juce::String& tooltip)
{
    auto* switchParameter = processor.getParameterManager().getParameter (static_cast<int> (which));
    return products::makeParameterSwitch (*switchParameter, &processor.getUndoManager(), onImage, offImage, colours, tooltip);
}

// The order of the calls is the stacking order, since JUCE paints later children over earlier
// ones: the background comes first and the modulation board last. The callbacks between the
// controls are set here as well.
void Editor::addChildren()
{
    addAndMakeVisible (background);
    addAndMakeVisible (*inputLevel);

    algorithm->setTooltip ("#Changes the algorithm to better suit your input type: Percussive / Mixed / Tonal");
    gui::utilities::setRandomisable (*algorithm, false);
    gui::utilities::setModulatable (*algorithm, false);
    // This also has to arrive while the choice is shown as inactive, because chooseAlgorithm uses
    // exactly that case to leave Lush Mode.
    algorithm->onChange = [this] { chooseAlgorithm(); };
    addAndMakeVisible (*algorithm);

    gridSwitches->addTo (*this);

    for (auto& icon : curveModifiers->spreadIcons)
        addAndMakeVisible (*icon);

    for (auto& icon : curveModifiers->curveIcons)
        addAndMakeVisible (*icon);

    addAndMakeVisible (gainIcon);
    addAndMakeVisible (highPassIcon);
    addAndMakeVisible (lowPassIcon);

    dryWetLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (dryWetLabel);
    addAndMakeVisible (*curveModifiers->reset);

    for (auto* knobs : { &curveModifiers->curveKnobs, &curveModifiers->spreadKnobs })
        for (auto& knob : *knobs)
            addAndMakeVisible (*knob);

    // Every change of the switch ends up in applyLushMode, including the one that chooseAlgorithm
    // causes by writing the parameter.
    lushMode->onToggle = [this] (bool lushOn) { applyLushMode (lushOn); };
    addAndMakeVisible (*lushMode);

    addAndMakeVisible (envelopePreview);
    envelope->hideTextBox();
    // The passed value is ignored; the preview reads the knob again, so the same method also
    // serves for the first drawing.
    envelope->onValueChanged = [this] (float) { updateEnvelopePreview(); };
    addAndMakeVisible (*envelope);

    pitchStepLock->onToggle = [this] (bool locked) { products::applySemitoneLock (*pitchShift, locked); };
    addAndMakeVisible (*pitchStepLock);

    pitchShift->setTextColourKey ("edit_text_colour_primary");
    // The range is copied into the lambda, so the text doesn't depend on the parameter later on.
    // With a linear range of -24 to 24, a normalised 0.75 is shown as 12 semitones.
    pitchShift->setValueToText ([range = pitchShift->getParameter().getValueRangeRef().getRange()] (double normalised) {
        return products::formatSemitones (range.convertFrom0to1 (static_cast<float> (normalised)));
    });
    addAndMakeVisible (*pitchShift);

    for (auto* knob : { gain.get(), lowPass.get(), highPass.get() })
    {
        knob->hideTextBox();
        addAndMakeVisible (*knob);
    }

    addAndMakeVisible (*direction);
    addAndMakeVisible (*freeze);
    addAndMakeVisible (*mixLock);
    dryWet->hideTextBox();
    addAndMakeVisible (*dryWet);
    addAndMakeVisible (*outputLevel);
    addAndMakeVisible (*curveBoard);
    // Last, so that the open board lies over everything.
    addAndMakeVisible (modulationBoard);
}

//==============================================================================
Editor::NoteTypes Editor::readNoteTypes() const
{
    // Read from the nodes at each call and not cached, so a conversion uses the switches as they
    // stand at that moment. The indices follow the order regular, triplet, dotted.
    return { utilities::isSwitchOn (noteTypeNodes[0]), utilities::isSwitchOn (noteTypeNodes[1]),
             utilities::isSwitchOn (noteTypeNodes[2]) };
}

float Editor::toStored (float curveValue)
{
    // The same height can be stored in two ways: as seconds with all three types off, or as minus
    // a note index with at least one on. Values stored before a switch changed are not touched
    // here.
    const auto types = readNoteTypes();
    return processor.curveValueToStoredForTypes (curveValue, types.regular, types.triplet, types.dotted);
}

float Editor::fromStored (float stored)
{
    // The processor's own reading: a note index out of range is read as the
    // nearest sound one, never as an error.
    return processor.storedToCurveValue (stored);
}

void Editor::updateGrid()
{
    // The work is left to the grid switches, which hold the board and the callback that hands the
    // grid to the processor.
    gridSwitches->updateGrid();
}

void Editor::refreshGrid()
{
    // The grid is renewed before the curve is reloaded, so that the editor shows the curve against
    // the new lines.
    gridSwitches->refreshGrid();

    // A note keeps its stored text at a new tempo, so no change of the tree
    // brings the edited curve's new heights: reload it.
    auto& board = *curveBoard;
    // The active index must not be negative: the cast would turn -1 into a huge index.
    board.getEditor().setCurve (board.getCurve (static_cast<std::size_t> (board.getActiveCurve())));
}

//==============================================================================
void Editor::applyLushMode (bool lushOn)
{
    // Lush Mode on means the algorithm choice is inactive. This flag is also what chooseAlgorithm
    // tests, so it must follow the switch at all times.
    algorithm->setActive (! lushOn);
    algorithm->update();
    algorithm->repaint();
}

void Editor::chooseAlgorithm()
{
    // Picking an algorithm while Lush Mode overrides it means leaving Lush Mode.
    if (algorithm->isActive())
        return;

    // The active flag is not set here; that is left to the switch's onToggle handler, which keeps
    // the parameter as the one source of the state. The gesture calls around the write let the
    // host record it as one complete user change.
    auto* lush = processor.getParameterManager().getParameter (static_cast<int> (LushMode));
    lush->beginChangeGesture();
    lush->setValueNotifyingHost (0.0f);
    lush->endChangeGesture();
}

// Three shapes are built with heights from 0 to 1 and then moved so that their middle lies at 0.5.
// The knob's 0 to 1 becomes e from -1 to 1, where the sign gives the direction (negative falls,
// positive rises) and the size gives the strength.
Editor::Curve Editor::makeEnvelopePreview (float knobValue)
{
    const auto e = 2.0f * knobValue - 1.0f;
    const auto strength = std::abs (e);
    Curve preview;

    // Reached at a knob value of exactly 0.5. The line at height 1 is moved down to 0.5 by the
    // centring below.
    if (e == 0.0f)
    {
        preview.push_back ({ 0.0f, 1.0f });
        preview.push_back ({ 1.0f, 1.0f });
    }
    else if (strength <= 0.75f)
    {
        // The weak end sinks from 1 to 0 as the strength goes from 0 to 0.75. For a knob at 0.25,
        // e is -0.5 and a is (1 - 0.667) squared, about 0.11, so the line falls from 1 to 0.11 and
        // after centring from about 0.94 to 0.06.
        const auto a = std::pow (1.0f - strength / 0.75f, 2.0f);
        preview.push_back ({ 0.0f, e < 0.0f ? 1.0f : a });
        preview.push_back ({ 1.0f, e < 0.0f ? a : 1.0f });
    }
    else
    {
        // The exponent starts at 1 where the straight line ends and reaches 4 at full strength, so
        // the shape doesn't jump at 0.75: both branches give a full diagonal there. A knob at 0.95
        // gives strength 0.9 and an exponent of 2.8.
        const auto p = (strength - 0.75f) * 12.0f + 1.0f;

        for (int i = 0; i < envelopePoints; ++i)
        {
            const auto x = static_cast<float> (i) / static_cast<float> (envelopePoints - 1);
            // A falling envelope is the rising one mirrored in x. The base stays within 0 to 1, so
            // the power does too.
            preview.push_back ({ x, std::pow (e < 0.0f ? 1.0f - x : x, p) });
        }
    }

    // The start values are the opposite ends of the range, which works because no height lies
    // outside 0 to 1.
    auto low = 1.0f, high = 0.0f;

    for (const auto& point : preview)
    {
        low = std::min (low, point.y);
        high = std::max (high, point.y);
    }

    // A curve that spans the full 0 to 1 gets a shift of 0; only the flatter shapes move.
    const auto shift = 0.5f - (low + high) / 2.0f;

    for (auto& point : preview)
        point.y += shift;

    return preview;
}

void Editor::updateEnvelopePreview()
{
    // The knob's value is taken as normalised, with 0.5 as the middle.
    envelopePreview.setCurve (makeEnvelopePreview (static_cast<float> (envelope->getValue())));
    envelopePreview.repaint();
}

//==============================================================================
void Editor::resized()
{
    using products::skinRectangle;

    // The controls are dereferenced without checks from here on, so the editor must not be given a
    // size before its constructor has finished.
    products::placeBackground (background, *this);

    curveBoard->setBounds (skinRectangle ("curve_board"));
    lushMode->setBounds (skinRectangle ("lush_mode"));
    algorithm->setBounds (skinRectangle ("algorithm_choice"));
    products::placeLevelKnob (*inputLevel, "input_level");
    // The grid switches and the curve modifiers consist of several components each and place these
    // themselves.
    gridSwitches->place();
    curveModifiers->place();
    direction->setBounds (skinRectangle ("direction"));
    freeze->setBounds (skinRectangle ("freeze"));
    envelopePreview.setBounds (skinRectangle ("envelope_curve"));
    envelope->setBounds (skinRectangle ("envelope"));
    pitchStepLock->setBounds (skinRectangle ("pitch_stepping"));
    pitchShift->setBounds (skinRectangle ("pitch_shift"));
    gainIcon.setBounds (skinRectangle ("gain_icon"));
    highPassIcon.setBounds (skinRectangle ("high_pass_icon"));
    lowPassIcon.setBounds (skinRectangle ("low_pass_icon"));
    gain->setBounds (skinRectangle ("gain"));
    lowPass->setBounds (skinRectangle ("low_pass"));
    highPass->setBounds (skinRectangle ("high_pass"));
    dryWetLabel.setBounds (skinRectangle ("dry_wet_label"));
    mixLock->setBounds (skinRectangle ("mix_lock"));
    dryWet->setBounds (skinRectangle ("dry_wet"));
    products::placeLevelKnob (*outputLevel, "output_level", "output_level_textentry", "output_level_slider", "output_level_label");
    // A board that can't collapse always gets the open rectangle. For a collapsible one the choice
    // is made when this method runs, so opening or closing it needs another layout pass to change
    // these bounds.
    modulationBoard.setBounds (skinRectangle (! collapsible || modulationBoard.isShown() ? "modulation_board_open"
                                                                                          : "modulation_board_closed"));
}
} // namespace velqo
