/*
 * Tests a two-way control pad that takes its x and y from two stored keys and publishes them as
 * two outputs when a block is processed. The keys hold 0..1 and are read as -1..1. A write to the
 * tree reaches the pad only after pending messages are delivered, and the outputs only at the next
 * block, so the helpers below have to be called in that order.
 */
#include "dsp/modulation/macros/Macro2D.h"

#include "core/parameters/MessageLoop.h"
#include "dsp/modulation/macros/MacroTestHelpers.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::makeDefaultModulatorTree;
using velqo::test::setStoredValue;
using velqo::test::storedSigned;
using velqo::utilities::TransportState;

namespace
{
struct Macro2DFixture : public ::testing::Test
{
    juce::ValueTree modulatorTree = makeDefaultModulatorTree();
    TransportState transport;

    // The guard covers the whole block, transport update included, so a memory allocation on this
    // path counts as a failure. The null argument means that the host offers no position.
    void runBlock (Macro2D& macro)
    {
        velqo::test::withoutAllocations ([&] {
            transport.update (nullptr, 512);
            macro.process (transport, {});
        });
    }

    void setPad (const juce::var& storedX, const juce::var& storedY)
    {
        setStoredValue (modulatorTree, velqo::macro2dx, storedX);
        setStoredValue (modulatorTree, velqo::macro2dy, storedY);
        deliverPendingMessages();
    }
};

//==============================================================================
TEST_F (Macro2DFixture, NewPadReadsItsKeysAndHasTwoOutputs)
{
    // A signed -0.5 is stored as 0.25 and 0.25 as 0.625. Different values on the two axes would
    // reveal swapped keys.
    setStoredValue (modulatorTree, velqo::macro2dx, storedSigned (-0.5));
    setStoredValue (modulatorTree, velqo::macro2dy, storedSigned (0.25));
    Macro2D macro (modulatorTree);

    EXPECT_EQ (macro.getNumOutputs(), 2);
    EXPECT_FLOAT_EQ (macro.getX(), -0.5f);
    EXPECT_FLOAT_EQ (macro.getY(), 0.25f);
    EXPECT_EQ (macro.getOutput (IModulate::firstOutput), -1.0f) << "nothing is published before the first block";

    runBlock (macro);
    EXPECT_FLOAT_EQ (macro.getOutput (IModulate::firstOutput), -0.5f);
    EXPECT_FLOAT_EQ (macro.getOutput (IModulate::secondOutput), 0.25f);
    EXPECT_EQ (macro.getOutput (IModulate::thirdOutput), -1.0f);
}

struct PadCase
{
    double x, y;
    bool unipolar;
};

TEST_F (Macro2DFixture, BothOutputsFollowTheirKeysUnchangedAtTheNextBlock)
{
    const PadCase cases[] = {
        { -1.0, 1.0, false }, { 1.0, -1.0, false }, { 0.0, 0.0, false }, { 0.3, -0.7, false },
        { -1.0, 1.0, true },  { 0.5, 0.25, true },
    };

    // Neither the macro's skew nor its smoothing applies to the pad.
    setStoredValue (modulatorTree, velqo::skewMacro, 1.0);
    // Both are set to 1 before construction. The one macro then jumps across the pad between
    // cases, so any smoothing would leave an output short of its new value.
    setStoredValue (modulatorTree, velqo::smoothMacro, 1.0);
    Macro2D macro (modulatorTree);

    for (const auto& c : cases)
    {
        setStoredValue (modulatorTree, velqo::unipolar, c.unipolar ? 1.0 : 0.0);
        setPad (storedSigned (c.x), storedSigned (c.y));
        runBlock (macro);

        const auto x = static_cast<float> (c.x);
        const auto y = static_cast<float> (c.y);
        const auto where = testing::Message() << "(" << c.x << ", " << c.y << ")" << (c.unipolar ? " unipolar" : "");
        EXPECT_FLOAT_EQ (macro.getOutput (IModulate::firstOutput), x) << where;
        EXPECT_FLOAT_EQ (macro.getOutput (IModulate::secondOutput), y) << where;
        // Only a call that passes true applies the unipolar setting. It maps -1 to 0 and 0.5 to
        // 0.75, while the plain outputs above stay signed.
        EXPECT_FLOAT_EQ (macro.getOutput (IModulate::firstOutput, true), c.unipolar ? 0.5f * x + 0.5f : x) << where;
        EXPECT_FLOAT_EQ (macro.getOutput (IModulate::secondOutput, true), c.unipolar ? 0.5f * y + 0.5f : y) << where;
    }
}

TEST_F (Macro2DFixture, ChangesArriveOnTheMessageThreadAndBadValuesAreNotTaken)
{
    Macro2D macro (modulatorTree);
    setPad (storedSigned (0.5), storedSigned (-0.5));

    setStoredValue (modulatorTree, velqo::macro2dx, 0.0);
    EXPECT_FLOAT_EQ (macro.getX(), 0.5f) << "not before the message loop ran";

    const juce::var badValues[] = { juce::var(), juce::var ("left"), juce::var (std::numeric_limits<double>::quiet_NaN()) };

    // The 0.0 written above is still waiting, and the first bad value overwrites it before
    // messages are delivered. It must not show up as -1 afterwards.
    for (const auto& bad : badValues)
    {
        EXPECT_NO_THROW (setPad (bad, bad));
        EXPECT_FLOAT_EQ (macro.getX(), 0.5f) << bad.toString();
        EXPECT_FLOAT_EQ (macro.getY(), -0.5f) << bad.toString();
    }

    // Text read back from XML is taken; values outside 0..1 are clamped.
    setPad ("0.875", 3.0);
    // The text 0.875 becomes 2 * 0.875 - 1 = 0.75, and 3.0 is clamped to 1 before the same
    // mapping.
    EXPECT_FLOAT_EQ (macro.getX(), 0.75f);
    EXPECT_EQ (macro.getY(), 1.0f);
}

TEST (Macro2D, MissingKeysReadZero)
{
    // One tree is valid but has no properties, the other is an invalid tree. A missing key must
    // give the middle of the pad, whereas a stored 0 would give -1.
    juce::ValueTree trees[] = { juce::ValueTree (velqo::modulator), juce::ValueTree() };

    for (auto& tree : trees)
    {
        Macro2D macro (tree);
        TransportState transport;
        // The transport has not been updated here, so processing has to work with its initial
        // state as well.
        velqo::test::withoutAllocations ([&] { macro.process (transport, {}); });

        EXPECT_EQ (macro.getOutput (IModulate::firstOutput), 0.0f) << tree.getType().toString();
        EXPECT_EQ (macro.getOutput (IModulate::secondOutput), 0.0f) << tree.getType().toString();
        EXPECT_NO_THROW (macro.reset());
    }
}
} // namespace
