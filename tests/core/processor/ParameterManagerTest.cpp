/*
 * Tests how modulation slots, their routes and the host parameters combine into the values that
 * the processor reads. A test writes slot settings into the modulation board's tree, delivers the
 * pending messages so that the slots take them over, sets routes, runs one modulation update and
 * then reads the parameter. The fixture runs that update under an allocation guard, because the
 * same work is done on the audio thread. Other tests follow the links between tree and host
 * parameters, load damaged routes, process whole audio blocks and read values from a second
 * thread.
 */
#include "StateTestSupport.h"
#include "core/parameters/MessageLoop.h"
#include "core/processor/ParameterManager.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace velqo::test;
using velqo::dsp::modulation::FollowerSource;
using velqo::dsp::modulation::ModulatorDSP;
using velqo::dsp::modulation::normalisedFromEnum;
using velqo::utilities::NormalisedAudioParameter;
using velqo::utilities::ParameterManager;
using Kind = ModulatorDSP::Kind;

namespace
{
// Maps a plain value from -1..1 to the 0..1 form kept in the tree: -1 gives 0, -0.5 gives 0.25 and
// 1 gives 1.
constexpr double storedSigned (double plainValue) noexcept { return (plainValue + 1.0) / 2.0; }

std::unique_ptr<TestProduct> makeModulationProduct (int numSlots)
{
    TestProductSetup setup;
    setup.withParameters = true;
    setup.numModulationSlots = numSlots;
    return std::make_unique<TestProduct> (std::move (setup));
}

class ParameterManagerTest : public ::testing::Test
{
protected:
    // The slot count is a constructor argument so that a derived fixture can run the same helpers
    // on a larger board.
    explicit ParameterManagerTest (int numSlots = 8) : product (makeModulationProduct (numSlots)) {}

    ParameterManager& manager() { return product->getParameterManager(); }
    // Looks the board up in the current state on each call, so a test does not hold on to a tree
    // that a load has replaced.
    juce::ValueTree board() { return product->getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard); }
    // Slot ids count from 0, but the host parameters count from 1: slot 3 belongs to
    // Modulator_Amount_4.
    juce::ValueTree modulatorTree (int slot) { return board().getChildWithProperty (velqo::id, slot); }
    std::shared_ptr<ModulatorDSP> slot (int index) { return manager().getModulator (index); }
    // Dereferences without a check, so the id must exist and be spelt with the right case.
    NormalisedAudioParameter& parameter (const juce::String& parameterId) { return *manager().getParameter (parameterId); }
    // An unknown id gives index -1, which reads as 0. A mistyped id therefore shows up as a wrong
    // value and not as a crash.
    float valueOf (const juce::String& parameterId) { return manager().getFloat (manager().getParameterIndex (parameterId)); }

    // Changes the tree and nothing else. The caller has to deliver the pending messages before it
    // relies on the slot having the new setting.
    void setSetting (int slotIndex, const juce::Identifier& key, const juce::var& stored)
    {
        modulatorTree (slotIndex).getChildWithName (key).setProperty (velqo::value, stored, nullptr);
    }

    /** A macro-like slot: kind, knob values and on switch, then delivered. */
    void setUpSlot (int slotIndex, Kind kindToUse, double x, double y = 0.0, bool on = true)
    {
        setSetting (slotIndex, velqo::kind, normalisedFromEnum (kindToUse));
        // The same x goes to the plain macro and to the x axis of the XY macro, so one helper
        // serves both kinds; the setting that the chosen kind does not use has no effect on the
        // result.
        setSetting (slotIndex, velqo::macroValue, storedSigned (x));
        setSetting (slotIndex, velqo::macro2dx, storedSigned (x));
        setSetting (slotIndex, velqo::macro2dy, storedSigned (y));
        setSetting (slotIndex, velqo::on, on ? 1.0 : 0.0);
        deliverPendingMessages();
    }

    // Fails the test if the modulation update allocates, so tests that call this check real-time
    // behaviour along with their own subject.
    void update()
    {
        withoutAllocations ([&] { manager().updateModulation(); });
    }

    // Declared before the product, so the temporary folder is in place when the product is built
    // and goes away after it.
    ScopedAppDataFolder folder;
    std::unique_ptr<TestProduct> product;
};

