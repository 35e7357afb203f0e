/*
 * Checks that a patch of the current layout can be rewritten as older releases stored it, and that
 * nothing is lost on the way. writeInLayout edits the tree in place for a given StateVersion;
 * upgradeState then brings it forward again, and describeDifference returns an empty text when the
 * result equals the original. The tests share makeCurrentPatch, which builds a fresh tree per call
 * because the edits are destructive. Content that an older layout has no place for must make
 * writeInLayout throw instead of being dropped.
 */
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/ModulationState.h"
#include "presets/FactoryPresetGenerator.h"
#include "presets/ReleaseLayout.h"

#include <gtest/gtest.h>

using velqo::utilities::StateVersion;

namespace
{
/** A patch of the current layout as a product writes one, with a routed
    modulator and one switched on. */
juce::ValueTree makeCurrentPatch()
{
    juce::ValueTree parameters (velqo::parameters);
    parameters.appendChild (juce::ValueTree ("PARAM", { { velqo::id, "Off" }, { velqo::value, 0.0 } }), nullptr);
    parameters.appendChild (juce::ValueTree (velqo::internalParameters), nullptr);
    parameters.appendChild (juce::ValueTree (velqo::randomisable), nullptr);
    parameters.appendChild (velqo::dsp::modulation::createModulationBoardState (8), nullptr);
    parameters.appendChild (velqo::utilities::createRangedValueNode (velqo::curveStepEnabled, false), nullptr);

    // Slot 3 is the one slot that differs from the board's defaults, so that the conversions of
    // routes, kind and switch have something to act on.
    auto modulator = parameters.getChildWithName (velqo::modulationBoard).getChildWithProperty (velqo::id, 3);
    // Routes of the current layout hold three numbers each; the oldest layout tested keeps only
    // the first two, so the third must be 0 here for the round trip to give the same patch.
    modulator.setProperty (velqo::parameters, "[[4,0.5,0],[11,-0.25,0]]", nullptr);
    // The kind is stored as a fraction of the index range: index 5 of 13 kinds is 5/12. The number
    // of kinds is part of the value, which is why a layout with fewer kinds needs another fraction
    // for the same kind.
    modulator.getChildWithName (velqo::kind).setProperty (velqo::value, static_cast<double> (velqo::dsp::modulation::normalisedFromEnumIndex (5, 13)), nullptr);
    modulator.getChildWithName (velqo::on).setProperty (velqo::value, 1.0, nullptr);

    juce::ValueTree patch (velqo::velqoPatch, { { velqo::name, "Tarnelo" }, { velqo::version, "2023.4" }, { velqo::subCatOrder, 2 } });
    patch.appendChild (parameters, nullptr);
    return patch;
}

// A ValueTree is a handle to shared data, so setting a property on the returned tree changes the
// patch itself. A missing node gives an invalid tree rather than an error.
juce::ValueTree modulatorOf (const juce::ValueTree& patch, int slot)
{
    return patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard).getChildWithProperty (velqo::id, slot);
}
} // namespace

// Written in an older release's layout, the patch comes back through the
// framework's own upgrade as it was.
TEST (ReleaseLayout, UpgradesBackToTheCurrentPatch)
{
    // The upgrade is told the product and release, not the layout, so each row must pair a release
    // with the layout that it wrote.
    const struct
    {
        const char* product;
        const char* release;
        StateVersion layout;
    } releases[] { { "Tarnelo", "2022.1", StateVersion::V3 }, { "Quillot", "2022.2", StateVersion::V3 },
                   { "Vismeran", "2022.3", StateVersion::V4 }, { "Vismeran", "2022.4", StateVersion::V5 },
                   { "Vismeran", "2023.2", StateVersion::V6 } };

    for (const auto& [product, release, layout] : releases)
    {
        const auto current = makeCurrentPatch();
        // A plain copy of a ValueTree would share its nodes, and writeInLayout would then change
        // the patch used for comparison too.
        auto older = current.createCopy();
        velqo::presets::writeInLayout (older, layout);
        ASSERT_TRUE (velqo::utilities::upgradeState (older, product, release)) << release;
        EXPECT_EQ (velqo::presets::describeDifference (current, older), "") << product << " " << release;
    }
}

