#include "vismeran/editor/Editor.h"

#include "common/tempo/BlurCurveValues.h"
#include "core/parameters/RangedValueNodes.h"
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
    using gui::components::ToggleButton;

    ToggleButton::Style makeStyle (std::string_view onImage, std::string_view offImage)
    {
        return ToggleButton::Style (onImage, offImage);
    }

    /** The switches in the product's primary colours. */
    void setPrimaryColours (ToggleButton& toggle)
    {
        toggle.setStyle ("active_toggle", "inactive_toggle", "active_icon", "inactive_icon");
    }

    void setSecondaryColours (ToggleButton& toggle)
    {
        toggle.setStyle ("active_toggle_secondary", "inactive_toggle_secondary", "active_icon_secondary", "inactive_icon_secondary");
    }

    juce::Rectangle<int> scaled (std::string_view key)
    {
        return gui::scaleBounds (gui::getSkinBounds (key));
    }

    /** A curve rebuilt without runs of points at one x: each run keeps its
        first point. */
    utilities::Curve withoutRepeatedX (const utilities::Curve& curve)
    {
        utilities::Curve result;

        for (const auto& point : curve)
            if (result.empty() || result[result.size() - 1].x != point.x)
                result.push_back (point);

        return result;
    }

    constexpr int envelopePoints = 51;
} // namespace

Editor::Editor (bool isCollapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepEnabled, juce::ValueTree regularNode,
                juce::ValueTree tripletNode, juce::ValueTree dottedNode, juce::ValueTree pitchSteppingNode, juce::Value mixLockValue,
                VELQOAudioProcessor::CurveCallback curveEdited, VELQOAudioProcessor::FetchCallback fetchCurveDisplay,
                VELQOAudioProcessor::FetchCallback fetchSpreadDisplay, VELQOAudioProcessor::GridValuesCallback gridValues,
                VELQOAudioProcessor::CurveGridCallback curveGrid, std::function<bool()> consumeCurvesChanged,
                VELQOAudioProcessor& processorToUse)
    : collapsible (isCollapsible),
      processor (processorToUse),
      parameterTree (processorToUse.getAudioParameterValueTree()),
      background ("background", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop),
      makeGridValues (std::move (gridValues)),
      setCurveGrid (std::move (curveGrid)),
      curveInvertIcon ("curve_invert", "icon_colour_hinting"),
      curveShiftIcon ("curve_shift", "icon_colour_hinting"),
      curveSkewIcon ("curve_skew", "icon_colour_hinting"),
      gainIcon ("gain", "icon_colour_hinting"),
      highPassIcon ("high_pass", "icon_colour_hinting"),
      lowPassIcon ("low_pass", "icon_colour_hinting"),
      dryWetLabel ("Dry/Wet"),
      envelopePreview ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }, gui::getSkinColour ("icon_colour_hinting"), std::nullopt, 2.5f, false, false),
      invertSpreadIcon ("spread", "icon_colour_hinting"),
      shiftSpreadIcon ("spread", "icon_colour_hinting"),
      skewSpreadIcon ("spread", "icon_colour_hinting")
{
    auto& undoManager = processor.getUndoManager();
    auto& manager = processor.getParameterManager();
    const auto find = [&manager] (Parameters which) { return manager.getParameter (static_cast<int> (which)); };

    algorithm = std::make_unique<gui::components::TripleChoice> (*find (Algorithm), "algorithm_percussive", "algorithm_mixed",
                                                                 "algorithm_tonal", &undoManager);

    inputLevel = makeKnob (InputLevel, "knob_tertiary", juce::String ("Input"), juce::String ("-Inf"));
    invertCurve = makeKnob (InvertCurve, "knob_primary", juce::String ("Invert"));
    shiftCurve = makeKnob (ShiftCurve, "knob_primary", juce::String ("Shift"));
    skewCurve = makeKnob (SkewCurve, "knob_primary", juce::String ("Skew"));
    invertSpread = makeKnob (InvertSpread, "knob_primary");
    shiftSpread = makeKnob (ShiftSpread, "knob_primary");
    skewSpread = makeKnob (SkewSpread, "knob_primary");

    envelope = makeKnob (Envelope, "knob_secondary", juce::String ("Envelope"));
    pitchShift = makeKnob (PitchShift, "knob_secondary", juce::String ("Pitch Shift"));
    gain = makeKnob (Gain, "knob_secondary");
    lowPass = makeKnob (LowPass, "knob_secondary");
    highPass = makeKnob (HighPass, "knob_secondary");
    dryWet = makeKnob (DryWet, "knob_primary");
    outputLevel = makeKnob (OutputLevel, "knob_tertiary", juce::String ("Output"), juce::String ("-Inf"));

    resetButton = std::make_unique<gui::components::ImageButton> ("Reset", "reset");
    resetButton->setColourKey ("icon_colour_hinting");

    stepMode = std::make_unique<Toggle> (std::move (stepEnabled), &undoManager, makeStyle ("stepmode_grid", "stepmode_free"), "");
    gridRegular = std::make_unique<Toggle> (std::move (regularNode), &undoManager, makeStyle ("grid_a", "grid_a"), "");
    gridTriplet = std::make_unique<Toggle> (std::move (tripletNode), &undoManager, makeStyle ("grid_b", "grid_b"), "");
    gridDotted = std::make_unique<Toggle> (std::move (dottedNode), &undoManager, makeStyle ("grid_c", "grid_c"), "");
    lushMode = makeParameterToggle (LushMode, makeStyle ("lush_mode", "lush_mode"));
    direction = makeParameterToggle (Direction, makeStyle ("arrow_right", "arrow_left"));
    freeze = makeParameterToggle (Freeze, makeStyle ("freeze", "freeze"));
    pitchStepLock = std::make_unique<Toggle> (std::move (pitchSteppingNode), &undoManager, makeStyle ("stepping", "stepping"), "");
    mixLock = std::make_unique<Toggle> (std::move (mixLockValue), makeStyle ("lock", "lock"), "");

    curveBoard = std::make_unique<gui::components::CurveBoard> (
        &undoManager, curveBoardTree,
        std::array { find (CurveBoard_Solo_A), find (CurveBoard_Solo_B), find (CurveBoard_Solo_C), find (CurveBoard_Solo_D) },
        std::pair { find (CurveBoard_Position_X), find (CurveBoard_Position_Y) }, std::move (curveEdited),
        std::move (fetchCurveDisplay), std::move (fetchSpreadDisplay), std::move (consumeCurvesChanged),
        [this] (float v) { return toStored (v); }, [this] (float y) { return fromStored (y); });
    curveBoard->getInfoText = [this] (juce::Point<float> point, juce::String& text) { processor.formatCurvePointTextBlur (point, text); };
    curveBoard->onChange = [this] { refreshGrid(); };

    addChildren();

    applyLushMode (lushMode->getToggleState());
    updateEnvelopePreview();
    applyPitchStepLock (pitchStepLock->getToggleState(), false);
    updateGrid();
}

