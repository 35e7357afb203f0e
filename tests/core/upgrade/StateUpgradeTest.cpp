/*
 * Runs upgradeState on hand-built patches and checks which layout a product and release lead to,
 * what the steps from there to V7 change, and which input is refused. A test edits an
 * oldest-layout modulator, puts it into a patch, upgrades the patch in place and reads it back
 * through modulatorOf and valueOf. A ValueTree is a handle to a shared node, so an upgrade shows
 * through handles taken earlier, and a comparison with the former state needs createCopy. Choices
 * are stored normalised: choice i of n, counted from 0, is i / (n - 1), so expected values are
 * worked out from an index and a count.
 */
#include "UpgradeTestSupport.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/curves/CurveJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velqo::test;
using velqo::utilities::StateVersion;
using velqo::utilities::upgradeState;

namespace
{
/** What each step leaves behind in the probe patch. */
struct StepMarks
{
    // One flag per step that has a visible trace, in step order: V1 to V2, V2 to V3, V3 to V4, V5
    // to V6, V6 to V7. V4 to V5 has no flag. marksOf and marksFrom fill the struct by position, so
    // a new flag must take the same place in both.
    bool learn, holdModulation, skewAmount, subCatOrder, bankSwitch;

    // EXPECT_EQ on two StepMarks needs this comparison, and the stream operator below lets a
    // failure print the flags by name.
    bool operator== (const StepMarks&) const = default;
};

// Tests only whether the nodes and the property exist, not their values. A lookup on an invalid
// ValueTree gives another invalid one, so the chained calls work without a board or modulator and
// the flags come out false.
StepMarks marksOf (const juce::ValueTree& patch)
{
    const auto board = patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard);
    const auto modulatorTree = modulatorOf (patch);
    return { modulatorTree.getChildWithName (velqo::learn).isValid(),
             board.getChildWithName (velqo::holdModulation).isValid(),
             modulatorTree.getChildWithName (velqo::skewAmount).isValid(),
             patch.hasProperty (velqo::subCatOrder),
             board.getChildWithName (velqo::modulatorBankSwitch).isValid() };
}

// Must stay in the same namespace as StepMarks, as GoogleTest finds it through the type of the
// argument.
std::ostream& operator<< (std::ostream& out, const StepMarks& marks)
{
    return out << "{learn " << marks.learn << ", holdModulation " << marks.holdModulation << ", skewAmount " << marks.skewAmount
               << ", subCatOrder " << marks.subCatOrder << ", bankSwitch " << marks.bankSwitch << "}";
}

/** The steps that a stored layout runs, marked by what they add. */
StepMarks marksFrom (StateVersion layout)
{
    // V1 has the value 0, so a step that leads from value n to n + 1 runs when v <= n. For V3, v
    // is 2: learn and holdModulation stay false, while skewAmount, subCatOrder and bankSwitch
    // become true. V4 and V5 give equal marks, since no flag tests v <= 3, and V7 gives none.
    const auto v = static_cast<int> (layout);
    return { v <= 0, v <= 1, v <= 2, v <= 4, v <= 5 };
}

/** A patch that every step can work on and that shows which steps ran. */
juce::ValueTree makeProbe (const juce::String& product, const juce::String& release)
{
    // The modulator has the oldest layout whatever release is asked for. It therefore starts with
    // none of the marks, and a mark found afterwards can only come from a step that ran.
    return makePatch (product, release, { makeOldestModulator (0) });
}

// One row of the lookup table: the pair handed to upgradeState and the layout it must be taken
// for.
struct LookupCase
{
    const char* product;
    const char* release;
    std::optional<StateVersion> layout; // nothing: refused
};
} // namespace

