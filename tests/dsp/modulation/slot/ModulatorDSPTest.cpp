/*
 * Checks the slot that holds one modulator per kind, runs the selected one and turns its output
 * into a value scaled by the amount. Settings and routes change on the message thread through the
 * board's tree, while process, getValue and pullRouting are exercised under an allocation guard as
 * the audio thread uses them. A hold replaces live outputs with values sampled into texts in the
 * tree, and routes travel as a matrix that the audio side pulls. The last tests build whole boards
 * and look at how slots are matched to modulator ids and amount parameters.
 */
#include "SlotTestSupport.h"
#include "../../camera/CameraTestSupport.h"

#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/camera/Camera.h"
#include "dsp/modulation/followers/AmpFollower.h"
#include "dsp/modulation/generators/LFO.h"
#include "dsp/modulation/macros/Macro.h"
#include "dsp/modulation/macros/Macro2D.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::SlotFixture;
using velqo::test::waitFor;
using Kind = ModulatorDSP::Kind;

namespace
{
// Maps -1..1 to the stored 0..1: plain 0.5 is written as 0.75 and -0.5 as 0.25.
constexpr double storedSigned (double plainValue) noexcept { return (plainValue + 1.0) / 2.0; }

// Gives the text exactly as stored, so comparisons depend on the spacing and number format of the
// JSON as well as on its content.
juce::String textOf (const juce::ValueTree& tree, const juce::Identifier& key) { return tree.getProperty (key).toString(); }

class ModulatorDSPTest : public SlotFixture
{
protected:
    /** A slot switched on with the macro selected, the knob at a plain value. */
    std::unique_ptr<ModulatorDSP> makeMacroSlot (double plainValue, int slot = 0)
    {
        // These are written before the slot exists, so it reads them while it is built and no
        // change has to be heard.
        setSetting (slot, velqo::kind, normalisedFromEnum (Kind::Macro), false);
        setSetting (slot, velqo::macroValue, storedSigned (plainValue), false);
        setSetting (slot, velqo::on, 1.0, false);
        auto modulator = makeSlot (slot);
        // Empties the queue, so that a test starts with a slot that has nothing left to react to.
        deliverPendingMessages();
        return modulator;
    }
};
} // namespace

//==============================================================================
TEST_F (ModulatorDSPTest, ANewSlotReadsItsElementAndStartsWithNoRoutes)
{
    setSetting (0, velqo::kind, 1.0, false);
    setSetting (0, velqo::followerSource, normalisedFromEnum (FollowerSource::SideChainB), false);

    auto slot = makeSlot();

    EXPECT_EQ (slot->getKind(), Kind::Macro2D) << "1.0 is the last member";
    EXPECT_EQ (slot->getFollowerSource(), FollowerSource::SideChainB);
    EXPECT_FALSE (slot->isOn());
    EXPECT_FALSE (slot->isHoldingModulator());
    EXPECT_FALSE (slot->isHoldingBoard());
    // The count follows the selected kind: Macro2D has two outputs, as the test of every kind
    // below confirms.
    EXPECT_EQ (slot->getNumOutputs(), 2);
    EXPECT_EQ (slot->getNumParameters(), static_cast<size_t> (targetIds.size()));
    EXPECT_EQ (slot->getAmountParameter(), targets.getParameter ("Modulator_Amount_1"));
    EXPECT_EQ (slot->getSourceLevel(), 0.0f);

    RoutingMatrix audioSide (slot->getNumParameters());
    // A route is switched on by hand first. Only a pull that really copies the slot's all-off
    // matrix can clear it, so an empty result is not just the state the matrix began in.
    audioSide.at (0, 0) = { true, 1.0f };
    slot->pullRouting (audioSide);
    EXPECT_EQ (audioSide.countEnabledRoutes(), 0u) << "the initial all-off matrix is pending for the first pull";
}

TEST_F (ModulatorDSPTest, EveryKindSelectsItsOwnModulator)
{
    auto slot = makeSlot();

    // The casts need the kinds to be numbered from 0 without gaps, in the order of kindNames.
    for (int index = 0; index < numModulatorKinds; ++index)
    {
        const auto kindToTest = static_cast<Kind> (index);
        setKind (0, kindToTest);

        ASSERT_EQ (slot->getKind(), kindToTest) << ModulatorDSP::kindNames[static_cast<size_t> (index)];
        EXPECT_NE (slot->getCurrentModulator(), nullptr);
        // The current and the selected modulator are asked for through separate calls and must
        // name the same object after each switch.
        EXPECT_EQ (slot->getCurrentModulator().get(), slot->getSelectedModulator());
        EXPECT_EQ (slot->getNumOutputs(), kindToTest == Kind::Macro2D ? 2 : 1);
    }

    // A dynamic_cast gives null for a different class, so this checks the concrete type behind the
    // common interface.
    EXPECT_NE (dynamic_cast<LFO*> (slot->getModulator (Kind::LFO).get()), nullptr);
    EXPECT_NE (dynamic_cast<Camera*> (slot->getModulator (Kind::Camera).get()), nullptr);
    EXPECT_NE (dynamic_cast<AmpFollower*> (slot->getModulator (Kind::AmpFollower).get()), nullptr);
    EXPECT_NE (dynamic_cast<Macro2D*> (slot->getModulator (Kind::Macro2D).get()), nullptr);
}

