#pragma once

#include "gui/components/Image.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>
#include <optional>

namespace velqo::gui
{
class VELQOAudioProcessorEditor;
}

namespace velqo::gui::components
{
/** The help mode's hints: an overlay over the editor that, once the mouse has
    rested for 250 ms over a component with a tooltip, shows the tooltip in a
    bubble in the top or bottom strip, whichever lies farther from the mouse.
    It hears the mouse through a listener on the editor's top-level component
    and takes no clicks itself. [message thread] */
class TooltipMask : public juce::Component, private juce::Timer
{
public:
    /** The bubble: a rounded box with the hint and the help icon. */
    class Message : public juce::Component
    {
    public:
        Message();

        juce::String text;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& event) override;

    private:
        Image icon;
    };

    /** isHelpEnabled tells whether help mode is on. */
    explicit TooltipMask (std::function<bool()> isHelpEnabled);
    ~TooltipMask() override;

    /** Shows the hint (translated, its "#" removed) in the top or bottom strip. */
    void showText (const juce::String& hint, bool atTop);

    const Message& getMessage() const noexcept { return message; }
    juce::Rectangle<float> getTopArea() const noexcept { return topArea; }
    juce::Rectangle<float> getBottomArea() const noexcept { return bottomArea; }

    /** The component the mask listens to, if any. */
    juce::Component* getListenedComponent() const noexcept { return listened.getComponent(); }

    /** One tick of the hint timer; for tests, which cannot wait for it. */
    void checkHover() { timerCallback(); }

    void resized() override;
    void parentHierarchyChanged() override;
    void mouseMove (const juce::MouseEvent& event) override;

    static constexpr int timerMilliseconds = 200;
    static constexpr juce::int64 restMilliseconds = 250;

private:
    void timerCallback() override;
    void listenToTopLevel();
    void stopListening();

    Message message;
    std::function<bool()> isHelpEnabled;
    juce::Rectangle<float> topArea, bottomArea;
    juce::int64 lastMoveTime = 0;
    std::optional<juce::String> hoveredHint;
    std::mutex hintLock;
    juce::Point<float> lastMousePosition;
    juce::Component::SafePointer<juce::Component> listened;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipMask)
};
} // namespace velqo::gui::components