TEST (ReleaseLayout, WritesWhatTheOlderLayoutsHeld)
{
    auto v3 = makeCurrentPatch();
    velqo::presets::writeInLayout (v3, StateVersion::V3);
    const auto parameters = v3.getChildWithName (velqo::parameters);
    const auto modulator = modulatorOf (v3, 3);

    EXPECT_FALSE (parameters.getChildWithName (velqo::internalParameters).isValid());
    EXPECT_FALSE (parameters.getChildWithName (velqo::modulationBoard).getChildWithName (velqo::modulatorBankSwitch).isValid());
    // The third number of each route is gone, while targets and depths stay as they were.
    EXPECT_EQ (modulator.getProperty (velqo::parameters).toString(), "[[4,0.5],[11,-0.25]]");
    EXPECT_FALSE (modulator.hasProperty (velqo::sampledOutputs));
    // This layout has 12 kinds where the current one has 13, so kind 5 moves from 5/12 to 5/11 to
    // keep its index.
    EXPECT_EQ (static_cast<int> (modulator.getChildWithName (velqo::kind).getProperty (velqo::end)), 12);
    EXPECT_NEAR (static_cast<double> (modulator.getChildWithName (velqo::kind).getProperty (velqo::value)), 5.0 / 11.0, 1.0e-7);

    // The held value of those layouts sits where the upgrade of V2 put it, after `sync`.
    EXPECT_EQ (modulator.indexOf (modulator.getChildWithName (velqo::sampledOutput)),
               modulator.indexOf (modulator.getChildWithName (velqo::sync)) + 1);
    for (const auto& later : { velqo::skewAmount, velqo::skewMacro, velqo::smoothMacro, velqo::macro2dx, velqo::macro2dy })
        EXPECT_FALSE (modulator.getChildWithName (later).isValid()) << later.toString();

    // The skew amount is already part of V4, so only V3 loses it.
    auto v4 = makeCurrentPatch();
    velqo::presets::writeInLayout (v4, StateVersion::V4);
    EXPECT_TRUE (modulatorOf (v4, 3).getChildWithName (velqo::skewAmount).isValid());

    // V7 is the current layout: writing it changes nothing.
    auto current = makeCurrentPatch();
    velqo::presets::writeInLayout (current, StateVersion::V7);
    EXPECT_EQ (velqo::presets::describeDifference (makeCurrentPatch(), current), "");
}

TEST (ReleaseLayout, RefusesWhatAnOlderLayoutCannotHold)
{
    // Starts each case from a fresh patch, so one edit cannot cause the refusal of the next. Only
    // std::runtime_error counts as a refusal.
    const auto refused = [] (StateVersion layout, const std::function<void (juce::ValueTree&)>& edit) {
        auto patch = makeCurrentPatch();
        edit (patch);
        try
        {
            velqo::presets::writeInLayout (patch, layout);
            return false;
        }
        catch (const std::runtime_error&)
        {
            return true;
        }
    };

    // The top of the range, 1.0, is the last of the 13 kinds, index 12, which the 12 kinds of the
    // older layouts cannot express.
    EXPECT_TRUE (refused (StateVersion::V5, [] (juce::ValueTree& patch) {
        modulatorOf (patch, 0).getChildWithName (velqo::kind).setProperty (velqo::value, 1.0, nullptr); // Macro 2D
    }));
    EXPECT_TRUE (refused (StateVersion::V5, [] (juce::ValueTree& patch) { modulatorOf (patch, 0).setProperty (velqo::sampledOutputs, "[0.5]", nullptr); }));
    // The node is dropped in this layout, which loses nothing while it holds its default; the
    // unedited patch passes in V5. A value of 0.8 would be lost, so it is refused.
    EXPECT_TRUE (refused (StateVersion::V5, [] (juce::ValueTree& patch) {
        modulatorOf (patch, 0).getChildWithName (velqo::macro2dx).setProperty (velqo::value, 0.8, nullptr);
    }));
    EXPECT_TRUE (refused (StateVersion::V5, [] (juce::ValueTree& patch) {
        patch.getChildWithName (velqo::parameters).getChildWithName (velqo::internalParameters).appendChild (juce::ValueTree ("PARAM"), nullptr);
    }));

    // The same edit shows the boundary: V3 has no skew amount and refuses 0.7, V4 has one and
    // keeps it.
    const auto skewSet = [] (juce::ValueTree& patch) { modulatorOf (patch, 0).getChildWithName (velqo::skewAmount).setProperty (velqo::value, 0.7, nullptr); };
    EXPECT_TRUE (refused (StateVersion::V3, skewSet));
    EXPECT_FALSE (refused (StateVersion::V4, skewSet));
    // V2 is refused even for an unedited patch; V3 is the oldest layout that is written here.
    EXPECT_TRUE (refused (StateVersion::V2, [] (juce::ValueTree&) {}));
}
