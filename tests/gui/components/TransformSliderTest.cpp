/*
 * Checks a TransformSlider, a knob with a small curve picture beside it. The value lives in the
 * fixture's element; the knob writes it through the undo manager, and curveFunction turns it into
 * the points of the picture. The first layout computes the first curve, later changes of the value
 * refresh it, and updateCurve does so on request. The tests use flat curves, so the points in the
 * picture reveal the value they were computed from.
 */
#include "WidgetFixture.h"

#include "core/parameters/RangedValueNodes.h"
#include "gui/components/TransformSlider.h"

using velqo::gui::components::TransformSlider;
using velqo::test::WidgetFixture;
using velqo::utilities::Curve;

namespace
{
/** A flat line at the knob's value: the picture tells the value it was made for. */
Curve flatAt (float value)
{
    return { { 0.0f, value }, { 1.0f, value } };
}

class TransformSliderTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    // Sliders made in one test share the fixture's element and undo manager, and so their value.
    // Leaving out fillKey gives a picture without a tile.
    std::unique_ptr<TransformSlider> make (TransformSlider::Layout layout, std::string_view fillKey = {})
    {
        auto slider = std::make_unique<TransformSlider> (element, "knob_primary", layout, "active_toggle", fillKey, undoManager);
        useLookAndFeel (*slider);
        return slider;
    }

    juce::UndoManager undoManager;
    juce::ValueTree element = velqo::utilities::createUnitRangedValueNode ("skew", 0.25f);
};

struct LayoutCase
{
    const char* name;
    TransformSlider::Layout layout;
    juce::Rectangle<int> bounds, knob, picture;
};

class TransformSliderLayoutTest : public TransformSliderTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (TransformSliderLayoutTest, PlacesTheKnobAndTheLargestCentredSquarePicture)
{
    const auto& param = GetParam();
    auto slider = make (param.layout);
    slider->setBounds (param.bounds);

    EXPECT_EQ (slider->getSlider().getBounds(), param.knob);
    EXPECT_EQ (slider->getCurvePicture().getBounds(), param.picture);
}

