#pragma once

#include "products/HostedLayout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

/** A product's parameter table and the checks of a layout against it, over
    the product's `Parameters` enumeration (its getParameterID is found by
    argument-dependent lookup). */
namespace velqo::test
{
/** The number of steps a continuous parameter reports. */
constexpr int continuous = 0x7fffffff;

template <typename Parameter>
struct ParameterEntry
{
    Parameter parameter;
    const char* id;
    const char* name;
    const char* label;
    float normalisedDefault;
    int numSteps;
};

template <typename Parameter>
struct ParameterConversion
{
    Parameter parameter;
    float normalised;
    float plain;
    float tolerance;
};

/** Checks each entry's id, name, label, default and steps; stops at an id
    the layout lacks, so call it within ASSERT_NO_FATAL_FAILURE. */
template <typename Parameter, std::size_t count>
void expectEntries (const HostedLayout& hosted, const ParameterEntry<Parameter> (&entries)[count])
{
    const auto& parameters = hosted.byId;

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.id);
        EXPECT_EQ (getParameterID (entry.parameter), entry.id);
        const auto found = parameters.find (entry.id);
        ASSERT_NE (found, parameters.end());
        auto& hostedParameter = *found->second;
        EXPECT_EQ (hostedParameter.getName (100), entry.name);
        EXPECT_EQ (hostedParameter.getLabel(), entry.label);
        EXPECT_NEAR (hostedParameter.getDefaultValue(), entry.normalisedDefault, 1.0e-6f);
        EXPECT_EQ (hostedParameter.getNumSteps(), entry.numSteps);
    }
}

/** Checks that the host order starts with `head` and goes on with
    `tailSize` parameters in enumerator order from `tail`. The caller checks
    the order's size first. */
template <typename Parameter>
void expectHostOrder (const HostedLayout& hosted, const std::vector<juce::String>& head, Parameter tail, int tailSize)
{
    const auto& order = hosted.order;

    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ (order[i], head[i]) << "position " << i;

    for (int i = 0; i < tailSize; ++i)
        EXPECT_EQ (order[head.size() + static_cast<size_t> (i)], getParameterID (static_cast<Parameter> (static_cast<int> (tail) + i)));
}

/** Checks where each conversion's normalised value lands; `plainAt` maps a
    parameter and a normalised value to the plain one. */
template <typename Parameter, std::size_t count, typename PlainAt>
void expectConversions (const ParameterConversion<Parameter> (&conversions)[count], PlainAt&& plainAt)
{
    for (const auto& conversion : conversions)
    {
        SCOPED_TRACE (getParameterID (conversion.parameter) + " at " + juce::String (conversion.normalised));
        EXPECT_NEAR (plainAt (conversion.parameter, conversion.normalised), conversion.plain, conversion.tolerance);
    }
}

/** The same through the ranges of a hosted layout. */
template <typename Parameter, std::size_t count>
void expectConversions (const HostedLayout& hosted, const ParameterConversion<Parameter> (&conversions)[count])
{
    expectConversions (conversions, [&hosted] (Parameter which, float normalised) {
        return hosted.at (which).getValueRangeRef().convertFrom0To1 (normalised);
    });
}
} // namespace velqo::test
