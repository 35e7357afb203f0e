#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velqo::gui::components
{
/** Holds the product content, leaving a fraction of the width free, half on
    each side, where it paints two rounded strips. [message thread] */
class SidePadding : public juce::Component
{
public:
    /** padding: the fraction of the width left free (0 fills it). */
    SidePadding (std::shared_ptr<juce::Component> content, float padding);

    juce::Component* getContent() const noexcept { return content.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::shared_ptr<juce::Component> content;
    float padding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePadding)
};
} // namespace velqo::gui::components
