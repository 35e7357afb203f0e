/*
 * Renders sliders into pictures and reads single pixels back, which tell the frame of a knob
 * strip, a fill or a thumb apart by colour. The tests set value and modulation on the shared
 * "gain" parameter, attach the fixture's look and feel to a slider and then take the snapshot. A
 * strip with a transparent frame is used where the indicator or the value box has to be seen
 * without the knob. The layout tests draw nothing and compare the rectangles the look and feel
 * returns.
 */
#include "WidgetFixture.h"

#include "gui/components/DoubleSlider.h"
#include "gui/components/Slider.h"
#include "gui/components/ThumbSlider.h"

using namespace velqo::gui::components;
using velqo::test::WidgetFixture;
namespace pixels = velqo::test::widgetPixels;

namespace
{
// Sliders made in the tests are bound to the parameters held here and are locals of the test body,
// so they are gone before the parameters are.
class SliderDrawingTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    /** A knob 40 x 60 with its knob at (10, 20, 20, 20). */
    std::unique_ptr<Slider> makeKnob (std::string_view strip, Slider::Style style = Slider::Style::knob)
    {
        // The current lookAndFeel is attached here, so a test that wants another skin has to
        // replace that member before calling this.
        auto knob = std::make_unique<Slider> (parameters.get ("gain"), style, strip, parameters.state(), juce::String ("Gain"));
        useLookAndFeel (*knob);
        knob->setLayout ({ 0, 0, 40, 60 }, { 0, 0, 40, 18 }, { 10, 20, 20, 20 }, { 0, 42, 40, 18 });
        return knob;
    }

    // The point (20, 30) is the middle of the knob area: 10 + 20 / 2 across and 20 + 20 / 2 down.
    juce::Colour knobPixel (Slider& knob) { return snapshot (knob).getPixelAt (20, 30); }

    // No offset means that the parameter is not modulated at all. An offset of 0 is a different
    // state: modulated but not shifted, for which the indicator is still drawn.
    void modulate (float value, std::optional<float> offset)
    {
        auto& gain = parameters.get ("gain");
        gain.setValueNotifyingHost (value);
        gain.setModulated (offset.has_value());
        gain.setModulationOffset (offset.value_or (0.0f));
    }

    velqo::test::TestParameters parameters;
};

// One value with an optional modulation offset and the frames expected for it. An empty
// indicatorFrame means that no indicator may be drawn.
struct FrameCase
{
    float value;
    std::optional<float> offset;
    int knobFrame;
    std::optional<int> indicatorFrame;
};

class KnobFrameTest : public SliderDrawingTest, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P (KnobFrameTest, TheKnobAndTheIndicatorShowTheirFrames)
{
    const auto& c = GetParam();
    // The knob is read without modulation first, because the indicator covers the same pixel once
    // the parameter is modulated.
    modulate (c.value, std::nullopt);

    auto knob = makeKnob ("knob_primary");
    EXPECT_EQ (pixels::knobFrameOf (knobPixel (*knob)), c.knobFrame);
    modulate (c.value, c.offset);

    // An invisible knob (a strip of one transparent frame) leaves the indicator alone in view.
    auto bare = makeKnob ("knob_secondary");
    const auto indicator = knobPixel (*bare);

    if (c.indicatorFrame.has_value())
        EXPECT_EQ (pixels::indicatorFrameOf (indicator), *c.indicatorFrame);
    else
        EXPECT_EQ (indicator.getAlpha(), 0);
}

