/*
 * Checks how much of the editor is marked for repainting by each frame. A recorder installed as
 * the editor's cached image receives the repaint calls, and the tests drive frames by hand with
 * runFrame() instead of waiting for a timer. A change to the processor must cost one whole repaint
 * at the next frame, while an animated child must mark its own area alone. Counts add up until
 * clear(), so each test clears or compares them at known points.
 */
#include "EditorFixture.h"

#include "gui/components/SignalIndicator.h"

#include <functional>

namespace velqo::test
{
namespace
{
/** Stands in for the editor's picture: counts what each repaint marks. */
struct RepaintRecorder final : juce::CachedComponentImage
{
    int wholeRepaints = 0;
    juce::RectangleList<int> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeRepaints;
        // False tells JUCE that this image has handled the repaint, so the request is not passed
        // on to a parent or a window.
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    void clear()
    {
        wholeRepaints = 0;
        areas.clear();
    }
};

class FrameRepaintTest : public EditorFixture
{
protected:
    /** The open editor, shown, its repaints recorded from after its first frame. */
    RepaintRecorder& openRecorded()
    {
        // The order matters: JUCE ignores repaints of a hidden component, and the first frame must
        // run with the recorder in place so that clear() can drop the marks of opening.
        auto& e = openEditor();
        e.setVisible (true);
        auto recorder = std::make_unique<RepaintRecorder>();
        auto& recorded = *recorder;
        // The editor takes ownership of the recorder here. The reference stays usable as long as
        // that editor is open and keeps this image.
        e.setCachedComponentImage (recorder.release());
        e.runFrame();
        recorded.clear();
        return recorded;
    }
};

struct ChangeCase
{
    const char* description;
    std::function<void (TestProduct&)> change;
};

class FrameRepaintChangeTest : public FrameRepaintTest, public ::testing::WithParamInterface<ChangeCase>
{
};

// The count goes 0, 0, 1, 1: idle frame, change without a frame, the frame after it, and another
// idle frame. It is not cleared in between, so a late second repaint would show as 2.
TEST_P (FrameRepaintChangeTest, OnlyTheFrameAfterAChangeRepaintsTheWholeEditor)
{
    auto& recorded = openRecorded();

    editor->runFrame();
    EXPECT_EQ (recorded.wholeRepaints, 0) << "an idle frame draws nothing";
    EXPECT_TRUE (recorded.areas.isEmpty());

    GetParam().change (*processor);
    EXPECT_EQ (recorded.wholeRepaints, 0) << "the change waits for the frame";
    editor->runFrame();
    EXPECT_EQ (recorded.wholeRepaints, 1) << GetParam().description;

    editor->runFrame();
    EXPECT_EQ (recorded.wholeRepaints, 1) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P (
    Changes, FrameRepaintChangeTest,
    ::testing::Values (ChangeCase { "a parameter set by the host",
                                    [] (TestProduct& p) { p.getParameters()[0]->setValueNotifyingHost (0.75f); } },
                       ChangeCase { "a property of the state", [] (TestProduct& p) {
                                       p.getStateTree().getChildWithName ("globalSettings").setProperty ("probe", 1, nullptr);
                                   } },
                       ChangeCase { "the processor's own change", [] (TestProduct& p) { p.updateHostDisplay(); } }));

TEST_F (FrameRepaintTest, AnAnimatedComponentRepaintsOnlyItselfAndOnlyWhenItsPictureChanges)
{
    auto& recorded = openRecorded();
    // Declared before the lamp, which reads it by reference and is therefore destroyed first.
    float level = 0.0f;
    gui::components::SignalIndicator lamp ("bg", "text_colour");
    lamp.levelSource = [&level] { return level; };
    content->addAndMakeVisible (lamp);
    lamp.setBounds (10, 20, 12, 12);
    // The recorder sees areas in editor coordinates, so the lamp's own rectangle is converted
    // rather than assuming where the content sits.
    const auto lampInEditor = editor->getLocalArea (&lamp, lamp.getLocalBounds());
    // This frame and the clear absorb the marks made by adding and placing the lamp.
    editor->runFrame();
    recorded.clear();

    editor->runFrame();
    EXPECT_TRUE (recorded.areas.isEmpty()) << "the level did not move";

    level = 0.5f;
    editor->runFrame();
    EXPECT_EQ (recorded.wholeRepaints, 0);
    // The bounds enclose all the marked areas, so equality shows both that the lamp is covered and
    // that nothing outside it was marked.
    EXPECT_EQ (recorded.areas.getBounds(), lampInEditor);

    // Once painted at the new level, the lamp has nothing new to show.
    juce::Image picture (juce::Image::ARGB, 12, 12, true);
    juce::Graphics g (picture);
    // Painting by hand stands in for the window, letting the lamp register 0.5 as the level it
    // last drew.
    lamp.paintEntireComponent (g, false);
    recorded.clear();
    editor->runFrame();
    EXPECT_TRUE (recorded.areas.isEmpty());
}
} // namespace
} // namespace velqo::test
