/*
 * Builds the controls from the parameter tree and the setting nodes, links them and places them by
 * skin rectangles. The constructor creates the components first, then adds and connects them, and
 * starts the grid switches at the end. A new range choice sets its legend's limits and has the
 * offset knob rebuild its text; the knob's text callback in turn passes the value to the legend.
 * Curve edits, display pulls and grid changes leave through the callbacks handed in. The processor
 * has to outlive the editor, which keeps a pointer to its parameter tree.
 */
#include "Editor.h"

#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <cmath>

namespace velqo
{
namespace
{
    using gui::components::FourRadio;
    using gui::components::ToggleButton;

    // Entry i of `images` belongs to choice i; the colours are the same for all four buttons.
    std::array<ToggleButton::Style, 4> makeRadioStyles (const std::array<const char*, 4>& images)
    {
        std::array<ToggleButton::Style, 4> styles;
        for (std::size_t i = 0; i < styles.size(); ++i)
        {
            styles[i].onImageKey = images[i];
            styles[i].onColourKey = "legend_active";
            styles[i].offColourKey = "icon_colour_inactive";
        }
        return styles;
    }

    // The id has to name a parameter in the tree, since the pointer found is dereferenced. Images
    // and tooltips follow the order of the choices, with "off" first.
    std::unique_ptr<FourRadio> makeRadio (utilities::AudioParameterValueTree& parameters, const juce::String& parameterId,
                                          const std::array<const char*, 4>& images, std::array<std::string, 4> tooltips,
                                          bool roundLeft)
    {
        auto radio = std::make_unique<FourRadio> (*parameters.getParameter (parameterId), parameters.findStateForParameter (parameterId),
                                                  makeRadioStyles (images), std::move (tooltips), roundLeft, "legend_background");
        gui::utilities::setRandomisable (*radio, true);
        return radio;
    }

