#pragma once

// What the product editors' tests share: the editor as the host opens it,
// widgets found by their "parameter" property, and the binding checks every
// product runs over its own table of controls.

#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/components/Slider.h"
#include "gui/components/ThumbSlider.h"
#include "gui/components/ToggleButton.h"
#include "gui/utilities/ComponentProperties.h"
#include "support/MouseEvents.h"
#include "support/WaitFor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velqo::test
{
/** Delivers what widgets and attachments posted, as the host's message loop does. */
inline void deliverEditorMessages (int milliseconds = 5)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Visible, and so are its parents below the root (which a host shows). */
inline bool isVisibleWithin (const juce::Component& component, const juce::Component& root)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c == &root)
            return true;
        if (! c->isVisible())
            return false;
    }
    return false;
}

/** The first component of that class in the tree (the root included), depth first. */
template <typename Type>
Type* findComponent (juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*> (&root))
        return found;

    for (auto* child : root.getChildren())
        if (auto* found = findComponent<Type> (*child))
            return found;

    return nullptr;
}

/** Every component in the tree whose "parameter" property names the id, depth first. */
inline std::vector<juce::Component*> findByParameter (juce::Component& root, const juce::String& id)
{
    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (gui::utilities::getParameterProperty (component) == id)
            found.push_back (&component);
        for (auto* child : component.getChildren())
            visit (*child);
    };
    visit (root);
    return found;
}

/** A processor as the plug-in entry makes it, with its framework editor
    opened at scale 1 as a host opens it. */
template <typename Processor>
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() : owner (createPluginFilter()), processor (*dynamic_cast<Processor*> (owner.get())) {}

    ~EditorFixture() override
    {
        closeEditor();
        deliverEditorMessages();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<gui::VELQOAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        deliverEditorMessages();
    }

    void closeEditor() { editor.reset(); }

    /** The editor's content: the product's own component. */
    template <typename Content>
    Content& getContent()
    {
        auto* content = findComponent<Content> (*editor);
        EXPECT_NE (content, nullptr);
        return *content;
    }

    std::unique_ptr<juce::AudioProcessor> owner;
    Processor& processor;
    std::unique_ptr<gui::VELQOAudioProcessorEditor> editor;
};

/** Counts a parameter's gestures and checks that every change falls inside one. */
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (! inGesture)
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        ++(starting ? begins : ends);
        inGesture = starting;
    }

    juce::AudioProcessorParameter& parameter;
    bool inGesture = false;
    int begins = 0, ends = 0, changes = 0, changesOutsideGesture = 0;
};

/** How a user drives a control. */
enum class Drive
{
    drag,    ///< a knob or slider: pressed, dragged 40 pixels up (right for a horizontal slider; the other way from the upper half), released
    click    ///< a switch or choice: one click on the first switch that takes it
};

/** One row of a product's binding table. */
struct BindingRow
{
    const char* parameterId;
    Drive drive;
    int button = 0;   ///< for a click: which of the buttons the mouse can reach
};

inline void PrintTo (const BindingRow& row, std::ostream* out) { *out << row.parameterId; }

/** Presses, drags and releases a slider as the mouse does. */
inline void dragSlider (juce::Slider& slider)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    const auto horizontal = slider.getSliderStyle() == juce::Slider::LinearHorizontal || slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto distance = slider.getValue() > 0.5 ? -40.0f : 40.0f;
    const auto end = horizontal ? centre.translated (distance, 0.0f) : centre.translated (0.0f, -distance);
    slider.mouseDown (makeMouseEvent (slider, centre));
    slider.mouseDrag (makeMouseEvent (slider, (centre + end) / 2.0f));
    slider.mouseDrag (makeMouseEvent (slider, end));
    slider.mouseUp (makeMouseEvent (slider, end));
}

/** Whether the mouse reaches the component itself. */
inline bool takesClicks (const juce::Component& component)
{
    bool self = true, children = true;
    component.getInterceptsMouseClicks (self, children);
    return self;
}

/** The buttons in the tree that the mouse can reach, depth first. */
inline void findClickableButtons (juce::Component& control, std::vector<juce::Button*>& buttons)
{
    if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        if (button->isEnabled() && takesClicks (*button))
            buttons.push_back (button);
        return;
    }

    for (auto* child : control.getChildren())
    {
        bool self = true, children = true;
        child->getInterceptsMouseClicks (self, children);
        if (self || children)
            findClickableButtons (*child, buttons);
    }
}

/** Clicks the n-th button of the control that the mouse can reach. */
inline bool clickButton (juce::Component& control, int index = 0)
{
    std::vector<juce::Button*> buttons;
    findClickableButtons (control, buttons);
    if (index < 0 || static_cast<std::size_t> (index) >= buttons.size())
        return false;
    buttons[static_cast<std::size_t> (index)]->triggerClick();
    return true;
}