//==============================================================================
struct Route
{
    int slot;
    // Counts from 0. The plain macro has output 0 alone; the XY macro has x on output 0 and y on
    // output 1.
    int output;
    float depth;
};

// The defaults describe a neutral setup: Gain in the middle, slot 0 a macro at full value, slot 1
// a macro at 0, and no routes. A case names just the fields in which it differs.
struct RoutingCase
{
    const char* description;
    float bypass = 0.0f;
    float globalAmount = 1.0f;
    float gain = 0.5f;                  // normalised; "Gain" is 0..10
    Kind slot0Kind = Kind::Macro;
    double slot0X = 1.0, slot0Y = 0.0;
    bool slot0On = true;
    double slot1X = 0.0;                // slot 1 is a macro, on
    std::vector<Route> routes {};
    float expectedGain = 5.0f;          // in range units
    bool expectedModulated = false;
    // In normalised units and before clamping, unlike the expected gain: an offset of 0.25 moves
    // Gain by 2.5.
    float expectedOffset = 0.0f;
};

class ModulationRouting : public ParameterManagerTest, public ::testing::WithParamInterface<RoutingCase>
{
};

TEST_P (ModulationRouting, SetsTheModulatedValueFromTheRoutes)
{
    const auto& testCase = GetParam();

    // Both slots are set up in each case, even without a route to them, so that no case depends on
    // the slots' initial settings.
    setUpSlot (0, testCase.slot0Kind, testCase.slot0X, testCase.slot0Y, testCase.slot0On);
    setUpSlot (1, Kind::Macro, testCase.slot1X);

    parameter ("BypassModulation").setValue (testCase.bypass);
    parameter ("GlobalModulationAmount").setValue (testCase.globalAmount);
    parameter ("Gain").setValue (testCase.gain);

    // The routes come after the slots' kind and values have been delivered, and before the single
    // update that evaluates them.
    for (const auto& route : testCase.routes)
        slot (route.slot)->setRoute ("Gain", true, route.depth, route.output);

    update();

    EXPECT_NEAR (valueOf ("Gain"), testCase.expectedGain, 1.0e-5f);
    EXPECT_EQ (parameter ("Gain").isModulated(), testCase.expectedModulated);
    EXPECT_NEAR (parameter ("Gain").getModulationOffset(), testCase.expectedOffset, 1.0e-6f);
    EXPECT_FALSE (parameter ("Mode").isModulated()) << "no route reaches it";

    // A slot that is off is not run, so its output would not show the macro value.
    if (testCase.slot0On)
    {
        EXPECT_NEAR (slot (0)->getSelectedModulator()->getOutput (0), static_cast<float> (testCase.slot0X), 1.0e-6f)
            << "the modulators run, bypassed or not";
    }
}

// The expected values follow from: gain plus global amount times the sum of output times depth,
// clamped to 0..1 and scaled by 10. With two slots that is 0.5 + 0.5 x (0.4 x 0.5 + 0.2 x 0.5) =
// 0.65, so Gain reads 6.5 and the offset is 0.15. The clamp touches the value but not the offset:
// 0.8 + 1 reads as 10 with an offset of 1. A route counts as modulation even if it adds nothing,
// provided that its slot is on, its output exists and modulation is not bypassed.
INSTANTIATE_TEST_SUITE_P (
    ParameterManager,
    ModulationRouting,
    ::testing::Values (
        RoutingCase { .description = "bypassed: the plain value and no modulation",
                      .bypass = 1.0f, .routes = { { 0, 0, 0.5f } } },
        RoutingCase { .description = "no route: the value unchanged", .routes = {} },
        RoutingCase { .description = "depth 0.5 x output 1 x global 0.5 adds 0.25",
                      .globalAmount = 0.5f, .routes = { { 0, 0, 0.5f } },
                      .expectedGain = 7.5f, .expectedModulated = true, .expectedOffset = 0.25f },
        RoutingCase { .description = "past 1 gives the end value, the offset keeps the unclamped sum",
                      .gain = 0.8f, .routes = { { 0, 0, 1.0f } },
                      .expectedGain = 10.0f, .expectedModulated = true, .expectedOffset = 1.0f },
        RoutingCase { .description = "below 0 gives the start value",
                      .gain = 0.2f, .routes = { { 0, 0, -1.0f } },
                      .expectedGain = 0.0f, .expectedModulated = true, .expectedOffset = -1.0f },
        RoutingCase { .description = "a slot that is off counts for nothing",
                      .slot0On = false, .routes = { { 0, 0, 0.5f } } },
        RoutingCase { .description = "output 2 is ignored with fewer outputs",
                      .slot0Kind = Kind::Macro2D, .routes = { { 0, 2, 0.5f } } },
        RoutingCase { .description = "the XY macro's y axis routes from output 1",
                      .slot0Kind = Kind::Macro2D, .slot0X = 0.25, .slot0Y = -0.5, .routes = { { 0, 1, 1.0f } },
                      .expectedGain = 0.0f, .expectedModulated = true, .expectedOffset = -0.5f },
        RoutingCase { .description = "two slots add up before the global amount",
                      .globalAmount = 0.5f, .slot0X = 0.4, .slot1X = 0.2, .routes = { { 0, 0, 0.5f }, { 1, 0, 0.5f } },
                      .expectedGain = 6.5f, .expectedModulated = true, .expectedOffset = 0.15f },
        RoutingCase { .description = "a global amount of 0 moves nothing but still marks the route",
                      .globalAmount = 0.0f, .routes = { { 0, 0, 0.5f } },
                      .expectedGain = 5.0f, .expectedModulated = true, .expectedOffset = 0.0f }));

