/*
 * Pins the stored layout of the modulation board: the order of children and properties, their
 * ranges, defaults and value types. A table lists the expected children of one modulator, and
 * helpers compare a tree built by createModulatorState or createModulationBoardState with it. A
 * second group starts from a modulator with edited settings and calls createModulatorState again,
 * which resets the existing element in place. Those tests cover undo, listener calls, missing
 * children and what a reset keeps. A round trip through XML shows that settings survive as floats.
 */
#include "dsp/modulation/ModulationState.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/StoredNumber.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace velqo::dsp::modulation;

namespace
{
/** One child of a default modulator: its type, plain range and stored value. */
struct ElementCase
{
    const char* key;
    // The range is in plain units, while the stored value of an enumeration is a fraction of it.
    // For genBPMDivision, 1..9 with 0.25 stored means 1 + 0.25 * 8 = 3, the third member, which is
    // index 2.
    float start, end, interval;
    float storedValue;
};

// The stored layout of a modulator, in order. customLFOCurve is a plain
// element and is checked on its own.
const ElementCase modulatorChildren[] = {
    { "kind", 1, 13, 1, 0.0f },
    { "on", 0, 1, 1, 0.0f },
    { "autoOn", 0, 1, 1, 1.0f },
    { "amount", 0, 1, 0, 1.0f },
    { "unipolar", 0, 1, 1, 0.0f },
    { "macroValue", -1, 1, 0, 0.5f },
    { "genUseBPM", 0, 1, 1, 1.0f },
    { "genFrequency", 0, 1, 0, 0.5f },
    { "genBPMType", 1, 7, 1, 1.0f / 6.0f },
    { "genBPMDivision", 1, 9, 1, 0.25f },
    { "shape", 1, 8, 1, 0.0f },
    { "phaseOffset", -1, 1, 0, 0.5f },
    { "skew", -1, 1, 0, 0.5f },
    { "distribution", 1, 4, 1, 0.0f },
    { "glide", 0, 1, 1, 1.0f },
    { "stepSize", 0, 1, 0, 0.1f },
    { "followerSource", 1, 4, 1, 0.0f },
    { "attack", 0, 1, 0, 0.5f },
    { "release", 0, 1, 0, 0.5f },
    { "inputRangeMin", 0, 1, 0, 0.0f },
    { "inputRangeMax", 0, 1, 0, 1.0f },
    { "outputRangeMin", 0, 1, 0, 0.0f },
    { "outputRangeMax", 0, 1, 0, 1.0f },
    { "learn", 0, 1, 1, 1.0f },
    { "sync", 0, 1, 1, 1.0f },
    { "holdModulator", 0, 1, 1, 0.0f },
    { "cameraDevice", 0, 100, 1, 0.0f },
    { "cameraAlgorithm", 1, 2, 1, 0.0f },
    { "customLFOCurve", 0, 0, 0, 0.0f },
    { "skewAmount", 0, 1, 0, 0.5f },
    { "skewMacro", 0, 1, 0, 0.5f },
    { "smoothMacro", 0, 1, 0, 0.0f },
    { "macro2dx", -1, 1, 0, 0.5f },
    { "macro2dy", -1, 1, 0, 0.5f },
};

// Taken from the table, so a new row changes the expected child counts and positions in the tests
// below.
constexpr auto numModulatorChildren = static_cast<int> (std::size (modulatorChildren));

// Names come back in the order in which the tree holds them, so comparing the vectors checks order
// as well as presence.
std::vector<std::string> propertyNames (const juce::ValueTree& tree)
{
    std::vector<std::string> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).toString().toStdString());

    return names;
}

/** The five properties of a ranged element, with the stored value as the
    double of its float. */