    std::unique_ptr<gui::components::Slider> makeOffsetKnob (utilities::AudioParameterValueTree& parameters, const juce::String& parameterId,
                                                             const juce::String& tooltip)
    {
        auto knob = products::makeKnob (parameters, parameterId, "knob_secondary", tooltip);
        knob->setTextColourKey ("icon_colour_middle_panel");
        gui::utilities::setRandomisable (*knob, true);
        return knob;
    }
} // namespace

Editor::Editor (bool isCollapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepNode, juce::ValueTree gridANode,
                juce::ValueTree gridBNode, juce::ValueTree gridCNode, juce::ValueTree stepLockNode, CurveEdited curveEdited,
                FetchDisplay fetchCurveDisplay, FetchDisplay fetchSpreadDisplay, MakeGridValues makeGridValues,
                SetCurveGrid setCurveGrid, VELQOAudioProcessor& processor)
    : collapsible (isCollapsible), parameters (&processor.getAudioParameterValueTree())
{
    auto& tree = *parameters;
    auto* undoManager = tree.getUndoManager();
    const auto find = [&tree] (const char* parameterId) { return tree.getParameter (parameterId); };

    // The solo parameters go in from A to D, the order of the curve indices 0..3 that the edit
    // callback reports. The callbacks are moved from, so nothing below may use them.
    curveBoard = std::make_unique<gui::components::CurveBoard> (
        undoManager, curveBoardTree,
        std::array { find ("CurveBoard_Solo_A"), find ("CurveBoard_Solo_B"), find ("CurveBoard_Solo_C"), find ("CurveBoard_Solo_D") },
        std::pair { find ("CurveBoard_Position_X"), find ("CurveBoard_Position_Y") }, std::move (curveEdited),
        std::move (fetchCurveDisplay), std::move (fetchSpreadDisplay), [] { return false; }, gui::components::CurveBoard::Mapping {},
        gui::components::CurveBoard::Mapping {});

    // Both nodes are looked up and not created: getChildWithName returns an invalid tree for a
    // missing child, so they have to be in the state before the editor is built.
    modulationBoard = std::make_unique<gui::components::ModulationBoard> (
        processor.getParameterManager(), tree.getState().getChildWithName (velqo::modulationBoard),
        processor.getStateTree().getChildWithName (velqo::globalSettings), collapsible, processor.getUndoManager());

    algorithm = std::make_unique<gui::components::TripleChoice> (*find ("Algorithm"), "algorithm_percussive", "algorithm_mixed",
                                                                  "algorithm_tonal", undoManager);
    inputLevel = products::makeLevelKnob (tree, "InputLevel", "Input", "#Adjusts the input level in dB");
    modifiers = std::make_unique<products::CurveModifiers> (tree, "icon_colour_hinting");

    // The order has to match the processor's `pitchRanges`: 0, 1/6, 1 and 2 octaves are off, 2, 12
    // and 24 semitones. The frequency radio below depends on `frequencyRanges` in the same way.
    pitchRange = makeRadio (tree, "PitchRange", { "pitch_0", "pitch_2_semi", "pitch_1", "pitch_2" },
                            { "#Pitch Range Off", "#Pitch Range 2 Semitones", "#Pitch Range 1 Octave", "#Pitch Range 2 Octaves" }, true);
    pitchLegend = std::make_unique<gui::components::Legend>();
    stepLock = products::makeSettingSwitch (stepLockNode, undoManager, "stepping", {}, products::secondarySwitchColours,
                                            "#Pitch Offset Step Lock\nLocks the pitch offset knob to whole semitone steps.");
    stepLock->setOutlineWhenOff();

    pitchOffset = makeOffsetKnob (tree, "PitchOffset", "#Pitch Offset\nOffsets the pitch curve in semitones.");
    frequencyOffset = makeOffsetKnob (tree, "FrequencyOffset", "#Frequency Offset\nOffsets the frequency curve in Hz.");

    frequencyRange = makeRadio (tree, "FrequencyRange", { "freq_0", "freq_1", "freq_2", "freq_3" },
                                { "#Frequency Range Off", "#Frequency Range 100 Hz", "#Frequency Range 1000 Hz",
                                  "#Frequency Range 5000 Hz" },
                                false);
    frequencyLegend = std::make_unique<gui::components::Legend>();

    balance = std::make_unique<gui::components::ThumbSlider> (*find ("Balance"), tree.findStateForParameter ("Balance"),
                                                              gui::components::ThumbSlider::Importance::secondary);
    balance->setTooltip ("#Changes the balance between Pitch and Frequency Shifting");
    gui::utilities::setRandomisable (*balance, true);

    lowShelf = products::makeModifierKnob (tree, "LowShelf", "knob_primary", "#Low-Shelf filter\n+-24dB");
    highShelf = products::makeModifierKnob (tree, "HighShelf", "knob_primary", "#High-Shelf filter\n+-24dB");
    fxAmount = products::makeModifierKnob (tree, "FXAmount", "knob_primary", "#FX\nAdjusts the amount of FX applied.", juce::String ("FX"));
    fxAmount->setColourKey ("icon_colour_hinting");
    outputLevel = products::makeLevelKnob (tree, "OutputLevel", "Output", "#Adjusts the output level in dB");

    // Takes a reference to the curve board and so has to be created after it. The tooltips count
    // steps on each side of the centre, while makeGridValues counts the whole height: 8, 16 and 24
    // divisions are +-4, +-8 and +-12. With a pitch range of 1 octave, a step of grid C is one
    // semitone.
    gridSwitches = std::make_unique<products::CurveGridSwitches> (
        *curveBoard, undoManager, std::move (stepNode),
        std::array { products::CurveGridSwitches::GridSwitch { gridANode, "grid_a", "#Applies a grid of +-4 steps", "grid_4" },
                     products::CurveGridSwitches::GridSwitch { gridBNode, "grid_b", "#Applies a grid of +-8 steps", "grid_8" },
                     products::CurveGridSwitches::GridSwitch { gridCNode, "grid_c", "#Applies a grid of +-12 steps", "grid_12" } },
        true, std::move (makeGridValues), std::move (setCurveGrid));
    equalLoudness = products::makeParameterSwitch (
        *find ("EqualLoudness"), undoManager, "equal_loudness", {}, products::secondarySwitchColours,
        "#Equal Loudness\nAdjust the levels in a way the perceived loudness stays the same");
    equalLoudness->setOutlineWhenOff();

    // Added first, so that it lies behind all the other components.
    addAndMakeVisible (background);
    addAndMakeVisible (*curveBoard);
    // `point` is a copy, so snapping its y to the grid affects the text alone.
    curveBoard->getInfoText = [&processor] (juce::Point<float> point, juce::String& text)
    { processor.formatCurvePointText (point.x, point.y, text); };

    addAndMakeVisible (*inputLevel);
    algorithm->setTooltip ("#Changes the algorithm to better suit your input type: Percussive / Mixed / Tonal");
    // Kept out of randomisation and modulation. The algorithm decides the resolution, and a change
    // of setup resets the chain and sets the latency anew.
    gui::utilities::setRandomisable (*algorithm, false);
    gui::utilities::setModulatable (*algorithm, false);
    addAndMakeVisible (*algorithm);
    gridSwitches->addTo (*this);
    modifiers->addTo (*this);
    addAndMakeVisible (*outputLevel);

    addAndMakeVisible (*pitchRange);
    pitchRange->onChange = [this] (float choice) { pitchRangeChanged (choice); };
    addAndMakeVisible (*pitchLegend);
    addAndMakeVisible (*stepLock);
    stepLock->onToggle = [this] (bool locked) { products::applySemitoneLock (*pitchOffset, locked); };
    // onToggle covers later changes only, so the state the switch starts with is applied once by
    // hand.
    products::applySemitoneLock (*pitchOffset, stepLock->getToggleState());

    const auto pitchRangeOfKnob = pitchOffset->getParameter().getValueRange();
    // Making the text also updates the legend, so the two cannot drift apart. The range is
    // captured by value; the legend is reached through `this` and has to exist whenever the knob
    // asks for its text.
    pitchOffset->setValueToText ([this, pitchRangeOfKnob] (double normalised)
    {
        const auto semitones = pitchRangeOfKnob.convertFrom0To1 (static_cast<float> (normalised));
        // The legend gets hundredths of a semitone, so 3.14159 becomes 3.14, while the formatter
        // receives the unrounded value.
        const auto rounded = static_cast<float> (std::round (static_cast<double> (semitones) * 100.0) / 100.0);
        const auto text = products::formatSemitones (semitones);
        pitchLegend->setValue (rounded, text);
        return text;
    });
    addAndMakeVisible (*pitchOffset);

    const auto frequencyRangeOfKnob = frequencyOffset->getParameter().getValueRange();
    frequencyOffset->setValueToText ([this, frequencyRangeOfKnob] (double normalised)
    {
        // Unlike the pitch value, the hertz go to the legend unrounded; only the text drops the
        // fraction.
        const auto hertz = frequencyRangeOfKnob.convertFrom0To1 (static_cast<float> (normalised));
        const auto text = formatFrequencyOffset (hertz);
        frequencyLegend->setValue (hertz, text);
        return text;
    });
    addAndMakeVisible (*frequencyOffset);

    addAndMakeVisible (*frequencyRange);
    frequencyRange->onChange = [this] (float choice) { frequencyRangeChanged (choice); };
    addAndMakeVisible (*frequencyLegend);
    // Sets the legends up for the choices the radios start with. This has to follow both
    // setValueToText calls, because updateText is meant to pass the offsets on to the legends.
    pitchRangeChanged (static_cast<float> (pitchRange->getChoice()));
    frequencyRangeChanged (static_cast<float> (frequencyRange->getChoice()));

    addAndMakeVisible (balanceKeyIcon);
    addAndMakeVisible (*balance);
    addAndMakeVisible (balanceHzIcon);
    addAndMakeVisible (*equalLoudness);
    addAndMakeVisible (lowShelfIcon);
    addAndMakeVisible (highShelfIcon);
    addAndMakeVisible (*fxAmount);
    addAndMakeVisible (*lowShelf);
    addAndMakeVisible (*highShelf);
    // Last, so that it lies over everything while it is open.
    addAndMakeVisible (*modulationBoard);

    // Runs once the board, the switches and the other controls are all in place.
    gridSwitches->start();
}

Editor::~Editor() = default;

// Values are in semitones and the steps equal the maximum, so choice 2 gives 12 steps up to 12.
// The table has four entries and relies on nearestChoice returning 0..3.
Editor::LegendRange Editor::getPitchLegendRange (int choice) noexcept
{
    static constexpr std::array<LegendRange, 4> ranges { { { 0, 0.0f, 0.0f }, { 2, 2.0f, -2.0f }, { 12, 12.0f, -12.0f }, { 24, 24.0f, -24.0f } } };
    return ranges[static_cast<std::size_t> (FourRadio::nearestChoice (static_cast<float> (choice)))];
}

// Values are in Hz. The maximum divided by the steps gives 20, 100 and 250 Hz for choices 1 to 3.
Editor::LegendRange Editor::getFrequencyLegendRange (int choice) noexcept
{
    static constexpr std::array<LegendRange, 4> ranges {
        { { 0, 0.0f, 0.0f }, { 5, 100.0f, -100.0f }, { 10, 1000.0f, -1000.0f }, { 20, 5000.0f, -5000.0f } }
    };
    return ranges[static_cast<std::size_t> (FourRadio::nearestChoice (static_cast<float> (choice)))];
}

// Cuts towards zero, so 12.9 gives "+12" and -12.9 gives "-12". Anything between -1 and 1 shows as
// "+0", because the sign is chosen after the cut.
juce::String Editor::formatFrequencyOffset (float hertz)
{
    const auto whole = static_cast<long long> (std::trunc (hertz));
    return (whole >= 0 ? "+" : "") + juce::String (whole);
}

void Editor::pitchRangeChanged (float choice)
{
    // The new limits go in before updateText, so that the legend already has them when the text
    // callback hands it the offset. frequencyRangeChanged keeps the same order.
    const auto range = getPitchLegendRange (FourRadio::nearestChoice (choice));
    pitchLegend->setRange (range.steps, range.maximum, range.minimum);
    pitchOffset->updateText();
}

void Editor::frequencyRangeChanged (float choice)
{
    const auto range = getFrequencyLegendRange (FourRadio::nearestChoice (choice));
    frequencyLegend->setRange (range.steps, range.maximum, range.minimum);
    frequencyOffset->updateText();
}

// Each rectangle is looked up by its skin name, so a control added to the constructor also needs
// its own placement here, or it keeps empty bounds and stays invisible.
void Editor::resized()
{
    using products::skinRectangle;

    products::placeBackground (background, *this);

    curveBoard->setBounds (skinRectangle ("curve_board"));
    algorithm->setBounds (skinRectangle ("algorithm_choice"));
    products::placeLevelKnob (*inputLevel, "input_level");
    gridSwitches->place();
    modifiers->place();
    pitchRange->setBounds (skinRectangle ("pitch_range"));
    pitchLegend->setBounds (skinRectangle ("pitch_range_legend"));
    stepLock->setBounds (skinRectangle ("pitch_offset_stepping"));
    pitchOffset->setBounds (skinRectangle ("pitch_offset"));
    balanceKeyIcon.setBounds (skinRectangle ("balance_key_icon"));
    balance->setBounds (skinRectangle ("balance"));
    balance->showCentreFill();
    balanceHzIcon.setBounds (skinRectangle ("balance_hz_icon"));
    frequencyOffset->setBounds (skinRectangle ("freq_offset"));
    frequencyRange->setBounds (skinRectangle ("freq_range"));
    frequencyLegend->setBounds (skinRectangle ("freq_range_legend"));
    equalLoudness->setBounds (skinRectangle ("equal_loudness"));
    lowShelf->setBounds (skinRectangle ("lo_shelf"));
    highShelf->setBounds (skinRectangle ("hi_shelf"));
    lowShelfIcon.setBounds (skinRectangle ("lo_shelf_icon"));
    highShelfIcon.setBounds (skinRectangle ("hi_shelf_icon"));
    fxAmount->setBounds (skinRectangle ("fx_amount"));
    products::placeLevelKnob (*outputLevel, "output_level");
    // The closed rectangle applies only to a collapsible board that is not shown; a board that
    // cannot collapse gets the open one whatever isShown says. The state is read at this moment,
    // so opening or closing takes effect on the bounds with the next layout.
    modulationBoard->setBounds (
        skinRectangle (collapsible && ! modulationBoard->isShown() ? "modulation_board_closed" : "modulation_board_open"));
}
} // namespace velqo
