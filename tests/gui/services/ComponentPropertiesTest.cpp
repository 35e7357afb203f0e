/*
 * Puts values into the property sets of plain juce::Component objects and checks what the helpers
 * make of them: reading a text or a flag, collecting components from a tree and calling a stored
 * function. Missing values and values of the wrong type give no result or no call, never a
 * failure.
 */
#include "gui/services/ComponentProperties.h"

#include <gtest/gtest.h>

using namespace velqo::gui::utilities;

namespace
{
struct PropertyCase
{
    const char* description;
    juce::var value;
    std::optional<juce::String> expected;
};

class ParameterPropertyTest : public ::testing::TestWithParam<PropertyCase>
{
};
} // namespace

TEST_P (ParameterPropertyTest, ReadsOnlyNonEmptyTexts)
{
    juce::Component widget;
    // A void value stands for a missing property, so nothing is set at all in that case.
    if (! GetParam().value.isVoid())
        widget.getProperties().set (propertyIds::parameter, GetParam().value);

    EXPECT_EQ (getParameterProperty (widget), GetParam().expected) << GetParam().description;
}

// The number 3 gives no text, not "3": the value must already be a string.
INSTANTIATE_TEST_SUITE_P (Cases, ParameterPropertyTest,
                          ::testing::Values (PropertyCase { "missing", juce::var(), std::nullopt },
                                             PropertyCase { "empty text", juce::var (""), std::nullopt },
                                             PropertyCase { "a number", juce::var (3), std::nullopt },
                                             PropertyCase { "an id", juce::var ("DryWet"), juce::String ("DryWet") }));

TEST (ComponentProperties, RandomisableIsFalseUnlessSet)
{
    juce::Component widget;
    EXPECT_FALSE (getRandomisable (widget));
    widget.getProperties().set (propertyIds::randomisable, true);
    EXPECT_TRUE (getRandomisable (widget));
}

TEST (ComponentProperties, CollectsInPreOrderWithRoot)
{
    juce::Component root, a, a1, b;
    root.setName ("root");
    a.setName ("a");
    a1.setName ("a1");
    b.setName ("b");
    root.addChildComponent (a);
    a.addChildComponent (a1);
    root.addChildComponent (b);

    // Pre-order puts a1 before b; a walk level by level would give root, a, b, a1.
    // addChildComponent does not make a child visible, so hidden components are collected too.
    const auto all = collectComponents ([] (const juce::Component&) { return true; }, root);
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[0], &root);
    EXPECT_EQ (all[1], &a);
    EXPECT_EQ (all[2], &a1);
    EXPECT_EQ (all[3], &b);

    // The root fails this filter, yet its descendants are still searched.
    const auto named = collectComponents ([] (const juce::Component& c) { return c.getName().startsWith ("a"); }, root);
    ASSERT_EQ (named.size(), 2u);
    EXPECT_EQ (named[1], &a1);
}

TEST (ComponentProperties, CallRandomiserPassesTheAmountAndIgnoresNonMethods)
{
    juce::Component widget;
    callRandomiser (widget, 0.5f); // no property: nothing happens

    widget.getProperties().set (propertyIds::randomiser, "not a method");
    callRandomiser (widget, 0.5f);

    // The start value differs from any amount passed here, so a call that never delivers its
    // argument shows.
    double received = -1.0;
    int calls = 0;
    widget.getProperties().set (propertyIds::randomiser,
                                juce::var::NativeFunction ([&] (const juce::var::NativeFunctionArgs& args) {
                                    ++calls;
                                    // With any other number of arguments the value stays at -1 and
                                    // the last check fails.
                                    if (args.numArguments == 1)
                                        received = static_cast<double> (args.arguments[0]);
                                    return juce::var();
                                }));
    callRandomiser (widget, 0.25f);
    EXPECT_EQ (calls, 1);
    EXPECT_DOUBLE_EQ (received, 0.25);
}
