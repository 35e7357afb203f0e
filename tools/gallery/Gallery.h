#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "gui/components/Box.h"
#include "gui/components/Bypass.h"
#include "gui/components/DoubleSlider.h"
#include "gui/components/DrawableButton.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Label.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/SignalIndicator.h"
#include "gui/components/SimpleImage.h"
#include "gui/components/Slider.h"
#include "gui/components/TextButton.h"
#include "gui/components/TextEditor.h"
#include "gui/components/ThumbSlider.h"
#include "gui/components/ToggleButton.h"
#include "gui/components/TripleChoice.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/utilities/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velqo
{
class VELQOAudioProcessorBase;
}

namespace velqo::tools::gallery
{
class FrameClockScope;

/** Forty knobs and one of every other framework widget, bound to a product's
    processor as an editor binds them: host parameters (cycled through when
    the product has fewer than forty), the first modulation slot's settings,
    the global settings and the bypass switch. 800 x 500 at GUI scale 1, over
    the skin's background.

    Like an editor it owns its look and feel, built from the skin, the GUI
    scale (which it stores as the process's) and the language it is given.
    It measures what an editor of the product costs to build and to paint,
    and it is the "gallery" contact sheet. The processor must outlive it.
    [message thread] */
class Gallery : public juce::Component
{
public:
    static constexpr int baseWidth = 800, baseHeight = 500, numKnobs = 40;

    Gallery (VELQOAudioProcessorBase& processor, std::string_view skin, float scale,
             gui::Language language = gui::Language::English);
    ~Gallery() override;

    /** Marks every fifth knob's parameter (and the thumb slider's) as
        modulated, as the parameter manager does while routes reach them, so
        that the indicators show. Off by default. */
    void showModulation (bool shouldShow);

    /** Paints the live displays (the scope) that many frames offscreen, so
        that a single picture shows them as a running editor would. */
    void runDisplays (int frames);

    const std::vector<std::unique_ptr<gui::components::Slider>>& getKnobs() const noexcept { return knobs; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void build();
    utilities::NormalisedAudioParameter* findHostParameter (int index) const;
    juce::AudioProcessorValueTreeState& stateOf (const utilities::NormalisedAudioParameter& parameter) const;

    VELQOAudioProcessorBase& processor;
    std::unique_ptr<gui::LookAndFeel> lookAndFeel;
    juce::ValueTree modulator;
    juce::Colour backgroundColour;
    std::vector<utilities::NormalisedAudioParameter*> hostParameters;

    std::unique_ptr<gui::components::Image> background;
    std::vector<std::unique_ptr<gui::components::Slider>> knobs;
    std::unique_ptr<gui::components::Box> modulationBox, controlsBox;
    std::unique_ptr<gui::components::KindMenu> kindMenu;
    std::unique_ptr<gui::components::ToggleButton> slotSwitch, tooltipSwitch, parameterSwitch;
    std::unique_ptr<gui::components::SignalIndicator> lamp;
    std::unique_ptr<FrameClockScope> scope;
    std::unique_ptr<gui::components::Slider> amountKnob, endlessKnob;
    std::optional<utilities::InternalAudioParameter> rangeMinimum, rangeMaximum;
    std::unique_ptr<gui::components::DoubleSlider> rangeSlider;
    std::unique_ptr<gui::components::ThumbSlider> thumbSlider;
    std::unique_ptr<gui::components::TripleChoice> tripleChoice;
    std::unique_ptr<gui::components::Bypass> bypass;
    std::unique_ptr<gui::components::ImageButton> tintedButton, pairButton;
    std::unique_ptr<gui::components::DrawableButton> drawableButton;
    std::unique_ptr<gui::components::SimpleImage> logo;
    std::unique_ptr<gui::components::Label> label;
    std::unique_ptr<gui::components::TextButton> textButton;
    std::unique_ptr<gui::components::TextEditor> textEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gallery)
};
} // namespace velqo::tools::gallery
