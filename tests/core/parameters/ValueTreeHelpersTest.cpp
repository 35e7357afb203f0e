/*
 * Exercises the tree helpers on small juce::ValueTree structures that each test builds inline,
 * runs through one helper and then reads back. A ValueTree is a handle to shared,
 * reference-counted data, so several checks ask whether two handles mean the same node or merely
 * equal content. The recursive merge pairs children by position, while copyStateTree picks the
 * destination child by type and leaves that child's own children alone. The last tests cover
 * lookups with fallbacks and a property wrapped as a juce::Value, whose listeners hear of changes
 * through the message queue.
 */
#include "core/parameters/ValueTreeHelpers.h"
#include "core/parameters/MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velqo::utilities;
using velqo::test::deliverPendingMessages;

namespace
{
// Builds one tree without undo recording. Properties are set in list order, so a key given twice
// would end with its last value.
juce::ValueTree node (const juce::Identifier& type, std::initializer_list<std::pair<const char*, juce::var>> properties = {})
{
    juce::ValueTree tree (type);

    for (const auto& [key, v] : properties)
        tree.setProperty (key, v, nullptr);

    return tree;
}

// Takes the tree by value, but the handle still refers to the caller's node, so the children land
// in that node. JUCE allows a node one parent at a time, so the children passed in must not
// already belong to another tree.
juce::ValueTree withChildren (juce::ValueTree tree, std::initializer_list<juce::ValueTree> children)
{
    for (const auto& child : children)
        tree.appendChild (child, nullptr);

    return tree;
}

//==============================================================================
TEST (CopyValueTreeRecursive, SetsPropertiesAndKeepsWhatTheSourceLacks)
{
    // "a" is in both trees and takes the source's 2, "b" is new, and "keep" exists only here.
    // Three properties at the end prove that nothing was dropped.
    auto destination = node ("patch", { { "a", 1 }, { "keep", "mine" } });
    const auto source = node ("patch", { { "a", 2 }, { "b", "new" } });

    copyValueTreeRecursive (source, destination);

    EXPECT_EQ (destination["a"], juce::var (2));
    EXPECT_EQ (destination["b"], juce::var ("new"));
    EXPECT_EQ (destination["keep"], juce::var ("mine"));
    EXPECT_EQ (destination.getNumProperties(), 3);
}

TEST (CopyValueTreeRecursive, MergesByPositionAndAppendsCopiesOfMissingChildren)
{
    // Position 0 exists on both sides and is merged in place: x goes from 1 to 10 and "own"
    // survives. Positions 1 and 2 have no counterpart, so they are appended with their whole
    // subtrees, including the leaf below "third".
    auto destination = withChildren (node ("root"), { node ("first", { { "x", 1 }, { "own", true } }) });
    const auto source = withChildren (node ("root"), { node ("first", { { "x", 10 } }), node ("second", { { "y", 20 } }),
                                                       withChildren (node ("third"), { node ("leaf", { { "z", 30 } }) }) });

    copyValueTreeRecursive (source, destination);

    ASSERT_EQ (destination.getNumChildren(), 3);
    EXPECT_EQ (destination.getChild (0)["x"], juce::var (10));
    EXPECT_EQ (destination.getChild (0)["own"], juce::var (true));
    EXPECT_EQ (destination.getChild (1).getType().toString(), "second");
    EXPECT_EQ (destination.getChild (1)["y"], juce::var (20));
    EXPECT_EQ (destination.getChild (2).getChild (0)["z"], juce::var (30));

    // The appended children are copies: the source keeps its own.
    EXPECT_EQ (source.getNumChildren(), 3);
    // ValueTree comparison tests identity, not content, so this holds for a copy even when all its
    // properties match.
    EXPECT_NE (destination.getChild (1), source.getChild (1));
    EXPECT_EQ (source.getChild (1).getParent(), source);
    // Writing to the source afterwards exposes shared data: a destination that held the same node
    // would now read 99.
    source.getChild (1).setProperty ("y", 99, nullptr);
    EXPECT_EQ (destination.getChild (1)["y"], juce::var (20));
}

TEST (CopyValueTreeRecursive, RemovesNothingAndIgnoresChildTypes)
{
    // The destination has three children and the source one, so only position 0 is touched. A
    // "random" node merged onto an "lfo" node hands over its rate but not its type.
    auto destination =
        withChildren (node ("root"), { node ("lfo", { { "rate", 1 } }), node ("macro", { { "value", 0.5 } }), node ("extra") });
    const auto source = withChildren (node ("root"), { node ("random", { { "rate", 3 } }) });

    copyValueTreeRecursive (source, destination);

    ASSERT_EQ (destination.getNumChildren(), 3);
    EXPECT_EQ (destination.getChild (0).getType().toString(), "lfo") << "the type of a merged child stays";
    EXPECT_EQ (destination.getChild (0)["rate"], juce::var (3));
    EXPECT_EQ (destination.getChild (1)["value"], juce::var (0.5));
    EXPECT_EQ (destination.getChild (2).getType().toString(), "extra");
}

TEST (CopyValueTreeRecursive, MergesNestedLevels)
{
    // Each level mixes merging and appending: the board gains a version, the first slot merges
    // "amount" and gains "rate", and the second slot is appended whole. "start" is missing from
    // the source at the deepest level and must still be 0 there.
    auto destination = withChildren (
        node ("root"),
        { withChildren (node ("board"), { withChildren (node ("slot"), { node ("amount", { { "value", 0.1 }, { "start", 0 } }) }) }) });
    const auto source = withChildren (
        node ("root"),
        { withChildren (node ("board", { { "version", 6 } }),
                        { withChildren (node ("slot"), { node ("amount", { { "value", 0.9 } }), node ("rate", { { "value", 0.2 } }) }),
                          node ("slot", { { "index", 1 } }) }) });

    copyValueTreeRecursive (source, destination);

    const auto board = destination.getChild (0);
    EXPECT_EQ (board["version"], juce::var (6));
    ASSERT_EQ (board.getNumChildren(), 2);
    ASSERT_EQ (board.getChild (0).getNumChildren(), 2);
    EXPECT_EQ (board.getChild (0).getChild (0)["value"], juce::var (0.9));
    EXPECT_EQ (board.getChild (0).getChild (0)["start"], juce::var (0));
    EXPECT_EQ (board.getChild (0).getChild (1)["value"], juce::var (0.2));
    EXPECT_EQ (board.getChild (1)["index"], juce::var (1));
}

TEST (CopyValueTreeRecursive, InvalidTreesAreIgnored)
{
    auto destination = node ("root", { { "a", 1 } });
    // An empty initialiser makes an invalid ValueTree. Here it is the source, and in the second
    // call the destination; both calls must return without touching the valid tree.
    copyValueTreeRecursive ({}, destination);
    EXPECT_EQ (destination.getNumProperties(), 1);

    copyValueTreeRecursive (destination, {});
    EXPECT_EQ (destination.getNumProperties(), 1);
}

TEST (CopyValueTreeRecursive, MergingATreeIntoItsOwnChildEnds)
{
    auto root = withChildren (node ("root", { { "a", 1 } }), { node ("child"), node ("other") });
    auto child = root.getChild (0);

    // The destination is itself a child of the source, so a merge that walked the live tree would
    // meet the nodes it had just added and could keep growing. The result must reflect root as it
    // was before the call.
    copyValueTreeRecursive (root, child);

    // The child got root's properties and copies of root's children as they were.
    EXPECT_EQ (child["a"], juce::var (1));
    ASSERT_EQ (child.getNumChildren(), 2);
    // The copy of "child" has no children because it was taken while "child" was still empty.
    EXPECT_EQ (child.getChild (0).getNumChildren(), 0);
    EXPECT_EQ (child.getChild (1).getType().toString(), "other");
    EXPECT_EQ (root.getNumChildren(), 2);
}

//==============================================================================
TEST (CopyStateTree, ExistingChildGetsThePropertiesButNotTheChildren)
{
    auto destination =
        withChildren (node ("patches"), { withChildren (node ("velqoPatch", { { "name", "old" } }), { node ("parameters") }) });
    const auto source =
        withChildren (node ("velqoPatch", { { "name", "new" }, { "version", "2" } }), { node ("parameters"), node ("modulationBoard") });

    // The child is found by its type, velqoPatch. Only its properties are overwritten, so the
    // source's modulationBoard does not arrive and the count of one below stays.
    copyStateTree (source, destination, nullptr);

    ASSERT_EQ (destination.getNumChildren(), 1);
    const auto patch = destination.getChild (0);
    EXPECT_EQ (patch["name"], juce::var ("new"));
    EXPECT_EQ (patch["version"], juce::var ("2"));
    EXPECT_EQ (patch.getNumChildren(), 1) << "the child's own children are left alone";
}

TEST (CopyStateTree, MissingChildIsAppendedAsACopyLeavingTheSourceInItsParent)
{
    // The source sits inside a parent on purpose: appending the node itself rather than a copy
    // would either break the one-parent rule or take it away from sourceParent.
    auto sourceParent =
        withChildren (node ("state"), { withChildren (node ("globalSettings", { { "skin", "dark" } }), { node ("midiDevices") }) });
    auto source = sourceParent.getChild (0);
    auto destination = node ("state");

    copyStateTree (source, destination, nullptr);

    ASSERT_EQ (destination.getNumChildren(), 1);
    const auto appended = destination.getChild (0);
    // Equivalence compares type, properties and children in depth, whereas the inequality after it
    // compares identity. Together they mean equal content in separate nodes.
    EXPECT_TRUE (appended.isEquivalentTo (source));
    EXPECT_NE (appended, source);
    EXPECT_EQ (sourceParent.getNumChildren(), 1) << "the source must stay where it was";
    EXPECT_EQ (source.getParent(), sourceParent);

    source.setProperty ("skin", "light", nullptr);
    EXPECT_EQ (appended["skin"], juce::var ("dark")) << "the destination owns its own copy";
}

TEST (CopyStateTree, GoesThroughTheUndoManager)
{
    juce::UndoManager undoManager;
    auto destination = withChildren (node ("state"), { node ("a", { { "x", 1 } }) });

    // Both copies fall into this one transaction, so the single undo below must restore x from 2
    // to 1 and also remove the appended "b".
    undoManager.beginNewTransaction();
    copyStateTree (node ("a", { { "x", 2 } }), destination, &undoManager);
    copyStateTree (node ("b"), destination, &undoManager);
    ASSERT_EQ (destination.getNumChildren(), 2);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (destination.getNumChildren(), 1);
    EXPECT_EQ (destination.getChild (0)["x"], juce::var (1));
}

//==============================================================================
TEST (ValueTreeHelpers, GetChildFindsTheFirstOfAType)
{
    // Two children share the type "a", with n as 1 and 2; the lookup has to stop at the first. A
    // type that is absent, or an invalid tree, gives an invalid tree back.
    const auto tree = withChildren (node ("root"), { node ("a", { { "n", 1 } }), node ("b"), node ("a", { { "n", 2 } }) });

    EXPECT_EQ (getChild (tree, "a")["n"], juce::var (1));
    EXPECT_TRUE (getChild (tree, "b").isValid());
    EXPECT_FALSE (getChild (tree, "c").isValid());
    EXPECT_FALSE (getChild ({}, "a").isValid());
}

TEST (ValueTreeHelpers, GetPropertyOrFallsBackOnlyWhenMissing)
{
    struct Case
    {
        const char* key;
        std::optional<juce::var> fallback;
        juce::var expected;
    };

    // A stored value wins over any fallback, so "present" gives 3 even when 7 is offered. Only a
    // missing key takes the fallback, and without one the result is a void var.
    const auto tree = node ("t", { { "present", 3 }, { "empty", "" } });
    const Case cases[] = {
        { "present", std::nullopt, 3 },  { "present", juce::var (7), 3 },          { "empty", juce::var ("x"), "" },
        { "missing", juce::var (7), 7 }, { "missing", std::nullopt, juce::var() },
    };

    for (const auto& c : cases)
    {
        const auto result = getPropertyOr (tree, c.key, c.fallback);
        // Plain var comparison converts between types, so the text "3" would equal the number 3.
        // This form also demands the same type.
        EXPECT_TRUE (result.equalsWithSameType (c.expected)) << c.key << " -> " << result.toString();
    }
}

TEST (ValueTreeHelpers, PropertyValueWritesThroughTheUndoManagerAndNotifiesLater)
{
    // Counts callbacks, so the test can tell a change delivered at once from one delivered later.
    struct Listener final : juce::Value::Listener
    {
        void valueChanged (juce::Value&) override { ++calls; }
        int calls = 0;
    };

    juce::UndoManager undoManager;
    auto tree = node ("t", { { "v", 1 } });
    auto v = getPropertyAsValue (tree, "v", &undoManager);
    Listener listener;
    v.addListener (&listener);

    undoManager.beginNewTransaction();
    // The write reaches the tree immediately, but the listener is told asynchronously: the count
    // stays 0 until the pending messages are delivered, then becomes 1.
    v.setValue (2);
    EXPECT_EQ (tree["v"], juce::var (2));
    EXPECT_EQ (listener.calls, 0);

    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 1);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (tree["v"], juce::var (1));
    // The Value holds a plain pointer to the listener, which is declared later and therefore
    // destroyed first, so it has to be detached here.
    v.removeListener (&listener);
}
} // namespace
