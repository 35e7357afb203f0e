#pragma once

#include "gui/components/ImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::utilities
{
class ParameterManager;
}

namespace velqo::gui::components
{
/** The header's randomise buttons: three randomise the parameters that take
    part by a fixed amount (a nudge, a larger one, fully random), the fourth
    lets the user pick on the editor's selection mask which parameters take
    part, and shows the pick while the pointer rests on it. [message thread] */
class ParameterRandomiser : public juce::Component
{
public:
    static constexpr float gentleAmount = 0.1f;
    static constexpr float randomiseAmount = 0.33f;
    static constexpr float strongAmount = 1.0f;

    explicit ParameterRandomiser (velqo::utilities::ParameterManager& parameterManager);
    ~ParameterRandomiser() override;

    ImageButton& getGentleButton() noexcept { return gentleButton; }
    ImageButton& getRandomiseButton() noexcept { return randomiseButton; }
    ImageButton& getStrongButton() noexcept { return strongButton; }
    ImageButton& getSelectButton() noexcept { return selectButton; }

    void resized() override;

private:
    velqo::utilities::ParameterManager& parameterManager;
    ImageButton gentleButton, randomiseButton, strongButton, selectButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterRandomiser)
};
} // namespace velqo::gui::components
