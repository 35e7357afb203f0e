/*
 * Checks the history and the curve of Oscilloscope, which reads sampleSource once per paint and
 * stores the value with the current time. paintValues sets the source, takes a snapshot and then
 * moves a clock held by the test, so each listed value is one paint and every sample's age is
 * exact. Tests probe the last image or read getSamples. A line needs two samples and leaves out
 * the newest, so most lists end with a value that is not expected to be seen.
 */
#include "components/WidgetTestSupport.h"

#include "gui/components/Oscilloscope.h"

#include <vector>

using namespace velqo::gui;
using velqo::gui::components::Oscilloscope;
using velqo::test::alphaAt;
using velqo::test::coloursMatch;

namespace
{
/** An oscilloscope on a clock the test sets. */
class ClockedOscilloscope : public Oscilloscope
{
public:
    using Oscilloscope::Oscilloscope;

    // Time in milliseconds. It stands still during a paint and moves only when paintValues or a
    // test changes it.
    std::int64_t now = 1'000'000;

protected:
    std::int64_t getCurrentTime() const override { return now; }
};

class OscilloscopeTest : public velqo::test::WidgetTest
{
protected:
    // At scale 1 the margin is 4 pixels, so value 1 runs along row 4, value 0 along the middle row
    // 20 and value -1 along row 35.
    static constexpr int width = 100;
    static constexpr int height = 40;

    /** Paints once per value, `step` milliseconds apart; returns the last paint. */
    juce::Image paintValues (ClockedOscilloscope& scope, const std::vector<float>& values, std::int64_t step = 33)
    {
        juce::Image image;

        for (const auto value : values)
        {
            // The value is captured by copy, so the source stays usable after the loop and goes on
            // returning the last value.
            scope.sampleSource = [value] { return value; };
            image = snapshot (scope);
            // The clock moves after the paint, so a following call adds its first sample one step
            // after the last one here.
            scope.now += step;
        }

        return image;
    }

    /** Whether any pixel of a row is drawn. */
    static bool rowDrawn (const juce::Image& image, int y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) > 0)
                return true;

        return false;
    }

    void prepare (ClockedOscilloscope& scope)
    {
        scope.setSize (width, height);
        scope.resized();
    }
};

const auto lineColour = juce::Colour (0xFF00FF00);
} // namespace

TEST_F (OscilloscopeTest, OnePaintShowsNothingTwoAStraightLineAtTheOlderSample)
{
    ClockedOscilloscope scope ("line");
    prepare (scope);

    auto image = paintValues (scope, { 0.0f });
    for (int y = 0; y < height; ++y)
        ASSERT_FALSE (rowDrawn (image, y)) << y;

    // The history now holds 0 and 1. Only the older one is drawn, as a level line on row 20; row 4
    // is where the value 1 would lie.
    image = paintValues (scope, { 1.0f });
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, height / 2), lineColour)) << "the older sample (0) across the whole width";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (width / 2, height / 2), lineColour));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (width - 6, height / 2), lineColour));
    EXPECT_FALSE (rowDrawn (image, 4)) << "the newest sample is not drawn";
    EXPECT_EQ (alphaAt (image, 1, height / 2), 0) << "inside the margin";
}

TEST_F (OscilloscopeTest, ConstantValuesRunAlongTheMargins)
{
    struct Case
    {
        float scale;
        float value;
        int lineRow;      // 4 s from the edge
        int emptyRow;     // beyond the stroke of 2.5 s
    };

    // At scale 1 the stroke around y = 4 reaches from 2.75 to 5.25, which covers row 4 and misses
    // row 7. At scale 2 it reaches from 5.5 to 10.5 around y = 8, covering row 8 and missing row
    // 12. The rows for -1 mirror this at the bottom.
    const Case cases[] = {
        { 1.0f, 1.0f, 4, 7 },
        { 1.0f, -1.0f, height - 5, height - 8 },
        { 2.0f, 1.0f, 8, 12 },
        { 2.0f, -1.0f, height - 9, height - 13 },
    };

    for (const auto& c : cases)
    {
        storeGUIScale (c.scale);
        ClockedOscilloscope scope ("line");
        prepare (scope);
        // The first two samples give the line a start and an end; the third is the newest, which
        // is not drawn.
        const auto image = paintValues (scope, { c.value, c.value, c.value });

        EXPECT_TRUE (coloursMatch (image.getPixelAt (width / 2, c.lineRow), lineColour)) << "scale " << c.scale << ", value " << c.value;
        EXPECT_FALSE (rowDrawn (image, c.emptyRow)) << "scale " << c.scale << ", value " << c.value;
        EXPECT_FALSE (rowDrawn (image, height / 2)) << "scale " << c.scale << ", value " << c.value;
    }
}

TEST_F (OscilloscopeTest, SamplesLieAtTheirAgeAcrossTheWidth)
{
    ClockedOscilloscope scope ("line");
    prepare (scope);

    // Top at 0 ms, bottom at 1000 ms (the middle of two seconds), top at
    // 1500 ms drawn at the right edge, then the newest, which is not drawn.
    scope.now = 10'000;
    // The last argument is the gap to the next sample, so the four paints are stamped 10000,
    // 11000, 11500 and 12000. At the last paint the first sample is exactly two seconds old and
    // still counts.
    paintValues (scope, { 1.0f }, 1000);
    paintValues (scope, { -1.0f }, 500);
    paintValues (scope, { 1.0f }, 500);
    const auto image = paintValues (scope, { 0.0f });

    const auto bottom = height - 5;
    // 1000 ms of the 2000 ms window is x = 50 on a width of 100. Squeezed between the margins this
    // becomes 0.92 x 50 + 4 = 50.
    const auto middle = static_cast<int> (0.92f * 50.0f + 4.0f);   // x' = (1 - 8 / W) x + 4
    EXPECT_GT (alphaAt (image, middle, bottom), 200);
    // Twenty pixels to either side the line is still well above the bottom row, so the low point
    // really lies at the sample's age.
    EXPECT_EQ (alphaAt (image, middle - 20, bottom), 0);
    EXPECT_EQ (alphaAt (image, middle + 20, bottom), 0);
    EXPECT_GT (alphaAt (image, 5, 4), 200) << "starts at the top";
    EXPECT_GT (alphaAt (image, width - 6, 4), 200) << "ends at the top";
}