//==============================================================================
TEST_F (ParameterManagerTest, OnlyTheModulatedPathSnapsToTheInterval)
{
    parameter ("Mode").setValue (0.4f); // 0.8 over 0..2 in steps of 1

    parameter ("BypassModulation").setValue (1.0f);
    update();
    EXPECT_FLOAT_EQ (valueOf ("Mode"), 0.8f) << "bypassed: not snapped";

    // Mode has no route here. Leaving the bypass is enough to take the path that snaps, where 0.8
    // becomes the nearest step, 1.
    parameter ("BypassModulation").setValue (0.0f);
    update();
    EXPECT_FLOAT_EQ (valueOf ("Mode"), 1.0f);
    EXPECT_EQ (manager().getInt (manager().getParameterIndex ("Mode")), 1);

    parameter ("Switch").setValue (1.0f);
    update();
    EXPECT_TRUE (manager().getBool (manager().getParameterIndex ("Switch")));
}

TEST_F (ParameterManagerTest, UnknownIdsAndIndicesGiveNothing)
{
    EXPECT_EQ (manager().getParameter ("Nope"), nullptr);
    EXPECT_EQ (manager().getParameter ("gain"), nullptr) << "ids are case-sensitive";
    EXPECT_EQ (manager().getParameter (-1), nullptr);
    // Valid indices end one below the count, so the count itself is the first index out of range.
    // The same holds for slot 8 of 8 below.
    EXPECT_EQ (manager().getParameter (manager().getNumParameters()), nullptr);
    EXPECT_EQ (manager().getFloat (-1), 0.0f);
    EXPECT_EQ (manager().getFloat (10000), 0.0f);
    EXPECT_EQ (manager().getModulator (8), nullptr);
    EXPECT_EQ (manager().getModulator (-1), nullptr);
    EXPECT_EQ (manager().getParameterIndex ("Nope"), -1);

    // A route to an unknown parameter is dropped before it reaches the tree, so the stored list
    // stays empty.
    slot (0)->setRoute ("Nope", true, 0.5f, 0);
    EXPECT_EQ (modulatorTree (0).getProperty (velqo::parameters).toString(), "[]");
}

TEST_F (ParameterManagerTest, TheManagerKnowsItsParametersSlotsAndSwitches)
{
    EXPECT_EQ (manager().getNumSlots(), 8);
    EXPECT_EQ (manager().getParameterIds()[0], "Gain");
    EXPECT_EQ (manager().getParameterIds()[manager().getNumParameters() - 1], "Off") << "the bypass joins the list";
    EXPECT_EQ (manager().getBypassModulationParameter(), &parameter ("BypassModulation"));
    EXPECT_EQ (manager().getGlobalModulationAmountParameter(), &parameter ("GlobalModulationAmount"));
    EXPECT_EQ (slot (3)->getAmountParameter(), &parameter ("Modulator_Amount_4"));
    // Compares addresses: repeated calls must hand out the same routing object and not a copy.
    EXPECT_EQ (&manager().getAudioRouting (0), &manager().getAudioRouting (0));
    // The routing has a row for each parameter, whether or not a route uses it.
    EXPECT_EQ (manager().getAudioRouting (7).getNumRows(), static_cast<size_t> (manager().getNumParameters()));

    // Each parameter's handle is its element's value in the host state.
    auto element = product->getAudioParameterValueTree().getState().getChildWithProperty (velqo::id, "Gain");
    element.setProperty (velqo::value, 0.125, nullptr);
    EXPECT_DOUBLE_EQ (static_cast<double> (parameter ("Gain").getValueObject().getValue()), 0.125);
}