//==============================================================================
TEST_F (ModulatorDSPTest, KindSwitchingAllocatesNothingAndAKindSwitchedAwayAndBackCarriesOn)
{
    // Two slots with the same LFO; slot A leaves for the macro and comes back,
    // slot B is the reference that simply was not run meanwhile.
    setSetting (0, velqo::on, 1.0, false);
    setSetting (1, velqo::on, 1.0, false);
    auto slotA = makeSlot (0);
    auto slotB = makeSlot (1);

    // Kept as plain addresses to compare identity later; slotA stays alive for the whole test.
    auto* lfoA = slotA->getModulator (Kind::LFO).get();
    auto* macroA = slotA->getModulator (Kind::Macro).get();

    // Both slots run the same 20 blocks, so their LFOs stand at the same phase when A leaves.
    runBlocks ({ slotA.get(), slotB.get() }, 20);
    const auto phaseBefore = dynamic_cast<LFO&> (*lfoA).getPhase();
    // A phase of 0 would make a carried-on LFO look the same as a restarted one, so the rest would
    // prove nothing.
    ASSERT_GT (phaseBefore, 0.0);

    setKind (0, Kind::Macro);
    EXPECT_EQ (slotA->getSelectedModulator(), macroA);
    EXPECT_EQ (slotA->getModulator (Kind::LFO).get(), lfoA) << "nothing is rebuilt by a switch";

    // Only A runs here, with its macro. Had its LFO advanced as well, it would be ahead of B by
    // seven blocks.
    runBlocks ({ slotA.get() }, 7);
    EXPECT_EQ (dynamic_cast<LFO&> (*lfoA).getPhase(), phaseBefore) << "an unselected kind is not run";
    EXPECT_FALSE (dynamic_cast<LFO&> (*lfoA).isResetRequested()) << "nor reset";

    setKind (0, Kind::LFO);
    // One common block must bring both LFOs to the same phase again: A neither restarts nor
    // catches up on the time it was away.
    runBlocks ({ slotA.get(), slotB.get() }, 1);

    const auto& lfoB = dynamic_cast<LFO&> (*slotB->getModulator (Kind::LFO));
    EXPECT_EQ (dynamic_cast<LFO&> (*lfoA).getPhase(), lfoB.getPhase()) << "the LFO carried on from where it was";
    EXPECT_EQ (lfoA->getOutput (0), lfoB.getOutput (0));
}

TEST_F (ModulatorDSPTest, SwitchingOnResetsTheSelectedModulatorWhileChangingTheKindDoesNot)
{
    auto slot = makeSlot();
    auto& lfo = dynamic_cast<LFO&> (*slot->getModulator (Kind::LFO));

    setSetting (0, velqo::on, 1.0);
    // Running blocks uses up the reset request made by switching on, so that a later request can
    // be recognised as new.
    runBlocks ({ slot.get() }, 3);
    ASSERT_FALSE (lfo.isResetRequested());

    // Two switches, away and back, so that the LFO is selected again when the request is checked.
    setKind (0, Kind::Random);
    setKind (0, Kind::LFO);
    EXPECT_FALSE (lfo.isResetRequested());

    setSetting (0, velqo::on, 0.0);
    EXPECT_FALSE (lfo.isResetRequested()) << "switching off resets nothing";

    setSetting (0, velqo::on, 1.0);
    EXPECT_TRUE (slot->isOn());
    // No block has run since the switch, so the request is still waiting to be taken by the audio
    // side.
    EXPECT_TRUE (lfo.isResetRequested());
}

TEST_F (ModulatorDSPTest, ProcessRunsTheSelectedModulatorOnlyWhileTheSlotIsOn)
{
    auto slot = makeMacroSlot (0.5);
    // Switched off before the first block, so the macro has never published and its output still
    // holds the unwritten value.
    setSetting (0, velqo::on, 0.0);

    velqo::test::withoutAllocations ([&] { slot->process (transport, activeFrame()); });
    EXPECT_EQ (slot->getSelectedModulator()->getOutput (0), IModulate::unwrittenOutput);

    setSetting (0, velqo::on, 1.0);
    // The same call as above; the slot's switch alone decides whether it reaches the modulator.
    velqo::test::withoutAllocations ([&] { slot->process (transport, activeFrame()); });
    EXPECT_FLOAT_EQ (slot->getSelectedModulator()->getOutput (0), 0.5f);
}