void expectRangedElement (const juce::ValueTree& element, float start, float end, float interval, float storedValue, const std::string& where)
{
    EXPECT_EQ (propertyNames (element), (std::vector<std::string> { "value", "defaultValue", "start", "end", "interval" })) << where;
    // The expected number is a float widened to double. For stepSize that is 0.1f, about
    // 0.1000000015, which differs from the double 0.1, so the table's values must stay floats.
    EXPECT_EQ (element[velqo::value], juce::var (static_cast<double> (storedValue))) << where;
    EXPECT_EQ (element[velqo::defaultValue], juce::var (static_cast<double> (storedValue))) << where;
    EXPECT_EQ (element[velqo::start], juce::var (static_cast<double> (start))) << where;
    EXPECT_EQ (element[velqo::end], juce::var (static_cast<double> (end))) << where;
    EXPECT_EQ (element[velqo::interval], juce::var (static_cast<double> (interval))) << where;
    // juce::var treats an int 0 and a double 0.0 as equal, so the type needs a check of its own.
    EXPECT_TRUE (element[velqo::value].isDouble()) << where;
}

juce::ValueTree makeModulator (int slotId)
{
    // Starts from an empty element, so createModulatorState has to add all the children. The
    // returned ValueTree is a handle to the same shared node, not a copy.
    juce::ValueTree modulatorTree (velqo::modulator);
    createModulatorState (slotId, modulatorTree);
    return modulatorTree;
}

int storedMember (const juce::ValueTree& element, int numMembers)
{
    // Narrows to float before converting, because the truncation is defined on the float. A double
    // just below a member's fraction could otherwise lead to the member before it.
    return enumIndexFromNormalised (static_cast<float> (static_cast<double> (element[velqo::value])), numMembers);
}

//==============================================================================
class BoardLayout : public ::testing::TestWithParam<int>
{
};

// With 8 slots the board has 12 children: showModulation at 0, activeModulator at 1, modulators at
// 2 to 9, holdModulation at 10 and modulatorBankSwitch at 11. Slot n is therefore child n + 2, an
// offset that other tests here rely on too.
TEST_P (BoardLayout, SettingsAroundOneModulatorPerSlot)
{
    const auto numSlots = GetParam();
    const auto board = createModulationBoardState (numSlots);

    ASSERT_EQ (board.getType(), velqo::modulationBoard);
    // Stops here on a wrong count, since the fixed positions read below would then point at other
    // elements.
    ASSERT_EQ (board.getNumChildren(), numSlots + 4);
    EXPECT_EQ (board.getNumProperties(), 0);

    EXPECT_EQ (board.getChild (0).getType(), velqo::showModulation);
    expectRangedElement (board.getChild (0), 0, 1, 1, 0.0f, "showModulation");

    EXPECT_EQ (board.getChild (1).getType(), velqo::activeModulator);
    // The range ends at the last slot index. With a single slot it shrinks to 0..0.
    expectRangedElement (board.getChild (1), 0, static_cast<float> (numSlots - 1), 1, 0.0f, "activeModulator");

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto modulatorTree = board.getChild (slot + 2);
        EXPECT_EQ (modulatorTree.getType(), velqo::modulator) << slot;
        EXPECT_EQ (modulatorTree[velqo::id], juce::var (slot)) << slot;
        // Slot ids are stored as ints, unlike the settings, and equality alone would also accept a
        // double.
        EXPECT_TRUE (modulatorTree[velqo::id].isInt()) << slot;
        EXPECT_EQ (modulatorTree.getNumChildren(), numModulatorChildren) << slot;
    }

    EXPECT_EQ (board.getChild (numSlots + 2).getType(), velqo::holdModulation);
    expectRangedElement (board.getChild (numSlots + 2), 0, 1, 1, 0.0f, "holdModulation");
    EXPECT_EQ (board.getChild (numSlots + 3).getType(), velqo::modulatorBankSwitch);
    expectRangedElement (board.getChild (numSlots + 3), 0, 1, 1, 0.0f, "modulatorBankSwitch");
}

// 1 is the smallest board that is created; the next test covers zero and below.
INSTANTIATE_TEST_SUITE_P (ModulationState, BoardLayout, ::testing::Values (8, 24, 1));

