/*
 * Checks which settings of the live state are carried into a patch that is loaded or compared. The
 * fixture holds a live tree and a patch whose parameter and view values differ throughout, so a
 * value found afterwards shows which of the two it came from. keepLiveSettingsInPatch changes the
 * patch in place, steered by a flag for keeping the view and a list of locked parameter ids, and
 * the fixture's helpers read the outcome from the patch.
 */
#include "core/state/Identifiers.h"
#include "core/upgrade/LiveSettingsInPatch.h"

#include <gtest/gtest.h>

#include <vector>

using velqo::utilities::keepLiveSettingsInPatch;

namespace
{
// All parameters share one type and are told apart by their id property, so they are looked up by
// property and not by name.
juce::ValueTree param (const juce::String& parameterId, double value)
{
    return juce::ValueTree ("PARAM", { { velqo::id, parameterId }, { velqo::value, value } });
}

// Unlike a parameter, such an element is found by its type.
juce::ValueTree switchElement (const juce::Identifier& type, double value)
{
    return juce::ValueTree (type, { { velqo::value, value }, { velqo::defaultValue, 0.0 } });
}

/** The parameters of a patch or of the live state: three parameters, a curve
    board and a modulation board with the two view settings. */
juce::ValueTree makeParameters (double gain, double mode, double depth, int showCurve, double showModulation, double activeModulator)
{
    juce::ValueTree tree (velqo::parameters);
    tree.appendChild (param ("Gain", gain), nullptr);
    tree.appendChild (param ("Mode", mode), nullptr);
    tree.appendChild (param ("Depth", depth), nullptr);
    // The curve choice is a property of the board itself, while the two settings below are child
    // elements with a value each.
    tree.appendChild (juce::ValueTree (velqo::curveBoard, { { velqo::showCurve, showCurve } }), nullptr);

    juce::ValueTree board (velqo::modulationBoard);
    board.appendChild (switchElement (velqo::showModulation, showModulation), nullptr);
    board.appendChild (switchElement (velqo::activeModulator, activeModulator), nullptr);
    tree.appendChild (board, nullptr);
    return tree;
}

class LiveSettingsInPatchTest : public ::testing::Test
{
protected:
    // googletest makes a new fixture for each test, so changes to these trees do not carry over.
    // The live tree is the parameters node itself, while the patch has its parameters one level
    // down.
    juce::ValueTree live = makeParameters (0.8, 0.5, 0.9, 2, 1.0, 0.75);
    juce::ValueTree patch { velqo::velqoPatch, { { velqo::name, "Tarnelo" } }, { makeParameters (0.1, 0.0, 0.2, 0, 0.0, 0.25) } };

    // Copies of a ValueTree share their data, so a change made through the returned tree changes
    // the patch, although the method is const.
    juce::ValueTree patchParameters() const { return patch.getChildWithName (velqo::parameters); }
    // An unknown id gives an invalid tree, whose value reads as 0.0. Absence therefore has to be
    // tested with isValid.
    double patchValue (const juce::String& parameterId) const { return patchParameters().getChildWithProperty (velqo::id, parameterId)[velqo::value]; }
    juce::var showCurve() const { return patchParameters().getChildWithName (velqo::curveBoard)[velqo::showCurve]; }
    double boardValue (const juce::Identifier& key) const
    {
        return patchParameters().getChildWithName (velqo::modulationBoard).getChildWithName (key)[velqo::value];
    }
};
} // namespace

TEST_F (LiveSettingsInPatchTest, ComparingKeepsTheLiveView)
{
    // A plain assignment would share the data, and the comparison at the end could never fail.
    const auto liveBefore = live.createCopy();
    keepLiveSettingsInPatch (live, patch, true, {});

    EXPECT_EQ (showCurve(), juce::var (2));
    EXPECT_EQ (boardValue (velqo::activeModulator), 0.75);
    EXPECT_EQ (boardValue (velqo::showModulation), 1.0);
    // Gain is not locked, so keeping the view must not touch it.
    EXPECT_EQ (patchValue ("Gain"), 0.1);
    EXPECT_TRUE (live.isEquivalentTo (liveBefore));
}