//==============================================================================
TEST_F (ModulatorDSPTest, TheValueIsTheOutputTimesTheSkewedAmount)
{
    auto slot = makeMacroSlot (0.5);
    // The macro gives 0.5, and the amount of 0.5 is bent by the full skew to 0.8188. The value is
    // 0.5 x 0.8188 = 0.4094.
    setSetting (0, velqo::amount, 0.5);
    setSetting (0, velqo::skewAmount, 1.0);
    runBlocks ({ slot.get() }, 1);

    const auto skewed = applySkew (0.5f, 1.0f, false);
    EXPECT_NEAR (skewed, std::log (1.0f + 39.0f * 0.5f) / std::log (40.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (slot->getValue (0, true), skewed * 0.5f);

    setSetting (0, velqo::unipolar, 1.0);
    // The output 0.5 is first mapped to (0.5 + 1) / 2 = 0.75 and then scaled, giving 0.6141. No
    // block runs after the unipolar change, so the mapping belongs to the reading.
    EXPECT_FLOAT_EQ (slot->getValue (0, true), skewed * 0.75f) << "mapped to 0..1 when asked and unipolar";
    EXPECT_FLOAT_EQ (slot->getValue (0, false), skewed * 0.5f);
    EXPECT_FLOAT_EQ (slot->getDisplayValue (0, false), skewed * 0.5f);
    // Output numbers are checked on reading: 3 is the first one past the routable outputs 0 to 2.
    EXPECT_EQ (slot->getValue (3, true), 0.0f) << "outputs beyond the three routable ones give nothing";
    EXPECT_EQ (slot->getValue (-1, true), 0.0f);
}

TEST_F (ModulatorDSPTest, AMacro2DSlotGivesTheYAxisOnItsSecondOutput)
{
    setSetting (0, velqo::kind, 1.0, false);
    setSetting (0, velqo::macro2dx, storedSigned (0.25), false);
    setSetting (0, velqo::macro2dy, storedSigned (-0.5), false);
    // Halves both axes: 0.25 becomes 0.125 and -0.5 becomes -0.25, so one amount serves every
    // output of the slot.
    setSetting (0, velqo::amount, 0.5, false);
    setSetting (0, velqo::on, 1.0, false);
    auto slot = makeSlot();
    deliverPendingMessages();

    runBlocks ({ slot.get() }, 1);

    EXPECT_FLOAT_EQ (slot->getValue (0, true), 0.125f);
    EXPECT_FLOAT_EQ (slot->getValue (1, true), -0.25f);
}

//==============================================================================
TEST_F (ModulatorDSPTest, AHoldFreezesTheLiveValuesAndKeepsThemWhileEitherHoldIsOn)
{
    auto slot = makeMacroSlot (0.5);
    // A block has to run before the hold, because the hold samples what the modulator last
    // published.
    runBlocks ({ slot.get() }, 1);

    setSetting (0, velqo::holdModulator, 1.0);
    EXPECT_TRUE (slot->isHoldingModulator());
    EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputs), "[0.5]");
    EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputsPreOutputRange), "[-1.0]") << "a macro never writes value 4";
    EXPECT_TRUE (undoManager.canUndo()) << "the held texts are written through the undo manager";

    // Moves the knob under the hold, so live and held values differ from here on.
    setSetting (0, velqo::macroValue, storedSigned (-0.5));
    runBlocks ({ slot.get() }, 1);
    // Without this the held reading below could pass simply because the live value had not
    // changed.
    ASSERT_FLOAT_EQ (slot->getSelectedModulator()->getOutput (0), -0.5f) << "the modulator keeps running";

    float audioRead = 0.0f;
    velqo::test::withoutAllocations ([&] { audioRead = slot->getValue (0, true); });
    EXPECT_FLOAT_EQ (audioRead, 0.5f);
    EXPECT_FLOAT_EQ (slot->getDisplayValue (0, true), 0.5f) << "the editor reads the same held value";
    EXPECT_FLOAT_EQ (slot->getValuePreOutputRange (true), -1.0f);

    // The board's hold joins, then the slot's own is released: still frozen.
    slot->setHold (true, true);
    // The second argument of setHold tells the board's hold from the slot's own. The live output
    // is -0.5 by now, yet the text stays [0.5]: a hold that joins another does not sample again.
    EXPECT_TRUE (slot->isHoldingBoard());
    EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputs), "[0.5]");
    // Releasing one hold while the other is on must neither clear the texts nor return to live
    // values.
    setSetting (0, velqo::holdModulator, 0.0);
    EXPECT_FALSE (slot->isHoldingModulator());
    EXPECT_FLOAT_EQ (slot->getValue (0, true), 0.5f);
    EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputs), "[0.5]");

    // The last hold goes, which empties both texts. A hold started later would then find no kept
    // values and sample afresh.
    slot->setHold (false, true);
    deliverPendingMessages();
    EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputs), "[]");
    EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputsPreOutputRange), "[]");
    EXPECT_FLOAT_EQ (slot->getValue (0, true), -0.5f) << "live again";
}