TEST (StateUpgrade, TheStoredLayoutDecidesWhichStepsRun)
{
    // Up to 2022.2 the product counts as well as the release: 2022.1 is V2 for Quillot but V3 for
    // Tarnelo, and Tarnelo 2022.2 is refused although Quillot 2022.2 is known. Releases are
    // compared as whole strings, so a trailing space is enough to be refused.
    const LookupCase cases[] = {
        { "Quillot", "2022.0", StateVersion::V1 },
        { "Quillot", "2022.1", StateVersion::V2 },
        { "Tarnelo", "2022.0", StateVersion::V2 },
        { "Quillot", "2022.2", StateVersion::V3 },
        { "Tarnelo", "2022.1", StateVersion::V3 },
        { "Tarnelo", "2022.2", std::nullopt },
        { "Vismeran", "2022.0", std::nullopt },
        { "Ferrusk", "2022.3", StateVersion::V4 },
        { "Tarnelo", "2022.4", StateVersion::V5 },
        { "Quillot", "2022.5", StateVersion::V6 },
        { "Umbrax", "2023.0", StateVersion::V6 },
        { "Tarnelo", "2023.1", StateVersion::V6 },
        { "Vismeran", "2023.2", StateVersion::V6 },
        { "Tarnelo", "2023.3", StateVersion::V7 },
        { "Tarnelo", "2023.4", std::nullopt },
        { "Tarnelo", "2024.0", std::nullopt },
        { "Tarnelo", "", std::nullopt },
        { "Tarnelo", "2022.1 ", std::nullopt },
        // Build suffixes go; the rest of the name must match exactly.
        { "TarneloBeta", "2022.1", StateVersion::V3 },
        { "TarneloBetaDev", "2022.1", StateVersion::V3 },
        { "TarneloDevBeta", "2022.1", StateVersion::V3 },
        { "TarneloDev", "2022.1", StateVersion::V3 },
        { "QuillotBeta", "2022.0", StateVersion::V1 },
        { "tarnelo", "2022.1", std::nullopt },
        { "TarneloBETA", "2022.1", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.product) + " " + c.release);
        auto patch = makeProbe (c.product, c.release);
        // A plain assignment would share the node with the patch, and the comparison for refused
        // rows would then compare the patch with itself.
        const auto before = patch.createCopy();

        // V7 is today's layout, so its row expects true with no marks: nothing to do counts as
        // success, not as refusal.
        EXPECT_EQ (upgradeState (patch, c.product, c.release), c.layout.has_value());

        // An unknown product or release must be refused before a step touches the patch. That is
        // stricter than a step failing midway, which leaves earlier work behind.
        if (c.layout.has_value())
            EXPECT_EQ (marksOf (patch), marksFrom (*c.layout));
        else
            EXPECT_TRUE (patch.isEquivalentTo (before));

        // The release is the patch's business: upgrading never rewrites it.
        EXPECT_EQ (patch[velqo::version].toString(), juce::String (c.release));
    }
}

