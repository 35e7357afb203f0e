/*
 * Places parameters on ValueTree elements and follows a value in both directions. A setter stores
 * the normalised value in the element at once; the parameter and its onValueChange follow only
 * when the message loop delivers the change, with the callback receiving range units. The tests
 * therefore write, run deliverPendingMessages and then compare the element, the parameter and the
 * recorded calls. One table of stored values serves both changes to a living parameter and
 * construction from an element that already holds them.
 */
#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/MessageLoop.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace velqo::utilities;
using velqo::test::deliverPendingMessages;

namespace
{
/** An element over 0..100 at 0.25, and a parameter on it that records every
    value handed to onValueChange. */
struct InternalParameterFixture : public ::testing::Test
{
    explicit InternalParameterFixture (juce::UndoManager* undo = nullptr)
        : parameter (std::make_unique<InternalAudioParameter> (element, undo))
    {
        record (*parameter);
    }

    void record (InternalAudioParameter& p)
    {
        // The callback refers to the fixture, so a parameter passed in here must not deliver
        // changes after the fixture is gone.
        p.onValueChange = [this] (float v) { received.push_back (v); };
    }

    double storedValue() const { return static_cast<double> (element[velqo::value]); }

    // Must be declared before the parameter, whose constructor reads it. The stored 0.25 is
    // normalised and means 25 on 0..100.
    juce::ValueTree element = writeRangedValue ("amount", makeValueRange (0.0f, 100.0f, 0.0f, 0.0f), 0.25f);
    std::unique_ptr<InternalAudioParameter> parameter;
    std::vector<float> received;
};

// A base of its own, so that the undo manager exists before the parameter.
struct UndoManagerHolder
{
    juce::UndoManager undoManager;
};

// Bases are destroyed in reverse order, so the parameter goes before the undo manager it was
// given.
struct InternalParameterWithUndoFixture : public UndoManagerHolder, public InternalParameterFixture
{
    InternalParameterWithUndoFixture() : InternalParameterFixture (&undoManager) {}
};

//==============================================================================
TEST_F (InternalParameterFixture, ReadsTheElementAndStaysHidden)
{
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
    EXPECT_TRUE (parameter->paramID.isEmpty());
    EXPECT_EQ (parameter->getName (100), "amount");

    const auto& range = parameter->getValueRangeRef().getRange();
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 100.0f);
    EXPECT_EQ (range.interval, 0.0f);
    // 0.25 on 0..100 is shown as 25 with two decimals; a length of 0 does not cut the text.
    EXPECT_EQ (parameter->getText (0.25f, 0), "25.00");
}

TEST_F (InternalParameterFixture, FollowsTheElementLaterWithTheValueInRangeUnits)
{
    // Two changes before the loop runs give one call with the latest value. That call comes even
    // though the value is back at 0.25, where it started.
    element.setProperty (velqo::value, 0.75, nullptr);
    element.setProperty (velqo::value, 0.25, nullptr);

    EXPECT_TRUE (received.empty()) << "the change arrives through the message loop";

    deliverPendingMessages();

    ASSERT_EQ (received.size(), 1u);
    EXPECT_FLOAT_EQ (received.front(), 25.0f);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
}

TEST_F (InternalParameterFixture, SetRealValueStoresTheNormalisedValueWithoutUndo)
{
    parameter->setRealValue (50.0f);

    EXPECT_DOUBLE_EQ (storedValue(), 0.5);
    // Checks the type as well as the number: the element gets a double, although the setter takes
    // a float.
    EXPECT_TRUE (element[velqo::value].isDouble());
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f) << "the parameter follows only when the change is delivered";

    deliverPendingMessages();
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.5f);
    ASSERT_EQ (received.size(), 1u);
    EXPECT_FLOAT_EQ (received.front(), 50.0f);

    parameter->setNormalisedValue (0.1f);
    deliverPendingMessages();
    // 0.1f is not exactly 0.1 once widened to double, so a small tolerance is needed.
    EXPECT_NEAR (storedValue(), 0.1, 1.0e-7);
    EXPECT_NEAR (parameter->getValue(), 0.1f, 1.0e-7f);
}

TEST_F (InternalParameterWithUndoFixture, UndoRestoresTheElementAndTheParameterFollows)
{
    // Starts a fresh transaction, so the undo below takes back this one change.
    undoManager.beginNewTransaction();
    parameter->setRealValue (50.0f);
    deliverPendingMessages();
    ASSERT_FLOAT_EQ (parameter->getValue(), 0.5f);

    // Undo changes the element immediately, but the parameter learns of it through the message
    // loop like any other change. The callback thus sees 50 and then 25.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_DOUBLE_EQ (storedValue(), 0.25);

    deliverPendingMessages();
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
    EXPECT_EQ (received, (std::vector<float>{ 50.0f, 25.0f }));
}

TEST (InternalAudioParameter, OnValueChangeReceivesTheSnappedValue)
{
    auto element = createRangedValueNode1To15 ("gridSize");
    InternalAudioParameter parameter (element, nullptr);
    std::vector<float> received;
    parameter.onValueChange = [&] (float v) { received.push_back (v); };

    // 3 / 7 is 7 on the range 1..15, since (7 - 1) / 14 = 6 / 14.
    EXPECT_NEAR (parameter.getValue(), 3.0f / 7.0f, 1.0e-6f);

    element.setProperty (velqo::value, 0.52, nullptr); // 8.28 on 1..15
    deliverPendingMessages();

    EXPECT_EQ (received, std::vector<float>{ 8.0f });
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.52f) << "the value itself is not snapped";
}