// A refused slot count is reported by an invalid tree, so the caller has to check isValid.
TEST (ModulationState, NoBoardForZeroOrFewerSlots)
{
    EXPECT_FALSE (createModulationBoardState (0).isValid());
    EXPECT_FALSE (createModulationBoardState (-3).isValid());
}

//==============================================================================
TEST (ModulationState, ModulatorChildrenInOrderWithRangesAndDefaults)
{
    const auto modulatorTree = makeModulator (5);
    ASSERT_EQ (modulatorTree.getNumChildren(), numModulatorChildren);

    for (int i = 0; i < numModulatorChildren; ++i)
    {
        const auto& c = modulatorChildren[i];
        const auto child = modulatorTree.getChild (i);
        // Stops at the first mismatch, because one missing or extra child shifts the ones after it
        // and would produce a failure for each.
        ASSERT_EQ (child.getType().toString(), juce::String (c.key)) << "position " << i + 1;

        // The curve element has no value or range properties of its own. It also has a child,
        // which the ranged elements must not have.
        if (child.getType() != velqo::customLFOCurve)
        {
            expectRangedElement (child, c.start, c.end, c.interval, c.storedValue, c.key);
            EXPECT_EQ (child.getNumChildren(), 0) << c.key;
        }
    }
}

TEST (ModulationState, ModulatorPropertiesInOrder)
{
    const auto modulatorTree = makeModulator (5);

    EXPECT_EQ (propertyNames (modulatorTree), (std::vector<std::string> { "id", "parameters", "sampledOutputs", "sampledOutputsPreOutputRange" }));
    EXPECT_EQ (modulatorTree[velqo::id], juce::var (5));

    // Empty lists are stored as the JSON text "[]" and not as an array or a missing property.
    for (const auto* key : { "parameters", "sampledOutputs", "sampledOutputsPreOutputRange" })
        EXPECT_EQ (modulatorTree[juce::Identifier (key)], juce::var ("[]")) << key;
}

TEST (ModulationState, CustomLFOCurveIsAFlatLineWithItsGridSize)
{
    const auto element = makeModulator (0).getChildWithName (velqo::customLFOCurve);
    ASSERT_TRUE (element.isValid());

    EXPECT_EQ (propertyNames (element), (std::vector<std::string> { "curve", "stepMode", "gridActive" }));
    // The numbers are x, y pairs in one flat list: (0, 0.5) and (1, 0.5), a level line at half
    // height. The text is compared as written, so "0" in place of "0.0" would fail.
    EXPECT_EQ (element[velqo::curve].toString(), "[0.0,0.5,1.0,0.5]");
    EXPECT_EQ (element[velqo::stepMode], juce::var (false));
    // Equality would accept an int 0 here as well, so the type is checked separately.
    EXPECT_TRUE (element[velqo::stepMode].isBool());
    EXPECT_EQ (element[velqo::gridActive], juce::var (false));
    EXPECT_TRUE (element[velqo::gridActive].isBool());

    // Reading the text back with the parser ties the stored format to varToCurve, so that a change
    // to one of them alone is noticed.
    const auto curve = velqo::utilities::varToCurve (element[velqo::curve]);
    ASSERT_TRUE (curve.wasOk()) << curve.getErrorMessage();
    ASSERT_EQ (curve.getCurve().size(), 2u);
    EXPECT_EQ (curve.getCurve()[0], juce::Point<float> (0.0f, 0.5f));
    EXPECT_EQ (curve.getCurve()[1], juce::Point<float> (1.0f, 0.5f));

    ASSERT_EQ (element.getNumChildren(), 1);
    const auto gridSize = element.getChild (0);
    EXPECT_EQ (gridSize.getType(), velqo::gridSize);
    // Of the 15 grid sizes the seventh is the default: index 6 is stored as 6 / 14.
    expectRangedElement (gridSize, 1, 15, 1, 6.0f / 14.0f, "gridSize");
}

