/*
 * Runs the real processor over a fake MIDI backend so that editor tests can act as both host and
 * user. A test opens the editor, changes a parameter from the host side or sends mouse events
 * straight to a component, then lets the message loop run before it looks at the result. Processor
 * and editor live on the message thread, and the editor must be gone before the processor is.
 */
#pragma once

#include "FakeMidiOutputBackend.h"
#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "core/processor/LiveInstances.h"
#include "gui/skins/GUIScale.h"
#include "support/MouseEvents.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

namespace velqo::test
{
/** Counts what a host would see of one parameter: changes, and gestures. */
class ParameterWatch final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterWatch (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~ParameterWatch() override { parameter.removeListener (this); }

    int changes = 0;
    // Counts changes that arrive while no gesture is open. A begin, one change and an end leave
    // changes at 1, gestureBegins and gestureEnds at 1, and this at 0.
    int changesOutsideGestures = 0;
    int gestureBegins = 0;
    int gestureEnds = 0;

private:
    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (depth == 0)
            ++changesOutsideGestures;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++gestureBegins;
            ++depth;
        }
        else
        {
            ++gestureEnds;
            --depth;
        }
    }

    juce::AudioProcessorParameter& parameter;
    int depth = 0;
};

// Blocks the calling test for the given time while queued messages are delivered. It must be
// called on the message thread.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The first descendant of that type, depth first. */
template <typename Type>
Type* findDescendant (juce::Component& root)
{
    // The root itself is not tested. Each child is checked before its own subtree, and that
    // subtree before the next sibling.
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findDescendant<Type> (*child))
            return found;
    }

    return nullptr;
}

/** An Umbrax instance over fake MIDI outputs, hints off, and its editor
    opened on demand as the host does. */
class UmbraxEditorFixture : public ::testing::Test
{
protected:
    using Processor = LiveProcessor<VELQOAudioProcessor>;

    UmbraxEditorFixture()
    {
        processor->getStateManager().setHintsEnabled (false);
        processor->prepareToPlay (48000.0, 480);
        // What the new instance posted (its undo history cleared) runs before any user action.
        pumpMessages (5);
    }

    ~UmbraxEditorFixture() override
    {
        // The editor refers to the processor, so it goes first. The short pump then delivers what
        // closing it posted while the processor still exists.
        closeEditor();
        pumpMessages (1);
        processor.reset();
        gui::storeGUIScale (1.0f);
    }

    Editor& openEditor()
    {
        closeEditor();
        editor.reset (processor->createEditor());
        content = findDescendant<Editor> (*editor);
        // A reference has to be returned, so a failed search throws, which gtest reports as a
        // failure of the running test.
        if (content == nullptr)
            throw std::runtime_error ("no content");
        pumpMessages (5);
        return *content;
    }

    void closeEditor()
    {
        // Points into the component tree that the next line deletes, so it is cleared first.
        content = nullptr;
        editor.reset();
    }

    utilities::NormalisedAudioParameter& parameter (Parameters index)
    {
        return *processor->getParameterManager().getParameter (static_cast<int> (index));
    }

    float value (Parameters index) { return parameter (index).getValue(); }

    // Takes a normalised value from 0 to 1 and wraps the change in a gesture, so a ParameterWatch
    // does not count it as outside one.
    void setFromHost (Parameters index, float normalised)
    {
        auto& p = parameter (index);
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    /** Delivers messages until the parameter state holds the parameter's
        value (its undo step is then recorded). */
    void waitForStateOf (Parameters index)
    {
        auto& p = parameter (index);
        // A ValueTree is a handle to shared data, so the loop below sees the property change
        // without fetching the node again.
        const auto node = processor->getAudioParameterValueTree().getHostState().state.getChildWithProperty ("id", p.getParameterID());

        if (! waitFor ([&] { return std::abs (static_cast<float> (node.getProperty ("value")) - p.getValue()) < 1.0e-6f; }))
            ADD_FAILURE() << "the state never took " << p.getParameterID();
    }

    static void click (juce::Component& component)
    {
        // The handlers are called directly, so no window, hit test or real mouse is involved.
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        component.mouseDown (makeMouseEvent (component, centre));
        component.mouseUp (makeMouseEvent (component, centre));
    }

    static void clickToggle (gui::components::ToggleButton& toggle) { click (toggle.getButton()); }

    /** Holds the toggle down past the long-press time, with a clock of our own. */
    static void longPress (gui::components::ToggleButton& toggle)
    {
        auto& button = toggle.getButton();
        // The fake clock starts at 1000 and jumps 100 ms past the delay. The timer callback is
        // then run by hand, so the test never really waits.
        juce::int64 now = 1000;
        button.clock = [&now] { return now; };
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        // juce::Button makes its mouse handlers protected. Calling through Component, where they
        // are public, still reaches the button's own override.
        static_cast<juce::Component&> (button).mouseDown (makeMouseEvent (button, centre));
        now += gui::components::DrawableButton::longPressDelayMs + 100;
        button.timerCallback();
        static_cast<juce::Component&> (button).mouseUp (makeMouseEvent (button, centre));
        // The fake clock refers to the local variable now, so it must be replaced before this
        // function returns.
        button.clock = [] { return static_cast<juce::int64> (juce::Time::getMillisecondCounter()); };
    }

    /** Drags from the centre by the offset, as a user does. */
    static void drag (juce::Component& component, juce::Point<float> offset)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        // Positions are measured from the centre, not from the last event: an offset of (0, -40)
        // gives drags at -20 and -40 and a release at -40.
        component.mouseDown (makeMouseEvent (component, centre));
        component.mouseDrag (makeMouseEvent (component, centre + offset * 0.5f));
        component.mouseDrag (makeMouseEvent (component, centre + offset));
        component.mouseUp (makeMouseEvent (component, centre + offset));
    }

    std::shared_ptr<FakeMidiOutputBackend::Record> record = std::make_shared<FakeMidiOutputBackend::Record>();
    std::unique_ptr<Processor> processor = std::make_unique<Processor> (std::make_unique<FakeMidiOutputBackend> (record),
                                                                        utilities::MidiOutputManager::TimerMode::manual);
    // Declared after the processor so that member destruction, too, would delete the editor first.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Editor* content = nullptr;
};
} // namespace velqo::test