TEST_F (OscilloscopeTest, KeepsTwoSecondsAndRestartsAfterAPauseOrAClockSetBack)
{
    ClockedOscilloscope scope ("line");
    prepare (scope);
    scope.now = 10'000;

    paintValues (scope, { 0.1f, 0.2f, 0.3f }, 1000);   // at 10, 11 and 12 s
    // At 12 s the first sample is exactly two seconds old, so the limit itself is still inside the
    // window.
    ASSERT_EQ (scope.getSamples().size(), 3u);
    // Screen rows count downwards, so the negated value puts positive samples in the upper half.
    EXPECT_FLOAT_EQ (scope.getSamples().front().value, -0.1f) << "values are kept negated";

    paintValues (scope, { 0.4f });   // at 13 s: 10 s is older than two seconds
    ASSERT_EQ (scope.getSamples().size(), 3u);
    // The sample at 11 s is now the one exactly two seconds old, and the one at 10 s is three
    // seconds old and gone.
    EXPECT_EQ (scope.getSamples().front().time, 11'000);

    scope.now = 60'000;   // a pause: only the new sample stays, nothing is drawn
    const auto afterPause = paintValues (scope, { 0.5f });
    EXPECT_EQ (scope.getSamples().size(), 1u);
    EXPECT_FALSE (rowDrawn (afterPause, height / 2));

    scope.now = 30'000;   // the wall clock set back
    // The stored sample is stamped 60000 and now lies in the future. Its age is negative, so a
    // test for old age alone would keep it; it has to be dropped as well.
    paintValues (scope, { 0.6f });
    ASSERT_EQ (scope.getSamples().size(), 1u);
    EXPECT_EQ (scope.getSamples().front().time, 30'000);
}

TEST_F (OscilloscopeTest, ColoursOfLineAndBackground)
{
    ClockedOscilloscope plain;
    prepare (plain);
    // Without a colour key the line is white at half opacity. Three equal samples put it on the
    // middle row.
    const auto halfWhite = paintValues (plain, { 0.0f, 0.0f, 0.0f });
    EXPECT_TRUE (coloursMatch (halfWhite.getPixelAt (width / 2, height / 2), juce::Colours::white.withAlpha (static_cast<juce::uint8> (128))));
    EXPECT_EQ (alphaAt (halfWhite, width / 2, 2), 0) << "no background";

    ClockedOscilloscope withBackground ("line");
    withBackground.setBackgroundColourKey ("dark_details");
    prepare (withBackground);
    // A single sample draws no line yet, so this paint shows the background alone.
    const auto image = paintValues (withBackground, { 0.0f });
    EXPECT_TRUE (coloursMatch (image.getPixelAt (width / 2, 2), juce::Colour (0xFF101010))) << "a background even before a line";
    EXPECT_EQ (alphaAt (image, 0, 0), 0) << "rounded";

    // The line follows the skin, the background keeps its first colour.
    setSkin ("Other");
    withBackground.sendLookAndFeelChange();
    // The sample from before the skin change is only 33 ms old and still held, so this one paint
    // is enough to draw a line.
    const auto bright = paintValues (withBackground, { 0.0f });
    EXPECT_TRUE (coloursMatch (bright.getPixelAt (width / 2, height / 2), juce::Colour (0xFFFF00FF)));
    EXPECT_TRUE (coloursMatch (bright.getPixelAt (width / 2, 2), juce::Colour (0xFF101010)));
}

TEST_F (OscilloscopeTest, SourcesThatAreNoNumbersShowZeroAndAnEmptySourceAddsNothing)
{
    ClockedOscilloscope scope ("line");
    prepare (scope);
    // The two odd values come first because the newest sample is not drawn: the line on the middle
    // row is made of them and not of the final zero.
    const auto image = paintValues (scope, { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f });
    EXPECT_GT (alphaAt (image, width / 2, height / 2), 200);

    // A paint without a source must neither call it nor store a sample; the three earlier ones are
    // still young enough to stay.
    scope.sampleSource = nullptr;
    snapshot (scope);
    EXPECT_EQ (scope.getSamples().size(), 3u);
}

TEST_F (OscilloscopeTest, CopiesAreWholeDrawables)
{
    juce::Component parent;
    ClockedOscilloscope scope ("line");
    parent.addAndMakeVisible (scope);
    scope.setBounds (7, 9, width, height);
    paintValues (scope, { 0.25f, 0.5f });

    EXPECT_EQ (scope.getDrawableBounds(), juce::Rectangle<float> (7.0f, 9.0f, width, height));
    EXPECT_TRUE (scope.getOutlineAsPath().isEmpty());

    const auto copy = scope.createCopy();
    auto* copied = dynamic_cast<Oscilloscope*> (copy.get());
    // Ends the test on a wrong type, before the pointer is used below.
    ASSERT_NE (copied, nullptr);
    ASSERT_EQ (copied->getSamples().size(), 2u);
    // The history holds 0.5 negated, while the copied source still returns the value as it is.
    EXPECT_FLOAT_EQ (copied->getSamples().back().value, -0.5f);
    EXPECT_FLOAT_EQ (copied->sampleSource(), 0.5f) << "the source goes with the copy";
}
