#pragma once

#include "editor/StreamIndicator.h"

#include "common/editor/CurveBoardContent.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/ValueAttachment.h"
#include "dsp/curves/Curve.h"
#include "editor/curves/CurveBoard.h"
#include "editor/modulation/ModulationBoard.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Label.h"
#include "gui/components/SignalIndicator.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class VELQOAudioProcessor;

namespace velqo
{
/** Ferrusk's editor content: the curve board, the level, curve, spread and
    matching knobs, the swap and step switches, the two monitor buttons and
    the indicators of the two incoming streams and the output, each at its
    skin rectangle. Monitoring lasts only while a monitor button is held, the
    stream labels and the stream indicator follow Swap, and a window opened
    while hints are on reminds the user to feed the side chain.
    [message thread] */
class Editor : public juce::Component
{
public:
    using CurveEdited = gui::components::CurveBoard::CurveCallback;
    using FetchDisplay = gui::components::CurveBoard::PullCallback;
    using SetCurveGrid = std::function<void (bool, const utilities::CurveGrid*)>;

    Editor (bool collapsible, juce::ValueTree& curveBoardState, juce::ValueTree stepSetting, CurveEdited curveEdited,
            FetchDisplay fetchCurveDisplay, FetchDisplay fetchSpreadDisplay, SetCurveGrid setCurveGrid,
            VELQOAudioProcessor& processor);
    ~Editor() override;

    /** Brings the board's curves and the processor to the step switch's state. */
    void applyCurveStepMode();

    static constexpr const char* twoInputWarning =
        "This effect requires two audio inputs.\nEnsure you route audio to the side chain input for this instance in your DAW.";

    gui::components::CurveBoard& getCurveBoard() noexcept { return *curveBoard; }
    gui::components::StreamIndicator& getStreamIndicator() noexcept { return streamIndicator; }
    gui::components::Label& getUpperStreamLabel() noexcept { return inLabel; }
    gui::components::Label& getLowerStreamLabel() noexcept { return scLabel; }
    gui::components::ImageButton& getMonitorInputButton() noexcept { return monitorInput; }
    gui::components::ImageButton& getMonitorSidechainButton() noexcept { return monitorSidechain; }
    gui::components::ImageButton& getResetButton() noexcept { return *modifiers.reset; }
    gui::components::ModulationBoard& getModulationBoard() noexcept { return *modulationBoard; }
    gui::components::ToggleButton& getStepModeButton() noexcept { return *stepMode; }
    gui::components::ToggleButton& getSwapButton() noexcept { return swap; }
    bool isSwapShown() const noexcept { return swapShown.load(); }

    void resized() override;

private:
    using Slider = gui::components::Slider;
    using IconImage = gui::components::Image;

    void showSwap (bool swapped);
    void monitorStateChanged (gui::components::ImageButton& button, bool isInputButton);
    void postTwoInputWarning();

    bool collapsible;
    VELQOAudioProcessor& processor;
    utilities::AudioParameterValueTree& parameterTree;

    IconImage background;
    std::unique_ptr<gui::components::CurveBoard> curveBoard;
    std::unique_ptr<gui::components::ModulationBoard> modulationBoard;
    SetCurveGrid setCurveGrid;

    IconImage detailIcon, formantIcon;
    gui::components::SignalIndicator inputIndicator, sidechainIndicator;
    gui::components::StreamIndicator streamIndicator;
    std::unique_ptr<Slider> inputLevel;
    products::CurveModifiers modifiers;
    gui::components::Label inLabel, scLabel;
    std::unique_ptr<Slider> smooth, formant, detail, sidechainLevel, amount, outputLevel;
    gui::components::ImageButton monitorInput, monitorSidechain;
    std::unique_ptr<gui::components::ToggleButton> stepMode;
    gui::components::ToggleButton swap;
    utilities::ValueAttachment swapValue;
    std::atomic<bool> swapShown { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace velqo
