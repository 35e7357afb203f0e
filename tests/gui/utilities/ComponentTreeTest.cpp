/*
 * Checks walks over a component tree: collecting components in pre-order, resizing the
 * descendants, and finding an editor below or above a given component. The trees are built by hand
 * from components that count, delete or merely mark a type, and none of them is put on the
 * desktop. Results are compared as pointers, so both identity and order count.
 */
#include "gui/utilities/ComponentTree.h"

#include <gtest/gtest.h>

using namespace velqo::gui::utilities;

namespace
{
/** Stands in for the framework editor. */
struct Editor : juce::Component
{
};

/** Counts its resized() calls. */
struct Counting : juce::Component
{
    // JUCE calls this when a component's size changes, but the tests set no bounds, so each count
    // comes from the function under test.
    void resized() override { ++resizes; }
    int resizes = 0;
};

/** root
      a
        a1
      b        */
struct Tree
{
    // addChildComponent leaves the children invisible, so a walk that skipped hidden components
    // would fail these tests.
    Tree()
    {
        root.addChildComponent (a);
        a.addChildComponent (a1);
        root.addChildComponent (b);
    }

    // Destroyed in reverse as b, a1, a, root, so each child leaves its parent while the parent
    // still exists.
    Counting root, a, a1, b;
};
} // namespace

TEST (ComponentTree, CollectsInPreOrder)
{
    Tree tree;

    const auto all = collectComponents (tree.root, [] (const juce::Component&) { return true; });
    EXPECT_EQ (all, (std::vector<juce::Component*> { &tree.root, &tree.a, &tree.a1, &tree.b }));

    std::vector<juce::Component*> descendants;
    collectDescendants (tree.root, descendants);
    EXPECT_EQ (descendants, (std::vector<juce::Component*> { &tree.a, &tree.a1, &tree.b }));

    int calls = 0;
    // The predicate refuses a but accepts a1 below it: a refusal leaves out one component, not its
    // subtree. Four calls mean one for each component, the root included.
    const auto some = collectComponents (tree.root, [&] (const juce::Component& c) { ++calls; return &c == &tree.a1 || &c == &tree.root; });
    EXPECT_EQ (some, (std::vector<juce::Component*> { &tree.root, &tree.a1 }));
    EXPECT_EQ (calls, 4);
}

TEST (ComponentTree, AnEmptyPredicateIsAProgrammingError)
{
    Tree tree;
    // The braces make an empty std::function, which throws when it is called; the walk lets that
    // exception reach the caller.
    EXPECT_THROW (collectComponents (tree.root, {}), std::bad_function_call);
}

TEST (ComponentTree, ResizesEveryDescendantButNotTheRoot)
{
    Tree tree;
    resizeAllDescendants (tree.root);
    EXPECT_EQ (tree.root.resizes, 0);
    EXPECT_EQ (tree.a.resizes, 1);
    EXPECT_EQ (tree.a1.resizes, 1);
    EXPECT_EQ (tree.b.resizes, 1);

    Counting alone;
    resizeAllDescendants (alone);
    EXPECT_EQ (alone.resizes, 0);
}

TEST (ComponentTree, SkipsADescendantThatAnEarlierResizeDeleted)
{
    struct Rebuilding : juce::Component
    {
        // Deletes a component in the middle of the walk. A raw pointer to it collected beforehand
        // would dangle, and calling resized() through it would touch freed memory.
        void resized() override { child.reset(); }
        std::unique_ptr<Counting> child;
    };

    juce::Component root;
    Rebuilding first;
    first.child = std::make_unique<Counting>();
    root.addChildComponent (first);
    first.addChildComponent (*first.child);

    resizeAllDescendants (root);
    EXPECT_EQ (first.child, nullptr);
}

TEST (ComponentTree, FindsTheEditorInTheSubtree)
{
    juce::Component top, panel;
    Editor editor;
    top.addChildComponent (panel);
    panel.addChildComponent (editor);

    EXPECT_EQ (findDescendantOfType<Editor> (&top), &editor);
    // The search starts with the given component itself, so an editor finds itself.
    EXPECT_EQ (findDescendantOfType<Editor> (&editor), &editor);
    EXPECT_EQ (findDescendantOfType<Editor> (&panel), &editor);

    juce::Component empty;
    EXPECT_EQ (findDescendantOfType<Editor> (&empty), nullptr);
    EXPECT_EQ (findDescendantOfType<Editor> (nullptr), nullptr);
}

TEST (ComponentTree, FindsTheParentEditorBelowTheHostsWindow)
{
    // widget, panel, editor, host window
    juce::Component window, panel, widget;
    Editor editor;
    window.addChildComponent (editor);
    editor.addChildComponent (panel);
    panel.addChildComponent (widget);
    EXPECT_EQ (findParentEditor<Editor> (&widget), &editor);
    EXPECT_EQ (findParentEditor<Editor> (&panel), &editor);

    // widget, panel, editor as the top level: it stops at the panel.
    editor.removeChildComponent (&panel);
    juce::Component topPanel, topWidget;
    Editor topEditor;
    topEditor.addChildComponent (topPanel);
    topPanel.addChildComponent (topWidget);
    EXPECT_EQ (findParentEditor<Editor> (&topWidget), std::nullopt);
    EXPECT_EQ (findParentEditor<Editor> (&topPanel), &topEditor) << "the parent itself is the top level";

    EXPECT_EQ (findParentEditor<Editor> (nullptr), std::nullopt);
    // A component without a parent has nothing above it to search and gives the same nullopt as a
    // null pointer.
    EXPECT_EQ (findParentEditor<Editor> (&window), std::nullopt);
}