// Links the default fractions in the table to named members. If an enumeration gained or lost a
// member, the same fraction would lead to another index: 0.25 is OneBar (index 2) with 9
// divisions, but with 13 it would be index 3.
TEST (ModulationState, DefaultEnumerationValuesReadBackAsTheirMembers)
{
    const auto modulatorTree = makeModulator (0);
    const auto memberOf = [&] (const juce::Identifier& key, int numMembers) { return storedMember (modulatorTree.getChildWithName (key), numMembers); };

    EXPECT_EQ (memberOf (velqo::kind, numModulatorKinds), 0);
    EXPECT_EQ (memberOf (velqo::genBPMType, velqo::utilities::numBPMTypes), static_cast<int> (velqo::utilities::BPMType::Regular));
    EXPECT_EQ (memberOf (velqo::genBPMDivision, velqo::utilities::numBPMDivisions), static_cast<int> (velqo::utilities::BPMDivision::OneBar));
    EXPECT_EQ (memberOf (velqo::followerSource, numFollowerSources), static_cast<int> (FollowerSource::Input));
    EXPECT_EQ (memberOf (velqo::shape, numLFOShapes), 0);
    EXPECT_EQ (memberOf (velqo::distribution, numRandomDistributions), 0);
    EXPECT_EQ (memberOf (velqo::cameraAlgorithm, numCameraAlgorithms), 0);
    // The grid size is a child of the curve element, so it takes two lookups and can't go through
    // memberOf.
    EXPECT_EQ (storedMember (modulatorTree.getChildWithName (velqo::customLFOCurve).getChildWithName (velqo::gridSize), numCustomLFOGridSizes), 6);
}

TEST (ModulationState, OnlyFiveSwitchesStartOn)
{
    const std::set<juce::String> onByDefault { "autoOn", "genUseBPM", "glide", "learn", "sync" };
    const auto modulatorTree = makeModulator (0);
    int switches = 0;

    for (const auto& child : modulatorTree)
    {
        // A switch is recognised by its range, 0..1 in steps of 1. The interval sets it apart from
        // continuous settings such as amount, which has interval 0. The curve element has no such
        // properties and is skipped.
        const auto isSwitch = child[velqo::start] == juce::var (0.0) && child[velqo::end] == juce::var (1.0) && child[velqo::interval] == juce::var (1.0);

        if (!isSwitch)
            continue;

        ++switches;
        const auto name = child.getType().toString();
        EXPECT_EQ (child[velqo::value], juce::var (onByDefault.count (name) > 0 ? 1.0 : 0.0)) << name;
    }

    // The five listed above plus on, unipolar and holdModulator. The count also keeps the loop
    // from passing when it recognises no switches.
    EXPECT_EQ (switches, 8);
}

TEST (ModulationState, EveryStoredSettingSurvivesXmlAsAFloat)
{
    const auto board = createModulationBoardState (8);
    // XML attributes hold text, so the doubles come back as strings and need readStoredNumber
    // below.
    const auto restored = juce::ValueTree::fromXml (board.toXmlString());
    ASSERT_TRUE (restored.isValid());

    // A std::function, because a lambda held by auto can't call itself by name. It must return
    // void for the ASSERT macros, which leave only the current call when they fail.
    std::function<void (const juce::ValueTree&, const juce::ValueTree&)> compare = [&] (const juce::ValueTree& original, const juce::ValueTree& copy)
    {
        ASSERT_EQ (original.getNumChildren(), copy.getNumChildren());

        for (int i = 0; i < original.getNumProperties(); ++i)
        {
            const auto key = original.getPropertyName (i);
            const auto stored = original[key];

            // XML keeps 16 digits, not always the exact double; every reader
            // takes the setting as a float, and that must come back unchanged.
            if (stored.isDouble())
            {
                // 1.0f / 6.0f comes back as 0.1666666716337204, which may differ from the original
                // double in its last digits but rounds to the same float.
                const auto text = readStoredNumber (copy[key]);
                ASSERT_TRUE (text.has_value());
                EXPECT_EQ (static_cast<float> (*text), static_cast<float> (static_cast<double> (stored))) << original.getType().toString() << "." << key.toString();
            }
        }

        for (int i = 0; i < original.getNumChildren(); ++i)
            compare (original.getChild (i), copy.getChild (i));
    };

    compare (board, restored);
}