TEST_F (ModulatorDSPTest, HoldEdgeCases)
{
    struct Case
    {
        const char* description;
        const char* storedOutputs;   // the sampledOutputs text before the hold starts
        bool deliverBeforeReading;   // let the text reach the readers
        float expectedHeldRead;      // output 0 while held
        bool expectHolding;
    };

    // An empty list is filled by sampling and a filled list is kept, which lets saved held values
    // survive. Text that gives no array stops the hold from starting, so the read stays at the
    // live 0.5 and the text is not overwritten.
    const Case cases[] = {
        { "values already in the text are kept, not sampled anew", "[0.25]", true, 0.25f, true },
        { "before the sampled text is handed over a held read gives 0", "[]", false, 0.0f, true },
        { "a text that is not an array leaves the hold alone", "{\"a\":1}", true, 0.5f, false },
        { "a text that is not JSON leaves the hold alone", "[0.25", true, 0.5f, false },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.description);
        // A new board for each case, since the one before leaves its texts and its hold behind.
        board = createModulationBoardState (8);
        auto slot = makeMacroSlot (0.5);
        runBlocks ({ slot.get() }, 1);
        setText (0, velqo::sampledOutputs, testCase.storedOutputs);

        // Calls the slot directly instead of writing the hold setting, which keeps the moment of
        // delivery in the hands of the case.
        EXPECT_NO_THROW (slot->setHold (true, false));

        if (testCase.deliverBeforeReading)
            deliverPendingMessages();

        EXPECT_EQ (slot->isHoldingModulator(), testCase.expectHolding);
        // In the case without delivery the slot already counts as holding, but the readers have no
        // list yet. They give 0 rather than the live 0.5.
        EXPECT_FLOAT_EQ (slot->getValue (0, true), testCase.expectedHeldRead);

        if (! testCase.expectHolding)
        {
            EXPECT_EQ (textOf (modulatorTree (0), velqo::sampledOutputs), testCase.storedOutputs) << "nothing written";
        }
    }
}

TEST_F (ModulatorDSPTest, OutputsBeyondTheHeldListAreReadLive)
{
    // Stored while the plain macro is selected; it shows up only once the kind becomes Macro2D.
    setSetting (0, velqo::macro2dy, storedSigned (0.75), false);
    auto slot = makeMacroSlot (0.5);
    runBlocks ({ slot.get() }, 1);

    setSetting (0, velqo::holdModulator, 1.0);
    // One entry, because the macro has one output. This is what leaves output 1 without a held
    // value after the switch.
    ASSERT_EQ (textOf (modulatorTree (0), velqo::sampledOutputs), "[0.5]");

    setKind (0, Kind::Macro2D);
    // The new kind must publish once before its second output can be read live.
    runBlocks ({ slot.get() }, 1);

    EXPECT_FLOAT_EQ (slot->getValue (0, true), 0.5f) << "output 0 is held";
    EXPECT_FLOAT_EQ (slot->getValue (1, true), 0.75f) << "output 1 was not held: live y";
}

TEST_F (ModulatorDSPTest, HeldTextsFromAPresetAreCappedToTheRoutableOutputs)
{
    auto slot = makeMacroSlot (0.5);
    setSetting (0, velqo::holdModulator, 1.0);
    // Five values are offered, more than can be routed; the first three are the ones read back
    // below.
    setText (0, velqo::sampledOutputs, "[0.1,0.2,0.3,0.4,0.5]");
    setText (0, velqo::sampledOutputsPreOutputRange, "[0.6,0.7]");

    std::array<float, 4> reads {};
    float preRange = 0.0f;
    velqo::test::withoutAllocations ([&] {
        // The reads stay inside the guard and the comparisons outside, because a failing assertion
        // builds its message and would allocate.
        for (int output = 0; output < 3; ++output)
            reads[static_cast<size_t> (output)] = slot->getValue (output, true);
        preRange = slot->getValuePreOutputRange (true);
    });

    EXPECT_FLOAT_EQ (reads[0], 0.1f);
    EXPECT_FLOAT_EQ (reads[1], 0.2f);
    EXPECT_FLOAT_EQ (reads[2], 0.3f);
    // Two values were offered here as well and the first one is given.
    EXPECT_FLOAT_EQ (preRange, 0.6f);
    EXPECT_FLOAT_EQ (slot->getDisplayValue (2, true), 0.3f);
    EXPECT_FLOAT_EQ (slot->getDisplayValuePreOutputRange (true), 0.6f);
}

