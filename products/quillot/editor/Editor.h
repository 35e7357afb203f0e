#pragma once

#include "FourChoiceDialog.h"

#include "common/editor/CurveGridSwitches.h"
#include "common/editor/CurveModifiers.h"

#include "core/parameters/ValueAttachment.h"
#include "core/processor/CallOnceAfter.h"
#include "dsp/curves/Curve.h"
#include "editor/curves/CurveBoard.h"
#include "editor/modulation/ModulationBoard.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"
#include "gui/components/TripleChoice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VELQOAudioProcessor;

namespace velqo::utilities
{
class AudioParameterValueTree;
}

namespace velqo
{
/** Quillot's editor content: the curve board, the product's controls and the
    maximum-delay dialog, placed by skin rectangles. Curve heights are stored
    as delay times or tempo notes and shown against the processor's maximum
    delay; the note-type switches keep board and processor on one grid; Kill
    is momentary; the dialog opens by itself while there is no delay memory.
    [message thread] */
class Editor : public juce::Component
{
public:
    using Curve = utilities::Curve;
    using CurveGrid = utilities::CurveGrid;
    using CurveEdited = std::function<void (std::size_t, const Curve&)>;
    using FetchDisplay = std::function<void (Curve&, juce::Point<float>&)>;
    using MakeGridValues = std::function<void (CurveGrid&, bool, bool, bool)>;
    using SetCurveGrid = std::function<void (bool, const CurveGrid*)>;
    using ConsumeCurvesChanged = std::function<bool()>;

    /** How long Kill stays on after a click. */
    static constexpr int killReleaseMilliseconds = 100;

    Editor (bool collapsible, juce::ValueTree curveBoardTree, juce::ValueTree stepEnabled, juce::ValueTree gridRegular,
            juce::ValueTree gridTriplet, juce::ValueTree gridDotted, juce::ValueTree zeroLatencyNode, juce::Value mixLockValue,
            juce::Value maxDelayValue, CurveEdited curveEdited, FetchDisplay fetchCurveDisplay, FetchDisplay fetchSpreadDisplay,
            MakeGridValues makeGridValues, SetCurveGrid setCurveGrid, ConsumeCurvesChanged consumeCurvesChanged,
            VELQOAudioProcessor& processor);
    ~Editor() override;

    /** Runs the step-mode and note-grid rules after a switch changed. */
    void updateGrid();
    /** Re-reads the curves after the processor moved them (a new maximum
        delay or tempo). */
    void refreshGrid();

    /** The curve board's height conversions. */
    float curveValueToStored (float curveValue);
    float storedToCurveValue (float storedValue);

    /** Shows the maximum-delay dialog over the whole framework editor. */
    void showMaxDelayDialog();
    /** Enables the choices the memory allows; false when none fits. */
    bool updateMaxDelayChoices();
    /** The dialog's answer: the index 0..3 of the chosen length. */
    void onMaxDelayChoice (int index);

    void resized() override;

    //==============================================================================
    gui::components::CurveBoard& getCurveBoard() noexcept { return *curveBoard; }
    gui::components::ModulationBoard& getModulationBoard() noexcept { return *modulationBoard; }
    gui::components::FourChoiceDialog& getMaxDelayDialog() noexcept { return *maxDelayDialog; }
    gui::components::ToggleButton& getKillSwitch() noexcept { return *killSwitch; }
    gui::components::ToggleButton& getZeroLatencySwitch() noexcept { return *zeroLatencySwitch; }
    gui::components::ToggleButton& getStepModeSwitch() noexcept { return *gridSwitches->stepMode; }
    gui::components::ToggleButton& getGridSwitch (int type) noexcept { return *gridSwitches->gridSwitches[static_cast<size_t> (type)]; }
    gui::components::ImageButton& getResetButton() noexcept { return *modifiers->reset; }
    const CurveGrid& getGridList() const noexcept { return gridSwitches->getGrid(); }
    /** True while Kill's release is pending. */
    bool isKillReleasePending() const noexcept { return killRelease != nullptr; }

private:
    using Slider = gui::components::Slider;
    using ToggleButton = gui::components::ToggleButton;

    bool isNoteTypeOn (std::size_t type) const;
    void refreshGridList();
    void onKillChanged (bool on);
    void onZeroLatencyChanged (bool on);
    void hideMaxDelayDialog();
    void setOverlayShown (bool shown);
    void addControls();
    void placeControls();

    const bool collapsible;
    VELQOAudioProcessor& processor;
    utilities::AudioParameterValueTree& parameterTree;

    gui::components::Image background;
    std::unique_ptr<gui::components::ModulationBoard> modulationBoard;

    MakeGridValues makeGridValuesCallback;
    // The converters' own list: the switches keep the one the board shows.
    CurveGrid gridList;
    // The note-type nodes, read by the converters from the board's construction on.
    std::array<juce::ValueTree, 3> noteTypeNodes;

    std::unique_ptr<gui::components::TripleChoice> algorithm;
    std::unique_ptr<Slider> inputLevel, feedback, feedbackLowPass, feedbackHighPass, dryWet, outputLevel;
    std::unique_ptr<products::CurveModifiers> modifiers;
    std::unique_ptr<gui::components::Image> highPassIcon, lowPassIcon;
    std::unique_ptr<ToggleButton> zeroLatencySwitch, feedbackTypeSwitch, overFeedbackSwitch, crossFeedSwitch, killSwitch,
        mixLockSwitch;
    std::unique_ptr<gui::components::CurveBoard> curveBoard;
    std::unique_ptr<products::CurveGridSwitches> gridSwitches;   // step mode; regular, triplet, dotted

    std::unique_ptr<utilities::CallOnceAfter> killRelease;
    std::unique_ptr<gui::components::FourChoiceDialog> maxDelayDialog;
    std::unique_ptr<utilities::ValueAttachment> maxDelayAttachment;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Editor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace velqo
