/*
 * Drives ThumbSlider and DoubleSlider with set values and synthetic mouse events, then checks what
 * arrives in the parameters, the undo history and the range callback. The double slider joins two
 * parameters, each backed by its own value tree element, and all of them share one undo manager.
 * make has to run before drag, and drag delivers pending messages before a test reads any result.
 */
#include "WidgetFixture.h"

#include "gui/components/DoubleSlider.h"
#include "gui/components/ThumbSlider.h"
#include "gui/utilities/ComponentProperties.h"

#include <utility>
#include <vector>

using namespace velqo::gui::components;
using velqo::test::WidgetFixture;

namespace
{
// Builds the element behind one parameter. A positive interval also widens the range from 0..1 to
// 0..4; without one the property is left out instead of being stored as zero. Passing no undo
// manager keeps this setup out of the undo history.
juce::ValueTree makeRangeElement (const char* type, double value, double interval = 0.0)
{
    juce::ValueTree element (type);
    element.setProperty ("value", value, nullptr);
    element.setProperty ("defaultValue", 0.0, nullptr);
    element.setProperty ("start", 0.0, nullptr);
    element.setProperty ("end", interval > 0.0 ? 4.0 : 1.0, nullptr);

    if (interval > 0.0)
        element.setProperty ("interval", interval, nullptr);

    return element;
}

class LinearSliderTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    velqo::test::TestParameters parameters;
};

TEST_F (LinearSliderTest, AThumbSliderStepsAsItsParameterAndResetsOnDoubleClick)
{
    auto& mode = parameters.get ("mode");
    ThumbSlider slider (mode, parameters.state(), ThumbSlider::Importance::secondary);
    EXPECT_EQ (slider.getName(), "ThumbSlider (NAP): Mode");
    EXPECT_EQ (slider.getInterval(), 0.5);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (velqo::gui::utilities::isModulatable (slider));
    EXPECT_EQ (velqo::gui::utilities::getParameterProperty (slider), juce::String ("mode"));

    // With steps of 0.5 the value 0.7 is 1.4 steps and snaps to 0.5. The synchronous notification
    // reaches the parameter before setValue returns, so it can be read at once.
    slider.setValue (0.7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (mode.getValue(), 0.5f);

    slider.setBounds (0, 0, 100, 20);
    // The call goes through juce::Component, where the mouse handlers are public.
    static_cast<juce::Component&> (slider).mouseDoubleClick (mouseEvent (slider, { 50.0f, 10.0f }, 2));
    EXPECT_FLOAT_EQ (mode.getValue(), mode.getDefaultValue());
    EXPECT_FALSE (slider.isCentreFill());
    slider.showCentreFill();
    EXPECT_TRUE (slider.isCentreFill());
}

class DoubleSliderTest : public LinearSliderTest
{
protected:
    /** Drags the thumb nearest the start to the end, both as values 0..1. */
    static void drag (DoubleSlider& slider, double from, double to)
    {
        // The look and feel keeps half the thumb radius (5 px) free at both ends of 20 x 100.
        const auto y = [] (double value) { return static_cast<float> (95.0 - 90.0 * value); };
        auto& component = static_cast<juce::Component&> (slider);
        // Value 0 lies at y = 95 and value 1 at y = 5, so a drag from 0.9 to 0.6 presses at y = 14
        // and releases at y = 41.
        component.mouseDown (mouseEvent (slider, { 10.0f, y (from) }));
        // The stop halfway gives the gesture more than one move, which lets the undo test show
        // that a whole drag forms a single step.
        component.mouseDrag (mouseEvent (slider, { 10.0f, y ((from + to) / 2.0) }));
        component.mouseDrag (mouseEvent (slider, { 10.0f, y (to) }));
        component.mouseUp (mouseEvent (slider, { 10.0f, y (to) }));
        deliverMessages();
    }

    // Builds from the inside out, since the slider is given references to both parameters. The
    // callback is attached last, so ranges holds nothing from construction.
    void make (double low, double high, double interval = 0.0)
    {
        minimumElement = makeRangeElement ("inputRangeMin", low, interval);
        maximumElement = makeRangeElement ("inputRangeMax", high, interval);
        minimum.emplace (minimumElement, &undoManager);
        maximum.emplace (maximumElement, &undoManager);
        slider.emplace (*minimum, *maximum, undoManager);
        slider->setBounds (0, 0, 20, 100);
        useLookAndFeel (*slider);
        slider->onRangeChanged = [this] (float a, float b) { ranges.emplace_back (a, b); };
    }

    void TearDown() override
    {
        // Members live until the fixture is destroyed, which is after TearDown, so the slider is
        // removed by hand before the base class clears up.
        slider.reset();
        LinearSliderTest::TearDown();
    }

    // Declared in order of dependence: members are destroyed in reverse, so the parameters go
    // before the elements and the undo manager they were given.
    juce::UndoManager undoManager;
    juce::ValueTree minimumElement, maximumElement;
    std::optional<velqo::utilities::InternalAudioParameter> minimum, maximum;
    std::optional<DoubleSlider> slider;
    std::vector<std::pair<float, float>> ranges;
};

TEST_F (DoubleSliderTest, CrossedSettingsShowInOrder)
{
    // The minimum's element holds the larger value here; the slider has to sort the two for
    // display.
    make (0.8, 0.2);
    EXPECT_DOUBLE_EQ (slider->getMinValue(), 0.2);
    EXPECT_DOUBLE_EQ (slider->getMaxValue(), 0.8);
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::TwoValueVertical);
    EXPECT_EQ (velqo::gui::utilities::getPropertyValue (*slider, "parameter"), juce::var (juce::String()));
}

TEST_F (DoubleSliderTest, UndoingADragMovesTheThumbBackAndTellsTheOwner)
{
    make (0.1, 0.9);
    drag (*slider, 0.9, 0.6);
    // One pixel is 1/90 of the range, about 0.011, so the tolerance is a little under two pixels.
    EXPECT_NEAR (static_cast<double> (maximumElement["value"]), 0.6, 0.02);
    EXPECT_EQ (static_cast<double> (minimumElement["value"]), 0.1) << "the thumb not moved is not written";

    // Drops the ranges reported during the drag, so that the last entry can only come from the
    // undo.
    ranges.clear();
    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_DOUBLE_EQ (slider->getMaxValue(), 0.9);
    ASSERT_FALSE (ranges.empty());
    EXPECT_FLOAT_EQ (ranges.back().second, 0.9f);
    EXPECT_FLOAT_EQ (ranges.back().first, 0.1f);
    // Any action performed through the undo manager after an undo discards the redo steps, so a
    // slider that wrote the restored value back would show up here.
    EXPECT_TRUE (undoManager.canRedo()) << "showing the undone value wrote nothing back";
    EXPECT_FALSE (undoManager.canUndo()) << "one drag, one undo step";
}

TEST_F (DoubleSliderTest, StepsOfTheSettingMakeTheThumbsMoveInQuarters)
{
    make (0.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ (slider->getInterval(), 0.25);
    // The setting's step of 1 on the range 0..4 is a quarter of the slider's travel. The drag to
    // 0.3 is 1.2 such steps and snaps to 0.25.
    drag (*slider, 0.0, 0.3);
    EXPECT_DOUBLE_EQ (slider->getMinValue(), 0.25);
    EXPECT_EQ (static_cast<double> (minimumElement["value"]), 0.25);
}
} // namespace