TEST_F (ParameterManagerTest, ProductsWithoutModulationHaveNoSlotsAndStillUpdate)
{
    // Covers a product with no parameters at all and one with parameters but no modulation slots.
    // In both the board is absent and the bypass parameter is null, and the update has to cope
    // with that.
    for (const auto withParameters : { false, true })
    {
        TestProductSetup setup;
        setup.withParameters = withParameters;
        TestProduct plain (std::move (setup));
        auto& plainManager = plain.getParameterManager();

        EXPECT_EQ (plainManager.getNumSlots(), 0);
        EXPECT_FALSE (plain.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard).isValid());
        EXPECT_EQ (plainManager.getBypassModulationParameter(), nullptr);

        withoutAllocations ([&] { plainManager.updateModulation(); });

        if (withParameters)
        {
            // Without modulation the update still has to fill in the plain values: Gain starts at
            // 0.5, which is 5 in range units.
            EXPECT_FLOAT_EQ (plainManager.getFloat (plainManager.getParameterIndex ("Gain")), 5.0f);
        }
    }
}

//==============================================================================
TEST_F (ParameterManagerTest, TheBoardsHoldReachesOnlyTheSlotsThatAreOn)
{
    setUpSlot (0, Kind::Macro, 0.5);
    setUpSlot (1, Kind::Macro, 0.25, 0.0, false);
    // The hold samples the outputs that the slots have at that moment, so one update must have run
    // before the hold is switched on.
    update();

    board().getChildWithName (velqo::holdModulation).setProperty (velqo::value, 1.0, nullptr);
    deliverPendingMessages();

    EXPECT_TRUE (slot (0)->isHoldingBoard());
    EXPECT_EQ (modulatorTree (0).getProperty (velqo::sampledOutputs).toString(), "[0.5]");
    EXPECT_FALSE (slot (1)->isHoldingBoard()) << "a slot that is off is not told";
    EXPECT_EQ (modulatorTree (1).getProperty (velqo::sampledOutputs).toString(), "[]");

    // Held: the modulated value stays while the macro moves.
    slot (0)->setRoute ("Gain", true, 1.0f, 0);
    // The macro moves from 0.5 to -0.5 while the hold is on. Had the live value been used, Gain
    // would read 0 and not 10.
    setUpSlot (0, Kind::Macro, -0.5);
    update();
    EXPECT_NEAR (valueOf ("Gain"), 10.0f, 1.0e-5f) << "0.5 + held 0.5";

    board().getChildWithName (velqo::holdModulation).setProperty (velqo::value, 0.0, nullptr);
    deliverPendingMessages();
    update();
    EXPECT_NEAR (valueOf ("Gain"), 0.0f, 1.0e-5f) << "0.5 + live -0.5";
}

