/*
 * Checks how a Slider behaves when bound to a host parameter and when bound to a ValueTree element
 * with its own undo manager. Tests move the knob with simulated mouse events, with setValue or
 * through its source, then read back the source, the gesture counts, the undo history, the text or
 * the pixels. Both kinds of knob hold normalised values from 0 to 1. After a change made in a
 * ValueTree, deliverMessages has to run before the knob is checked.
 */
#include "WidgetFixture.h"

#include "gui/components/Slider.h"
#include "gui/utilities/ComponentProperties.h"

using namespace velqo::gui::components;
using velqo::test::WidgetFixture;

namespace
{
/** A ranged element as the modulator panels' settings are: -60..12 dB. */
juce::ValueTree makeLevelElement (double value, juce::String label = "dB")
{
    // The value is normalised, while start and end give the real range for the text: 0.25 stands
    // for -60 + 0.25 * 72 = -42.
    juce::ValueTree element ("level");
    element.setProperty ("value", value, nullptr);
    element.setProperty ("defaultValue", 0.5, nullptr);
    element.setProperty ("start", -60.0, nullptr);
    element.setProperty ("end", 12.0, nullptr);
    element.setProperty ("name", "Level", nullptr);
    element.setProperty ("label", label, nullptr);
    return element;
}

class SliderTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    Slider makeKnob (const juce::String& id, std::optional<juce::String> title = std::nullopt,
                     std::optional<juce::String> minimum = std::nullopt)
    {
        return Slider (parameters.get (id), Slider::Style::knob, "knob_primary", parameters.state(), title, minimum);
    }

    /** A vertical drag over a knob, as the mouse does it. */
    static void drag (juce::Slider& slider, float pixelsUp)
    {
        // Component declares the mouse handlers public and virtual, so the slider's own overrides
        // run. y grows downwards, hence the subtraction: 50 pixels up goes from 40 through 15 to
        // -10, outside the knob.
        auto& component = static_cast<juce::Component&> (slider);
        component.mouseDown (mouseEvent (slider, { 20.0f, 40.0f }));
        component.mouseDrag (mouseEvent (slider, { 20.0f, 40.0f - pixelsUp / 2.0f }));
        component.mouseDrag (mouseEvent (slider, { 20.0f, 40.0f - pixelsUp }));
        component.mouseUp (mouseEvent (slider, { 20.0f, 40.0f - pixelsUp }));
    }

    velqo::test::TestParameters parameters;
};