//==============================================================================
/** A slot's element as the user left it: routes, held values, a running
    Custom LFO with its own drawing and grid. */
struct ModulatorResetFixture : public ::testing::Test
{
    ModulatorResetFixture()
    {
        // No undo manager is passed, so these edits can't be undone and the undo test goes back to
        // this state, not past it.
        const auto set = [this] (const juce::Identifier& key, double storedValue) { modulatorTree.getChildWithName (key).setProperty (velqo::value, storedValue, nullptr); };
        // Index 1 of the 13 kinds, as 1 / 12 * 12 = 1. The default is index 0, so a reset has to
        // change it.
        set (velqo::kind, 1.0 / 12.0);
        set (velqo::on, 1.0);
        set (velqo::amount, 0.3);
        set (velqo::learn, 0.0);
        modulatorTree.setProperty (velqo::parameters, "[[3,0.5,0],[12,-0.25,1]]", nullptr);
        modulatorTree.setProperty (velqo::sampledOutputs, "[0.25]", nullptr);
        modulatorTree.setProperty (velqo::sampledOutputsPreOutputRange, "[0.5]", nullptr);

        auto curveElement = modulatorTree.getChildWithName (velqo::customLFOCurve);
        curveElement.setProperty (velqo::curve, "[0.0,0.0,1.0,1.0]", nullptr);
        curveElement.setProperty (velqo::stepMode, true, nullptr);
        // The last grid size, away from the default of 6 / 14, so that it shows whether a reset
        // touches it.
        curveElement.getChildWithName (velqo::gridSize).setProperty (velqo::value, 1.0, nullptr);
    }

    double valueOf (const juce::Identifier& key) const { return modulatorTree.getChildWithName (key)[velqo::value]; }

    // Built by its initialiser before the constructor body runs, so the children that the
    // constructor edits already exist.
    juce::ValueTree modulatorTree = makeModulator (2);
};

// A reset works on the tree it is given: properties return to their defaults and no child is added
// twice. The property order is checked again because removing and re-adding a property would move
// it to the end.
TEST_F (ModulatorResetFixture, RestoresEverySettingRoutesAndHeldValues)
{
    createModulatorState (2, modulatorTree, nullptr);

    EXPECT_EQ (modulatorTree.getNumChildren(), numModulatorChildren) << "children are overwritten, not added";
    EXPECT_EQ (valueOf (velqo::kind), 0.0) << "back to the LFO";
    EXPECT_EQ (valueOf (velqo::on), 0.0);
    EXPECT_EQ (valueOf (velqo::amount), 1.0);
    EXPECT_EQ (valueOf (velqo::learn), 1.0);
    EXPECT_EQ (modulatorTree[velqo::parameters], juce::var ("[]"));
    EXPECT_EQ (modulatorTree[velqo::sampledOutputs], juce::var ("[]"));
    EXPECT_EQ (modulatorTree[velqo::sampledOutputsPreOutputRange], juce::var ("[]"));
    EXPECT_EQ (propertyNames (modulatorTree), (std::vector<std::string> { "id", "parameters", "sampledOutputs", "sampledOutputsPreOutputRange" }));

    const auto curveElement = modulatorTree.getChildWithName (velqo::customLFOCurve);
    EXPECT_EQ (curveElement[velqo::curve].toString(), "[0.0,0.5,1.0,0.5]") << "the drawing returns to the flat line";
    EXPECT_EQ (curveElement[velqo::stepMode], juce::var (false));
    // The one edited setting that a reset leaves alone: 1.0 stays although a new modulator starts
    // with 6 / 14.
    EXPECT_EQ (curveElement.getChildWithName (velqo::gridSize)[velqo::value], juce::var (1.0)) << "the grid size is kept";
}