using Layout = TransformSlider::Layout;
// The knob is a square as wide as the shorter edge; the picture is the largest square centred in
// the strip left over. For 60 x 100 with the curve above, the knob starts at y 40 and the 60 x 40
// strip holds a picture of 40 at x (60 - 40) / 2 = 10. A wide area leaves no strip above, so the
// picture has size 0. In oddRight, (61 - 34) / 2 = 13.5 becomes 13. An unknown layout gives the
// knob the whole area and puts the picture over its middle.
INSTANTIATE_TEST_SUITE_P (
    Layouts, TransformSliderLayoutTest,
    ::testing::Values (LayoutCase { "tallAbove", Layout::curveAbove, { 0, 0, 60, 100 }, { 0, 40, 60, 60 }, { 10, 0, 40, 40 } },
                       LayoutCase { "wideAbove", Layout::curveAbove, { 0, 0, 100, 60 }, { 20, 0, 60, 60 }, { 50, 0, 0, 0 } },
                       LayoutCase { "tallBelow", Layout::curveBelow, { 0, 0, 60, 100 }, { 0, 0, 60, 60 }, { 10, 60, 40, 40 } },
                       LayoutCase { "wideLeft", Layout::curveLeft, { 0, 0, 100, 60 }, { 40, 0, 60, 60 }, { 0, 10, 40, 40 } },
                       LayoutCase { "wideRight", Layout::curveRight, { 0, 0, 100, 60 }, { 0, 0, 60, 60 }, { 60, 10, 40, 40 } },
                       LayoutCase { "oddRight", Layout::curveRight, { 0, 0, 95, 61 }, { 0, 0, 61, 61 }, { 61, 13, 34, 34 } },
                       LayoutCase { "unknown", static_cast<Layout> (7), { 0, 0, 50, 30 }, { 0, 0, 50, 30 }, { 10, 0, 30, 30 } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (TransformSliderTest, WithoutACurveFunctionThePictureStaysEmptyAndTheKnobWorks)
{
    auto slider = make (Layout::curveAbove);
    slider->setBounds (0, 0, 60, 100);
    slider->getSlider().setValue (0.75, juce::sendNotificationSync);
    // With no curveFunction set, this must leave the picture empty and not try to call the missing
    // function.
    slider->updateCurve();

    EXPECT_TRUE (slider->getCurvePicture().getCurve().empty());
    EXPECT_FLOAT_EQ (slider->getValue(), 0.75f);
}

TEST_F (TransformSliderTest, ThePictureFollowsTheKnobUndoAndUpdateCurve)
{
    auto slider = make (Layout::curveAbove);
    float offset = 0.0f;
    // Capturing offset by reference lets the test alter the curve without moving the knob. The
    // picture cannot notice such a change, so updateCurve is needed later: 0.25 + 0.5 = 0.75.
    slider->curveFunction = [&offset] (float value) { return flatAt (std::min (1.0f, value + offset)); };
    EXPECT_TRUE (slider->getCurvePicture().getCurve().empty()) << "the first curve comes with the first layout";

    slider->setBounds (0, 0, 60, 100);
    EXPECT_EQ (slider->getCurvePicture().getCurve(), flatAt (0.25f));

    // A drag is one transaction of the undo manager; undo moves knob and picture back.
    auto& knob = static_cast<juce::Component&> (slider->getSlider());
    knob.mouseDown (mouseEvent (slider->getSlider(), { 30.0f, 30.0f }));
    // Moving 20 pixels up raises the value. While offset is 0 the curve must equal the knob's
    // value exactly.
    knob.mouseDrag (mouseEvent (slider->getSlider(), { 30.0f, 10.0f }));
    knob.mouseUp (mouseEvent (slider->getSlider(), { 30.0f, 10.0f }));
    deliverMessages();
    const auto dragged = slider->getValue();
    ASSERT_GT (dragged, 0.25f);
    EXPECT_EQ (slider->getCurvePicture().getCurve(), flatAt (dragged));

    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_FLOAT_EQ (slider->getValue(), 0.25f);
    EXPECT_EQ (slider->getCurvePicture().getCurve(), flatAt (0.25f));

    offset = 0.5f;
    slider->updateCurve();
    EXPECT_EQ (slider->getCurvePicture().getCurve(), flatAt (0.75f));
}

TEST_F (TransformSliderTest, TheTileIsDrawnOnlyWithAFillKeyAndTakesTheSkinsColours)
{
    auto plain = make (Layout::curveAbove);
    auto tiled = make (Layout::curveAbove, "button_bg");

    EXPECT_FALSE (plain->getCurvePicture().getFillColour().has_value());
    EXPECT_EQ (tiled->getCurvePicture().getFillColour(), std::optional<juce::Colour> (juce::Colour (0xff0000ff)));
    EXPECT_EQ (tiled->getCurvePicture().getLineColour(), juce::Colour (0xffff0000));

    // Assigned before setBounds because the first layout is what asks for a curve.
    plain->curveFunction = flatAt;
    tiled->curveFunction = flatAt;
    plain->setBounds (0, 0, 60, 100);
    tiled->setBounds (0, 0, 60, 100);
    const auto plainImage = snapshot (*plain), tiledImage = snapshot (*tiled);
    // The picture starts at x 10, y 0, so this point is near its corner, clear of the flat line at
    // a quarter of the range.
    EXPECT_EQ (plainImage.getPixelAt (12, 2).getAlpha(), 0) << "no tile behind the curve";
    EXPECT_EQ (tiledImage.getPixelAt (12, 2), juce::Colour (0xff0000ff));
    EXPECT_FLOAT_EQ (tiled->getCurvePicture().getLineWidth(), 2.0f);

    // Another skin reaches the picture through the look and feel change.
    auto other = makeLookAndFeel (1.0f, velqo::gui::Language::English, "Other");
    tiled->setLookAndFeel (other.get());
    EXPECT_EQ (tiled->getCurvePicture().getFillColour(), std::optional<juce::Colour> (juce::Colour (0xffffff00)));
    EXPECT_EQ (tiled->getCurvePicture().getLineColour(), juce::Colour (0xff00ff00));
    // The other look and feel is declared later than the slider and destroyed earlier, so the
    // slider must drop it here.
    tiled->setLookAndFeel (nullptr);
}
} // namespace
