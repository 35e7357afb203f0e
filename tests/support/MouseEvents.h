#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::test
{
/** A mouse event of the main mouse on a component at a local position, as
    the component's handlers receive it, for driving widgets without a window.
    Header only: the render tool includes it too. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1,
                                        juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             numberOfClicks,
             false };
}
} // namespace velqo::test
