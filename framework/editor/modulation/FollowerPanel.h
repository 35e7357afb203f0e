#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/DoubleSlider.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Oscilloscope.h"
#include "gui/components/SimpleImage.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <memory>
#include <utility>

namespace velqo::gui::components
{
/** A follower of an audio signal: its source, attack and release, its value
    before and after the output range on two scopes, the output range, and
    learning the input range from what it sees. [message thread] */
class FollowerPanel : public ModulatorPanel
{
public:
    FollowerPanel (juce::ValueTree& modulatorTree, std::shared_ptr<dsp::modulation::ModulatorDSP> modulatorDSP,
                   juce::UndoManager& undoManager);
    ~FollowerPanel() override;

    /** Stores an input range (normalised minimum, maximum). */
    void setInputRange (std::pair<float, float> range);

    ToggleButton& getLearnToggle() noexcept { return learnToggle; }
    ImageButton& getResetButton() noexcept { return resetButton; }
    DoubleSlider& getRangeSlider() noexcept { return rangeSlider; }
    Slider& getSourceKnob() noexcept { return *sourceKnob; }
    Slider& getAttackKnob() noexcept { return *attackKnob; }
    Slider& getReleaseKnob() noexcept { return *releaseKnob; }
    Oscilloscope& getInputScope() noexcept { return *inputScope; }
    Oscilloscope& getOutputScope() noexcept { return *outputScope; }

    void resized() override;

private:
    void learnChanged (bool on);
    void resetClicked();

    Box background;
    Box rangeBox;
    SimpleImage sourcesImage;
    std::shared_ptr<dsp::modulation::ModulatorDSP> modulatorDSP;
    velqo::utilities::InternalAudioParameter learn, inputMinimum, inputMaximum, outputMinimum, outputMaximum;
    std::unique_ptr<Slider> sourceKnob, attackKnob, releaseKnob;
    std::unique_ptr<Oscilloscope> inputScope, outputScope;
    DoubleSlider rangeSlider;
    ImageButton resetButton;
    ToggleButton learnToggle;
    bool resetting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FollowerPanel)
};
} // namespace velqo::gui::components
