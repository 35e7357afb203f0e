#pragma once

#include "FourRadio.h"
#include "Legend.h"

#include "common/editor/CurveBoardContent.h"
#include "editor/curves/CurveBoard.h"
#include "editor/modulation/ModulationBoard.h"
#include "gui/components/Image.h"
#include "gui/components/ThumbSlider.h"
#include "gui/components/TripleChoice.h"

#include <functional>
#include <memory>

class VELQOAudioProcessor;

namespace velqo
{
/** Tarnelo's editor content: the curve board, the algorithm choice, the
    curve modifiers, the pitch and frequency ranges with their legends and
    offsets, balance, shelves, FX and levels, each at its skin rectangle.
    Its own rules: exclusive grids, the pitch offset's semitone lock and the
    legends following the ranges and offsets. [message thread] */
class Editor : public juce::Component
{
public:
    using Curve = utilities::Curve;
    using Grid = utilities::CurveGrid;
    using CurveEdited = gui::components::CurveBoard::CurveCallback;
    using FetchDisplay = gui::components::CurveBoard::PullCallback;
    using MakeGridValues = products::CurveGridSwitches::MakeGridValues;
    using SetCurveGrid = products::CurveGridSwitches::SetCurveGrid;

    Editor (bool collapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepNode, juce::ValueTree gridANode,
            juce::ValueTree gridBNode, juce::ValueTree gridCNode, juce::ValueTree stepLockNode, CurveEdited curveEdited,
            FetchDisplay fetchCurveDisplay, FetchDisplay fetchSpreadDisplay, MakeGridValues makeGridValues,
            SetCurveGrid setCurveGrid, VELQOAudioProcessor& processor);
    ~Editor() override;

    void resized() override;

    /** The step and grid rule: board, curves and processor grid in step with
        the four switches. */
    void updateGrid() { gridSwitches->updateGrid(); }

    /** The legends' ranges for a radio choice: (steps, maximum, minimum). */
    struct LegendRange
    {
        int steps;
        float maximum, minimum;
    };
    static LegendRange getPitchLegendRange (int choice) noexcept;
    static LegendRange getFrequencyLegendRange (int choice) noexcept;

    /** The offset knobs' value texts, of the plain value. */
    static juce::String formatFrequencyOffset (float hertz);

    gui::components::CurveBoard& getCurveBoard() noexcept { return *curveBoard; }
    gui::components::ModulationBoard& getModulationBoard() noexcept { return *modulationBoard; }
    products::CurveGridSwitches& getGridSwitches() noexcept { return *gridSwitches; }
    products::CurveModifiers& getModifiers() noexcept { return *modifiers; }
    gui::components::FourRadio& getPitchRange() noexcept { return *pitchRange; }
    gui::components::FourRadio& getFrequencyRange() noexcept { return *frequencyRange; }
    gui::components::Legend& getPitchLegend() noexcept { return *pitchLegend; }
    gui::components::Legend& getFrequencyLegend() noexcept { return *frequencyLegend; }
    gui::components::Slider& getPitchOffset() noexcept { return *pitchOffset; }
    gui::components::Slider& getFrequencyOffset() noexcept { return *frequencyOffset; }
    gui::components::ToggleButton& getStepLock() noexcept { return *stepLock; }

private:
    void pitchRangeChanged (float choice);
    void frequencyRangeChanged (float choice);

    bool collapsible;
    utilities::AudioParameterValueTree* parameters;
    gui::components::Image background { "background", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop };
    std::unique_ptr<gui::components::CurveBoard> curveBoard;
    std::unique_ptr<gui::components::ModulationBoard> modulationBoard;
    std::unique_ptr<gui::components::TripleChoice> algorithm;
    std::unique_ptr<gui::components::Slider> inputLevel;
    std::unique_ptr<products::CurveModifiers> modifiers;
    std::unique_ptr<gui::components::FourRadio> pitchRange;
    std::unique_ptr<gui::components::Legend> pitchLegend;
    std::unique_ptr<gui::components::ToggleButton> stepLock;
    std::unique_ptr<gui::components::Slider> pitchOffset, frequencyOffset;
    std::unique_ptr<gui::components::FourRadio> frequencyRange;
    std::unique_ptr<gui::components::Legend> frequencyLegend;
    gui::components::Image balanceKeyIcon { "balance_key", "icon_colour_middle_panel" };
    std::unique_ptr<gui::components::ThumbSlider> balance;
    gui::components::Image balanceHzIcon { "balance_hz", "icon_colour_middle_panel" };
    std::unique_ptr<gui::components::Slider> lowShelf, highShelf, fxAmount;
    gui::components::Image lowShelfIcon { "low_shelf", "icon_colour_hinting" };
    gui::components::Image highShelfIcon { "high_shelf", "icon_colour_hinting" };
    std::unique_ptr<gui::components::Slider> outputLevel;
    std::unique_ptr<products::CurveGridSwitches> gridSwitches;
    std::unique_ptr<gui::components::ToggleButton> equalLoudness;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace velqo
