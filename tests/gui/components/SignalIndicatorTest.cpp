/*
 * Checks how SignalIndicator turns a level into light. getLevelAlpha maps the level to an alpha
 * value and is tested on its own; the painting tests then set levelSource, take a snapshot and
 * probe the body, the light blended over it and the rim. Size, mouse and skin behaviour follow.
 */
#include "components/WidgetTestSupport.h"

#include "gui/components/SignalIndicator.h"

#include <limits>

using namespace velqo::gui;
using velqo::gui::components::SignalIndicator;
using velqo::test::alphaAt;
using velqo::test::coloursMatch;

namespace
{
using SignalIndicatorTest = velqo::test::WidgetTest;
} // namespace

TEST (SignalIndicatorLevel, LevelBecomesTheLightsAlpha)
{
    struct Case
    {
        float level;
        int alpha;
    };

    // The level is limited to 0..1, multiplied by 255 and rounded: 0.5 gives 127.5 and so 128, 0.1
    // gives 25.5 and so 26, 0.998 gives 254.49 and so 254. Not-a-number counts as dark and
    // infinity as full light.
    const Case cases[] = {
        { 0.5f, 128 }, { -0.2f, 0 }, { 1.7f, 255 }, { 0.0f, 0 }, { 1.0f, 255 }, { 0.1f, 26 }, { 0.998f, 254 },
        { std::numeric_limits<float>::quiet_NaN(), 0 }, { std::numeric_limits<float>::infinity(), 255 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SignalIndicator::getLevelAlpha (c.level), c.alpha) << c.level;
}

TEST_F (SignalIndicatorTest, PaintsBodyLightAndRim)
{
    // Body opaque black, light opaque red: the centre's red is the light's alpha.
    struct Case
    {
        std::optional<float> level;
        juce::Colour centre;
    };

    // Level 0.5 has alpha 128, which is 80 in hexadecimal and appears as the red part over black.
    // Without a source the lamp looks as it does at level 0.
    const Case cases[] = {
        { 0.5f, juce::Colour (0xFF800000) },
        { -0.2f, juce::Colour (0xFF000000) },
        { 1.7f, juce::Colour (0xFFFF0000) },
        { std::nullopt, juce::Colour (0xFF000000) },
    };

    for (const auto& c : cases)
    {
        SignalIndicator lamp ("lamp_body", "lamp_light");
        lamp.setSize (20, 20);

        int reads = 0;
        if (c.level.has_value())
            lamp.levelSource = [&reads, level = *c.level] { ++reads; return level; };

        const auto image = snapshot (lamp);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 10), c.centre)) << c.level.value_or (-1.0f);
        EXPECT_EQ (reads, c.level.has_value() ? 1 : 0) << "one reading per paint";
        EXPECT_EQ (alphaAt (image, 0, 0), 0) << "round";
        // This holds for the dark cases too, so the rim does not depend on the level.
        EXPECT_GT (image.getPixelAt (1, 10).getRed(), 100) << "the rim is drawn in the light's own colour";
    }
}

TEST_F (SignalIndicatorTest, TinyLampDrawsEllipsesOfSizeZero)
{
    for (const auto side : { 1, 2 })
    {
        SignalIndicator lamp ("lamp_body", "lamp_light");
        lamp.setSize (side, side);
        // Full level, so that a light drawn at this size would be plainly visible.
        lamp.levelSource = [] { return 1.0f; };
        const auto image = snapshot (lamp);

        // Only the rim's stroke around a point leaves a faint dot.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                EXPECT_LT (alphaAt (image, x, y), 64) << side << ": " << x << ", " << y;
    }
}

TEST_F (SignalIndicatorTest, LetsClicksThroughAndFollowsTheSkin)
{
    juce::Component parent;
    SignalIndicator lamp ("lamp_body", "lamp_light");
    parent.setSize (40, 40);
    // A new JUCE component starts invisible, and getComponentAt passes over invisible ones.
    parent.setVisible (true);
    parent.addAndMakeVisible (lamp);
    lamp.setBounds (10, 10, 20, 20);

    EXPECT_FALSE (lamp.hitTest (10, 10));
    // The parent's point (20, 20) is the lamp's centre (10, 10). The lamp refuses the hit, so the
    // search ends at the parent.
    EXPECT_EQ (parent.getComponentAt (20, 20), &parent);
    EXPECT_FALSE (lamp.isOpaque());

    setSkin ("Other");
    lamp.sendLookAndFeelChange();
    EXPECT_TRUE (coloursMatch (snapshot (lamp).getPixelAt (10, 10), juce::Colours::white)) << "the Bright body, no light";
}
