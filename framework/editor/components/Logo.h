#pragma once

#include "gui/components/Image.h"

namespace velqo::gui::components
{
/** The faint maker logo over the editor's bottom-right corner; clicks pass
    through to what lies below. [message thread] */
class Logo : public juce::Component
{
public:
    Logo (std::string_view imageKey, float alpha);

    bool hitTest (int x, int y) override;
    void resized() override;

private:
    Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
} // namespace velqo::gui::components