// The knob frames fit a turn of 48 steps that starts at frame 40 of 64 and wraps: 0.2 gives 40 +
// 9.6, cut to 49, 0.5 gives 64 and so 0, and 1 gives 88 - 64 = 24. The indicator shows value plus
// offset held within the range: 0.2 - 0.5 ends at the same frame 22 as 0 + 0.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, KnobFrameTest,
                          ::testing::Values (FrameCase { 0.0f, std::nullopt, 40, std::nullopt }, FrameCase { 1.0f, std::nullopt, 24, std::nullopt },
                                             FrameCase { 0.0f, 0.0f, 40, 22 }, FrameCase { 1.0f, 0.3f, 24, 13 },
                                             FrameCase { 0.2f, -0.5f, 40 + 9, 22 }, FrameCase { 0.5f, 0.1f, 0, 2 }),
                          [] (const auto& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

// For this style the offset is added to the knob's own position: 0.2 + 0.3 is 0.5, which is frame
// 0. The transparent strip then proves that no indicator is drawn on top.
TEST_F (SliderDrawingTest, AModulatedEndlessKnobTurnsItselfAndShowsNoIndicator)
{
    modulate (0.2f, 0.3f);
    auto knob = makeKnob ("knob_primary", Slider::Style::endless);
    EXPECT_EQ (pixels::knobFrameOf (knobPixel (*knob)), 0) << "the knob shows 0.5";

    auto bare = makeKnob ("knob_secondary", Slider::Style::endless);
    EXPECT_EQ (knobPixel (*bare).getAlpha(), 0);
}

TEST_F (SliderDrawingTest, ATranslucentValueBoxLeavesTheKnobAndItsIndicatorOpaque)
{
    // "Other" fills value boxes with black at 20 %: the knob is drawn after the box.
    lookAndFeel = makeLookAndFeel (1.0f, velqo::gui::Language::English, "Other");
    modulate (1.0f, std::nullopt);

    auto knob = makeKnob ("knob_primary");
    const auto frame = knobPixel (*knob);
    // Full alpha and an exact frame colour together show that nothing translucent has been mixed
    // into the pixel.
    EXPECT_EQ (frame.getAlpha(), 255);
    EXPECT_EQ (pixels::knobFrameOf (frame), 24);

    modulate (1.0f, 0.3f);
    auto bare = makeKnob ("knob_secondary");
    const auto indicator = knobPixel (*bare);
    EXPECT_EQ (indicator.getAlpha(), 255);
    EXPECT_EQ (pixels::indicatorFrameOf (indicator), 13);
}

TEST_F (SliderDrawingTest, TheValueBoxIsFilledBehindItsText)
{
    auto knob = makeKnob ("knob_secondary");
    EXPECT_EQ (snapshot (*knob).getPixelAt (1, 9), juce::Colour (0xFF101010)) << "the value box, under its text";

    // With the box hidden the same pixel must be empty, which ties the fill to the box and not to
    // the bounds of the slider.
    knob->hideTextBox();
    EXPECT_EQ (snapshot (*knob).getPixelAt (1, 9).getAlpha(), 0);
}

// The rectangles expected for a 100 x 80 slider that asks for a 40 x 20 text box, before scaling.
struct LayoutCase
{
    juce::Slider::SliderStyle style;
    juce::Slider::TextEntryBoxPosition position;
    float scale;
    juce::Rectangle<int> textBox, slider;
};

class SliderLayoutTest : public SliderDrawingTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (SliderLayoutTest, TheTextBoxGoesWhereItsPositionSays)
{
    const auto& c = GetParam();
    lookAndFeel = makeLookAndFeel (c.scale);

    // A plain JUCE slider is used here, so the layout follows from its style and box position and
    // not from areas set by setLayout.
    juce::Slider slider (c.style, c.position);
    slider.setTextBoxStyle (c.position, false, 40, 20);
    slider.setSize (100, 80);

    const auto layout = lookAndFeel->getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, c.textBox);
    EXPECT_EQ (layout.sliderBounds, c.slider);
}

// Below or above, the box is centred and scaled in both directions: (100 - 40) / 2 = 30 at scale
// 1, (100 - 80) / 2 = 10 at scale 2. Beside the slider only its height is scaled, so the width
// stays 40 and leaves 60. Without a text box a rotary slider gets the full bounds, although a box
// rectangle is still returned. Linear sliders are inset along their track, by 20 at each side when
// horizontal and by 25 at each end when vertical, and a bar by 2 all round at scale 2.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeel, SliderLayoutTest,
    ::testing::Values (LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow, 1.0f, { 30, 60, 40, 20 }, { 0, 0, 100, 60 } },
                       LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxAbove, 1.0f, { 30, 0, 40, 20 }, { 0, 20, 100, 60 } },
                       LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxLeft, 1.0f, { 0, 0, 40, 20 }, { 40, 0, 60, 80 } },
                       LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxRight, 1.0f, { 60, 0, 40, 20 }, { 0, 0, 60, 80 } },
                       LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox, 1.0f, { 0, 0, 40, 20 }, { 0, 0, 100, 80 } },
                       LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow, 2.0f, { 10, 40, 80, 40 }, { 0, 0, 100, 40 } },
                       LayoutCase { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxLeft, 2.0f, { 0, 0, 40, 40 }, { 40, 0, 60, 80 } },
                       LayoutCase { juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow, 1.0f, { 30, 60, 40, 20 }, { 20, 0, 60, 80 } },
                       LayoutCase { juce::Slider::LinearVertical, juce::Slider::NoTextBox, 1.0f, { 0, 0, 40, 20 }, { 0, 25, 100, 30 } },
                       LayoutCase { juce::Slider::LinearBar, juce::Slider::TextBoxBelow, 2.0f, { 0, 0, 100, 80 }, { 2, 2, 96, 76 } }),
    [] (const auto& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

TEST_F (SliderDrawingTest, AFrameworkKnobUsesItsAreasOrReservesItsTitle)
{
    auto knob = makeKnob ("knob_primary");
    auto layout = lookAndFeel->getSliderLayout (*knob);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (10, 20, 20, 20));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 0, 40, 18));

    // This knob never gets setLayout, so its areas are computed: the hidden box takes no room, and
    // the title leaves 80 - 18 = 62 px of height.
    Slider titled (parameters.get ("gain"), Slider::Style::knob, "knob_primary", parameters.state(), juce::String ("Gain"));
    titled.hideTextBox();
    titled.setSize (60, 80);
    layout = lookAndFeel->getSliderLayout (titled);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 18, 60, 62)) << "a titled knob keeps 18 px for it";
}