TEST_F (ParameterManagerTest, TheAmountParameterAndTheSlotsAmountStayEqualBothWays)
{
    // The amount exists twice, as a host parameter and as an element in the slot's tree. The test
    // changes one side at a time and checks that the other follows.
    auto& amountParameter = parameter ("Modulator_Amount_1");
    auto amountElement = modulatorTree (0).getChildWithName (velqo::amount);

    // Automation: the host sets the parameter; the container flushes it into
    // the tree on its timer, and the slot's amount follows.
    amountParameter.setValueNotifyingHost (0.25f);
    deliverPendingMessages (300);
    EXPECT_DOUBLE_EQ (static_cast<double> (amountElement[velqo::value]), 0.25);
    EXPECT_FLOAT_EQ (slot (0)->getCurrentModulator()->getAmount(), 0.25f);
    EXPECT_DOUBLE_EQ (static_cast<double> (modulatorTree (1).getChildWithName (velqo::amount)[velqo::value]), 1.0) << "slot 2 has its own";

    // The editor moves the slot's amount: the host parameter follows.
    amountElement.setProperty (velqo::value, 0.75, nullptr);
    // The longer wait is needed in this direction too, because the change has to travel from the
    // tree to the host parameter.
    deliverPendingMessages (300);
    EXPECT_FLOAT_EQ (amountParameter.getValue(), 0.75f);
    EXPECT_FLOAT_EQ (slot (0)->getCurrentModulator()->getAmount(), 0.75f);

    // The amount scales the slot's contribution.
    setUpSlot (0, Kind::Macro, 1.0);
    slot (0)->setRoute ("Gain", true, 0.5f, 0);
    update();
    // The slot's amount multiplies the depth of the route: 0.5 + 0.75 x 0.5 = 0.875, so Gain reads
    // 8.75.
    EXPECT_NEAR (valueOf ("Gain"), 10.0f * (0.5f + 0.75f * 0.5f), 1.0e-5f);
}

TEST_F (ParameterManagerTest, AStateSavedBeforeTheAmountFollowedCarriesTheParametersAmount)
{
    // Automation moved the amount, and the host saves before the slot's
    // element heard of it: the patch still holds one amount, the parameter's.
    parameter ("Modulator_Amount_2").setValueNotifyingHost (0.3f);

    juce::MemoryBlock saved;
    product->getStateInformation (saved);
    // No messages have been delivered since the change, so it is the save itself that brought the
    // slot's element up to date.
    EXPECT_DOUBLE_EQ (static_cast<double> (modulatorTree (1).getChildWithName (velqo::amount)[velqo::value]), static_cast<double> (0.3f));

    // A second product with the same number of slots takes the saved state, which shows that the
    // amount is in the data and not just in the first product's memory.
    auto other = makeModulationProduct (8);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    deliverPendingMessages (300);
    EXPECT_FLOAT_EQ (other->getParameterManager().getParameter ("Modulator_Amount_2")->getValue(), 0.3f);
}

TEST_F (ParameterManagerTest, TheMacroSlotsFollowTheirMacroParameters)
{
    setUpSlot (2, Kind::Macro, 0.0);

    // Macro_3 drives slot index 2. The parameter runs from 0 to 1 and the macro's output from -1
    // to 1, so a parameter value of 1 gives an output of 1.
    parameter ("Macro_3").setValueNotifyingHost (1.0f);
    deliverPendingMessages (300);
    update();

    EXPECT_FLOAT_EQ (slot (2)->getSelectedModulator()->getOutput (0), 1.0f);
    EXPECT_FLOAT_EQ (slot (0)->getModulator (Kind::Macro)->getOutput (0), -1.0f) << "slot 1 never ran";
}

//==============================================================================
TEST_F (ParameterManagerTest, RoutesAndHeldValuesFromAPatchAreOutsideInput)
{
    // Patch B carries routes of every shape; switching to it merges them into
    // the live board, where the slot reads them.
    auto patchBoard = velqo::utilities::getPatchParameters (product->getStateTree(), 1).getChildWithName (velqo::modulationBoard);
    auto patchModulator = patchBoard.getChildWithProperty (velqo::id, 0);
    ASSERT_TRUE (patchModulator.isValid());

    // The entries are read as parameter index, depth and output. -1 and 9999 lie outside the
    // parameter list, and output 7 is more than a macro has.
    patchModulator.setProperty (velqo::parameters, "[[0,0.5,0],[-1,0.5,0],[9999,0.5,0],[1,1,0],[2,0.25,7]]", nullptr);
    patchModulator.getChildWithName (velqo::on).setProperty (velqo::value, 1.0, nullptr);
    patchModulator.getChildWithName (velqo::kind).setProperty (velqo::value, normalisedFromEnum (Kind::Macro), nullptr);
    patchModulator.getChildWithName (velqo::macroValue).setProperty (velqo::value, storedSigned (1.0), nullptr);

    product->getStateManager().setActivePatchIndex (1);
    deliverPendingMessages();
    update();

    // Of the five entries one is left, the route to Gain at index 0. With the macro at 1 it adds
    // 0.5 to the 0.5 of Gain, which gives the 10 checked next.
    EXPECT_EQ (manager().getAudioRouting (0).countEnabledRoutes(), 1u);
    EXPECT_NEAR (valueOf ("Gain"), 10.0f, 1.0e-5f);

    // Text that is not JSON, in a chunk: nothing thrown, the routes stay.
    modulatorTree (0).setProperty (velqo::parameters, "[[0,0.5,", nullptr);
    modulatorTree (0).setProperty (velqo::sampledOutputs, "{{{", nullptr);
    EXPECT_NO_THROW (deliverPendingMessages());
    update();
    EXPECT_EQ (manager().getAudioRouting (0).countEnabledRoutes(), 1u);

    const auto chunk = saveChunk (*product);
    // The unreadable text is saved as it stands, so loading the chunk again puts the parser
    // through the same input by way of the state.
    EXPECT_TRUE (chunk.contains ("[[0,0.5,"));
    EXPECT_NO_THROW (product->setStateInformation (chunk.toRawUTF8(), static_cast<int> (chunk.getNumBytesAsUTF8())));
    EXPECT_NO_THROW (deliverPendingMessages());
    update();
    EXPECT_EQ (manager().getAudioRouting (0).countEnabledRoutes(), 1u);
}