// Takes two modulators through the whole chain from V1 and compares the result with a freshly
// created board. Child order and property order count, not just presence, so a step that appends a
// node in another place than the current state does fails here.
TEST (StateUpgrade, AnOldestPatchEndsInTodaysLayout)
{
    auto first = makeOldestModulator (0);
    auto second = makeOldestModulator (1);
    first.getChildWithName (velqo::genBPMType).setProperty (velqo::value, 0.5, nullptr); // old member 1
    // On a modulator, this identifier names a property that holds the routes as JSON text; on the
    // patch, the same identifier is the type of a child node. Only the second modulator gets
    // routes, so the first one covers the empty list.
    second.setProperty (velqo::parameters, "[[0.5],[0.25,1]]", nullptr);
    auto patch = makePatch ("Quillot", "2022.0", { first, second });

    ASSERT_TRUE (upgradeState (patch, "Quillot", "2022.0"));

    // The parameters' children and the board's children in today's order.
    const auto parametersTree = patch.getChildWithName (velqo::parameters);
    // The patch starts as PARAM, randomisable and modulationBoard. The internal parameters must
    // land between the first two, not at the end.
    const juce::Identifier parameterOrder[] = { "PARAM", velqo::internalParameters, velqo::randomisable, velqo::modulationBoard };
    ASSERT_EQ (parametersTree.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (parametersTree.getChild (i).getType(), parameterOrder[i]);

    const auto board = parametersTree.getChildWithName (velqo::modulationBoard);
    // The reference is built for two modulators, as many as the patch has; with another number,
    // the child counts and positions would not line up.
    const auto currentBoard = velqo::dsp::modulation::createModulationBoardState (2);
    ASSERT_EQ (board.getNumChildren(), currentBoard.getNumChildren());
    for (int i = 0; i < board.getNumChildren(); ++i)
        EXPECT_EQ (board.getChild (i).getType(), currentBoard.getChild (i).getType()) << i;

    // The patch had no such property, so the upgrade writes -1. A value already there is kept, as
    // a later test shows with 3.
    EXPECT_EQ (static_cast<int> (patch[velqo::subCatOrder]), -1);

    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto upgraded = modulatorOf (patch, slot);
        const auto current = currentBoard.getChildWithProperty (velqo::id, slot);

        ASSERT_EQ (upgraded.getNumChildren(), current.getNumChildren());
        // The oldest modulator had only its id and routes. The counts are asserted first, so the
        // loops below compare positions that exist on both sides.
        ASSERT_EQ (upgraded.getNumProperties(), current.getNumProperties());
        for (int i = 0; i < current.getNumProperties(); ++i)
            EXPECT_EQ (upgraded.getPropertyName (i), current.getPropertyName (i));

        // Every child the upgrades added matches a new modulator's default,
        // so that the slots read them as they read a fresh patch.
        for (int i = 0; i < current.getNumChildren(); ++i)
        {
            const auto got = upgraded.getChild (i);
            const auto expected = current.getChild (i);
            SCOPED_TRACE (expected.getType().toString().toStdString());
            ASSERT_EQ (got.getType(), expected.getType());

            // The first 23 children carry the patch's own values, which need not equal the
            // defaults, so only their type and place are checked. kind is compared in full all the
            // same, because its range end goes from 10 to 12 to 13 on the way and must meet
            // today's again.
            if (i < numOldestModulatorChildren && got.getType() != velqo::kind)
                continue;

            for (int p = 0; p < expected.getNumProperties(); ++p)
            {
                const auto key = expected.getPropertyName (p);
                // A curve is stored as text. Cast to double, a string that begins with a bracket
                // reads as 0, so two different curves would count as equal.
                if (key == velqo::curve)
                    EXPECT_EQ (got[key].toString(), expected[key].toString());
                else
                    EXPECT_DOUBLE_EQ (static_cast<double> (got[key]), static_cast<double> (expected[key])) << key.toString();
            }

            EXPECT_EQ (got.getNumChildren(), expected.getNumChildren());
            // Covers nested state such as the grid size inside the custom LFO curve, which the
            // property loop above does not reach.
            if (expected.getNumChildren() == 1)
            {
                EXPECT_TRUE (got.getChild (0).isEquivalentTo (expected.getChild (0)));
            }
        }

        // The old modulators held no sampled values, and the upgrade must still write both lists,
        // as text that reads as an empty array.
        EXPECT_EQ (upgraded[velqo::sampledOutputs].toString(), "[]");
        EXPECT_EQ (upgraded[velqo::sampledOutputsPreOutputRange].toString(), "[]");
    }

    // Old tempo member 1 is today's member 2; the routes gained their field.
    const auto firstUpgraded = modulatorOf (patch, 0);
    // The old 0.5 over three members is index 0.5 * 2 = 1, and index 2 of seven is 2/6. The
    // expected quotient is worked out in float and then widened, because a double 2.0 / 6.0
    // differs from it by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ (valueOf (firstUpgraded, velqo::genBPMType), static_cast<double> (2.0f / 6.0f));
    EXPECT_EQ (static_cast<int> (firstUpgraded.getChildWithName (velqo::genBPMType)[velqo::end]), 7);
    // The new last field is a 0 appended to each route, whatever its length: one entry becomes
    // two, and two become three.
    EXPECT_EQ (modulatorOf (patch, 1)[velqo::parameters].toString(), "[[0.5,0],[0.25,1,0]]");
}

