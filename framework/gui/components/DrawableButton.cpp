/*
 * Turns a button's state changes into a repeated long-press signal. The nested listener registers
 * itself with the button and forwards its state changes to stateChanged, which notes the time of a
 * press and starts the timer; timerCallback then measures the hold against that time.
 */
#include "gui/components/DrawableButton.h"

namespace velqo::gui::components
{
DrawableButton::StateChangeListener::StateChangeListener (DrawableButton& owner) : button (owner)
{
    button.addListener (this);
}

DrawableButton::StateChangeListener::~StateChangeListener()
{
    button.removeListener (this);
}

void DrawableButton::StateChangeListener::buttonStateChanged (juce::Button*)
{
    button.stateChanged();
}

DrawableButton::DrawableButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageStretched),
      clock ([] { return static_cast<juce::int64> (juce::Time::getMillisecondCounter()); })
{
}

DrawableButton::~DrawableButton()
{
    stopTimer();
}

void DrawableButton::stateChanged()
{
    const auto state = static_cast<int> (getState());

    if (onLongPress == nullptr || state == lastState)
        return;

    if (state == juce::Button::buttonDown)
    {
        lastState = state;
        downSince = clock();
        startTimer (tickIntervalMs);
    }
    else if (state == juce::Button::buttonNormal)
    {
        stopTimer();
        lastState = state;
    }
}

void DrawableButton::timerCallback()
{
    // With ticks at 200, 400 and 600 ms, the first run comes at about 600, since 400 is not above
    // 500.
    if (onLongPress != nullptr && isDown() && clock() - downSince > longPressDelay)
        onLongPress();
}
} // namespace velqo::gui::components