Editor::~Editor() = default;

std::unique_ptr<gui::components::Slider> Editor::makeKnob (Parameters which, std::string_view filmstrip, std::optional<juce::String> title,
                                                           std::optional<juce::String> textAtMinimum)
{
    auto* knobParameter = processor.getParameterManager().getParameter (static_cast<int> (which));
    auto& state = parameterTree.findStateForParameter (knobParameter->getParameterID());
    return std::make_unique<Slider> (*knobParameter, Slider::Style::knob, filmstrip, state, std::move (title), std::move (textAtMinimum));
}

std::unique_ptr<gui::components::ToggleButton> Editor::makeParameterToggle (Parameters which, const Toggle::Style& style)
{
    auto* toggleParameter = processor.getParameterManager().getParameter (static_cast<int> (which));
    auto toggle = std::make_unique<Toggle> (*toggleParameter, style, true, false, &processor.getUndoManager());
    gui::utilities::setModulatable (*toggle, false);
    return toggle;
}

void Editor::addChildren()
{
    using gui::utilities::setModulatable;
    using gui::utilities::setRandomisable;

    addAndMakeVisible (background);

    inputLevel->setTooltip ("#Adjusts the input level in dB");
    setModulatable (*inputLevel, false);
    addAndMakeVisible (*inputLevel);

    algorithm->setTooltip ("#Changes the algorithm to better suit your input type: Percussive / Mixed / Tonal");
    setRandomisable (*algorithm, false);
    setModulatable (*algorithm, false);
    algorithm->onChange = [this] {
        // Picking an algorithm is a request to leave Lush Mode.
        if (algorithm->isActive())
            return;

        auto* lush = processor.getParameterManager().getParameter (static_cast<int> (LushMode));
        lush->beginChangeGesture();
        lush->setValueNotifyingHost (0.0f);
        lush->endChangeGesture();
    };
    addAndMakeVisible (*algorithm);

    setPrimaryColours (*stepMode);
    stepMode->setTooltip ("#Switch between stepped Curves or free Curves");
    gui::utilities::setModulatable (*stepMode, false);
    addAndMakeVisible (*stepMode);

    const std::array<std::pair<Toggle*, const char*>, 3> noteTypes {
        std::pair { gridRegular.get(), "#Regular\nAdds regular note types to the grid. The grid is turned off if none of the note types are activated." },
        std::pair { gridTriplet.get(), "#Triplet\nAdds triplet note types to the grid. The grid is turned off if none of the note types are activated." },
        std::pair { gridDotted.get(), "#Dotted\nAdds dotted note types to the grid. The grid is turned off if none of the note types are activated." }
    };

    for (const auto& [toggle, tooltip] : noteTypes)
    {
        setPrimaryColours (*toggle);
        toggle->setTooltip (tooltip);
        setModulatable (*toggle, false);
        addAndMakeVisible (*toggle);
    }

    // One vertical group: regular on top, triplet in the middle, dotted below.
    gridRegular->setFlags (true, true, false, false);
    gridTriplet->setFlags (false, false, false, false);
    gridDotted->setFlags (false, false, true, true);

    for (auto* icon : { &invertSpreadIcon, &shiftSpreadIcon, &skewSpreadIcon, &curveInvertIcon, &curveShiftIcon, &curveSkewIcon,
                        &gainIcon, &highPassIcon, &lowPassIcon })
        addAndMakeVisible (*icon);

    dryWetLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (dryWetLabel);

    resetButton->setTooltip ("#Reset Curve Modifiers");
    resetButton->onClick = [this] { resetCurveModifiers(); };
    addAndMakeVisible (*resetButton);

    const std::array<std::pair<Slider*, const char*>, 6> modifiers {
        std::pair { invertCurve.get(), "#Invert Curve" },
        std::pair { shiftCurve.get(), "#Shift Curve" },
        std::pair { skewCurve.get(), "#Skew Curve" },
        std::pair { invertSpread.get(), "#Spread Invert\nSets an offset for the right channel for Stereo FX" },
        std::pair { shiftSpread.get(), "#Spread Shift\nSets an offset for the right channel for Stereo FX" },
        std::pair { skewSpread.get(), "#Spread Skew\nSets an offset for the right channel for Stereo FX" }
    };

    for (const auto& [knob, tooltip] : modifiers)
    {
        knob->setTooltip (tooltip);
        setRandomisable (*knob, true);
        knob->hideTextBox();
        addAndMakeVisible (*knob);
    }

    setPrimaryColours (*lushMode);
    lushMode->setTooltip ("#Lush Mode\nSwitches to a special type of algorithm for washes of lush ambience and reverb type of sounds.");
    lushMode->onToggle = [this] (bool lushOn) { applyLushMode (lushOn); };
    addAndMakeVisible (*lushMode);

    addAndMakeVisible (envelopePreview);

    envelope->setTooltip ("#Applies an envelope to the blurred sounds. From the mid position (no envelope) you can dial in more "
                          "exponential decay (left) or more exponential attack (right).");
    setRandomisable (*envelope, true);
    envelope->hideTextBox();
    envelope->onValueChanged = [this] (float) { updateEnvelopePreview(); };
    addAndMakeVisible (*envelope);

    setSecondaryColours (*pitchStepLock);
    pitchStepLock->setOutlineWhenOff();
    pitchStepLock->setTooltip ("#Pitch Shift Step Lock\nLocks the pitch shift knob to whole semitone steps.");
    setModulatable (*pitchStepLock, false);
    pitchStepLock->onToggle = [this] (bool locked) { applyPitchStepLock (locked, true); };
    addAndMakeVisible (*pitchStepLock);

    pitchShift->setTooltip ("#Shift the pitch from -24 up to 24 semitones");
    pitchShift->setTextColourKey ("edit_text_colour_primary");
    setRandomisable (*pitchShift, true);
    pitchShift->textFromValueFunction = [range = pitchShift->getParameter().getValueRangeRef().getRange()] (double normalised) {
        return formatSemitones (range.convertFrom0to1 (static_cast<float> (normalised)));
    };
    pitchShift->initialise();
    addAndMakeVisible (*pitchShift);

    const std::array<std::pair<Slider*, const char*>, 3> wetControls {
        std::pair { gain.get(), "#Changes the gain of the wet signal" },
        std::pair { lowPass.get(), "#Low-Pass filter" },
        std::pair { highPass.get(), "#High-Pass filter" }
    };

    for (const auto& [knob, tooltip] : wetControls)
    {
        knob->setTooltip (tooltip);
        setRandomisable (*knob, true);
        knob->hideTextBox();
        addAndMakeVisible (*knob);
    }

    direction->setStyle ("inactive_toggle_secondary", "inactive_toggle_secondary", "inactive_icon_secondary", "inactive_icon_secondary");
    direction->setTooltip ("#Direction\nChanges the blur direction between normal and reversed.");
    addAndMakeVisible (*direction);

    setSecondaryColours (*freeze);
    freeze->setTooltip ("#Freeze\nDeactivates blurring and simply freezes the spectral snapshots.");
    addAndMakeVisible (*freeze);

    setSecondaryColours (*mixLock);
    mixLock->setOutlineWhenOff();
    mixLock->setTooltip ("#MixLock\nIgnores changes to DryWet when loading a preset.");
    setModulatable (*mixLock, false);
    addAndMakeVisible (*mixLock);

    dryWet->setTooltip ("#DryWet\nAdjusts the mix between dry (Input) and wet (FX)");
    setRandomisable (*dryWet, true);
    dryWet->hideTextBox();
    addAndMakeVisible (*dryWet);

    outputLevel->setTooltip ("#Adjusts the output level in dB");
    setModulatable (*outputLevel, false);
    addAndMakeVisible (*outputLevel);

    addAndMakeVisible (*curveBoard);

    for (auto* toggle : { stepMode.get(), gridRegular.get(), gridTriplet.get(), gridDotted.get() })
        toggle->onToggle = [this] (bool) { updateGrid(); };
}

