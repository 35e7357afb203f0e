/*
 * Checks that the listener calls back for clicks outside one component, and only while it is
 * active. The events are built by hand and passed straight to mouseDown, so no window or real
 * mouse input is needed.
 */
#include "gui/utilities/CallWhenClickedOutSide.h"

#include <gtest/gtest.h>

using velqo::gui::utilities::CallWhenClickedOutSide;

namespace
{
// The component is passed both as the one receiving the event and as the one where it began.
juce::MouseEvent clickOn (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, {}, now, 1, false };
}
} // namespace

TEST (CallWhenClickedOutSide, ReportsClicksElsewhereOnlyWhileActive)
{
    juce::Component watched, child, elsewhere;
    watched.addChildComponent (child);

    int calls = 0;
    CallWhenClickedOutSide listener (&watched, [&] { ++calls; });

    listener.mouseDown (clickOn (elsewhere));
    EXPECT_EQ (calls, 0) << "inactive after construction";

    listener.active = true;
    listener.mouseDown (clickOn (watched));
    EXPECT_EQ (calls, 0);

    listener.mouseDown (clickOn (elsewhere));
    EXPECT_EQ (calls, 1);

    // The comparison is with the watched component itself, not its hierarchy, so a click on its
    // child raises the count from 1 to 2.
    listener.mouseDown (clickOn (child));
    EXPECT_EQ (calls, 2) << "a child is not the watched component";

    listener.active = false;
    listener.mouseDown (clickOn (elsewhere));
    EXPECT_EQ (calls, 2);
}