TEST_F (SliderTest, AParameterKnobIsMarkedAndBoundToItsHostParameter)
{
    auto slider = makeKnob ("gain", juce::String ("Gain"));
    slider.setBounds (0, 0, 40, 80);

    EXPECT_EQ (slider.getName(), "Slider: Gain");
    EXPECT_TRUE (velqo::gui::utilities::isModulatable (slider));
    EXPECT_EQ (velqo::gui::utilities::getParameterProperty (slider), juce::String ("gain"));
    EXPECT_TRUE (velqo::gui::utilities::getPropertyValue (slider, "randomiser").isMethod());

    // Created after the knob, so binding is not counted. The press opens one gesture, both drag
    // events stay inside it and the release closes it.
    velqo::test::GestureCounter counter (parameters.get ("gain"));
    drag (slider, 50.0f);
    EXPECT_GT (parameters.get ("gain").getValue(), 0.8f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
}

TEST_F (SliderTest, DoubleClickOrAltClickGoesBackToTheDefault)
{
    auto& gain = parameters.get ("gain");
    auto slider = makeKnob ("gain");
    slider.setBounds (0, 0, 40, 80);

    for (const auto alt : { false, true })
    {
        // Moves the parameter off its default in each round; otherwise the second way of resetting
        // would have nothing to undo.
        gain.setValueNotifyingHost (0.1f);
        // The knob follows within the call, without deliverMessages. It holds the float 0.1f
        // widened to double, so the exact comparison works.
        ASSERT_EQ (slider.getValue(), 0.1f);

        if (alt)
            static_cast<juce::Component&> (slider).mouseDown (mouseEvent (slider, { 20.0f, 40.0f }, 1, juce::ModifierKeys::altModifier));
        else
            static_cast<juce::Component&> (slider).mouseDoubleClick (mouseEvent (slider, { 20.0f, 40.0f }, 2));

        EXPECT_FLOAT_EQ (gain.getValue(), gain.getDefaultValue()) << (alt ? "Alt+click" : "double click");
    }
}

TEST_F (SliderTest, EndTextsShowOnlyOnStateKnobs)
{
    juce::UndoManager undoManager;
    Slider stateKnob (makeLevelElement (0.0), Slider::Style::rotary, "knob_primary", undoManager, juce::String ("Level"),
                      juce::String ("-Inf"));
    EXPECT_EQ (stateKnob.getName(), "Slider (IAP)");
    EXPECT_EQ (stateKnob.getStyle(), Slider::Style::knob);
    EXPECT_FALSE (velqo::gui::utilities::getParameterProperty (stateKnob).has_value());
    EXPECT_FALSE (velqo::gui::utilities::isModulatable (stateKnob));
    // At 0 the minimum text replaces the number but the unit still follows. Elsewhere the
    // element's range applies: 0.5 gives -60 + 0.5 * 72 = -24.
    EXPECT_EQ (stateKnob.getTextFromValue (0.0), "-InfdB");
    EXPECT_EQ (stateKnob.getTextFromValue (0.5), "-24.00dB");

    auto parameterKnob = makeKnob ("gain", std::nullopt, juce::String ("-Inf"));
    // A knob on a parameter ignores the minimum text it was given and shows the parameter's own
    // text with the unit appended.
    EXPECT_EQ (parameterKnob.getTextFromValue (0.0), parameters.get ("gain").getText (0.0f, 0) + "dB");
}

struct StepCase
{
    const char* id;
    double set, shown;
};

class SliderStepTest : public SliderTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P (SliderStepTest, StepsOfTheParameterAreTheKnobsInterval)
{
    const auto& c = GetParam();
    auto slider = makeKnob (c.id);
    // With no notification sent, the value read back is the result of the knob's own snapping.
    slider.setValue (c.set, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (slider.getValue(), c.shown);
}

// A value goes to the nearest step. With steps a quarter apart, 0.38 / 0.25 = 1.52 rounds to 2 and
// gives 0.5, while 0.3 falls back to 0.25. The choice has steps of 0.5, so 0.3 rises to 0.5; gain
// has none and keeps 0.3. The index names the cases because an id can occur more than once and
// test names must be unique.
INSTANTIATE_TEST_SUITE_P (Slider, SliderStepTest,
                          ::testing::Values (StepCase { "steps", 0.3, 0.25 }, StepCase { "steps", 0.38, 0.5 }, StepCase { "steps", 0.9, 1.0 },
                                             StepCase { "mode", 0.3, 0.5 }, StepCase { "gain", 0.3, 0.3 }),
                          [] (const auto& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

TEST_F (SliderTest, SetIntervalWithSnapMovesTheParameterInOneGesture)
{
    auto& gain = parameters.get ("gain");
    gain.setValueNotifyingHost (0.33f);
    auto slider = makeKnob ("gain");

    velqo::test::GestureCounter counter (gain);
    // Snapping takes 0.33 to the nearest tenth and writes it to the parameter between a begin and
    // an end of its own.
    slider.setInterval (0.1f, true);
    EXPECT_FLOAT_EQ (gain.getValue(), 0.3f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    // The interval stays in force: 0.46 is 4.6 steps and lands on the fifth. Comparing as float
    // absorbs the rounding error of 0.1f.
    slider.setValue (0.46, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (static_cast<float> (slider.getValue()), 0.5f);
}

TEST_F (SliderTest, AChoiceParametersTextCannotBeEdited)
{
    EXPECT_FALSE (makeKnob ("mode").isTextBoxEditable());
    EXPECT_TRUE (makeKnob ("gain").isTextBoxEditable());
}

TEST_F (SliderTest, ALanguageChangeRetranslatesOnTheNextLookAndFeelChange)
{
    juce::UndoManager undoManager;
    // A leading # marks a translation key. A key without a translation just loses its #, so the
    // text at 0 is "Unknown key" followed by the unit from the label.
    Slider knob (makeLevelElement (0.0, "#Undo"), Slider::Style::knob, "knob_primary", undoManager, juce::String ("#Undo"),
                 juce::String ("#Unknown key"));
    EXPECT_EQ (knob.getTranslatedTitle(), "Undo");
    EXPECT_EQ (knob.getTextFromValue (0.0), "Unknown keyUndo");

    velqo::gui::utilities::loadTranslation (velqo::gui::Language::Greek);
    // Makes the knob translate its keys again in the language just loaded. Title and unit come
    // from the same key and must therefore end up equal.
    knob.sendLookAndFeelChange();
    EXPECT_EQ (knob.getTranslatedTitle(), juce::String (juce::CharPointer_UTF8 ("\xce\x91\xce\xbd\xce\xb1\xce\xaf\xcf\x81\xce\xb5\xcf\x83\xce\xb7")));
    EXPECT_EQ (knob.getTextValueSuffix(), knob.getTranslatedTitle());
    EXPECT_EQ (knob.getTranslatedTextAtMinimum(), "Unknown key");
}

TEST_F (SliderTest, TheOwnersValueTextReplacesTheUnitAndOutlivesALookAndFeelChange)
{
    juce::UndoManager undoManager;
    Slider knob (makeLevelElement (0.25, "#Undo"), Slider::Style::knob, "knob_primary", undoManager);
    ASSERT_TRUE (knob.getTextFromValue (0.5).endsWith ("Undo"));

    // The function gets the normalised value and returns the whole text, so neither the range nor
    // the unit shows: 0.25 reads v0.25, not -42.00 with a unit. A look and feel change translates
    // the unit again but must leave the function in place.
    knob.setValueToText ([] (double value) { return "v" + juce::String (value, 2); });
    EXPECT_EQ (knob.getTextFromValue (0.5), "v0.50");
    knob.sendLookAndFeelChange();
    EXPECT_EQ (knob.getTextFromValue (0.5), "v0.50");
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "v0.25");
}

TEST_F (SliderTest, AnIdNoStateHoldsLeavesTheKnobUnattached)
{
    auto& gain = parameters.get ("gain");
    const auto before = gain.getValue();

    EXPECT_NO_THROW ({
        auto& state = parameters.tree->findStateForParameter ("no such id");
        EXPECT_EQ (&state, &parameters.state());
    });

    // Gain is paired with the internal state in place of parameters.state(), so no attachment is
    // made. The knob can still read its start value from the parameter it was given.
    Slider knob (gain, Slider::Style::knob, "knob_primary", parameters.tree->getInternalState(), juce::String ("Gain"));
    EXPECT_FLOAT_EQ (static_cast<float> (knob.getValue()), before) << "it still shows the value";
    knob.setValue (0.9, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (gain.getValue(), before) << "its changes go nowhere";
}

TEST_F (SliderTest, ChangesFromTheStateAreShownNotWrittenBack)
{
    juce::UndoManager undoManager;
    // A ValueTree is a handle to shared data, so the knob and this variable work on the same
    // properties.
    auto element = makeLevelElement (0.1);
    Slider knob (element, Slider::Style::knob, "knob_primary", undoManager);
    knob.setBounds (0, 0, 40, 80);
    ASSERT_DOUBLE_EQ (knob.getValue(), 0.1);

    undoManager.beginNewTransaction();
    element.setProperty ("value", 0.3, &undoManager);
    deliverMessages();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);

    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.1);
    // The exact comparison exposes a write-back: passed through float, 0.1 would return as about
    // 0.1000000015.
    EXPECT_EQ (static_cast<double> (element["value"]), 0.1) << "not rounded to float";
    EXPECT_TRUE (undoManager.canRedo()) << "a write-back would have dropped the redo step";

    element.setProperty ("value", 0.7, nullptr);   // a preset load
    deliverMessages();
    EXPECT_EQ (static_cast<double> (element["value"]), 0.7);
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
}

TEST_F (SliderTest, EachDragOfAStateKnobIsOneUndoStep)
{
    juce::UndoManager undoManager;
    auto element = makeLevelElement (0.2);
    Slider knob (element, Slider::Style::knob, "knob_primary", undoManager);
    knob.setBounds (0, 0, 40, 80);

    // Each call sends two drag events that must join in one transaction; otherwise the first undo
    // below would stop halfway through the second drag.
    drag (knob, 25.0f);
    const auto afterFirst = static_cast<double> (element["value"]);
    EXPECT_GT (afterFirst, 0.2);
    EXPECT_EQ (afterFirst, static_cast<double> (static_cast<float> (afterFirst))) << "the user's value is written in float precision";
    drag (knob, 25.0f);
    EXPECT_GT (static_cast<double> (element["value"]), afterFirst);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (static_cast<double> (element["value"]), afterFirst);
    // Brings back the double 0.2 from before the first drag, not its float rounding.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (static_cast<double> (element["value"]), 0.2);
}

TEST_F (SliderTest, AnEndlessKnobPaintsOnlyUnderTheFrameworkLookAndFeel)
{
    auto& gain = parameters.get ("gain");
    Slider knob (gain, Slider::Style::endless, "knob_primary", parameters.state());
    knob.hideTextBox();
    knob.setBounds (0, 0, 30, 30);

    juce::LookAndFeel_V4 other;
    knob.setLookAndFeel (&other);
    const auto painted = snapshot (knob);
    // The other look and feel is declared after the knob and so destroyed before it; the knob has
    // to let go of it first.
    knob.setLookAndFeel (nullptr);

    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
            ASSERT_EQ (painted.getPixelAt (x, y).getAlpha(), 0);

    useLookAndFeel (knob);
    EXPECT_EQ (snapshot (knob).getPixelAt (15, 15).getAlpha(), 255);
    knob.setLookAndFeel (nullptr);
}

TEST_F (SliderTest, KnobFramesCoverThreeQuartersOfATurnFromFiveEighths)
{
    struct Case
    {
        int frames;
        double value;
        int frame;
    };

    // The index is 5/8 of the frame count plus 3/4 of it times the value, wrapped at the count.
    // With 64 frames, 0.25 gives 40 + 12 = 52, 0.5 gives 40 + 24 = 64 and wraps to 0, and 1.0
    // gives 88 - 64 = 24. Counts of 0 and 1 both yield frame 0.
    for (const auto& c : { Case { 64, 0.0, 40 }, Case { 64, 1.0, 24 }, Case { 64, 0.5, 0 }, Case { 64, 0.25, 52 }, Case { 48, 0.0, 30 },
                           Case { 48, 1.0, 18 }, Case { 0, 0.5, 0 }, Case { 1, 0.7, 0 } })
        EXPECT_EQ (Slider::getKnobFrameIndex (c.frames, c.value), c.frame) << c.frames << " frames at " << c.value;

    auto knob = makeKnob ("gain");
    // knobFrameOf reads the frame number back from a pixel's colour. 40 and 24 are the results for
    // 64 frames above, so this also checks how the strip is divided.
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (knob.getKnobFrame (0.0).getPixelAt (5, 5)), 40);
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (knob.getKnobFrame (1.0).getPixelAt (5, 5)), 24);

    Slider narrow (parameters.get ("gain"), Slider::Style::knob, "error", parameters.state());
    EXPECT_TRUE (narrow.getKnobFrame (0.5).isValid()) << "a square picture is a strip of one frame";
    // A picture 4 wide and 8 high has no room for one square frame of its height, so the result is
    // an invalid image.
    EXPECT_FALSE (Slider::getKnobFrame (0.5, juce::Image (juce::Image::ARGB, 4, 8, true), "tall").isValid());
}
} // namespace
