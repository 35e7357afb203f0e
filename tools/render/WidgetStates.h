#pragma once

#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/InternalAudioParameter.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/utilities/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace velqo::tools::render
{
/** The board behind WidgetSheet: a captioned cell per widget state, flowed
    in rows on the skin's background, laid out in device pixels at the GUI
    scale. It owns its look and feel and the parameters and settings its
    widgets are bound to. [message thread] */
class WidgetStates final : public juce::Component
{
public:
    WidgetStates (const juce::String& title, std::string_view skin, float scale, gui::Language language);
    ~WidgetStates() override;

    void paint (juce::Graphics& g) override;

private:
    struct Cell
    {
        juce::String caption;
        std::unique_ptr<juce::Component> widget;
        juce::Point<int> size;                                ///< the widget's, scaled
        std::function<void (juce::Rectangle<int>)> place;      ///< gives the widget its bounds
        juce::Rectangle<int> captionArea;
    };

    /** A widget of that unscaled size, placed with setBounds. */
    template <typename Widget> Widget& add (const juce::String& caption, std::unique_ptr<Widget> widget, int width, int height);

    void addCell (Cell cell);
    void addKnobs();
    void addLinearSliders();
    void addButtons();
    void addTextAndDisplays();
    void addMenus();
    void layOut();

    utilities::NormalisedAudioParameter& parameter (const juce::String& id, float value) const;
    utilities::InternalAudioParameter& setting (double value);
    juce::Rectangle<int> scaled (int x, int y, int width, int height) const;

    juce::String title;
    float scale;
    std::unique_ptr<gui::LookAndFeel> lookAndFeel;
    utilities::AudioParameterValueTree::DummyAudioProcessor processor;
    juce::UndoManager undoManager;
    std::unique_ptr<utilities::AudioParameterValueTree> parameters;
    juce::ValueTree settings { "settings" };
    juce::ValueTree modulator { "modulator" };
    std::vector<std::unique_ptr<utilities::InternalAudioParameter>> ownedSettings;
    std::vector<Cell> cells;
    juce::Colour background, text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetStates)
};
} // namespace velqo::tools::render
