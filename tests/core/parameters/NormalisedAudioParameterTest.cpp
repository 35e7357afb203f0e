/*
 * Checks how NormalisedAudioParameter keeps its value as a plain 0..1 number for the host, while
 * range units, snapping and text come from the ValueRange it was built with. The first tests build
 * a lone parameter through makeParameter and look at single calls. The tests of randomise hand the
 * parameter to a processor with addToProcessor and attach listeners, since there the notifications
 * matter as much as the value. Listeners have to be added before randomise and removed before they
 * go out of scope, because the processor and its parameters outlive them.
 */
#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using velqo::utilities::NormalisedAudioParameter;
using velqo::utilities::ValueRange;

namespace
{
// Takes the default in range units, not normalised: 7 in 1..15 becomes 3/7 inside ValueRange. The
// parameter belongs to no processor yet, so tests that need gestures pass it to addToProcessor.
std::unique_ptr<NormalisedAudioParameter> makeParameter (juce::NormalisableRange<float> range,
                                                         float defaultValue,
                                                         juce::StringArray choices = {},
                                                         juce::String label = {})
{
    return std::make_unique<NormalisedAudioParameter> ("id", "Name", ValueRange (defaultValue, "Name", label, range, choices));
}

std::unique_ptr<NormalisedAudioParameter> makeChoiceParameter()
{
    return makeParameter ({ 0.0f, 2.0f, 1.0f }, 1.0f, { "Sine", "Saw", "Square" });
}

//==============================================================================
TEST (NormalisedAudioParameter, StartsAtTheNormalisedDefault)
{
    struct Case
    {
        const char* description;
        juce::NormalisableRange<float> range;
        float defaultValue;
        float expected;
    };

    // The expected value is (default - start) / (end - start), so 7 in 1..15 gives 6 / 14 and 6 in
    // -12..12 gives 18 / 24. The skewed case starts at the range's start, which maps to 0 whatever
    // the skew.
    const Case cases[] = {
        { "steps", { 1.0f, 15.0f, 2.0f }, 7.0f, 3.0f / 7.0f },
        { "continuous", { -12.0f, 12.0f }, 6.0f, 0.75f },
        { "bool", { 0.0f, 1.0f, 1.0f }, 1.0f, 1.0f },
        { "skewed", { 20.0f, 20000.0f, 0.0f, 0.3f }, 20.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto parameter = makeParameter (c.range, c.defaultValue);
        EXPECT_FLOAT_EQ (parameter->getValue(), c.expected) << c.description;
        EXPECT_FLOAT_EQ (parameter->getCurrentValue(), c.expected) << c.description;
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), c.expected) << c.description;
    }
}

TEST (NormalisedAudioParameter, ShowsTheHostAUnitRangeWhateverTheRealRange)
{
    const std::unique_ptr<NormalisedAudioParameter> parameters[] = {
        makeParameter ({ 20.0f, 20000.0f, 0.0f, 0.3f }, 1000.0f),
        makeParameter ({ -24.0f, 24.0f, 0.5f }, 0.0f),
        makeChoiceParameter(),
    };

    for (const auto& parameter : parameters)
    {
        // This is the range the host sees; getValueRange gives the real one.
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, 0.0f);
        EXPECT_FLOAT_EQ (range.end, 1.0f);
        EXPECT_FLOAT_EQ (range.interval, 0.0f);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // The value the host writes is kept as it is, not snapped or mapped.
        parameter->setValue (0.123f);
        // Snapping would show here: 0.123 in -24..24 with step 0.5 is -18.096, which would snap to
        // -18 and come back as 0.125.
        EXPECT_FLOAT_EQ (parameter->getValue(), 0.123f);
    }
}

