/*
 * Exercises the modulator interface through two small kinds, one that writes a single fixed output
 * and one with two outputs and a setting of its own. A modulator reads its shared settings from
 * the state tree when it is built; later writes to the tree reach it only after the pending
 * messages are delivered. Results travel the other way: process publishes values by index, and
 * getOutput reads them, mapped for unipolar use on request. The tests also cover bad or absent
 * settings, resets, allocation during processing, and a state restored from XML.
 */
#include "dsp/modulation/IModulate.h"

#include "core/parameters/MessageLoop.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/ModulationState.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::utilities::TransportState;

namespace
{
/** The smallest kind: a fixed level on its first output. */
class LevelModulator : public IModulate
{
public:
    using IModulate::IModulate;

    // Writes one output only, so the tests can see that the others keep their initial -1.
    void process (const TransportState&, const AnalysisFrame&) override { setOutput (firstOutput, 0.5f); }
};

/** A two-output kind with a setting of its own, in the way the real kinds
    are built: it follows the follower source through an enumeration
    attachment, publishes the frame's first sample on its second output and
    counts its blocks and resets. */
class TwoAxisModulator : public IModulate
{
public:
    explicit TwoAxisModulator (juce::ValueTree modulatorTree)
        : IModulate (modulatorTree),
          sourceAttachment (modulatorTree.getChildWithName (velqo::followerSource), nullptr)
    {
        // The callback reports later changes only, so the current member has to be read here.
        // getValue throws for a stored value that selects no member, and construction would then
        // fail.
        source.store (sourceAttachment.getValue());
        // Captures this, so the object must stay at its address for as long as the attachment
        // lives.
        sourceAttachment.callback = [this] (FollowerSource member) { source.store (member); };
    }

    void process (const TransportState& transport, const AnalysisFrame& frame) override
    {
        blocks.fetch_add (1);
        setOutput (firstOutput, static_cast<float> (transport.getPreviousBlockSize()) / 1024.0f);
        // The view is read only for an active frame. A default-built frame has no samples to read,
        // and 0 is published instead.
        setOutput (secondOutput, frame.active ? frame.view.getSample (0, 0) : 0.0f);
        setOutput (preOutputRangeOutput, -0.25f);
    }

    // Counts the first and second outputs; the value published at preOutputRangeOutput is not
    // included.
    int getNumOutputs() const override { return 2; }
    std::pair<float, float> getOutputRange() const override { return { 0.2f, 0.8f }; }
    void reset() override { resets.fetch_add (1); }