TEST_F (LiveSettingsInPatchTest, LoadingDropsTheCurveChoiceButKeepsShowModulation)
{
    keepLiveSettingsInPatch (live, patch, false, {});

    // The type is checked first, because a double -1.0 or the text "-1" would convert to the same
    // int.
    ASSERT_TRUE (showCurve().isInt());
    EXPECT_EQ (static_cast<int> (showCurve()), -1);
    EXPECT_EQ (boardValue (velqo::activeModulator), 0.25);
    // Comes from the live tree although the view is not kept; the patch had 0.0.
    EXPECT_EQ (boardValue (velqo::showModulation), 1.0);
}

TEST_F (LiveSettingsInPatchTest, LockedParametersKeepTheirLiveValues)
{
    // A locked id the patch lacks, and one the live tree lacks, are skipped.
    patchParameters().appendChild (param ("OnlyInPatch", 0.3), nullptr);
    // "Missing" stands before "Gain", so an id that is skipped must not end the walk through the
    // list.
    const std::vector<juce::var> locked { "Depth", "Missing", "Gain", "OnlyInPatch" };

    for (const auto keepView : { true, false })
    {
        SCOPED_TRACE (keepView);
        // The second round works on the patch the first one changed; the locked values have to
        // come out the same with either flag.
        keepLiveSettingsInPatch (live, patch, keepView, locked);
        EXPECT_EQ (patchValue ("Gain"), 0.8);
        EXPECT_EQ (patchValue ("Depth"), 0.9);
        EXPECT_EQ (patchValue ("Mode"), 0.0);
        EXPECT_EQ (patchValue ("OnlyInPatch"), 0.3);
        EXPECT_FALSE (patchParameters().getChildWithProperty (velqo::id, "Missing").isValid());
    }
}

TEST_F (LiveSettingsInPatchTest, TheFirstChildWithTheIdIsTheOneCopied)
{
    // Goes in front of the Gain of 0.8, so the first match in the live tree is 0.6. In the patch
    // the extra one goes to the end and has to keep its 0.05.
    live.addChild (param ("Gain", 0.6), 0, nullptr);
    patchParameters().appendChild (param ("Gain", 0.05), nullptr);

    keepLiveSettingsInPatch (live, patch, true, { "Gain" });

    EXPECT_EQ (static_cast<double> (patchParameters().getChild (0)[velqo::value]), 0.6);
    EXPECT_EQ (static_cast<double> (patchParameters().getChild (patchParameters().getNumChildren() - 1)[velqo::value]), 0.05);
}

TEST_F (LiveSettingsInPatchTest, MissingPartsAreSkipped)
{
    // A patch without boards still takes the locked values.
    auto parametersTree = patchParameters();
    parametersTree.removeChild (parametersTree.getChildWithName (velqo::curveBoard), nullptr);
    parametersTree.removeChild (parametersTree.getChildWithName (velqo::modulationBoard), nullptr);

    for (const auto keepView : { true, false })
        keepLiveSettingsInPatch (live, patch, keepView, { "Gain" });

    EXPECT_EQ (patchValue ("Gain"), 0.8);
    EXPECT_FALSE (parametersTree.getChildWithName (velqo::curveBoard).isValid());
    EXPECT_FALSE (parametersTree.getChildWithName (velqo::modulationBoard).isValid());

    // A live tree without boards leaves the patch's view as it was.
    auto fresh = juce::ValueTree { velqo::velqoPatch, {}, { makeParameters (0.1, 0.0, 0.2, 0, 0.0, 0.25) } };
    const auto before = fresh.createCopy();
    // This live tree has no children at all, so the locked Gain finds no source either.
    keepLiveSettingsInPatch (juce::ValueTree (velqo::parameters), fresh, true, { "Gain" });
    EXPECT_TRUE (fresh.isEquivalentTo (before));

    // No parameters child: nothing to write into.
    juce::ValueTree empty (velqo::velqoPatch);
    keepLiveSettingsInPatch (live, empty, false, { "Gain" });
    EXPECT_EQ (empty.getNumChildren(), 0);

    // Refers to no node, and the call must not create one.
    juce::ValueTree invalid;
    keepLiveSettingsInPatch (live, invalid, true, { "Gain" });
    EXPECT_FALSE (invalid.isValid());
}
