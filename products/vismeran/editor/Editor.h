#pragma once

#include "PluginProcessor.h"

#include "common/editor/CurveBoardContent.h"
#include "dsp/curves/Curve.h"
#include "editor/curves/CurveBoard.h"
#include "editor/modulation/ModulationBoard.h"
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

    void resized() override;

    gui::components::CurveBoard& getCurveBoard() noexcept { return *curveBoard; }
    gui::components::TripleChoice& getAlgorithmChoice() noexcept { return *algorithm; }
    gui::components::Slider& getPitchKnob() noexcept { return *pitchShift; }
    gui::components::Slider& getEnvelopeKnob() noexcept { return *envelope; }
    gui::utilities::DrawableCurve& getEnvelopePreview() noexcept { return envelopePreview; }
    products::CurveModifiers& getCurveModifiers() noexcept { return *curveModifiers; }
    products::CurveGridSwitches& getGridSwitches() noexcept { return *gridSwitches; }
    gui::components::ToggleButton& getPitchStepLock() noexcept { return *pitchStepLock; }
    gui::components::ModulationBoard& getModulationBoard() noexcept { return modulationBoard; }
    const Grid& getGridList() const noexcept { return gridSwitches->getGrid(); }

private:
    using Slider = gui::components::Slider;
    using Toggle = gui::components::ToggleButton;

    struct NoteTypes
    {
        bool regular = false, triplet = false, dotted = false;
        bool any() const noexcept { return regular || triplet || dotted; }
    };

    NoteTypes readNoteTypes() const;
    std::unique_ptr<Slider> makeKnob (Parameters which, std::string_view filmstrip, const juce::String& tooltip,
                                      std::optional<juce::String> title = std::nullopt);
    std::unique_ptr<Toggle> makeSwitch (Parameters which, std::string_view onImage, std::string_view offImage,
                                        const products::SwitchColours& colours, const juce::String& tooltip);
    void applyLushMode (bool lushOn);
    void chooseAlgorithm();
    void updateEnvelopePreview();
    void addChildren();

    bool collapsible;
    VELQOAudioProcessor& processor;
    utilities::AudioParameterValueTree& parameterTree;

    gui::components::Image background;
    gui::components::ModulationBoard modulationBoard;
    // The note-type settings as the switches write them: the board converts
    // heights before the switches exist.
    std::array<juce::ValueTree, 3> noteTypeNodes;

    gui::components::Image gainIcon, highPassIcon, lowPassIcon;
    gui::components::Label dryWetLabel;
    std::unique_ptr<gui::components::TripleChoice> algorithm;
    std::unique_ptr<Slider> inputLevel;
    gui::utilities::DrawableCurve envelopePreview;
    std::unique_ptr<Slider> envelope, pitchShift, gain, lowPass, highPass, dryWet, outputLevel;
    std::unique_ptr<Toggle> lushMode, direction, freeze, pitchStepLock, mixLock;
    std::unique_ptr<gui::components::CurveBoard> curveBoard;
    std::unique_ptr<products::CurveModifiers> curveModifiers;
    std::unique_ptr<products::CurveGridSwitches> gridSwitches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace velqo
