#pragma once

#include "PluginProcessor.h"

#include "dsp/curves/Curve.h"
#include "editor/curves/CurveBoard.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Label.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"
#include "gui/components/TripleChoice.h"
#include "gui/utilities/DrawableCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace velqo
{
/** Vismeran's editor content: the curve board, whose heights are stored as
    blur times or tempo notes, and every control of the blur, placed by the
    skin's rectangles. Lush Mode overrides the algorithm choice, the pitch
    knob can lock to whole semitones, and the step and note-type switches
    keep the board and the processor's grid in step. [message thread] */
class Editor : public juce::Component
{
public:
    using Curve = utilities::Curve;
    using Grid = utilities::CurveGrid;

    Editor (bool collapsible, juce::ValueTree& curveBoard, juce::ValueTree stepEnabled, juce::ValueTree gridRegular,
            juce::ValueTree gridTriplet, juce::ValueTree gridDotted, juce::ValueTree pitchStepping, juce::Value mixLock,
            VELQOAudioProcessor::CurveCallback curveEdited, VELQOAudioProcessor::FetchCallback fetchCurveDisplay,
            VELQOAudioProcessor::FetchCallback fetchSpreadDisplay, VELQOAudioProcessor::GridValuesCallback makeGridValues,
            VELQOAudioProcessor::CurveGridCallback setCurveGrid, std::function<bool()> consumeCurvesChanged,
            VELQOAudioProcessor& processor);
    ~Editor() override;

    /** Brings the board's curves, its editor and the processor's grid in line
        with the step and note-type switches. */
    void updateGrid();
    /** After the processor moved the curves to a grid of a new tempo: the new
        grid lines and the curves read again. */
    void refreshGrid();

    /** The board's height conversions: a curve value to its stored form (a
        time in seconds, or minus a note index while a note type is on) and
        back. They never throw: a damaged stored height reads as the nearest
        sound one. */
    float toStored (float curveValue);
    float fromStored (float stored);

    /** The preview of the envelope knob's normalised value: a line for a
        light envelope, a power curve for a strong one, centred vertically. */
    static Curve makeEnvelopePreview (float knobValue);

    /** The pitch knob's text: signed semitones with two decimals. */
    static juce::String formatSemitones (float semitones);

    void resized() override;

    gui::components::CurveBoard& getCurveBoard() noexcept { return *curveBoard; }
    gui::components::TripleChoice& getAlgorithmChoice() noexcept { return *algorithm; }
    gui::components::Slider& getPitchKnob() noexcept { return *pitchShift; }
    gui::components::Slider& getEnvelopeKnob() noexcept { return *envelope; }
    gui::utilities::DrawableCurve& getEnvelopePreview() noexcept { return envelopePreview; }
    gui::components::ImageButton& getResetButton() noexcept { return *resetButton; }
    const Grid& getGridList() const noexcept { return gridList; }

private:
    using Slider = gui::components::Slider;
    using Toggle = gui::components::ToggleButton;

    struct NoteTypes
    {
        bool regular = false, triplet = false, dotted = false;
        bool any() const noexcept { return regular || triplet || dotted; }
    };

    NoteTypes readNoteTypes() const;
    std::unique_ptr<Slider> makeKnob (Parameters which, std::string_view filmstrip, std::optional<juce::String> title = std::nullopt,
                                      std::optional<juce::String> textAtMinimum = std::nullopt);
    std::unique_ptr<Toggle> makeParameterToggle (Parameters which, const Toggle::Style& style);
    void applyLushMode (bool lushOn);
    void applyPitchStepLock (bool locked, bool snap);
    void resetCurveModifiers();
    void updateEnvelopePreview();
    void addChildren();
    void placeKnob (Slider& knob, std::string_view key, std::string_view valueKey, std::string_view knobKey,
                    std::string_view labelKey);

    bool collapsible;
    VELQOAudioProcessor& processor;
    utilities::AudioParameterValueTree& parameterTree;

    gui::components::Image background;
    VELQOAudioProcessor::GridValuesCallback makeGridValues;
    VELQOAudioProcessor::CurveGridCallback setCurveGrid;
    Grid gridList;

    gui::components::Image curveInvertIcon, curveShiftIcon, curveSkewIcon, gainIcon, highPassIcon, lowPassIcon;
    gui::components::Label dryWetLabel;
    std::unique_ptr<gui::components::TripleChoice> algorithm;
    std::unique_ptr<Slider> inputLevel, invertCurve, shiftCurve, skewCurve, invertSpread, shiftSpread, skewSpread;
    gui::utilities::DrawableCurve envelopePreview;
    std::unique_ptr<Slider> envelope, pitchShift, gain, lowPass, highPass, dryWet, outputLevel;
    gui::components::Image invertSpreadIcon, shiftSpreadIcon, skewSpreadIcon;
    std::unique_ptr<gui::components::ImageButton> resetButton;
    std::unique_ptr<Toggle> stepMode, gridRegular, gridTriplet, gridDotted, lushMode, direction, freeze, pitchStepLock, mixLock;
    std::unique_ptr<gui::components::CurveBoard> curveBoard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace velqo