//==============================================================================
Editor::NoteTypes Editor::readNoteTypes() const
{
    return { gridRegular->getToggleState(), gridTriplet->getToggleState(), gridDotted->getToggleState() };
}

float Editor::toStored (float curveValue)
{
    const auto types = readNoteTypes();

    if (types.any() && makeGridValues != nullptr)
        makeGridValues (gridList, types.regular, types.triplet, types.dotted);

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
    const auto step = stepMode->getToggleState();
    const auto types = readNoteTypes();

    if (step)
        for (std::size_t i = 0; i < gui::components::CurveBoard::numCurves; ++i)
            curveBoard->setCurve (i, withoutRepeatedX (curveBoard->getCurve (i)));

    curveBoard->getEditor().setStepMode (step);

    if (! types.any())
    {
        curveBoard->setGrid ({});
        setCurveGrid (step, std::nullopt);
        return;
    }

    makeGridValues (gridList, types.regular, types.triplet, types.dotted);
    curveBoard->setGrid (gridList);
    setCurveGrid (step, &gridList);
}

void Editor::refreshGrid()
{
    const auto types = readNoteTypes();

    if (types.any())
    {
        makeGridValues (gridList, types.regular, types.triplet, types.dotted);
        curveBoard->getEditor().setGrid (gridList);
    }

    for (std::size_t i = 0; i < gui::components::CurveBoard::numCurves; ++i)
        curveBoard->setCurve (i, curveBoard->getCurve (i));

    curveBoard->getEditor().setCurve (curveBoard->getCurve (static_cast<std::size_t> (curveBoard->getActiveCurve())));
}