//==============================================================================
TEST_F (ModulatorDSPTest, SetRouteHandsTheRoutesToTheAudioThreadAndSavesThem)
{
    auto slot = makeSlot();
    RoutingMatrix audioSide (slot->getNumParameters());
    // Takes the all-off matrix pending since construction, so the next pull can only bring what
    // setRoute has added.
    slot->pullRouting (audioSide);

    slot->setRoute ("Cutoff", true, 0.5f, 0);
    slot->setRoute ("Mix", true, -0.25f, 1);
    // Each entry is parameter index, amount and output. Cutoff is row 1 and Mix row 2, so the
    // second entry reads: row 2, -0.25, output 1.
    EXPECT_EQ (textOf (modulatorTree (0), velqo::parameters), "[[1,0.5,0],[2,-0.25,1]]");
    EXPECT_EQ (slot->getRoute ("Cutoff", 0), (RoutingMatrix::Cell { true, 0.5f }));

    velqo::test::withoutAllocations ([&] { slot->pullRouting (audioSide); });
    EXPECT_EQ (audioSide.at (1, 0), (RoutingMatrix::Cell { true, 0.5f }));
    EXPECT_EQ (audioSide.at (2, 1), (RoutingMatrix::Cell { true, -0.25f }));

    // What changes nothing.
    slot->setRoute ("Unknown", true, 0.5f, 0);
    // An output outside 0 to 2 is refused, just like an unknown parameter name or an amount that
    // is not a number.
    slot->setRoute ("Gain", true, 0.5f, 3);
    slot->setRoute ("Gain", true, 0.5f, -1);
    slot->setRoute ("Gain", true, std::numeric_limits<float>::quiet_NaN(), 0);
    slot->setRoute ("Gain", false, 0.3f, 0); // not listed: nothing to write
    EXPECT_EQ (textOf (modulatorTree (0), velqo::parameters), "[[1,0.5,0],[2,-0.25,1]]");
    // Reading an unknown or impossible route gives a default cell, so a caller does not have to
    // check first.
    EXPECT_EQ (slot->getRoute ("Unknown", 0), (RoutingMatrix::Cell {}));
    EXPECT_EQ (slot->getRoute ("Gain", 5), (RoutingMatrix::Cell {}));

    // Re-enabling moves the route to the end; the parse after the write keeps it.
    slot->setRoute ("Cutoff", true, 0.75f, 0);
    EXPECT_EQ (textOf (modulatorTree (0), velqo::parameters), "[[2,-0.25,1],[1,0.75,0]]");
    // The slot hears its own write to the text and parses it again. The pull after it shows that
    // the round trip neither loses nor doubles a route.
    deliverPendingMessages();
    slot->pullRouting (audioSide);
    EXPECT_EQ (audioSide.at (1, 0), (RoutingMatrix::Cell { true, 0.75f }));
    EXPECT_EQ (audioSide.countEnabledRoutes(), 2u);
}

TEST_F (ModulatorDSPTest, RouteTextsFromOutsideAreReadSafely)
{
    auto slot = makeSlot();
    RoutingMatrix audioSide (slot->getNumParameters());
    slot->pullRouting (audioSide);

    // Of the five entries only the first two become routes; row -1 lies below the matrix and row 6
    // past its last row, 5.
    setText (0, velqo::parameters, "[[0,0.25,0],[5,1.0,2],[-1,0.5,0],[6,0.5,0],[1,1,0]]");
    slot->pullRouting (audioSide);
    EXPECT_EQ (audioSide.countEnabledRoutes(), 2u);
    EXPECT_EQ (audioSide.at (0, 0), (RoutingMatrix::Cell { true, 0.25f }));
    EXPECT_EQ (audioSide.at (5, 2), (RoutingMatrix::Cell { true, 1.0f }));

    // Text that is not JSON is not taken: the routes stay.
    setText (0, velqo::parameters, "[[0,0.5,0");
    // Pulled again after the broken text to show that no cleared matrix was handed over.
    slot->pullRouting (audioSide);
    EXPECT_EQ (audioSide.countEnabledRoutes(), 2u);
    EXPECT_EQ (slot->getRoute ("Gain", 0), (RoutingMatrix::Cell { true, 0.25f }));

    // JSON that is not an array switches every route off.
    setText (0, velqo::parameters, "{}");
    // Unlike broken text, valid JSON of another type is taken to mean no routes, so the difference
    // between the two cases has to be kept.
    slot->pullRouting (audioSide);
    EXPECT_EQ (audioSide.countEnabledRoutes(), 0u);

    // A route set while the text is not an array holds in memory only.
    slot->setRoute ("Gain", true, 0.5f, 0);
    // The text is not replaced by a new array, so whatever it held is preserved.
    EXPECT_EQ (textOf (modulatorTree (0), velqo::parameters), "{}");
    slot->pullRouting (audioSide);
    EXPECT_EQ (audioSide.countEnabledRoutes(), 1u);
}

TEST_F (ModulatorDSPTest, PullingIntoAMatrixOfOtherDimensionsLeavesItAlone)
{
    auto slot = makeSlot();
    slot->setRoute ("Gain", true, 0.5f, 0);

    // Two rows do not match the slot's parameter count. The pull must leave the matrix as it is,
    // since resizing it under the guard would allocate.
    RoutingMatrix wrongSize (2);
    velqo::test::withoutAllocations ([&] { slot->pullRouting (wrongSize); });
    EXPECT_EQ (wrongSize.getNumRows(), 2u);
    EXPECT_EQ (wrongSize.countEnabledRoutes(), 0u);
}

