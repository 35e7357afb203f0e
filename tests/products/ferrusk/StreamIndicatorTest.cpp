/*
 * Checks the small stream indicator without a window: its geometry at different scales, the way
 * level colours move through its histories, its update interval, its handling of odd levels and
 * its painting. The fixture loads the skins by making a processor and gives the indicator its skin
 * size. The tests then feed levels through levelSource and drive updateHistories() with a made-up
 * clock, so no real time has to pass. The GUI scale and the skin are shared by the whole process,
 * so they are put back after use.
 */
#include "PluginProcessor.h"
#include "editor/StreamIndicator.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using velqo::gui::components::StreamIndicator;

namespace
{
/** The indicator at its skin size over Ferrusk's skins (which the processor loads). */
class StreamIndicatorTest : public ::testing::Test
{
protected:
    // The scale is stored before the bounds are set, because the geometry is worked out with it.
    StreamIndicatorTest()
    {
        velqo::gui::storeGUIScale (1.0f);
        indicator.setBounds (velqo::gui::getSkinBounds ("stream_indicator"));
    }

    ~StreamIndicatorTest() override { velqo::gui::storeGUIScale (1.0f); }

    // Declared before the indicator on purpose: making the processor loads the skins that the
    // indicator reads its colour and size from.
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    StreamIndicator indicator { "ferrusk" };
    juce::uint32 now = 1000;

    /** One update a little more than an interval after the last. */
    bool step() { return indicator.updateHistories (now += StreamIndicator::updateInterval + 1); }

    juce::uint8 alpha (float level) const { return indicator.colourForLevel (level).getAlpha(); }
};

void expectPoint (juce::Point<float> actual, juce::Point<float> expected, const char* what)
{
    EXPECT_NEAR (actual.x, expected.x, 1.0e-4f) << what;
    EXPECT_NEAR (actual.y, expected.y, 1.0e-4f) << what;
}
} // namespace

TEST_F (StreamIndicatorTest, TheStreamsRunAlongTheEdgesAndBendTowardsTheJointAtScaleOne)
{
    // The expected points below rest on this size. The lower stream mirrors the upper one: 54 - 2
    // = 52 for the edge and 54 - 7 = 47 for the curve's end, with the joint at half the height,
    // 27.
    ASSERT_EQ (indicator.getWidth(), 73);
    ASSERT_EQ (indicator.getHeight(), 54);

    const auto& upper = indicator.getUpperStream();
    expectPoint (upper.start, { 3.25f, 2.0f }, "upper start");
    expectPoint (upper.lineEnd, { 35.0f, 2.0f }, "upper line end");
    expectPoint (upper.control, { 41.0f, 2.0f }, "upper control");
    expectPoint (upper.curveEnd, { 47.0f, 7.0f }, "upper curve end");

    const auto& lower = indicator.getLowerStream();
    expectPoint (lower.start, { 3.25f, 52.0f }, "lower start");
    expectPoint (lower.lineEnd, { 35.0f, 52.0f }, "lower line end");
    expectPoint (lower.control, { 41.0f, 52.0f }, "lower control");
    expectPoint (lower.curveEnd, { 47.0f, 47.0f }, "lower curve end");

    expectPoint (indicator.getJoint(), { 64.0f, 27.0f }, "joint");
    EXPECT_FLOAT_EQ (indicator.getGlowRadius(), 8.0f);
    EXPECT_FLOAT_EQ (indicator.getStrokeWidth(), 2.5f);
}

TEST_F (StreamIndicatorTest, TheGeometryFollowsTheGuiScaleAndATooSmallHeight)
{
    // Store the scale first, then set the scaled bounds. Both distances and size double: the lower
    // curve now ends at 108 - 14 = 94.
    velqo::gui::storeGUIScale (2.0f);
    indicator.setBounds (velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("stream_indicator")));
    expectPoint (indicator.getUpperStream().start, { 6.5f, 4.0f }, "upper start at 2");
    expectPoint (indicator.getLowerStream().curveEnd, { 94.0f, 94.0f }, "lower curve end at 2");
    expectPoint (indicator.getJoint(), { 128.0f, 54.0f }, "joint at 2");
    EXPECT_FLOAT_EQ (indicator.getGlowRadius(), 16.0f);

    // Shorter than its margins: the bottom line stays at the margin.
    velqo::gui::storeGUIScale (1.0f);
    // At a height of 2 the bottom line would come to 2 - 2 = 0, above the top line, so it is held
    // at the margin of 2.
    indicator.setSize (73, 2);
    EXPECT_FLOAT_EQ (indicator.getLowerStream().start.y, 2.0f);
    EXPECT_FLOAT_EQ (indicator.getLowerStream().curveEnd.y, 2.0f);
}

