#pragma once

#include "gui/components/ImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace velqo::gui::components
{
/** Four picture buttons in a row with a text below them, on a panel over the
    dimmed editor. Only enabled choices show and answer a click. Hidden
    after construction. [message thread] */
class FourChoiceDialog : public juce::Component
{
public:
    static constexpr int numChoices = 4;

    FourChoiceDialog (std::string_view firstImageKey, std::string_view secondImageKey, std::string_view thirdImageKey,
                      std::string_view fourthImageKey);
    ~FourChoiceDialog() override;

    /** Runs with the index 0..3 of a clicked, enabled choice. */
    std::function<void (int)> onChoice;

    /** A disabled choice is hidden (and drawn at half opacity, should it show). */
    void setChoiceEnabled (int index, bool on);
    bool isChoiceEnabled (int index) const noexcept;

    /** Sets the text and lays out again. */
    void setText (const juce::String& text);
    juce::String getText() const { return label.getText(); }

    ImageButton& getButton (int index) noexcept { return *buttons[static_cast<size_t> (index)]; }
    juce::Label& getLabel() noexcept { return label; }

    /** The panel behind the visible buttons and the text. */
    juce::Rectangle<int> getPanelBounds() const;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::array<std::unique_ptr<ImageButton>, numChoices> buttons;
    std::array<bool, numChoices> enabled {};
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FourChoiceDialog)
};
} // namespace velqo::gui::components