//==============================================================================
TEST_F (ModulatorDSPTest, TheAmountParameterAndTheAmountSettingStayEqualBothWays)
{
    auto slot = makeSlot();
    auto modulator = slot->getCurrentModulator();
    // A ValueTree is a handle to shared data, so writing through this copy changes the board
    // itself and is heard by the slot.
    auto amountElement = modulatorTree (0).getChildWithName (velqo::amount);
    auto hostValue = hostElement ("Modulator_Amount_1");

    // Host (automation) to the setting: not an undoable edit.
    undoManager.clearUndoHistory();
    hostValue.setProperty (velqo::value, 0.25, nullptr);
    // The change passes through listeners, so both the setting and the modulator are compared only
    // after delivery.
    deliverPendingMessages();
    EXPECT_DOUBLE_EQ (static_cast<double> (amountElement[velqo::value]), 0.25);
    EXPECT_FLOAT_EQ (modulator->getAmount(), 0.25f);
    // The history was cleared just before, so an entry here could only come from the slot copying
    // the host's value. Automation would then fill the user's undo list.
    EXPECT_FALSE (undoManager.canUndo());

    // Setting (the editor) to the host.
    amountElement.setProperty (velqo::value, 0.75, nullptr);
    deliverPendingMessages();
    // The same pair is now followed the other way. Each side copies the other, so they must settle
    // on one value instead of answering each other endlessly.
    EXPECT_DOUBLE_EQ (static_cast<double> (hostValue[velqo::value]), 0.75);
    EXPECT_FLOAT_EQ (modulator->getAmount(), 0.75f);

    // A host value that is no number is not taken.
    hostValue.setProperty (velqo::value, "loud", nullptr);
    deliverPendingMessages();
    // The setting keeps the last good value, 0.75, although the host element itself now holds
    // text.
    EXPECT_DOUBLE_EQ (static_cast<double> (amountElement[velqo::value]), 0.75);

    // The second slot follows its own parameter only.
    auto second = makeSlot (1);
    hostElement ("Modulator_Amount_2").setProperty (velqo::value, 0.5, nullptr);
    deliverPendingMessages();
    EXPECT_FLOAT_EQ (second->getCurrentModulator()->getAmount(), 0.5f);
    // The first slot is looked at once more, because the change to the second parameter must not
    // leak into it.
    EXPECT_FLOAT_EQ (modulator->getAmount(), 0.75f);
}

TEST_F (ModulatorDSPTest, BadStoredValuesReachingTheListenersAreNotTaken)
{
    // Both settings start from known members, so the checks below can tell a kept value from a
    // fallback.
    setSetting (0, velqo::kind, normalisedFromEnum (Kind::Random), false);
    setSetting (0, velqo::followerSource, normalisedFromEnum (FollowerSource::Output), false);
    auto slot = makeSlot();

    // Numbers outside 0..1 are refused here, not limited to the nearest end: 1.5 does not select
    // the last kind.
    const juce::var badValues[] = { 1.5, -0.5, "Macro", juce::var() };

    for (const auto& bad : badValues)
    {
        EXPECT_NO_THROW (setSetting (0, velqo::kind, bad));
        EXPECT_NO_THROW (setSetting (0, velqo::followerSource, bad));
        EXPECT_EQ (slot->getKind(), Kind::Random) << bad.toString();
        EXPECT_EQ (slot->getFollowerSource(), FollowerSource::Output) << bad.toString();
    }

    // Only the absence of exceptions is checked. The texts are cut short or hold half of a
    // surrogate pair, and each goes to all three properties that are parsed.
    for (const auto* key : { &velqo::parameters, &velqo::sampledOutputs, &velqo::sampledOutputsPreOutputRange })
        for (const auto* text : { "[[[", "[\"\\ud800\"]", "{\"a\":[1,2", "nul" })
            EXPECT_NO_THROW (setText (0, *key, juce::String::fromUTF8 (text)));

    // Starts a hold while the sampled texts are still malformed, so that path has to cope with
    // them too.
    EXPECT_NO_THROW (setSetting (0, velqo::holdModulator, 1.0));
}

TEST_F (ModulatorDSPTest, ResetFromTheMessageThreadIsSafeWhileTheAudioThreadRunsTheSameModulator)
{
    setSetting (0, velqo::on, 1.0, false);
    auto slot = makeSlot();

    for (const auto kindToTest : { Kind::LFO, Kind::Random, Kind::AmpFollower, Kind::PitchFollower, Kind::Macro })
    {
        setKind (0, kindToTest);
        // Declared per kind, so each thread starts counting from zero and the 50 blocks below
        // belong to that kind alone.
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };

        std::thread audio ([&] {
            velqo::test::withoutAllocations ([&] {
                while (running.load())
                {
                    // While the thread lives it alone touches the fixture's transport; this side
                    // restricts itself to resets.
                    transport.update (&playHead, blockSize);
                    runSlot (*slot);
                    ++blocks;
                }
            });
        });

        // Resets for as long as it takes the thread to finish 50 blocks, so the two are sure to
        // overlap even if the thread starts slowly.
        while (blocks.load() < 50)
            slot->reset();

        for (int i = 0; i < 200; ++i)
            slot->reset();

        // Cleared before the join, as the thread looks at it once per block and would otherwise
        // run on.
        running = false;
        audio.join();

        // Read after the join, when the result can no longer change; a state torn by a reset could
        // show up as infinity or NaN.
        EXPECT_TRUE (std::isfinite (slot->getValue (0, true))) << ModulatorDSP::kindNames[static_cast<size_t> (kindToTest)];
    }
}