//==============================================================================
void Editor::applyLushMode (bool lushOn)
{
    algorithm->setActive (! lushOn);
    algorithm->update();
    algorithm->repaint();
}

void Editor::applyPitchStepLock (bool locked, bool snap)
{
    const auto numSteps = pitchShift->getParameter().getValueRangeRef().getNumSteps();
    const auto step = locked ? 1.0f / 48.0f : (numSteps > 0 ? 1.0f / static_cast<float> (numSteps) : 0.0f);
    pitchShift->setInterval (step, snap);
}

void Editor::resetCurveModifiers()
{
    processor.getUndoManager().beginNewTransaction();
    auto& manager = processor.getParameterManager();

    for (const auto which : { InvertCurve, InvertSpread, ShiftCurve, ShiftSpread, SkewCurve, SkewSpread })
    {
        auto* modifier = manager.getParameter (static_cast<int> (which));
        modifier->beginChangeGesture();
        modifier->setValueNotifyingHost (modifier->getDefaultValue());
        modifier->endChangeGesture();
    }
}

juce::String Editor::formatSemitones (float semitones)
{
    auto rounded = std::round (static_cast<double> (semitones) * 100.0) / 100.0;

    // A value just below 0 rounds to -0, which would read "-0.00".
    if (rounded == 0.0)
        rounded = 0.0;

    return juce::String::formatted ("%+.2f", rounded);
}