TEST (StateUpgrade, EachStepChangesWhatItShould)
{
    // Changes one thing before the upgrade and checks its effect after it. upgradeState runs on to
    // V7, so check sees the final state, not the one right after the step named in the
    // description. A failed ASSERT inside either function leaves only that function, and the case
    // goes on.
    struct StepCase
    {
        const char* description;
        const char* product;
        const char* release;
        // Called while the modulator is still detached, before makePatchWithModulator puts it on a
        // board, so it cannot reach the patch or the board.
        std::function<void (juce::ValueTree&)> edit; // on the modulator
        std::function<void (const juce::ValueTree& patch, const juce::ValueTree& modulator)> check;
    };

    // Layouts from V5 on: 12 kinds, single held values, no routes field yet.
    const auto v5Modulator = [] (juce::ValueTree& m) {
        // A patch that starts at V5 skips the earlier steps, so what they would have done to the
        // oldest modulator is set here by hand: kind gets 12 choices instead of 10.
        m.getChildWithName (velqo::kind).setProperty (velqo::end, 12.0, nullptr);
        // Range -2 to 2 with the value at -2, the floor, which is a normalised 0. The V5 to V6
        // step reads that as nothing held.
        m.appendChild (velqo::utilities::writeRangedValue (velqo::sampledOutput, velqo::utilities::makeValueRange (-2.0f, 2.0f, 0.0f, -2.0f)), nullptr);
        m.appendChild (velqo::utilities::writeRangedValue (velqo::sampledOutputPreOutputRange, velqo::utilities::makeValueRange (-2.0f, 2.0f, 0.0f, -2.0f)), nullptr);
    };

    const StepCase cases[] = {
        { "V1 to V2: learn joins, switched on", "Quillot", "2022.0",
          [] (juce::ValueTree& m) { ASSERT_FALSE (m.getChildWithName (velqo::learn).isValid()); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              EXPECT_TRUE (m.getChildWithName (velqo::learn).isEquivalentTo (velqo::utilities::createRangedValueNode (velqo::learn, true)));
          } },
        { "V2 to V3: kind 1/9 (Random) is 2/11 of 12, then 2/12 of 13", "Quillot", "2022.1",
          [] (juce::ValueTree& m) { m.getChildWithName (velqo::kind).setProperty (velqo::value, 1.0 / 9.0, nullptr); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              // Old index 1 moves up to 2, so V2 to V3 remaps the index and does not merely
              // rescale it. V5 to V6 then keeps index 2 and changes only the divisor, from 11 to
              // 12.
              EXPECT_EQ (valueOf (m, velqo::kind), static_cast<double> (2.0f / 12.0f));
              EXPECT_EQ (static_cast<int> (m.getChildWithName (velqo::kind)[velqo::end]), 13);
              // The stored range counts choices from 1, so 1 to 13 spans 12 intervals. That is why
              // the divisor is 12 and not 13.
              EXPECT_EQ (static_cast<int> (m.getChildWithName (velqo::kind)[velqo::start]), 1);
          } },
        { "V2 to V3: kind 1.0 is the last old kind, 11 of 12, then 11/12", "Tarnelo", "2022.0",
          [] (juce::ValueTree& m) { m.getChildWithName (velqo::kind).setProperty (velqo::value, "1.0", nullptr); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              // The input is text, so the step has to read numbers stored as strings. Old index 9
              // becomes 11, which is no longer the last of 13 choices; leaving the value at 1.0
              // would select index 12, a choice the old patch never had.
              EXPECT_EQ (valueOf (m, velqo::kind), static_cast<double> (11.0f / 12.0f));
          } },
        { "V2 to V3: tempo type 1.0 (old 2) becomes 0 of 7", "Quillot", "2022.1",
          [] (juce::ValueTree& m) { m.getChildWithName (velqo::genBPMType).setProperty (velqo::value, 1.0, nullptr); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              // Old index 1.0 * 2 = 2 goes to 0, while old index 1 goes to 2. The members changed
              // order, so this mapping needs a table or the like; scaling cannot produce it.
              EXPECT_EQ (valueOf (m, velqo::genBPMType), 0.0);
              EXPECT_EQ (static_cast<int> (m.getChildWithName (velqo::genBPMType)[velqo::end]), 7);
          } },
        { "V2 to V3: the skew turns round", "Quillot", "2022.1",
          [] (juce::ValueTree& m) { m.getChildWithName (velqo::skew).setProperty (velqo::value, "0.25", nullptr); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) { EXPECT_EQ (valueOf (m, velqo::skew), 0.75); } },
        { "V2 to V3: a skew without value counts as 0", "Quillot", "2022.1",
          [] (juce::ValueTree& m) { m.getChildWithName (velqo::skew).removeProperty (velqo::value, nullptr); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) { EXPECT_EQ (valueOf (m, velqo::skew), 1.0); } },
        { "V2 to V3: no skew, none made", "Quillot", "2022.1",
          [] (juce::ValueTree& m) { m.removeChild (m.getChildWithName (velqo::skew), nullptr); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) { EXPECT_FALSE (m.getChildWithName (velqo::skew).isValid()); } },
        { "V2 to V3: an existing custom LFO keeps its grid size, its curve goes flat", "Quillot", "2022.1",
          [] (juce::ValueTree& m) {
              // The node is filled with settings that differ from what the step writes: a rising
              // curve, step mode on, and grid size 0.0 where a new node gets 6/14. The check can
              // thus tell what was kept from what was replaced.
              juce::ValueTree custom (velqo::customLFOCurve, { { velqo::curve, "[0.0,0.0,1.0,1.0]" }, { velqo::stepMode, true } });
              custom.appendChild (juce::ValueTree (velqo::gridSize, { { velqo::value, 0.0 } }), nullptr);
              m.appendChild (custom, nullptr);
          },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              const auto custom = m.getChildWithName (velqo::customLFOCurve);
              // Still one child: the step must not add a second grid size next to the one already
              // there.
              ASSERT_EQ (custom.getNumChildren(), 1);
              EXPECT_EQ (valueOf (custom, velqo::gridSize), 0.0);
              EXPECT_FALSE (static_cast<bool> (custom[velqo::stepMode]));
              const auto curveRead = velqo::utilities::varToCurve (custom[velqo::curve]);
              ASSERT_TRUE (curveRead.wasOk());
              // The four numbers are x, y pairs, so the flat line is two points at height 0.5. The
              // size is asserted before the points are indexed.
              ASSERT_EQ (curveRead.getCurve().size(), 2u);
              EXPECT_EQ (curveRead.getCurve()[0], juce::Point<float> (0.0f, 0.5f));
              EXPECT_EQ (curveRead.getCurve()[1], juce::Point<float> (1.0f, 0.5f));
          } },
        { "V2 to V3: a new custom LFO, camera and hold settings", "Tarnelo", "2022.0", [] (juce::ValueTree&) {},
          [] (const juce::ValueTree& patch, const juce::ValueTree& m) {
              const auto custom = m.getChildWithName (velqo::customLFOCurve);
              EXPECT_EQ (custom[velqo::curve].toString(), "[0.0,0.5,1.0,0.5]");
              EXPECT_EQ (valueOf (custom, velqo::gridSize), static_cast<double> (6.0f / 14.0f));
              EXPECT_FALSE (static_cast<bool> (custom[velqo::gridActive]));
              EXPECT_EQ (valueOf (m, velqo::sync), 1.0);
              EXPECT_EQ (valueOf (m, velqo::holdModulator), 0.0);
              EXPECT_EQ (valueOf (m, velqo::cameraDevice, velqo::end), 100.0);
              EXPECT_EQ (valueOf (m, velqo::cameraAlgorithm, velqo::end), 2.0);
              const auto board = patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard);
              // valueOf only looks up a named child, so it works on the board as well as on a
              // modulator. This setting belongs to the board and exists once per patch, unlike
              // holdModulator above.
              EXPECT_EQ (valueOf (board, velqo::holdModulation), 0.0);
          } },
        { "V3 to V4: skew amount, macro skew and smoothing join", "Tarnelo", "2022.1", [] (juce::ValueTree&) {},
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              EXPECT_EQ (valueOf (m, velqo::skewAmount), 0.5);
              EXPECT_EQ (valueOf (m, velqo::skewMacro), 0.5);
              EXPECT_EQ (valueOf (m, velqo::smoothMacro), 0.0);
              EXPECT_EQ (valueOf (m, velqo::smoothMacro, velqo::interval), 0.0);
          } },
        { "V5 to V6: routes gain a field, an empty list stays empty", "Tarnelo", "2022.4",
          [v5Modulator] (juce::ValueTree& m) { v5Modulator (m); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) { EXPECT_EQ (m[velqo::parameters].toString(), "[]"); } },
        { "V5 to V6: only routes that are arrays gain the field", "Tarnelo", "2022.4",
          [v5Modulator] (juce::ValueTree& m) {
              v5Modulator (m);
              // The bare 3 is no array, so it must come through unchanged and must not make the
              // upgrade fail.
              m.setProperty (velqo::parameters, "[[0.5],[0.25,1],3]", nullptr);
          },
          [] (const juce::ValueTree&, const juce::ValueTree& m) { EXPECT_EQ (m[velqo::parameters].toString(), "[[0.5,0],[0.25,1,0],3]"); } },
        { "V5 to V6: held values at their floor become empty lists", "Ferrusk", "2022.4",
          [v5Modulator] (juce::ValueTree& m) { v5Modulator (m); },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              EXPECT_EQ (m[velqo::sampledOutputs].toString(), "[]");
              EXPECT_EQ (m[velqo::sampledOutputsPreOutputRange].toString(), "[]");
              // The single values are replaced by the lists, so the old children must go;
              // otherwise the child count would no longer match today's modulator.
              EXPECT_FALSE (m.getChildWithName (velqo::sampledOutput).isValid());
              EXPECT_FALSE (m.getChildWithName (velqo::sampledOutputPreOutputRange).isValid());
          } },
        { "V5 to V6: a held 0.5 becomes a list of it", "Ferrusk", "2022.4",
          [v5Modulator] (juce::ValueTree& m) {
              v5Modulator (m);
              // The lists hold real values, not normalised ones: -2 + 0.625 * 4 = 0.5, and the 1.0
              // below gives -2 + 1.0 * 4 = 2. One input is text and the other a number, so both
              // forms are read.
              m.getChildWithName (velqo::sampledOutput).setProperty (velqo::value, "0.625", nullptr);
              m.getChildWithName (velqo::sampledOutputPreOutputRange).setProperty (velqo::value, 1.0, nullptr);
          },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              EXPECT_EQ (m[velqo::sampledOutputs].toString(), "[0.5]");
              EXPECT_EQ (m[velqo::sampledOutputsPreOutputRange].toString(), "[2.0]");
          } },
        { "V5 to V6: kind 2/11 is 2/12 of 13; the XY macro starts centred", "Quillot", "2022.4",
          [v5Modulator] (juce::ValueTree& m) {
              v5Modulator (m);
              m.getChildWithName (velqo::kind).setProperty (velqo::value, static_cast<double> (2.0f / 11.0f), nullptr);
          },
          [] (const juce::ValueTree&, const juce::ValueTree& m) {
              EXPECT_EQ (valueOf (m, velqo::kind), static_cast<double> (2.0f / 12.0f));
              EXPECT_EQ (static_cast<int> (m.getChildWithName (velqo::kind)[velqo::end]), 13);
              // Normalised 0.5 over -1 to 1 is -1 + 0.5 * 2 = 0, the centre on both axes.
              for (const auto& key : { velqo::macro2dx, velqo::macro2dy })
              {
                  EXPECT_EQ (valueOf (m, key), 0.5);
                  EXPECT_EQ (valueOf (m, key, velqo::start), -1.0);
                  EXPECT_EQ (valueOf (m, key, velqo::end), 1.0);
              }
          } },
        { "V5 to V6: the patch gets its internal parameters before randomisable", "Tarnelo", "2022.4",
          [v5Modulator] (juce::ValueTree& m) { v5Modulator (m); },
          [] (const juce::ValueTree& patch, const juce::ValueTree&) {
              const auto parametersTree = patch.getChildWithName (velqo::parameters);
              const auto internal = parametersTree.getChildWithName (velqo::internalParameters);
              ASSERT_TRUE (internal.isValid());
              // Neither count can be negative, so a sum of 0 means no children and no properties.
              EXPECT_EQ (internal.getNumChildren() + internal.getNumProperties(), 0);
              // The node must sit directly before randomisable, not just somewhere ahead of it.
              EXPECT_EQ (parametersTree.indexOf (internal) + 1, parametersTree.indexOf (parametersTree.getChildWithName (velqo::randomisable)));
              EXPECT_EQ (static_cast<int> (patch[velqo::subCatOrder]), -1);
          } },
        { "V6 to V7: the modulator bank switch joins the board", "Umbrax", "2023.2", [] (juce::ValueTree&) {},
          [] (const juce::ValueTree& patch, const juce::ValueTree&) {
              const auto board = patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard);
              EXPECT_EQ (board.getChild (board.getNumChildren() - 1).getType(), velqo::modulatorBankSwitch);
              EXPECT_EQ (valueOf (board, velqo::modulatorBankSwitch), 0.0);
              // V5 to V6 is the step that writes this property. Its absence shows that a V6 patch
              // starts after that step.
              EXPECT_FALSE (patch.hasProperty (velqo::subCatOrder));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto patch = makePatchWithModulator (c.product, c.release, c.edit);
        // A refusal here ends the whole test, so later cases do not run; the trace names the case
        // that stopped it.
        ASSERT_TRUE (upgradeState (patch, c.product, c.release));
        c.check (patch, modulatorOf (patch));
    }
}