//==============================================================================
TEST_F (ModulatorDSPTest, EveryKindOnEightSlotsRunsWithoutAllocating)
{
    std::vector<std::unique_ptr<ModulatorDSP>> slots;

    for (int slot = 0; slot < 8; ++slot)
    {
        setSetting (slot, velqo::on, 1.0, false);
        slots.push_back (makeSlot (slot));
    }

    for (int index = 0; index < numModulatorKinds; ++index)
    {
        const auto kindToTest = static_cast<Kind> (index);
        SCOPED_TRACE (ModulatorDSP::kindNames[static_cast<size_t> (index)]);

        for (int slot = 0; slot < 8; ++slot)
            setSetting (slot, velqo::kind, normalisedFromEnum (kindToTest), false);
        // One delivery after all eight writes, so every slot has switched before the guarded
        // blocks begin.
        deliverPendingMessages();

        // Collected in a flag and asserted outside the guard, because a failing assertion would
        // itself allocate there.
        auto allFinite = true;

        velqo::test::withoutAllocations ([&] {
            for (int block = 0; block < 4; ++block)
            {
                transport.update (&playHead, blockSize);

                for (auto& slot : slots)
                {
                    runSlot (*slot);

                    // Goes by the slot's own count, so the second output of Macro2D is covered
                    // without reading outputs that other kinds lack.
                    for (int output = 0; output < slot->getNumOutputs(); ++output)
                        allFinite = allFinite && std::isfinite (slot->getValue (output, true));
                }
            }
        });

        EXPECT_TRUE (allFinite);

        for (auto& slot : slots)
            EXPECT_EQ (slot->getKind(), kindToTest);
    }
}

//==============================================================================
TEST_F (ModulatorDSPTest, TheCameraKindRunsTheSlotsCameraWhichKeepsItsDeviceUnderOtherKinds)
{
    auto cameras = std::make_shared<velqo::utilities::TestCameraBackend> (juce::StringArray { "Test Camera" });
    cameras->setPictureSource (0, [] (int) { return velqo::test::whitePicture(); });
    // Holds the test backend in place until the end of the scope, so it has to be created before a
    // slot can open a camera.
    const velqo::utilities::ScopedCameraBackend scopedCameras (cameras);

    globalSettings.setProperty (velqo::cameraEnabled, true, nullptr);
    setSetting (0, velqo::on, 1.0, false);
    setSetting (0, velqo::attack, 0.0, false);
    setSetting (0, velqo::learn, 0.0, false);
    setSetting (0, velqo::cameraAlgorithm, 1.0, false);
    auto slot = makeSlot();
    // Valid only while the slot lives, so it must not be used after the slot is destroyed at the
    // end.
    auto& camera = dynamic_cast<Camera&> (*slot->getModulator (Kind::Camera));

    // The slot hands its global settings to the camera: choosing the camera opens it.
    setSetting (0, velqo::cameraDevice, 0.01);
    // Opening does not finish within the call, so the test waits for the device before using it.
    ASSERT_TRUE (waitFor ([&camera] { return camera.getDevice() != nullptr; }));
    // Waits for a white picture to be measured; blocks run earlier would work from a brightness
    // that has not arrived.
    ASSERT_TRUE (waitFor ([&camera] { return camera.getDevice()->getBrightness() > 0.99f; }));

    setKind (0, Kind::LFO);
    // Keeping the device open means that coming back to the camera does not have to open it again.
    EXPECT_NE (camera.getDevice(), nullptr) << "kept while another kind runs";

    setKind (0, Kind::Camera);
    // Gives the output 40 blocks to reach the top of its range before it is compared.
    runBlocks ({ slot.get() }, 40);
    EXPECT_NEAR (slot->getValue (0, false), 1.0f, 1.0e-5f) << "white pictures, the whole output range";

    // This resets the owning pointer and so destroys the slot; it is not the slot's own reset. The
    // camera must then be let go, which is waited for because it may close later.
    slot.reset();
    EXPECT_TRUE (waitFor ([&cameras] { return cameras->getNumOpenCameras() == 0; }));
}