/** The host's view of a widget: the normalised value it shows. */
inline std::optional<float> shownValue (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        return static_cast<float> (slider->getValue());
    if (auto* toggle = dynamic_cast<gui::components::ToggleButton*> (&control))
        return toggle->getToggleState() ? 1.0f : 0.0f;
    return std::nullopt;
}

/** A row's checks on an open editor: the widget of the parameter exists,
    driving it as a user does moves the host parameter inside one gesture and
    one undo step, and it follows the parameter when the host sets it.
    `shown` reads what a widget shows for classes the check does not know. */
inline void checkBinding (juce::Component& editorRoot, VELQOAudioProcessorBase& processor, const BindingRow& row,
                          const std::function<std::optional<float> (juce::Component&)>& shown = {})
{
    const auto widgets = findByParameter (editorRoot, row.parameterId);
    ASSERT_FALSE (widgets.empty()) << "no widget of " << row.parameterId;
    auto& widget = *widgets.front();
    EXPECT_TRUE (isVisibleWithin (widget, editorRoot)) << row.parameterId;
    EXPECT_FALSE (widget.getBounds().isEmpty()) << row.parameterId;

    auto* parameter = processor.getAudioParameterValueTree().getParameter (row.parameterId);
    ASSERT_NE (parameter, nullptr);
    const auto before = parameter->getValue();
    auto& undoManager = processor.getUndoManager();
    // The parameter tree writes its values into the state (and the undo
    // history) on a timer.
    deliverEditorMessages (20);
    undoManager.clearUndoHistory();

    {
        GestureRecorder recorder (*parameter);
        if (row.drive == Drive::drag)
        {
            auto* slider = dynamic_cast<juce::Slider*> (&widget);
            ASSERT_NE (slider, nullptr) << row.parameterId;
            dragSlider (*slider);
        }
        else
        {
            ASSERT_TRUE (clickButton (widget, row.button)) << row.parameterId;
        }
        deliverEditorMessages (5);

        EXPECT_NE (parameter->getValue(), before) << row.parameterId;
        EXPECT_EQ (recorder.begins, 1) << row.parameterId;
        EXPECT_EQ (recorder.ends, 1) << row.parameterId;
        EXPECT_GT (recorder.changes, 0) << row.parameterId;
        EXPECT_EQ (recorder.changesOutsideGesture, 0) << row.parameterId;
    }

    ASSERT_TRUE (waitFor ([&] { return undoManager.canUndo(); })) << row.parameterId << ": no undo step";
    EXPECT_TRUE (undoManager.undo()) << row.parameterId;
    EXPECT_TRUE (waitFor ([&] { return std::abs (parameter->getValue() - before) < 1.0e-6f; }))
        << row.parameterId << ": one undo step brings the value back";
    EXPECT_FALSE (undoManager.canUndo()) << row.parameterId << ": more than one undo step";

    // The host moves it: the widget follows.
    const auto target = before < 0.5f ? 1.0f : 0.0f;
    parameter->setValueNotifyingHost (target);
    const auto read = [&] { return shown != nullptr ? shown (widget) : shownValue (widget); };
    ASSERT_TRUE (read().has_value()) << row.parameterId << ": the test cannot read this widget";
    EXPECT_TRUE (waitFor ([&] { return std::abs (*read() - target) < 1.0e-3f; }))
        << row.parameterId << " shows " << *read() << " for " << target;
}
/** A switch on a setting node: a click changes the node, and the node comes
    back so from the processor's state in a new instance, where `readBack`
    (given the new processor) finds it. */
template <typename Processor>
void checkSettingSwitch (Processor& processor, gui::components::ToggleButton& toggle, const juce::Identifier& nodeType,
                         const std::function<void (Processor&)>& readBack = {})
{
    auto node = processor.getOrCreateStateChild (nodeType);
    ASSERT_TRUE (node.isValid()) << nodeType.toString();
    const auto before = static_cast<bool> (node[velqo::value]);
    ASSERT_TRUE (clickButton (toggle));
    ASSERT_TRUE (waitFor ([&] { return static_cast<bool> (node[velqo::value]) != before; })) << nodeType.toString();
    EXPECT_EQ (toggle.getToggleState(), ! before);

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    std::unique_ptr<juce::AudioProcessor> other (createPluginFilter());
    auto& restored = *dynamic_cast<Processor*> (other.get());
    restored.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    deliverEditorMessages();
    EXPECT_EQ (static_cast<bool> (restored.getOrCreateStateChild (nodeType)[velqo::value]), ! before) << nodeType.toString();
    if (readBack != nullptr)
        readBack (restored);
}
} // namespace velqo::test