TEST_F (StreamIndicatorTest, ALevelStepFlowsFromTheStartToTheJointInThreeUpdates)
{
    StreamIndicator::Levels levels;
    // Captured by reference, so assigning to levels later changes what the next update reads.
    indicator.levelSource = [&levels] { return levels; };

    for (const auto& colour : indicator.getUpperHistory())
        EXPECT_TRUE (colour.isTransparent()) << "nothing shows before the first update";

    // Each history holds three colours, so three updates replace all of them.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (step());
    for (const auto* history : { &indicator.getUpperHistory(), &indicator.getLowerHistory(), &indicator.getOutputHistory() })
        for (const auto& colour : *history)
            EXPECT_EQ (colour.getAlpha(), alpha (0.0f)) << "silence shows at a quarter";
    // A quarter of 255 is 63.75, which rounds to 64.
    EXPECT_EQ (alpha (0.0f), 64);

    // The order is output, lower stream, upper stream. Three different values show that each one
    // reaches its own history.
    levels = { 0.2f, 0.6f, 1.0f };
    ASSERT_TRUE (step());
    // New colours enter at index 0, the start of the stream, and move up one index with each
    // update; index 2 is the joint.
    EXPECT_EQ (indicator.getUpperHistory()[0].getAlpha(), 255);
    EXPECT_EQ (indicator.getUpperHistory()[1].getAlpha(), 64);
    EXPECT_EQ (indicator.getLowerHistory()[0], indicator.colourForLevel (0.6f));
    EXPECT_EQ (indicator.getOutputHistory()[0], indicator.colourForLevel (0.2f));

    ASSERT_TRUE (step());
    EXPECT_EQ (indicator.getUpperHistory()[2].getAlpha(), 64) << "the joint still shows the old level";
    ASSERT_TRUE (step());
    EXPECT_EQ (indicator.getUpperHistory()[2].getAlpha(), 255) << "two updates after the start";
    EXPECT_EQ (indicator.getUpperHistory()[0].getRed(), indicator.getStreamColour().getRed());
}

TEST_F (StreamIndicatorTest, LevelsAreReadAtMostOncePerInterval)
{
    int reads = 0;
    indicator.levelSource = [&reads] { ++reads; return StreamIndicator::Levels { 1.0f, 1.0f, 1.0f }; };

    ASSERT_TRUE (step());
    // Exactly one interval after the last update is still too early. A refused call must not read
    // the source either, which the count shows.
    EXPECT_FALSE (indicator.updateHistories (now + StreamIndicator::updateInterval));
    EXPECT_FALSE (indicator.updateHistories (now + 1));
    EXPECT_EQ (reads, 1);
    EXPECT_TRUE (indicator.updateHistories (now + StreamIndicator::updateInterval + 1));
    EXPECT_EQ (reads, 2);
}

TEST_F (StreamIndicatorTest, AnEmptySourceSettlesAtAQuarterAndOddLevelsAreClamped)
{
    // No levelSource is set here, and updates must then treat the levels as silence.
    for (int i = 0; i < 3; ++i)
        step();
    for (const auto& colour : indicator.getOutputHistory())
        EXPECT_EQ (colour.getAlpha(), 64);

    EXPECT_EQ (alpha (2.0f), 255);
    // Opacity runs from a quarter at level 0 to full at level 1. A level of -1 lands below zero on
    // that line and is held at 0, not at the quarter, while a NaN counts as silence.
    EXPECT_EQ (alpha (-1.0f), 0);
    EXPECT_EQ (alpha (std::numeric_limits<float>::quiet_NaN()), 64);
    EXPECT_EQ (alpha (0.5f), 159); // 0.625 x 255
}

TEST_F (StreamIndicatorTest, TakesItsColourFromTheSkinAndLetsClicksThrough)
{
    EXPECT_EQ (indicator.getStreamColour(), velqo::gui::getSkinColour ("ferrusk"));
    EXPECT_EQ (indicator.getStreamColour(), juce::Colour (0xFF6EF0DE)) << "the default skin";
    EXPECT_FALSE (indicator.hitTest (10, 10));
    // Both start as true, so a false can only have come from the call.
    bool self = true, children = true;
    indicator.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);

    velqo::gui::setSkin ("Dark");
    // The indicator keeps its colour, and this call makes it read the new skin's.
    indicator.sendLookAndFeelChange();
    EXPECT_EQ (indicator.getStreamColour(), juce::Colour (0xFF878787));
    velqo::gui::setSkin ("Default");

    // A paint draws, and updates the histories itself.
    indicator.levelSource = [] { return StreamIndicator::Levels { 1.0f, 1.0f, 1.0f }; };
    juce::Image picture (juce::Image::ARGB, indicator.getWidth(), indicator.getHeight(), true);
    juce::Graphics g (picture);
    indicator.paintEntireComponent (g, false);
    EXPECT_EQ (indicator.getUpperHistory()[0].getAlpha(), 255);
    EXPECT_GT (picture.getPixelAt (63, 27).getAlpha(), 150) << "the glow at the joint";
    // This point is 6 pixels from the joint, inside the glow radius of 8. One paint has filled
    // only the newest colour, so the outer part of the glow has nothing to show yet.
    EXPECT_EQ (picture.getPixelAt (58, 27).getAlpha(), 0) << "its older colours are still transparent";
    EXPECT_GT (picture.getPixelAt (20, 2).getAlpha(), 100) << "the upper stream";
    EXPECT_EQ (picture.getPixelAt (20, 27).getAlpha(), 0) << "nothing between the streams";
}