TEST (StateUpgrade, PatchPartsOutsideTheBoardUpgradeToo)
{
    // No randomisable: the internal parameters come last.
    auto patch = makePatch ("Tarnelo", "2022.4");
    // This handle is taken before the upgrade and read after it, which works because upgradeState
    // changes the existing nodes instead of replacing them.
    auto parametersTree = patch.getChildWithName (velqo::parameters);
    parametersTree.removeChild (parametersTree.getChildWithName (velqo::randomisable), nullptr);
    patch.setProperty (velqo::subCatOrder, 3, nullptr);

    ASSERT_TRUE (upgradeState (patch, "Tarnelo", "2022.4"));
    EXPECT_EQ (parametersTree.getChild (parametersTree.getNumChildren() - 1).getType(), velqo::internalParameters);
    EXPECT_EQ (static_cast<int> (patch[velqo::subCatOrder]), 3);

    // Without a board or parameters there is nothing to do but the patch's own.
    juce::ValueTree bare (velqo::velqoPatch);
    // The bare patch stores neither name nor version, so the layout can only come from the
    // arguments. Missing parts are no error: their steps have nothing to change and the result is
    // still true.
    EXPECT_TRUE (upgradeState (bare, "Quillot", "2022.0"));
    EXPECT_EQ (static_cast<int> (bare[velqo::subCatOrder]), -1);
    EXPECT_EQ (bare.getNumChildren(), 0);

    // Children of the board other than modulators are left alone.
    auto withOther = makePatchWithModulator ("Quillot", "2022.0", [] (juce::ValueTree&) {});
    // An unknown node sits among the modulators. It must not receive the children a modulator
    // gets, so it has to stay empty.
    withOther.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard).appendChild (juce::ValueTree ("somethingElse"), nullptr);
    ASSERT_TRUE (upgradeState (withOther, "Quillot", "2022.0"));
    EXPECT_EQ (withOther.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard).getChildWithName ("somethingElse").getNumChildren(), 0);
}

