#pragma once

#include <gtest/gtest.h>

#include "support/WaitFor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::test
{
/** A real window on the display (Xvfb in the tests) holding the content at
    its top left, with input delivered through the window's peer as the
    window system delivers it. */
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, int width = 300, int height = 200)
    {
        window.setSize (width, height);
        window.addAndMakeVisible (content);
        window.setOpaque (true);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        waitFor ([this] { return isFocused(); }, 2000);
    }

    ~TestWindow() { window.removeFromDesktop(); }

    juce::Component& get() noexcept { return window; }

    bool isFocused() const { return window.isShowing() && window.getPeer() != nullptr && window.getPeer()->isFocused(); }

    /** A left click in the middle of a component of the window. */
    void click (juce::Component& target)
    {
        const auto position = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        mouse (position, juce::ModifierKeys::leftButtonModifier);
        mouse (position, 0);
    }

    void press (const juce::KeyPress& key) { window.getPeer()->handleKeyPress (key); }

    /** Lets the window system and the message loop catch up. */
    static void wait() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

private:
    void mouse (juce::Point<float> position, int buttons)
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (buttons),
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } window;
};
} // namespace velqo::test
