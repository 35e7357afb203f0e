#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::gui::components
{
/** The editor's content area below the header: a viewport that reports each
    change of its visible area, so that overlays over the content can follow.
    [message thread] */
class Viewport : public juce::Viewport
{
public:
    std::function<void (const juce::Rectangle<int>&)> onVisibleAreaChanged;

    void visibleAreaChanged (const juce::Rectangle<int>& area) override;
};
} // namespace velqo::gui::components