TEST (NormalisedAudioParameter, ReportsStepsAndAttributesFromItsRange)
{
    const auto parameter = makeParameter ({ 0.0f, 10.0f, 0.5f }, 0.0f, {}, "dB");

    // 10 / 0.5 gives 20, and the end point is not counted for an interval other than 1. Such a
    // range is not reported as discrete either, although it has steps.
    EXPECT_EQ (parameter->getNumSteps(), 20);
    EXPECT_FALSE (parameter->isDiscrete());
    EXPECT_FALSE (parameter->isBoolean());
    EXPECT_EQ (parameter->getParameterID(), "id");
    EXPECT_EQ (parameter->getVersionHint(), 1);
    // The argument is a maximum length, large enough here to leave the name whole.
    EXPECT_EQ (parameter->getName (100), "Name");
    EXPECT_EQ (parameter->getLabel(), "dB");
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_FALSE (parameter->isMetaParameter());
    EXPECT_FALSE (parameter->isOrientationInverted());
    EXPECT_TRUE (parameter->isAutomatable());

    parameter->setAutomatable (false);
    EXPECT_FALSE (parameter->isAutomatable());

    // With an interval of 1 both ends count, so 0..1 has 1 / 1 + 1 = 2 steps and is reported as
    // boolean.
    const auto toggle = makeParameter ({ 0.0f, 1.0f, 1.0f }, 0.0f);
    EXPECT_TRUE (toggle->isDiscrete());
    EXPECT_TRUE (toggle->isBoolean());
    EXPECT_EQ (toggle->getNumSteps(), 2);
}

//==============================================================================
TEST (NormalisedAudioParameter, ChoiceParameterShowsTheIndexButListsTheTexts)
{
    const auto parameter = makeChoiceParameter();

    // The parameter prints the number in range units, 0.5 * 2 = 1, where the ValueRange would
    // print the choice.
    EXPECT_EQ (parameter->getText (0.0f, 0), "0");
    EXPECT_EQ (parameter->getText (0.5f, 0), "1");
    EXPECT_EQ (parameter->getText (1.0f, 0), "2");
    EXPECT_EQ (parameter->getAllValueStrings(), (juce::StringArray { "Sine", "Saw", "Square" }));
    // The range's own text function still knows the choices.
    EXPECT_EQ (parameter->getValueRange().getText (1.0f), "Square");
}