TEST (StateUpgrade, DamagedPatchesAreRefusedWithoutThrowing)
{
    // Damage to one modulator and a release old enough for the upgrade to reach the step that
    // reads the damaged part.
    struct Garbage
    {
        const char* description;
        const char* release;
        std::function<void (juce::ValueTree&)> edit; // on the modulator
    };

    // Range checks work on the index: tempo type 1.5 over three members gives 1.5 * 2 = 3, past
    // the last index 2. The deeply nested routes must be turned down before a parser recurses that
    // far, because running out of stack is not an exception and EXPECT_NO_THROW could not report
    // it.
    const Garbage cases[] = {
        { "kind past the old last (old index 10)", "2022.1", [] (juce::ValueTree& m) { m.getChildWithName (velqo::kind).setProperty (velqo::value, 1.2, nullptr); } },
        { "negative kind", "2022.1", [] (juce::ValueTree& m) { m.getChildWithName (velqo::kind).setProperty (velqo::value, -0.2, nullptr); } },
        { "kind that is not a number", "2022.1", [] (juce::ValueTree& m) { m.getChildWithName (velqo::kind).setProperty (velqo::value, "LFO", nullptr); } },
        { "kind that is not finite", "2022.4", [] (juce::ValueTree& m) { m.getChildWithName (velqo::kind).setProperty (velqo::value, "inf", nullptr); } },
        { "tempo type past its 3 old members", "2022.0", [] (juce::ValueTree& m) { m.getChildWithName (velqo::genBPMType).setProperty (velqo::value, 1.5, nullptr); } },
        { "skew that is not a number", "2022.1", [] (juce::ValueTree& m) { m.getChildWithName (velqo::skew).setProperty (velqo::value, "wide", nullptr); } },
        { "routes that are not JSON", "2022.4", [] (juce::ValueTree& m) { m.setProperty (velqo::parameters, "[[0.5],", nullptr); } },
        { "no routes at all", "2022.4", [] (juce::ValueTree& m) { m.removeProperty (velqo::parameters, nullptr); } },
        { "routes nested without end", "2022.4", [] (juce::ValueTree& m) { m.setProperty (velqo::parameters, juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000), nullptr); } },
        { "held value that is not a number", "2022.3",
          [] (juce::ValueTree& m) {
              // The range is valid here and only the value is text; the next case turns that
              // round, so the value and the range limits are each shown to be checked.
              m.appendChild (juce::ValueTree (velqo::sampledOutput, { { velqo::value, "x" }, { velqo::start, -2.0 }, { velqo::end, 2.0 } }), nullptr);
          } },
        { "held range that is not a number", "2022.3",
          [] (juce::ValueTree& m) {
              m.appendChild (juce::ValueTree (velqo::sampledOutput, { { velqo::value, 0.5 }, { velqo::start, "low" }, { velqo::end, 2.0 } }), nullptr);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto patch = makePatchWithModulator ("Tarnelo", c.release, c.edit);
        // The patch is named Tarnelo, but the argument Quillot decides. It makes 2022.1 a V2
        // patch, so damaged kinds and skews meet the V2 to V3 step; as Tarnelo it would start at
        // V3 and skip it.
        EXPECT_NO_THROW (EXPECT_FALSE (upgradeState (patch, "Quillot", c.release)));
    }

    // A default-constructed ValueTree has no node behind it. It is refused although the product
    // and release are known.
    juce::ValueTree invalid;
    EXPECT_FALSE (upgradeState (invalid, "Quillot", "2022.0"));
}

TEST (StateUpgrade, AFailedStepLeavesEarlierStepsInPlace)
{
    // V2 to V3 runs, then the routes fail to parse in V5 to V6: the caller
    // gets false and must drop the patch, which holds the first step's work.
    auto patch = makePatchWithModulator ("Quillot", "2022.1", [] (juce::ValueTree& m) { m.setProperty (velqo::parameters, "{", nullptr); });
    EXPECT_FALSE (upgradeState (patch, "Quillot", "2022.1"));
    // Written by V2 to V3, so it proves that this step was finished and is not rolled back. The
    // bank switch below belongs to V6 to V7, which must not run once a step has failed.
    EXPECT_TRUE (modulatorOf (patch).getChildWithName (velqo::sync).isValid());
    EXPECT_FALSE (patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard).getChildWithName (velqo::modulatorBankSwitch).isValid());
}

TEST (StateUpgrade, TheVersionTablesHoldTheirRows)
{
    using velqo::utilities::findStateVersion;
    // Five rows depend on the product, for releases up to 2022.2, and seven on the release alone,
    // from 2022.3 to 2023.3. A new release or layout changes these counts, and with them the case
    // table and, if a step is added, the marks at the top.
    EXPECT_EQ (velqo::utilities::productVersionTable.size(), 5u);
    EXPECT_EQ (velqo::utilities::versionTable.size(), 7u);
    EXPECT_EQ (findStateVersion ("Quillot", "2022.0"), StateVersion::V1);
    EXPECT_EQ (findStateVersion ("Tarnelo", "2023.3"), StateVersion::V7);
    EXPECT_EQ (findStateVersion ("Quillot", "2023.4"), std::nullopt);
    EXPECT_EQ (velqo::utilities::enumCast<StateVersion> (6), StateVersion::V7);
    // The seven layouts have the values 0 to 6, so 7 is the first number that must not turn into a
    // StateVersion.
    EXPECT_EQ (velqo::utilities::enumCast<StateVersion> (7), std::nullopt);
}