//==============================================================================
// Values stored in the element: as numbers from code, as texts after XML.
struct StoredValueCase
{
    const char* description;
    juce::var stored;
    std::optional<float> accepted; // nothing: refused, the previous value stays
};

const StoredValueCase storedValueCases[] = {
    { "text in range", "0.3", 0.3f },
    { "text with spaces", " 0.6 ", 0.6f },
    { "text above 1", "1.7", 1.0f },
    { "text below 0", "-2", 0.0f },
    { "text exponent", "5e-1", 0.5f },
    { "text too large", "1e999", std::nullopt },
    { "text nan", "nan", std::nullopt },
    { "text inf", "inf", std::nullopt },
    { "text without a number", "loud", std::nullopt },
    { "text with trailing junk", "0.4dB", std::nullopt },
    { "empty text", "", std::nullopt },
    { "double above 1", 3.5, 1.0f },
    { "int 0", 0, 0.0f },
    { "double nan", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
    { "double infinity", std::numeric_limits<double>::infinity(), std::nullopt },
    { "void", juce::var(), std::nullopt },
};

TEST_F (InternalParameterFixture, StoredValuesAreClampedAndNonNumbersRefused)
{
    for (const auto& c : storedValueCases)
    {
        // Each case starts from 0.25 again, or a refused value would be compared with the previous
        // case's result. The reset may cause a call of its own, so the record is cleared after it
        // is delivered.
        element.setProperty (velqo::value, 0.25, nullptr);
        deliverPendingMessages();
        received.clear();

        element.setProperty (velqo::value, c.stored, nullptr);
        deliverPendingMessages();

        if (c.accepted.has_value())
        {
            EXPECT_NEAR (parameter->getValue(), *c.accepted, 1.0e-6f) << c.description;
            ASSERT_EQ (received.size(), 1u) << c.description;
            EXPECT_NEAR (received.front(), *c.accepted * 100.0f, 1.0e-4f) << c.description;
        }
        else
        {
            EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f) << c.description;
            EXPECT_TRUE (received.empty()) << c.description;
        }
    }
}

TEST (InternalAudioParameter, ConstructionClampsOrFallsBackToTheDefault)
{
    for (const auto& c : storedValueCases)
    {
        auto element = writeRangedValue ("amount", makeValueRange (0.0f, 100.0f, 0.0f, 40.0f));
        element.setProperty (velqo::value, c.stored, nullptr);

        const InternalAudioParameter parameter (element, nullptr);
        // A new parameter has no previous value to keep, so a refused one gives way to the range's
        // default: 40 on 0..100, which is 0.4.
        EXPECT_NEAR (parameter.getValue(), c.accepted.value_or (0.4f), 1.0e-6f) << c.description;
    }
}

TEST (InternalAudioParameter, ReadsAnElementBackFromXml)
{
    auto original = writeRangedValue ("amount", makeValueRange (-12.0f, 12.0f, 0.5f, 0.0f), 0.75f);
    const auto restored = juce::ValueTree::fromXml (original.toXmlString());
    ASSERT_TRUE (restored.isValid());
    // XML attributes are text, so the number comes back as a string and the parameter has to parse
    // it.
    ASSERT_TRUE (restored[velqo::value].isString());

    const InternalAudioParameter parameter (restored, nullptr);

    EXPECT_FLOAT_EQ (parameter.getValue(), 0.75f);
    // The expected default is the 0.75 held by the element, not the 0.5 that the range's own
    // default of 0 would give on -12..12.
    EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 0.75f);
    EXPECT_EQ (parameter.getValueRangeRef().getRange().interval, 0.5f);
    // 0.75 * 24 - 12 = 6, which already lies on the 0.5 step.
    EXPECT_FLOAT_EQ (parameter.convertFrom0To1Snapped (parameter.getValue()), 6.0f);
}

TEST_F (InternalParameterFixture, DestroyedParameterGetsNoCall)
{
    parameter->setRealValue (80.0f);
    // The change is stored but not yet delivered at this point, so the pending delivery must be
    // dropped along with the parameter.
    parameter.reset();
    deliverPendingMessages();

    EXPECT_TRUE (received.empty());
    EXPECT_NEAR (storedValue(), 0.8, 1.0e-7) << "the element outlives its parameter";
}

TEST_F (InternalParameterFixture, OwnerMayDestroyTheParameterFromItsCallback)
{
    parameter->onValueChange = [this] (float v)
    {
        received.push_back (v);
        // This also destroys onValueChange, the very function that is running. The value is
        // recorded first because nothing captured may be used afterwards, and the parameter must
        // not touch its own members once the callback returns.
        parameter.reset();
    };

    parameter->setRealValue (10.0f);
    deliverPendingMessages();

    EXPECT_EQ (received, std::vector<float>{ 10.0f });
    EXPECT_EQ (parameter, nullptr);
}
} // namespace
