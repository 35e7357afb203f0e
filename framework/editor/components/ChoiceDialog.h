#pragma once

#include "gui/components/Label.h"
#include "gui/components/TextButton.h"

#include <functional>
#include <string_view>

namespace velqo::gui::components
{
/** A question with two answers over the dimmed editor: the left button
    answers true, the right one false. Covers the editor. [message thread] */
class ChoiceDialog : public juce::Component
{
public:
    ChoiceDialog();

    /** Set by the caller before show. */
    std::function<void (bool)> onChoice;

    void show (std::string_view text, std::string_view leftText, std::string_view rightText);

    Label& getLabel() noexcept { return text; }
    TextButton& getLeftButton() noexcept { return leftButton; }
    TextButton& getRightButton() noexcept { return rightButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Rectangle<int> getBox() const;
    void answer (bool left);

    Label text;
    TextButton leftButton;
    TextButton rightButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceDialog)
};
} // namespace velqo::gui::components
