/*
 * Checks the helpers that keep a widget's settings in its JUCE property set: a text for the
 * parameter, booleans for the flags and a callable for the randomiser. The two parameterised tests
 * write raw vars straight into the properties, so the getters also meet types that do not belong
 * there. The later tests go through the setters and mix in raw writes where a wrong type is the
 * point. Each test builds its own component, so no property carries over from one case to the
 * next.
 */
#include "core/state/Identifiers.h"
#include "gui/utilities/ComponentProperties.h"

#include <gtest/gtest.h>

using namespace velqo::gui::utilities;

namespace
{
struct ParameterCase
{
    const char* description;
    juce::var value;
    // nullopt means "no usable parameter" and does not tell a missing property from an empty text
    // or a value of another type.
    std::optional<juce::String> expected;
};

class ParameterPropertyTest : public ::testing::TestWithParam<ParameterCase>
{
};

// Two expectations are needed to tell a stored value from a fallback. Where they differ, as for
// the number 1 (false, then true), the getter returned its default; where they agree, it returned
// the stored bool.
struct BoolCase
{
    const char* description;
    juce::var value;
    bool expectedWithFalse;   ///< getBoolProperty with the default false
    bool expectedWithTrue;    ///< and with the default true
};

class BoolPropertyTest : public ::testing::TestWithParam<BoolCase>
{
};
} // namespace

TEST_P (ParameterPropertyTest, ReadsOnlyNonEmptyTexts)
{
    juce::Component widget;
    // A void value leaves the property unset, so "missing" tests an absent name and not a stored
    // void.
    if (! GetParam().value.isVoid())
        widget.getProperties().set (velqo::parameter, GetParam().value);

    EXPECT_EQ (getParameterProperty (widget), GetParam().expected) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P (Cases, ParameterPropertyTest,
                          ::testing::Values (ParameterCase { "missing", juce::var(), std::nullopt },
                                             ParameterCase { "empty text", juce::var (""), std::nullopt },
                                             ParameterCase { "a number", juce::var (3), std::nullopt },
                                             ParameterCase { "an id", juce::var ("DryWet"), juce::String ("DryWet") }));

TEST_P (BoolPropertyTest, CountsOnlyBooleans)
{
    juce::Component widget;
    if (! GetParam().value.isVoid())
        widget.getProperties().set (velqo::drawArrow, GetParam().value);

    EXPECT_EQ (getBoolProperty (widget, velqo::drawArrow, false), GetParam().expectedWithFalse) << GetParam().description;
    EXPECT_EQ (getBoolProperty (widget, velqo::drawArrow, true), GetParam().expectedWithTrue) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P (Cases, BoolPropertyTest,
                          ::testing::Values (BoolCase { "missing", juce::var(), false, true },
                                             BoolCase { "true", juce::var (true), true, true },
                                             BoolCase { "false", juce::var (false), false, false },
                                             BoolCase { "the number 1", juce::var (1), false, true },
                                             BoolCase { "a text", juce::var ("true"), false, true }));

TEST (ComponentProperties, RandomisableAndModulatableReadTheirOwnProperty)
{
    juce::Component widget;
    EXPECT_FALSE (isRandomisable (widget));
    EXPECT_FALSE (isModulatable (widget));

    setRandomisable (widget, true);
    EXPECT_TRUE (isRandomisable (widget));
    EXPECT_FALSE (isModulatable (widget));

    // One flag goes on while the other goes off, so a setter that wrote to the wrong property
    // would fail one of the two checks below.
    setModulatable (widget, true);
    setRandomisable (widget, false);
    EXPECT_FALSE (isRandomisable (widget));
    EXPECT_TRUE (isModulatable (widget));

    // The integer 1 is no bool.
    widget.getProperties().set (velqo::randomisable, 1);
    // A plain conversion of the var would give true here, so the getter has to test the type
    // first.
    EXPECT_FALSE (isRandomisable (widget));
}

TEST (ComponentProperties, AParameterIsSetOnlyFromText)
{
    juce::Component widget;
    setParameterProperty (widget, "Gain");
    // The number is neither stored nor turned into "3", so "Gain" from the line above survives.
    setParameterProperty (widget, 3);
    EXPECT_EQ (getParameterProperty (widget), juce::String ("Gain"));

    // An empty text is still text: it is stored and replaces "Gain". The typed getter then reports
    // nullopt, while the raw value reads back as "".
    setParameterProperty (widget, "");
    EXPECT_EQ (getParameterProperty (widget), std::nullopt);
    EXPECT_EQ (getPropertyValue (widget, velqo::parameter), juce::var (""));
    EXPECT_TRUE (getPropertyValue (widget, velqo::prefix).isVoid());
}

TEST (ComponentProperties, CallRandomiserPassesTheAmountAndIgnoresNonMethods)
{
    juce::Component widget;
    callRandomiser (widget, 0.5f);

    widget.getProperties().set (velqo::randomiser, "not a method");
    callRandomiser (widget, 0.5f);

    // Starts at a value the test does not pass, so it still shows -1 if the call comes without
    // exactly one argument.
    double received = -1.0;
    int calls = 0;
    widget.getProperties().set (velqo::randomiser,
                                juce::var::NativeFunction ([&] (const juce::var::NativeFunctionArgs& args) {
                                    ++calls;
                                    if (args.numArguments == 1)
                                        received = static_cast<double> (args.arguments[0]);
                                    return juce::var (42);
                                }));
    callRandomiser (widget, 0.25f);
    EXPECT_EQ (calls, 1);
    // 0.25 is exact in binary, so going from float to double loses nothing; 0.1f would not compare
    // equal to 0.1 here.
    EXPECT_DOUBLE_EQ (received, 0.25);
}