//==============================================================================
TEST_F (ParameterManagerTest, EightActiveSlotsOfEveryKindRunABlockWithoutAllocating)
{
    product->prepareToPlay (48000.0, 512);
    parameter ("GlobalModulationAmount").setValue (0.1f);

    for (int index = 0; index < 8; ++index)
    {
        setSetting (index, velqo::on, 1.0);
        // Each slot gets one route from output 0 and one from output 1. The second counts just for
        // kinds that have two outputs, which is checked for each kind below.
        slot (index)->setRoute ("Gain", true, 0.5f, 0);
        slot (index)->setRoute ("Mode", true, -0.5f, 1);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Runs on across blocks and kinds, so the sine keeps its phase and the analysers see one
    // unbroken signal.
    int elapsed = 0;

    for (int kindIndex = 0; kindIndex < velqo::dsp::modulation::numModulatorKinds; ++kindIndex)
    {
        const auto kindToTest = static_cast<Kind> (kindIndex);
        SCOPED_TRACE (ModulatorDSP::kindNames[static_cast<size_t> (kindIndex)]);

        // All eight slots change to the same kind at once. The change is delivered outside the
        // allocation guard, since building up a kind is not part of the audio block.
        for (int index = 0; index < 8; ++index)
            setSetting (index, velqo::kind, normalisedFromEnum (kindToTest));
        deliverPendingMessages();

        for (int block = 0; block < 6; ++block)
        {
            // The buffer is filled afresh for each block because processBlock works in place and
            // may have changed the samples.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (channel, i, 0.5f * std::sin (0.05f * static_cast<float> (elapsed + i)));
            elapsed += 512;

            withoutAllocations ([&] { product->processBlock (buffer, midi); });
        }

        EXPECT_TRUE (parameter ("Gain").isModulated());
        EXPECT_EQ (parameter ("Mode").isModulated(), kindToTest == Kind::Macro2D) << "output 1 only with two outputs";
        EXPECT_TRUE (std::isfinite (valueOf ("Gain")));

        // Kinds that run without analysis are never given a source level, so for them the level
        // must still be at the 0 it started from.
        const auto followsSignal = ! ModulatorDSP::runsWithoutAnalysis (kindToTest);
        for (int index = 0; index < 8; ++index)
        {
            EXPECT_EQ (slot (index)->getKind(), kindToTest);
            EXPECT_EQ (slot (index)->getSourceLevel() > 0.0f, followsSignal) << "slot " << index;
        }

        // Clears what this kind left behind. Otherwise the next kind would see an old level above
        // 0, and one that runs without analysis would fail the check above.
        for (int index = 0; index < 8; ++index)
            slot (index)->setSourceLevel (0.0f);
    }
}

TEST_F (ParameterManagerTest, TheFollowerSourceSelectsTheAnalyser)
{
    product->prepareToPlay (48000.0, 512);
    setSetting (0, velqo::on, 1.0);
    setSetting (0, velqo::kind, normalisedFromEnum (Kind::AmpFollower));
    setSetting (0, velqo::followerSource, normalisedFromEnum (FollowerSource::SideChainA));
    deliverPendingMessages();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    // A steady signal on the left input channel is enough: the input analyser has something to
    // measure, while the side chain has nothing.
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 0.5f);

    for (int block = 0; block < 3; ++block)
        withoutAllocations ([&] { product->processBlock (buffer, midi); });

    EXPECT_EQ (slot (0)->getSourceLevel(), 0.0f) << "side chain A is off: silent";

    // The source is the one setting that changes between the two checks, so the level rising above
    // 0 is due to that selection.
    setSetting (0, velqo::followerSource, normalisedFromEnum (FollowerSource::Input));
    deliverPendingMessages();
    withoutAllocations ([&] { product->processBlock (buffer, midi); });
    EXPECT_GT (slot (0)->getSourceLevel(), 0.0f);
}