//==============================================================================
TEST_F (ModulatorDSPTest, SlotsAreFoundByIdAmongTheBoardsChildren)
{
    // Pairs the ids placed on a board with the amount positions expected, one per slot found, in
    // slot order.
    struct Case
    {
        const char* description;
        std::vector<int> modulatorIds;     // ids of the board's modulator children, in child order
        std::vector<int> expectedAmounts;  // per slot found: the position of its amount id
    };

    // Four setting elements besides the modulators, as a board has.
    const Case cases[] = {
        { "ids 0, 1 and 3 give three slots, the third on amount id 3", { 0, 1, 3 }, { 0, 1, 3 } },
        { "ids 0 and 9 among six children give one slot", { 0, 9 }, { 0 } },
        { "the order of the children does not matter", { 2, 0, 1 }, { 0, 1, 2 } },
        { "no modulators, no slots", {}, {} },
    };

    // A slot's amount is looked up by its modulator id, not by its place among the slots. With ids
    // 0, 1 and 3 the third slot takes position 3, Modulator_Amount_1, and not position 2, Mix.
    const juce::StringArray amountIds { "Gain", "Cutoff", "Mix", "Modulator_Amount_1", "Modulator_Amount_2", "Macro_1" };

    for (const auto& testCase : cases)
    {
        juce::ValueTree testBoard (velqo::modulationBoard);
        // Carries an id although it is no modulator, so a search by id alone could mistake it for
        // a slot.
        testBoard.appendChild (juce::ValueTree (velqo::showModulation, { { velqo::id, 5 } }), nullptr);
        testBoard.appendChild (juce::ValueTree (velqo::activeModulator), nullptr);

        for (const auto modulatorId : testCase.modulatorIds)
        {
            juce::ValueTree modulatorElement (velqo::modulator);
            createModulatorState (modulatorId, modulatorElement);
            testBoard.appendChild (modulatorElement, nullptr);
        }

        // Other elements stand before and after the modulators, so a modulator's place among the
        // children differs from its id. With six children id 9 is not found, while with seven id 3
        // still is.
        testBoard.appendChild (juce::ValueTree (velqo::holdModulation), nullptr);
        testBoard.appendChild (juce::ValueTree (velqo::modulatorBankSwitch), nullptr);

        const auto slots = createModulatorDSPs (targets, testBoard, globalSettings, amountIds, undoManager);

        // Stops here on a wrong count, because the loop indexes the expected list by slot.
        ASSERT_EQ (slots.size(), testCase.expectedAmounts.size()) << testCase.description;

        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ (slots[i]->getAmountParameter(), targets.getParameter (amountIds[testCase.expectedAmounts[i]])) << testCase.description;
    }
}

TEST_F (ModulatorDSPTest, ATwentyFourSlotBoardGivesTwentyFourWorkingSlots)
{
    board = createModulationBoardState (24);
    juce::StringArray amountIds;
    // Only the first two names exist as targets. The rest check that a slot without an amount
    // parameter still works.
    for (int i = 0; i < 24; ++i)
        amountIds.add (i < 2 ? "Modulator_Amount_" + juce::String (i + 1) : "Missing_" + juce::String (i));

    for (int slot = 0; slot < 24; ++slot)
    {
        setSetting (slot, velqo::on, 1.0, false);
        // The remainder walks through the kinds again and again, so neighbouring slots run
        // different modulators.
        setSetting (slot, velqo::kind, normalisedFromEnum (static_cast<Kind> (slot % numModulatorKinds)), false);
    }

    // All settings are in the tree by now, so the slots read them while being built and need no
    // delivery.
    const auto slots = createModulatorDSPs (targets, board, globalSettings, amountIds, undoManager);
    ASSERT_EQ (slots.size(), 24u);
    EXPECT_EQ (slots[1]->getAmountParameter(), targets.getParameter ("Modulator_Amount_2"));
    EXPECT_EQ (slots[23]->getAmountParameter(), nullptr) << "an amount id that is not a target leaves the amount unbound";

    for (int slot = 0; slot < 24; ++slot)
        slots[static_cast<size_t> (slot)]->setRoute ("Gain", true, 0.5f, 0);

    // The matrices are sized before the guard, to the same row count as the slots; a pull would
    // leave any other size alone.
    std::vector<RoutingMatrix> audioSide (24, RoutingMatrix (slots[0]->getNumParameters()));

    velqo::test::withoutAllocations ([&] {
        for (int block = 0; block < 3; ++block)
        {
            transport.update (&playHead, blockSize);

            for (size_t slot = 0; slot < slots.size(); ++slot)
            {
                runSlot (*slots[slot]);
                // The first pull brings the route set above; in the later blocks nothing new is
                // waiting and the matrix must keep it.
                slots[slot]->pullRouting (audioSide[slot]);
            }
        }
    });

    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        EXPECT_EQ (slots[slot]->getKind(), static_cast<Kind> (static_cast<int> (slot) % numModulatorKinds));
        // Row 0 is Gain, so this finds the route of every slot in that slot's own matrix,
        // including those without an amount parameter.
        EXPECT_TRUE (audioSide[slot].at (0, 0).on);
    }
}