TEST_F (ModulatorResetFixture, GoesThroughTheUndoManager)
{
    juce::UndoManager undoManager;
    // Changes made from here on form one transaction, so the single undo below takes back the
    // whole reset.
    undoManager.beginNewTransaction();
    createModulatorState (2, modulatorTree, &undoManager);
    // Confirms that the reset took effect. Otherwise the checks after the undo would pass on a
    // tree that never changed.
    ASSERT_EQ (valueOf (velqo::on), 0.0);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (valueOf (velqo::on), 1.0);
    EXPECT_EQ (valueOf (velqo::amount), 0.3);
    EXPECT_EQ (modulatorTree[velqo::parameters], juce::var ("[[3,0.5,0],[12,-0.25,1]]"));
    EXPECT_EQ (modulatorTree.getChildWithName (velqo::customLFOCurve)[velqo::curve], juce::var ("[0.0,0.0,1.0,1.0]"));
}

TEST_F (ModulatorResetFixture, NotifiesTheTreesListeners)
{
    // Added to the modulator's own tree, the listener also hears of property changes in its
    // children, at whatever depth.
    struct Counter : public juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    };

    Counter counter;
    modulatorTree.addListener (&counter);
    createModulatorState (2, modulatorTree, nullptr);
    // The tree keeps a plain pointer to the listener and outlives this local counter, so the
    // listener is removed before the test ends.
    modulatorTree.removeListener (&counter);

    // kind, on, amount, learn, three texts, curve, stepMode.
    EXPECT_EQ (counter.changes, 9);
}

// Starts with two children: a known one with a changed value and one that the layout doesn't list.
// The reset adds the 33 that are missing, which gives 35 in all.
TEST (ModulationState, ResetCompletesAnElementMissingChildren)
{
    juce::ValueTree modulatorTree (velqo::modulator);
    modulatorTree.appendChild (juce::ValueTree (velqo::amount).setProperty (velqo::value, 0.2, nullptr), nullptr);
    juce::ValueTree unknown ("somethingElse");
    modulatorTree.appendChild (unknown, nullptr);

    createModulatorState (7, modulatorTree, nullptr);

    ASSERT_EQ (modulatorTree.getNumChildren(), numModulatorChildren + 1);
    EXPECT_EQ (modulatorTree.getChild (0).getType(), velqo::amount) << "existing children keep their place";
    EXPECT_EQ (modulatorTree.getChild (0)[velqo::value], juce::var (1.0));
    // ValueTree equality means the same node and not equal content, so this shows that the unknown
    // child was left in place and not replaced by a copy.
    EXPECT_EQ (modulatorTree.getChild (1), unknown);
    EXPECT_EQ (modulatorTree.getChild (2).getType(), velqo::kind) << "missing ones are appended in order";
    // The last index is numModulatorChildren itself, since the unknown child takes up one
    // position.
    EXPECT_EQ (modulatorTree.getChild (numModulatorChildren).getType(), velqo::macro2dy);
}

TEST (ModulationState, InvalidTreeIsLeftAlone)
{
    // A default-constructed ValueTree has no node to write to. The call must return without a
    // crash and without turning the handle into a valid tree.
    juce::ValueTree invalid;
    createModulatorState (0, invalid, nullptr);
    EXPECT_FALSE (invalid.isValid());
}

TEST (ModulationState, ModulatorsOfABoardAreIndependent)
{
    auto board = createModulationBoardState (8);
    // Child 2 is slot 0 and child 3 is slot 1. The handle refers to the board's own node, so the
    // edit below changes the board.
    auto first = board.getChild (2);
    first.getChildWithName (velqo::amount).setProperty (velqo::value, 0.1, nullptr);

    EXPECT_EQ (board.getChild (3).getChildWithName (velqo::amount)[velqo::value], juce::var (1.0));
    // This compares nodes, not content: the two grid sizes hold equal values, yet each slot must
    // own a separate element, because a ValueTree node can have just one parent.
    EXPECT_NE (first.getChildWithName (velqo::customLFOCurve).getChildWithName (velqo::gridSize),
               board.getChild (3).getChildWithName (velqo::customLFOCurve).getChildWithName (velqo::gridSize));
}
} // namespace