TEST_F (ParameterManagerTest, TheEditorReadsModulatedValuesWhileTheAudioThreadWritesThem)
{
    // An LFO keeps moving from one update to the next, so the values change while the other thread
    // reads them.
    setUpSlot (0, Kind::LFO, 0.0);
    slot (0)->setRoute ("Gain", true, 0.5f, 0);
    const auto gainIndex = manager().getParameterIndex ("Gain");

    std::atomic<bool> running { true };
    std::atomic<int> reads { 0 };
    // Stands in for the editor. It reads the value, the offset and the modulated flag with no
    // lock, while the test's own thread plays the audio thread.
    std::thread editor ([&] {
        auto sum = 0.0f;
        while (running.load())
        {
            sum += manager().getFloat (gainIndex) + parameter ("Gain").getModulationOffset();
            sum += parameter ("Gain").isModulated() ? 1.0f : 0.0f;
            ++reads;
        }
        EXPECT_TRUE (std::isfinite (sum));
    });

    // Runs for at least 2000 updates and goes on until the editor has read 100 times, so a thread
    // that starts late still overlaps with the writes.
    for (int block = 0; block < 2000 || reads.load() < 100; ++block)
        update();

    // The flag must be cleared before the join, since the editor's loop ends on nothing else.
    running = false;
    editor.join();
    EXPECT_TRUE (parameter ("Gain").isModulated());
}
} // namespace

//==============================================================================
class TwentyFourSlotManagerTest : public ParameterManagerTest
{
protected:
    TwentyFourSlotManagerTest() : ParameterManagerTest (24) {}
};

TEST_F (TwentyFourSlotManagerTest, EveryOneOfTwentyFourSlotsModulates)
{
    ASSERT_EQ (manager().getNumSlots(), 24);
    // The 24 modulators plus four further children of the board, among them the hold switch.
    EXPECT_EQ (board().getNumChildren(), 28);
    EXPECT_EQ (slot (23)->getAmountParameter(), &parameter ("Modulator_Amount_24"));

    parameter ("GlobalModulationAmount").setValue (0.5f);

    for (int index = 0; index < 24; ++index)
    {
        setSetting (index, velqo::kind, normalisedFromEnum (Kind::Macro));
        // Every slot has the same route, but just the last one has a macro off centre. The offset
        // is then 0.5 x 1 x 0.5 = 0.25, and it would be 0 if slot 23 were left out of the sum.
        setSetting (index, velqo::macroValue, storedSigned (index == 23 ? 1.0 : 0.0));
        setSetting (index, velqo::on, 1.0);
        slot (index)->setRoute ("Gain", true, 0.5f, 0);
    }

    deliverPendingMessages();
    update();

    EXPECT_TRUE (parameter ("Gain").isModulated());
    EXPECT_NEAR (parameter ("Gain").getModulationOffset(), 0.25f, 1.0e-6f) << "only the last slot's macro is off centre";
    EXPECT_NEAR (valueOf ("Gain"), 7.5f, 1.0e-5f);

    // The macros of all 24 slots follow their own host parameters.
    parameter ("Macro_24").setValueNotifyingHost (0.0f);
    deliverPendingMessages (300);
    update();
    // The parameter's lowest value puts the macro at -1, so the offset turns to -0.25 and Gain
    // reads (0.5 - 0.25) x 10 = 2.5.
    EXPECT_NEAR (valueOf ("Gain"), 2.5f, 1.0e-5f);
}