TEST_F (SliderDrawingTest, ATitleShowsOnlyItsFirstLine)
{
    const auto paint = [this] (const juce::String& title)
    {
        Slider knob (parameters.get ("gain"), Slider::Style::knob, "knob_primary", parameters.state(), title);
        useLookAndFeel (knob);
        knob.setLayout ({ 0, 0, 80, 60 }, { 0, 0, 80, 18 }, { 30, 20, 20, 20 }, { 0, 42, 80, 18 });
        return snapshot (knob);
    };

    const auto oneLine = paint ("Formant");
    const auto withExplanation = paint ("Formant\nShifts the formants of the side chain, most audible on voices.");

    // Each pixel is compared, so the test fails both if the second line is drawn and if the first
    // one moves to make room for it.
    for (int y = 0; y < oneLine.getHeight(); ++y)
        for (int x = 0; x < oneLine.getWidth(); ++x)
            ASSERT_EQ (withExplanation.getPixelAt (x, y), oneLine.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (SliderDrawingTest, AKnobWithoutAreasSitsInASquareOfItsBounds)
{
    Slider knob (parameters.get ("gain"), Slider::Style::knob, "knob_primary", parameters.state());
    knob.hideTextBox();
    useLookAndFeel (knob);
    knob.setSize (60, 20);
    // The value is set after the knob was made, so frame 24 also shows that an existing knob
    // follows its parameter.
    parameters.get ("gain").setValueNotifyingHost (1.0f);
    const auto painted = snapshot (knob);
    // The 20 x 20 square covers x 20 to 40 of the 60 px width, so x 30 is its middle and x 5 lies
    // well outside.
    EXPECT_EQ (pixels::knobFrameOf (painted.getPixelAt (30, 10)), 24);
    EXPECT_EQ (painted.getPixelAt (5, 10).getAlpha(), 0) << "outside the 20 x 20 square in the middle";
}

TEST_F (SliderDrawingTest, ThumbsFollowImportanceModulationAndFill)
{
    auto& gain = parameters.get ("gain");
    gain.setValueNotifyingHost (0.75f);
    ThumbSlider slider (gain, parameters.state(), ThumbSlider::Importance::primary);
    useLookAndFeel (slider);
    slider.setSize (100, 20);

    // Thumb radius 10: the track runs from x 5 to 95, so 0.75 sits at 72.5.
    auto painted = snapshot (slider);
    EXPECT_EQ (painted.getPixelAt (72, 10), juce::Colours::red);
    // With a radius of 10 the thumb at 72.5 begins at 62.5, so x 60 is clear of it and lies
    // between the centre and the thumb, where the fill is expected.
    EXPECT_NE (painted.getPixelAt (60, 10).getRed(), 0xBF) << "no value fill without centre fill";

    slider.showCentreFill();
    painted = snapshot (slider);
    EXPECT_EQ (painted.getPixelAt (60, 10), juce::Colour (0xFFBF6A12));

    // The dot moves by the offset times the track's width (90): 0.4 to the left is 36.5.
    gain.setModulated (true);
    gain.setModulationOffset (-0.4f);
    const auto modulated = snapshot (slider);
    EXPECT_NE (modulated.getPixelAt (36, 10), painted.getPixelAt (36, 10));
    // The dot is narrow: pixels about 5 px to either side of 36.5 must be the same as without
    // modulation.
    EXPECT_EQ (modulated.getPixelAt (31, 10), painted.getPixelAt (31, 10));
    EXPECT_EQ (modulated.getPixelAt (42, 10), painted.getPixelAt (42, 10));

    ThumbSlider none (gain, parameters.state(), static_cast<ThumbSlider::Importance> (7));
    useLookAndFeel (none);
    none.setSize (100, 20);
    EXPECT_NE (snapshot (none).getPixelAt (72, 10), juce::Colours::red) << "no thumb for another importance";
}

TEST_F (SliderDrawingTest, ADoubleSliderShowsAnArrowBesideEachThumb)
{
    juce::UndoManager undoManager;
    juce::ValueTree low ("low"), high ("high");
    // Both trees get their range and value before the parameters are built on them. Passing no
    // undo manager keeps this preparation out of the undo history.
    for (auto* element : { &low, &high })
    {
        element->setProperty ("start", 0.0, nullptr);
        element->setProperty ("end", 1.0, nullptr);
    }
    low.setProperty ("value", 0.0, nullptr);
    high.setProperty ("value", 1.0, nullptr);
    velqo::utilities::InternalAudioParameter minimum (low, &undoManager), maximum (high, &undoManager);

    DoubleSlider slider (minimum, maximum, undoManager);
    useLookAndFeel (slider);
    slider.setSize (20, 100);
    const auto painted = snapshot (slider);

    // The skin has no arrows: each shows the broken-picture magenta, the
    // minimum's on the right at the bottom, the maximum's on the left at the top.
    EXPECT_EQ (painted.getPixelAt (15, 94), juce::Colours::magenta);
    EXPECT_EQ (painted.getPixelAt (5, 6), juce::Colours::magenta);
    // This is the minimum's side at the maximum's height, so it shows that the two arrows do not
    // share a side.
    EXPECT_NE (painted.getPixelAt (15, 6), juce::Colours::magenta);
}
} // namespace
