#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::gui::components
{
/** A JUCE drawable button whose picture fills it (ImageStretched), that also
    reports being held down: once it has been down for more than half a
    second, onLongPress runs on every 200 ms tick until it is let go. The
    release still clicks as usual. The framework toggle shows its pictures
    through one. [message thread] */
class DrawableButton : public juce::DrawableButton, private juce::Timer
{
public:
    explicit DrawableButton (const juce::String& name);
    ~DrawableButton() override;

    /** Runs while the button is held; long presses are only watched while
        it is set. */
    std::function<void()> onLongPress;

    /** How long the button must be down before onLongPress runs. */
    static constexpr int longPressDelayMs = 500;
    /** How often a held button is looked at. */
    static constexpr int tickIntervalMs = 200;

    /** Where the button reads the time, in milliseconds; the millisecond
        counter unless a test replaces it. */
    std::function<juce::int64()> clock;

    /** @internal One tick of the hold timer; tests drive it directly. */
    void timerCallback() override;

private:
    /** Watches the button's own state changes. */
    class StateChangeListener final : public juce::Button::Listener
    {
    public:
        explicit StateChangeListener (DrawableButton& owner);
        ~StateChangeListener() override;

        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override;

    private:
        DrawableButton& button;
    };

    void stateChanged();

    int lastState = juce::Button::buttonNormal;
    int longPressDelay = longPressDelayMs;
    juce::int64 downSince = 0;
    StateChangeListener stateListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButton)
};
} // namespace velqo::gui::components