Editor::Curve Editor::makeEnvelopePreview (float knobValue)
{
    const auto e = 2.0f * knobValue - 1.0f;
    const auto strength = std::abs (e);
    Curve preview;

    if (e == 0.0f)
    {
        preview.push_back ({ 0.0f, 1.0f });
        preview.push_back ({ 1.0f, 1.0f });
    }
    else if (strength <= 0.75f)
    {
        const auto a = std::pow (1.0f - strength / 0.75f, 2.0f);
        preview.push_back ({ 0.0f, e < 0.0f ? 1.0f : a });
        preview.push_back ({ 1.0f, e < 0.0f ? a : 1.0f });
    }
    else
    {
        const auto p = (strength - 0.75f) * 12.0f + 1.0f;

        for (int i = 0; i < envelopePoints; ++i)
        {
            const auto x = static_cast<float> (i) / static_cast<float> (envelopePoints - 1);
            preview.push_back ({ x, std::pow (e < 0.0f ? 1.0f - x : x, p) });
        }
    }

    auto low = 1.0f, high = 0.0f;

    for (const auto& point : preview)
    {
        low = std::min (low, point.y);
        high = std::max (high, point.y);
    }

    const auto shift = 0.5f - (low + high) / 2.0f;

    for (auto& point : preview)
        point.y += shift;

    return preview;
}

void Editor::updateEnvelopePreview()
{
    envelopePreview.setCurve (makeEnvelopePreview (static_cast<float> (envelope->getValue())));
    envelopePreview.repaint();
}

//==============================================================================
void Editor::placeKnob (Slider& knob, std::string_view key, std::string_view valueKey, std::string_view knobKey,
                        std::string_view labelKey)
{
    knob.setLayout (scaled (key), scaled (valueKey), scaled (knobKey), scaled (labelKey));
}

void Editor::resized()
{
    background.setBounds (getLocalBounds());
    background.sourceArea = gui::getSkinBounds ("plugin_background");
    background.lookAndFeelChanged();

    curveBoard->setBounds (scaled ("curve_board"));
    lushMode->setBounds (scaled ("lush_mode"));
    algorithm->setBounds (scaled ("algorithm_choice"));
    placeKnob (*inputLevel, "input_level", "level_textentry", "level_slider", "level_label");
    curveInvertIcon.setBounds (scaled ("invert_curve_icon"));
    curveShiftIcon.setBounds (scaled ("shift_curve_icon"));
    curveSkewIcon.setBounds (scaled ("skew_curve_icon"));
    stepMode->setBounds (scaled ("step_mode"));
    gridRegular->setBounds (scaled ("grid_regular"));
    gridTriplet->setBounds (scaled ("grid_tripled"));
    gridDotted->setBounds (scaled ("grid_dotted"));
    invertCurve->setBounds (scaled ("invert_curve"));
    shiftCurve->setBounds (scaled ("shift_curve"));
    skewCurve->setBounds (scaled ("skew_curve"));
    invertSpreadIcon.setBounds (scaled ("invert_spread_icon"));
    invertSpread->setBounds (scaled ("invert_spread"));
    shiftSpreadIcon.setBounds (scaled ("shift_spread_icon"));
    shiftSpread->setBounds (scaled ("shift_spread"));
    skewSpreadIcon.setBounds (scaled ("skew_spread_icon"));
    skewSpread->setBounds (scaled ("skew_spread"));
    resetButton->setBounds (scaled ("reset_curve_controls"));
    direction->setBounds (scaled ("direction"));
    freeze->setBounds (scaled ("freeze"));
    envelopePreview.setBounds (scaled ("envelope_curve"));
    envelope->setBounds (scaled ("envelope"));
    pitchStepLock->setBounds (scaled ("pitch_stepping"));
    pitchShift->setBounds (scaled ("pitch_shift"));
    gainIcon.setBounds (scaled ("gain_icon"));
    highPassIcon.setBounds (scaled ("high_pass_icon"));
    lowPassIcon.setBounds (scaled ("low_pass_icon"));
    gain->setBounds (scaled ("gain"));
    lowPass->setBounds (scaled ("low_pass"));
    highPass->setBounds (scaled ("high_pass"));
    dryWetLabel.setBounds (scaled ("dry_wet_label"));
    mixLock->setBounds (scaled ("mix_lock"));
    dryWet->setBounds (scaled ("dry_wet"));
    placeKnob (*outputLevel, "output_level", "output_level_textentry", "output_level_slider", "output_level_label");
}
} // namespace velqo