    // Atomic because the callback stores it on the message thread while other threads may read it.
    std::atomic<FollowerSource> source { FollowerSource::Input };
    std::atomic<int> blocks { 0 };
    std::atomic<int> resets { 0 };

private:
    // Declared last so that it is destroyed first: its callback writes to source, which must still
    // exist at that point.
    velqo::utilities::EnumClassAttachment<FollowerSource> sourceAttachment;
};

// Gives a tree with the default settings the tests rely on: amount 1, skew amount 0.5, unipolar
// off and follower source Input.
juce::ValueTree makeDefaultModulator()
{
    juce::ValueTree modulatorTree (velqo::modulator);
    createModulatorState (0, modulatorTree);
    return modulatorTree;
}

// The tree is passed by value, but the copy is a handle to the same node, so the caller's tree
// changes. The key has to name a child that already exists.
void setValue (juce::ValueTree modulatorTree, const juce::Identifier& key, const juce::var& storedValue)
{
    modulatorTree.getChildWithName (key).setProperty (velqo::value, storedValue, nullptr);
}

// Walks every published index and not just those a kind reports through getNumOutputs, so unused
// outputs are checked too.
void expectAllOutputs (const IModulate& modulator, float expected, bool mapped)
{
    for (int i = 0; i < IModulate::numPublishedValues; ++i)
        EXPECT_EQ (modulator.getOutput (i, mapped), expected) << "output " << i << (mapped ? " mapped" : "");
}

//==============================================================================
struct IModulateFixture : public ::testing::Test
{
    juce::ValueTree modulatorTree = makeDefaultModulator();
    TransportState transport;
};

TEST_F (IModulateFixture, NewModulatorReadsTheSharedSettingsAndPublishesMinusOne)
{
    const LevelModulator modulator (modulatorTree);

    EXPECT_EQ (modulator.getAmount(), 1.0f);
    EXPECT_EQ (modulator.getSkewAmount(), 0.5f);
    // A skew amount of 0.5 leaves the full amount at 1.
    EXPECT_EQ (modulator.getSkewedAmount(), 1.0f);
    EXPECT_FALSE (modulator.isUnipolar());
    expectAllOutputs (modulator, -1.0f, false);
    // Mapping changes nothing here, because the modulator is not unipolar.
    expectAllOutputs (modulator, -1.0f, true);
}

TEST_F (IModulateFixture, UnipolarModulatorReadsMinusOneAsZeroOnlyWhenMappingIsAsked)
{
    // Written before construction, so the constructor picks it up and no message delivery is
    // needed.
    setValue (modulatorTree, velqo::unipolar, 1.0);
    const LevelModulator modulator (modulatorTree);

    EXPECT_TRUE (modulator.isUnipolar());
    expectAllOutputs (modulator, 0.0f, true);
    expectAllOutputs (modulator, -1.0f, false);
}

TEST_F (IModulateFixture, DefaultsOfTheInterface)
{
    LevelModulator modulator (modulatorTree);

    EXPECT_EQ (modulator.getNumOutputs(), 1);
    EXPECT_EQ (modulator.getOutputRange(), (std::pair<float, float> { 0.0f, 1.0f }));

    // A default frame will do, since this kind looks at neither argument.
    modulator.process (transport, {});
    modulator.reset();
    EXPECT_EQ (modulator.getOutput (IModulate::firstOutput), 0.5f) << "the default reset changes nothing";
    EXPECT_EQ (modulator.getOutput (IModulate::secondOutput), -1.0f) << "outputs a kind never writes stay at -1";
}

TEST_F (IModulateFixture, ProcessPublishesWithoutAllocating)
{
    TwoAxisModulator modulator (modulatorTree);
    std::array<float, 4> samples { 0.75f, 0.0f, 0.0f, 0.0f };
    // Both channels share one buffer; only sample 0 of channel 0 is read, which is 0.75.
    const float* channels[] = { samples.data(), samples.data() };
    const AnalysisFrame frame (juce::dsp::AudioBlock<const float> (channels, 2, samples.size()), true);

    // The modulator and the frame are built beforehand, so the guard covers nothing but the two
    // process calls.
    velqo::test::withoutAllocations ([&] {
        modulator.process (transport, frame);
        modulator.process (transport, AnalysisFrame {});
    });

    EXPECT_EQ (modulator.blocks.load(), 2);
    // The transport is in its default state with a previous block size of 0, and 0 / 1024 gives 0.
    EXPECT_EQ (modulator.getOutput (IModulate::firstOutput), 0.0f);
    EXPECT_EQ (modulator.getOutput (IModulate::secondOutput), 0.0f) << "the inactive frame came last";
    EXPECT_EQ (modulator.getOutput (IModulate::thirdOutput), -1.0f);
    EXPECT_EQ (modulator.getOutput (IModulate::preOutputRangeOutput), -0.25f);

    modulator.process (transport, frame);
    EXPECT_EQ (modulator.getOutput (IModulate::secondOutput), 0.75f);
}

TEST_F (IModulateFixture, OverriddenOperationsReachTheCallerThroughTheInterface)
{
    const std::unique_ptr<IModulate> modulator = std::make_unique<TwoAxisModulator> (modulatorTree);

    EXPECT_EQ (modulator->getNumOutputs(), 2);
    EXPECT_EQ (modulator->getOutputRange(), (std::pair<float, float> { 0.2f, 0.8f }));
    modulator->reset();
    // The cast is valid because the object was created as a TwoAxisModulator above; the interface
    // itself has no access to the counter.
    EXPECT_EQ (static_cast<TwoAxisModulator&> (*modulator).resets.load(), 1);
}

TEST_F (IModulateFixture, OutputIndicesOutsideThePublishedValuesAreHarmless)
{
    LevelModulator modulator (modulatorTree);

    // Valid indices run from 0 to numPublishedValues - 1. The neighbours on either side read as
    // -1, the same as an output never written.
    EXPECT_EQ (modulator.getOutput (-1), -1.0f);
    EXPECT_EQ (modulator.getOutput (IModulate::numPublishedValues), -1.0f);
}

TEST_F (IModulateFixture, SettingsFollowTheStateAfterTheMessageLoop)
{
    TwoAxisModulator modulator (modulatorTree);

    setValue (modulatorTree, velqo::amount, 0.25);
    setValue (modulatorTree, velqo::skewAmount, 0.8);
    setValue (modulatorTree, velqo::unipolar, 1.0);
    // The source has four members, so the stored value is scaled by 3 and 1.0 selects index 3,
    // Output.
    setValue (modulatorTree, velqo::followerSource, 1.0);

    EXPECT_EQ (modulator.getAmount(), 1.0f) << "settings change on the message thread, later";
    deliverPendingMessages();

    EXPECT_EQ (modulator.getAmount(), 0.25f);
    EXPECT_EQ (modulator.getSkewAmount(), 0.8f);
    // Depends on both settings, so it has to be worked out from the new pair, 0.25 and 0.8, and
    // not from a mix of old and new.
    EXPECT_EQ (modulator.getSkewedAmount(), applySkew (0.25f, 0.8f, false));
    EXPECT_TRUE (modulator.isUnipolar());
    EXPECT_EQ (modulator.source.load(), FollowerSource::Output);

    setValue (modulatorTree, velqo::unipolar, 0.0);
    deliverPendingMessages();
    EXPECT_FALSE (modulator.isUnipolar());
}

TEST_F (IModulateFixture, BadStoredValuesAreNotTaken)
{
    TwoAxisModulator modulator (modulatorTree);
    // Good values are delivered first and differ from the defaults, so a setting that is kept can
    // be told from one that fell back. 2/3 * 3 selects index 2, SideChainB.
    setValue (modulatorTree, velqo::amount, 0.25);
    setValue (modulatorTree, velqo::followerSource, 2.0 / 3.0);
    deliverPendingMessages();

    // Plain conversion would turn this text and the empty var below into 0, so an amount of 0
    // would mean the bad value was taken. The source's 1.5 * 3 = 4.5 lies past its last index, 3.
    setValue (modulatorTree, velqo::amount, "not a number");
    setValue (modulatorTree, velqo::skewAmount, juce::var());
    setValue (modulatorTree, velqo::followerSource, 1.5);
    EXPECT_NO_THROW (deliverPendingMessages());

    EXPECT_EQ (modulator.getAmount(), 0.25f);
    // Still the default, as no good skew amount was stored before the bad one.
    EXPECT_EQ (modulator.getSkewAmount(), 0.5f);
    EXPECT_EQ (modulator.source.load(), FollowerSource::SideChainB);
}

TEST_F (IModulateFixture, MissingChildrenReadZeroAndNeverChange)
{
    // Without children the settings read as zero, not as the defaults of 1 and 0.5 that
    // createModulatorState would write.
    juce::ValueTree bare (velqo::modulator);
    LevelModulator modulator (bare);

    EXPECT_EQ (modulator.getAmount(), 0.0f);
    EXPECT_EQ (modulator.getSkewAmount(), 0.0f);
    EXPECT_FALSE (modulator.isUnipolar());

    // Children added later are not the ones the modulator was bound to.
    bare.appendChild (modulatorTree.getChildWithName (velqo::amount).createCopy(), nullptr);
    // A copy is needed because a tree node can have only one parent, and the original already
    // belongs to modulatorTree.
    bare.appendChild (modulatorTree.getChildWithName (velqo::unipolar).createCopy(), nullptr);
    setValue (bare, velqo::amount, 0.5);
    setValue (bare, velqo::unipolar, 1.0);
    deliverPendingMessages();

    EXPECT_EQ (modulator.getAmount(), 0.0f);
    EXPECT_FALSE (modulator.isUnipolar());
}

TEST_F (IModulateFixture, FollowsAResetOfItsElement)
{
    LevelModulator modulator (modulatorTree);
    // All three settings leave their defaults, so the reset has something to change back in each
    // of them.
    setValue (modulatorTree, velqo::amount, 0.1);
    setValue (modulatorTree, velqo::skewAmount, 0.0);
    setValue (modulatorTree, velqo::unipolar, 1.0);
    deliverPendingMessages();
    ASSERT_TRUE (modulator.isUnipolar());

    juce::UndoManager undoManager;
    // The reset goes through an undo manager this time; the modulator has to hear of the changes
    // just the same.
    createModulatorState (0, modulatorTree, &undoManager);
    deliverPendingMessages();

    EXPECT_EQ (modulator.getAmount(), 1.0f);
    EXPECT_EQ (modulator.getSkewAmount(), 0.5f);
    EXPECT_FALSE (modulator.isUnipolar());
}

TEST_F (IModulateFixture, ReadsAStateThatWentThroughXml)
{
    setValue (modulatorTree, velqo::amount, 0.3);
    setValue (modulatorTree, velqo::unipolar, 1.0);
    // 1/3 * 3 selects index 1, SideChainA.
    setValue (modulatorTree, velqo::followerSource, 1.0 / 3.0);

    const auto xml = modulatorTree.toXmlString();
    const auto restored = juce::ValueTree::fromXml (xml);
    ASSERT_TRUE (restored.getChildWithName (velqo::amount)[velqo::value].isString()) << "XML gives text";

    // Built on the restored tree, so the constructor itself must read numbers held as text; no
    // messages are delivered in this test.
    TwoAxisModulator modulator (restored);
    EXPECT_EQ (modulator.getAmount(), 0.3f);
    EXPECT_EQ (modulator.getSkewAmount(), 0.5f);
    EXPECT_TRUE (modulator.isUnipolar());
    EXPECT_EQ (modulator.source.load(), FollowerSource::SideChainA);
}
} // namespace
