/*
 * Checks that a text field's focus callback runs once for each gain of the keyboard focus, whether
 * by click, Tab or Shift+Tab. It needs a real window that the window system has focused, so it
 * asserts that before sending any input.
 */
#include "WindowTestSupport.h"

#include "gui/components/TextEditor.h"

using velqo::test::waitFor;

TEST (TextEditorFocus, EveryGainByClickOrTabRunsTheCallbackOnce)
{
    juce::Component content;
    velqo::gui::components::TextEditor name, category;
    content.setSize (300, 200);
    content.addAndMakeVisible (name);
    content.addAndMakeVisible (category);
    name.setBounds (10, 10, 200, 24);
    category.setBounds (10, 50, 200, 24);

    int nameGains = 0;
    name.onFocusGained = [&] { ++nameGains; };

    velqo::test::TestWindow window (content);
    ASSERT_TRUE (window.isFocused()) << "the window system gave the window no focus";

    window.click (name);
    ASSERT_TRUE (waitFor ([&] { return name.hasKeyboardFocus (false); }));
    EXPECT_EQ (nameGains, 1);

    window.click (name);
    // A count that must not change gives nothing to poll for, so the loop runs for a fixed time in
    // which a late callback would show.
    window.wait();
    EXPECT_EQ (nameGains, 1) << "keeping the focus is no new gain";

    window.press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (waitFor ([&] { return category.hasKeyboardFocus (false); })) << "no callback on the other field: nothing happens";

    window.press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (waitFor ([&] { return name.hasKeyboardFocus (false); }));
    EXPECT_EQ (nameGains, 2);
}