TEST (NormalisedAudioParameter, TextIsOfTheSnappedValue)
{
    struct Case
    {
        const char* description;
        juce::NormalisableRange<float> range;
        float normalised;
        int maximumLength;
        const char* expected;
    };

    // Each value is mapped to the range, snapped and then printed: 0.26 of 0..10 is 2.6 and snaps
    // to 2.5. In the whole steps case 0.5 gives 8, midway between the legal values 7 and 9, and
    // the tie goes up to 9. A maximum length of 0 means uncut, and the interval sets the decimal
    // places, hence 10.0 with its trailing zero.
    const Case cases[] = {
        { "snapped to half step", { 0.0f, 10.0f, 0.5f }, 0.26f, 0, "2.5" },
        { "continuous", { 0.0f, 100.0f }, 0.1234f, 0, "12.34" },
        { "cut to three", { 0.0f, 100.0f }, 0.1234f, 3, "12." },
        { "whole steps", { 1.0f, 15.0f, 2.0f }, 0.5f, 0, "9" },
        { "end", { 0.0f, 10.0f, 0.5f }, 1.0f, 0, "10.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeParameter (c.range, c.range.start)->getText (c.normalised, c.maximumLength), juce::String (c.expected))
            << c.description;
}

TEST (NormalisedAudioParameter, TextToValueIsSnappedAndNormalised)
{
    struct Case
    {
        const char* description;
        juce::NormalisableRange<float> range;
        const char* text;
        float expected;
    };

    // Text is read in range units, then clamped, snapped and normalised, so 2.6 becomes 2.5 and
    // then 0.25. Text without a number reads as 0, which the 5..10 range clamps to 5, normalised
    // 0. A choice is given by its index.
    const Case cases[] = {
        { "above the range", { 0.0f, 10.0f, 0.5f }, "25", 1.0f },
        { "below the range", { 0.0f, 10.0f, 0.5f }, "-3", 0.0f },
        { "no number", { 5.0f, 10.0f }, "loud", 0.0f },
        { "snapped", { 0.0f, 10.0f, 0.5f }, "2.6", 0.25f },
        { "choice index", { 0.0f, 2.0f, 1.0f }, "1", 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (makeParameter (c.range, c.range.start)->getValueForText (c.text), c.expected) << c.description;
}

TEST (NormalisedAudioParameter, ConvertsNormalisedValuesToSnappedRangeUnits)
{
    const auto parameter = makeParameter ({ 0.0f, 10.0f, 0.5f }, 0.0f);

    EXPECT_FLOAT_EQ (parameter->convertFrom0To1Snapped (0.26f), 2.5f);
    // 0.99 is 9.9 in range units, and the nearest half step is the end itself.
    EXPECT_FLOAT_EQ (parameter->convertFrom0To1Snapped (0.99f), 10.0f);
    EXPECT_FLOAT_EQ (parameter->getValueRange().getRange().end, 10.0f);
}

//==============================================================================
TEST (NormalisedAudioParameter, ValueObjectSharesItsSource)
{
    // A juce::Value is a handle to a shared source, so a write through the parameter's own Value
    // has to show up in this one.
    juce::Value source (0.5);
    NormalisedAudioParameter parameter ("id", "Name", ValueRange (0.0f, "Name", {}, { 0.0f, 1.0f }), source);

    parameter.getValueObject().setValue (0.75);
    EXPECT_DOUBLE_EQ (static_cast<double> (source.getValue()), 0.75);

    juce::ValueTree element ("PARAM");
    element.setProperty ("value", 0.25, nullptr);
    // From here on the parameter's Value refers to the tree property: it reads the 0.25 already
    // stored there, and later writes land in the element.
    parameter.bindValueObject (element.getPropertyAsValue ("value", nullptr));

    EXPECT_DOUBLE_EQ (static_cast<double> (parameter.getValueObject().getValue()), 0.25);
    parameter.getValueObject().setValue (0.125);
    EXPECT_DOUBLE_EQ (static_cast<double> (element["value"]), 0.125);
}

TEST (NormalisedAudioParameter, ModulationFieldsStartCleared)
{
    const auto parameter = makeParameter ({ 0.0f, 1.0f }, 0.0f);

    EXPECT_FLOAT_EQ (parameter->getModulationOffset(), 0.0f);
    EXPECT_FALSE (parameter->isModulated());

    // A negative offset with the value at 0 shows that the offset is stored as given, without
    // being clamped against the value.
    parameter->setModulationOffset (-0.25f);
    parameter->setModulated (true);
    EXPECT_FLOAT_EQ (parameter->getModulationOffset(), -0.25f);
    EXPECT_TRUE (parameter->isModulated());
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.0f) << "the offset is not part of the value";
}

//==============================================================================
/** Records what a parameter tells its listeners, in order. */
class EventRecorder final : public juce::AudioProcessorParameter::Listener
{
public:
    enum class Event
    {
        gestureBegin,
        valueChanged,
        gestureEnd
    };

    void parameterValueChanged (int, float newValue) override
    {
        events.push_back (Event::valueChanged);
        lastValue = newValue;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back (starting ? Event::gestureBegin : Event::gestureEnd);
    }

    std::vector<Event> events;
    // Starts outside 0..1, so it cannot pass for a reported value before the first call.
    float lastValue = -1.0f;
};

struct RandomiseCase
{
    const char* description;
    juce::NormalisableRange<float> range;
    float startValue; ///< normalised
    // Largest distance from startValue, in normalised units; from 1 upwards the draw covers the
    // whole range and ignores the start.
    float amount;
    // Normalised bounds that hold after clipping and snapping: a start of 1.0 with amount 0.3
    // gives 0.7..1.0, not 0.7..1.3.
    float lowest, highest; ///< every result lies in this span
    bool coversWholeRange; ///< results reach both ends of 0..1 over many draws
};

// GoogleTest finds this by its name and argument type and uses it to show the case in its
// messages.
void PrintTo (const RandomiseCase& c, std::ostream* os)
{
    *os << c.description;
}

class ParameterOnProcessor : public ::testing::Test
{
protected:
    // Hands ownership to the processor, which deletes its parameters when it is destroyed. The
    // returned reference is valid for as long as the processor keeps the parameter.
    NormalisedAudioParameter& addToProcessor (std::unique_ptr<NormalisedAudioParameter> parameter)
    {
        // Taken before release() empties the pointer.
        auto& added = *parameter;
        processor.addParameter (parameter.release());
        return added;
    }

    velqo::test::TestProcessor processor;
};

class NormalisedAudioParameterRandomise : public ParameterOnProcessor,
                                          public ::testing::WithParamInterface<RandomiseCase>
{
};

TEST_P (NormalisedAudioParameterRandomise, DrawsWithinTheAmountAsOneGesture)
{
    const auto& c = GetParam();
    auto& parameter = addToProcessor (std::make_unique<NormalisedAudioParameter> (
        "id", "Name", ValueRange (c.range.start, "Name", {}, c.range)));

    EventRecorder recorder;
    parameter.addListener (&recorder);

    // Goes to snapped range units and back, so a value already on a legal step comes out
    // unchanged; on 0..10 with step 0.5, 0.25 stays 0.25 while 0.26 would turn into 0.25.
    const auto legal = [&] (float normalised)
    { return parameter.getValueRange().convertTo0To1 (parameter.convertFrom0To1Snapped (normalised)); };

    // Each starts at the opposite end, so that the first result replaces both.
    auto lowestSeen = 1.0f, highestSeen = 0.0f;

    // With evenly spread draws, missing a tenth of the range 400 times in a row has a chance of
    // 0.9^400, about 5e-19, so the coverage check below does not hang on luck.
    for (int i = 0; i < 400; ++i)
    {
        // Back to the start each time, since the bounds are relative to startValue and successive
        // draws would otherwise wander away from it.
        parameter.setValue (c.startValue);
        recorder.events.clear();

        parameter.randomise (c.amount);

        const auto result = parameter.getValue();
        // Holds for amount 0 too: the value is sent once inside the gesture even if it does not
        // move.
        ASSERT_EQ (recorder.events,
                   (std::vector<EventRecorder::Event> { EventRecorder::Event::gestureBegin,
                                                        EventRecorder::Event::valueChanged,
                                                        EventRecorder::Event::gestureEnd }));
        ASSERT_FLOAT_EQ (recorder.lastValue, result);
        ASSERT_GE (result, c.lowest);
        ASSERT_LE (result, c.highest);
        ASSERT_FLOAT_EQ (result, legal (result)) << "not on a legal step";

        lowestSeen = std::min (lowestSeen, result);
        highestSeen = std::max (highestSeen, result);
    }

    if (c.coversWholeRange)
    {
        EXPECT_LT (lowestSeen, 0.1f);
        EXPECT_GT (highestSeen, 0.9f);
    }

    // The recorder is a local of this test body, while the parameter lives on in the fixture's
    // processor.
    parameter.removeListener (&recorder);
}

INSTANTIATE_TEST_SUITE_P (
    Amounts,
    NormalisedAudioParameterRandomise,
    ::testing::Values (
        // Amount 0 sets the current value again, snapped: 0.26 of 0..10 is 2.6, snapped to 2.5.
        RandomiseCase { "nothing, snapped", { 0.0f, 10.0f, 0.5f }, 0.26f, 0.0f, 0.25f, 0.25f, false },
        RandomiseCase { "nothing, continuous", { 0.0f, 1.0f }, 0.4f, 0.0f, 0.4f, 0.4f, false },
        // A bool at 0 can only reach targets below 0.3, which snap back to 0.
        RandomiseCase { "bool, little", { 0.0f, 1.0f, 1.0f }, 0.0f, 0.3f, 0.0f, 0.0f, false },
        RandomiseCase { "some, around the middle", { 0.0f, 1.0f }, 0.5f, 0.3f, 0.2f, 0.8f, false },
        RandomiseCase { "some, clipped at the end", { 0.0f, 1.0f }, 1.0f, 0.3f, 0.7f, 1.0f, false },
        // From 0, draws near 1 show that the current value is ignored.
        RandomiseCase { "all", { 0.0f, 1.0f }, 0.0f, 1.0f, 0.0f, 1.0f, true },
        RandomiseCase { "more than all", { 0.0f, 10.0f, 0.5f }, 0.0f, 5.0f, 0.0f, 1.0f, true },
        RandomiseCase { "all, bool", { 0.0f, 1.0f, 1.0f }, 0.0f, 1.0f, 0.0f, 1.0f, true }));

TEST_F (ParameterOnProcessor, RandomiseTellsTheProcessorsListenersToo)
{
    // Listens to the processor rather than the parameter, which is how a plugin wrapper hears of
    // changes to pass on to the host.
    struct ProcessorRecorder final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        // Has to be overridden because it is pure virtual in juce::AudioProcessorListener.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int changes = 0, begins = 0, ends = 0;
    } host;

    auto& parameter = addToProcessor (makeParameter ({ 0.0f, 1.0f }, 0.0f));
    processor.addListener (&host);
    parameter.randomise (1.0f);
    processor.removeListener (&host);

    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.ends, 1);
}
} // namespace
