#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velqo::gui::components
{
/** A tile of the menu highlight colour, inset by the padding, holding one
    child inset by twice the padding: the frame of a curve preset's preview.
    [message thread] */
class PaddedContainer : public juce::Component
{
public:
    PaddedContainer (std::unique_ptr<juce::Component> child, int padding);
    ~PaddedContainer() override;

    juce::Component* getChild() const noexcept { return child.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::Component> child;
    int padding = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaddedContainer)
};
} // namespace velqo::gui::components
