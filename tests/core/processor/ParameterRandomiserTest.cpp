/*
 * Checks which parameters a randomise pass of the parameter manager reaches, how far their values
 * move and what undo then restores. The flags live in a child of the parameter value tree, while
 * the pass goes through the widgets of the open editor and calls a native function held in the
 * properties of those that qualify. The fixture's widgets carry such a function, which changes the
 * real parameter and records the call, so the tests judge a pass by the recorded calls as well as
 * by parameter values. A test opens an editor, hangs widgets into it, sets flags, runs the pass
 * and reads the records. The fixture owns editor and widgets side by side, so it has to take them
 * down in a set order.
 */
#include "StateTestSupport.h"
#include "core/parameters/MessageLoop.h"
#include "core/processor/ParameterManager.h"
#include "gui/utilities/ComponentProperties.h"
#include "editor/selection/SelectionMask.h"
#include "gui/services/SelectionMaskCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace velqo::test;
using velqo::gui::components::SelectionMask;
using velqo::utilities::ParameterManager;

namespace
{
/** A framework editor: it owns a selection mask. */
class FrameworkEditor final : public juce::AudioProcessorEditor, public velqo::gui::SelectionMaskOwner
{
public:
    // JUCE expects an editor to have a size by the time its constructor ends, hence the call here.
    explicit FrameworkEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) { setSize (200, 100); }
    SelectionMask& getSelectionMask() override { return mask; }
    // Both hooks do nothing, so no test result rests on what an editor does when they are called.
    void selectRandomisableParameters (juce::Component&) override {}
    void fadeInRandomisableParameters() override {}
    SelectionMask mask;
};

/** An editor without a selection mask: not a framework editor. */
class PlainEditor final : public juce::AudioProcessorEditor
{
public:
    explicit PlainEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) { setSize (200, 100); }
};

class EditorProduct final : public TestProduct
{
public:
    explicit EditorProduct (TestProductSetup setup) : TestProduct (std::move (setup)) {}

    // Read only while createEditor runs, so it has to be set before the editor is asked for, as
    // openEditor does.
    bool framework = true;

    // Ownership goes to the caller with the raw pointer; in these tests the fixture's editor
    // member takes it.
    juce::AudioProcessorEditor* createEditor() override
    {
        if (framework)
            return new FrameworkEditor (*this);
        return new PlainEditor (*this);
    }
};

TestProductSetup withParameters()
{
    TestProductSetup setup;
    setup.withParameters = true;
    return setup;
}

/** One call of a widget's randomiser, with the parameter's normalised value around it. */
struct RandomiserCall
{
    juce::String widget;
    double amount;
    float before, after;
};

// Holds one product with parameters per test. No editor is open at the start, since several tests
// are about just that state.
class ParameterRandomiserTest : public ::testing::Test
{
protected:
    ParameterRandomiserTest() : product (std::make_unique<EditorProduct> (withParameters())) {}

    // Widgets go first, each leaving its parent as it is destroyed. The editor follows through
    // closeEditor, while the product it has to be reported to is still alive.
    ~ParameterRandomiserTest() override
    {
        widgets.clear();
        closeEditor();
    }

    ParameterManager& manager() { return product->getParameterManager(); }
    juce::UndoManager& undo() { return product->getUndoManager(); }
    float valueOf (const juce::String& id) { return manager().getParameter (id)->getValue(); }

    // A ValueTree is a handle on shared data, so a tree got here follows later flag changes, and
    // edits made through it reach the manager.
    juce::ValueTree randomisableTree()
    {
        return product->getAudioParameterValueTree().getState().getChildWithName (velqo::randomisable);
    }

    /** As a host's wrapper closes it. */
    void closeEditor()
    {
        // The processor has to forget its active editor before the object is deleted. The null
        // test makes a second close harmless, as when a test closes the editor and the destructor
        // does it again.
        if (editor != nullptr)
            product->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Call this only while no editor is open. JUCE's createEditorIfNeeded hands back an editor
    // that is already active, and reset would then delete the very object it is given.
    juce::AudioProcessorEditor& openEditor (bool framework = true)
    {
        product->framework = framework;
        editor.reset (product->createEditorIfNeeded());
        return *editor;
    }

    /** A widget under parent with the given properties and a randomiser that
        randomises its parameter and records the call. */
    juce::Component& addWidget (juce::Component& parent, const juce::String& name,
                                const juce::var& parameterId, bool randomisable)
    {
        // The component sits behind a unique_ptr, so the reference returned stays good when later
        // widgets make the vector grow.
        auto& widget = *widgets.emplace_back (std::make_unique<juce::Component> (name));
        auto& properties = widget.getProperties();

        // A void id leaves the property out, while an empty string is stored as a property. The
        // pass has to cope with both, which is why label and emptyWidget differ in this.
        if (! parameterId.isVoid())
            properties.set (velqo::parameter, parameterId);

        // This marks the widget as able to take part. Whether its parameter does take part is a
        // separate flag, kept by the manager.
        properties.set (velqo::randomisable, randomisable);
        properties.set (velqo::randomiser, juce::var (juce::var::NativeFunction {
            [this, name, id = parameterId.toString()] (const juce::var::NativeFunctionArgs& args) {
                // An id without a parameter still records its call, with 0 for both values, so a
                // widget that should have been passed over shows up in the list instead of
                // crashing the test.
                auto* parameter = manager().getParameter (id);
                const auto before = parameter != nullptr ? parameter->getValue() : 0.0f;
                // Gets one entry per call, not just for the first, in step with calls. It is read
                // before randomise, so the front entry shows the transaction as it was before the
                // pass changed anything.
                undoActionsAtFirstCall.push_back (undo().getNumActionsInCurrentTransaction());

                if (parameter != nullptr)
                    parameter->randomise (static_cast<float> (static_cast<double> (args.arguments[0])));

                calls.push_back ({ name, static_cast<double> (args.arguments[0]), before,
                                   parameter != nullptr ? parameter->getValue() : 0.0f });
                return juce::var();
            } }));

        parent.addAndMakeVisible (widget);
        return widget;
    }

    /** editor
          panel (no parameter)
            gainKnob (Gain), modeBox (Mode)
          switchButton (Switch)
          emptyWidget ("" parameter)
          label (no parameter, cannot take part)
          gainReadout (Gain, second widget of the same parameter) */
    void buildWidgets (juce::Component& root)
    {
        // Widgets are created in the order a pre-order walk meets them: panel, its two children,
        // then the rest of the root's children. The expected call lists rely on it.
        auto& panel = addWidget (root, "panel", {}, false);
        addWidget (panel, "gainKnob", "Gain", true);
        addWidget (panel, "modeBox", "Mode", true);
        addWidget (root, "switchButton", "Switch", true);
        addWidget (root, "emptyWidget", "", true);
        addWidget (root, "label", {}, false);
        addWidget (root, "gainReadout", "Gain", true);
    }

    // An unknown name throws, which fails the test at once instead of handing out a null
    // reference.
    juce::Component& widget (const juce::String& name)
    {
        for (auto& w : widgets)
            if (w->getName() == name)
                return *w;
        throw std::out_of_range (name.toStdString());
    }

    juce::StringArray calledWidgets() const
    {
        juce::StringArray names;
        for (const auto& call : calls)
            names.add (call.widget);
        return names;
    }

    /** One finished transaction holding a flag change, so that a new one can be told apart. */
    void flagInOwnTransaction (const juce::String& id, bool on)
    {
        // The count asserted below is above 0 only if the flag change went through the undo
        // manager. A failed ASSERT leaves just this helper; the calling test goes on.
        undo().beginNewTransaction();
        manager().setRandomisable (id, on);
        ASSERT_GT (undo().getNumActionsInCurrentTransaction(), 0);
    }

    // Declared before the product, so that it is in place when the product is built and goes away
    // after it.
    ScopedAppDataFolder folder;
    std::unique_ptr<EditorProduct> product;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::vector<RandomiserCall> calls;
    std::vector<int> undoActionsAtFirstCall;
};

//==============================================================================
TEST_F (ParameterRandomiserTest, FlagsLiveInTheRandomisableChildAndStartOff)
{
    // Fetched once and read again after setRandomisable, which works because the handle shares the
    // manager's data.
    const auto tree = randomisableTree();
    ASSERT_TRUE (tree.isValid());

    for (const auto* id : { "Gain", "Mode", "Switch" })
    {
        EXPECT_TRUE (tree.getChildWithProperty (velqo::id, id).isValid()) << id;
        EXPECT_FALSE (manager().isRandomisable (id)) << id;
    }

    manager().setRandomisable ("Mode", true);
    EXPECT_TRUE (manager().isRandomisable ("Mode"));
    EXPECT_TRUE (static_cast<bool> (tree.getChildWithProperty (velqo::id, "Mode").getProperty (velqo::on)));
    EXPECT_FALSE (manager().isRandomisable ("Gain"));

    manager().setRandomisable ("Mode", false);
    EXPECT_FALSE (manager().isRandomisable ("Mode"));
}

TEST_F (ParameterRandomiserTest, MissingElementOrPropertyReadsFalseAndIsNeverCreated)
{
    // A copy is needed: a plain handle would follow any change and so be equal to itself whatever
    // happened.
    const auto before = randomisableTree().createCopy();

    for (const auto* id : { "Depth", "Unknown", "" })
    {
        manager().setRandomisable (id, true);
        EXPECT_FALSE (manager().isRandomisable (id)) << id;
    }
    EXPECT_TRUE (randomisableTree().isEquivalentTo (before));

    // The flag is set to true before its property is removed, so the false read afterwards comes
    // from the absence and not from a stored false.
    auto element = randomisableTree().getChildWithProperty (velqo::id, "Gain");
    element.setProperty (velqo::on, true, nullptr);
    element.removeProperty (velqo::on, nullptr);
    EXPECT_FALSE (manager().isRandomisable ("Gain"));
}

TEST_F (ParameterRandomiserTest, FlagChangesAreUndoable)
{
    // With the flag alone in its transaction, one undo takes back this change and nothing else.
    flagInOwnTransaction ("Switch", true);
    EXPECT_TRUE (manager().isRandomisable ("Switch"));

    undo().undo();
    EXPECT_FALSE (manager().isRandomisable ("Switch"));
    undo().redo();
    EXPECT_TRUE (manager().isRandomisable ("Switch"));
}

//==============================================================================
TEST_F (ParameterRandomiserTest, RandomisesFlaggedWidgetsInPreOrderOncePerWidget)
{
    buildWidgets (openEditor());
    manager().setRandomisable ("Gain", true);
    manager().setRandomisable ("Switch", true);
    const auto modeBefore = valueOf ("Mode");

    manager().randomiseParameters (0.5f);

    // The label shows no parameter and the empty id is skipped; Gain, shown twice, goes twice.
    EXPECT_EQ (calledWidgets(), (juce::StringArray { "gainKnob", "switchButton", "gainReadout" }));
    // 0.5 has an exact binary form, so nothing is lost between float, double and var, and the
    // comparison can be strict.
    for (const auto& call : calls)
        EXPECT_DOUBLE_EQ (call.amount, 0.5);

    EXPECT_EQ (valueOf ("Mode"), modeBefore);
}

TEST_F (ParameterRandomiserTest, OnlyFlaggedParametersShownByAWidgetTakePart)
{
    buildWidgets (openEditor());
    manager().setRandomisable ("Mode", true);
    // The widget leaves the editor but stays alive in the fixture. Mode is now flagged but not
    // shown, while Gain and Switch are shown but not flagged, so each half of the condition is
    // tried alone.
    widget ("panel").removeChildComponent (&widget ("modeBox"));
    const auto before = std::vector<float> { valueOf ("Gain"), valueOf ("Mode"), valueOf ("Switch") };

    // Ten passes at full amount make it unlikely that a stray change hides behind a draw that
    // lands on the old value.
    for (int pass = 0; pass < 10; ++pass)
        manager().randomiseParameters (1.0f);

    EXPECT_TRUE (calls.empty()) << calledWidgets().joinIntoString (",");
    EXPECT_EQ ((std::vector<float> { valueOf ("Gain"), valueOf ("Mode"), valueOf ("Switch") }), before);
}

TEST_F (ParameterRandomiserTest, LockedParametersStillTakePart)
{
    // Locks only keep parameters out of preset loads.
    buildWidgets (openEditor());
    product->getStateManager().setParameterLocked ("Gain", true);
    manager().setRandomisable ("Gain", true);

    manager().randomiseParameters (1.0f);

    EXPECT_EQ (calledWidgets(), (juce::StringArray { "gainKnob", "gainReadout" }));
}

TEST_F (ParameterRandomiserTest, WithoutAFrameworkEditorNothingHappens)
{
    juce::Component detached;
    buildWidgets (detached);
    flagInOwnTransaction ("Gain", true);
    const auto gainBefore = valueOf ("Gain");
    // The open transaction already holds the flag change, so this is above 0. Beginning a new one
    // would drop the count to 0, which the last comparison would notice.
    const auto actions = undo().getNumActionsInCurrentTransaction();

    manager().randomiseParameters (1.0f);
    EXPECT_EQ (manager().findFrameworkEditor(), nullptr);

    // Now the widgets do sit in an open editor, so only the kind of editor can hold the pass back.
    openEditor (false).addAndMakeVisible (detached);
    manager().randomiseParameters (1.0f);
    EXPECT_EQ (manager().findFrameworkEditor(), nullptr);

    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (valueOf ("Gain"), gainBefore);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), actions); // no transaction was opened
    // Takes the local component out of the editor, which lives on until the fixture is destroyed.
    editor->removeChildComponent (&detached);
}

TEST_F (ParameterRandomiserTest, AClosedEditorStopsThePass)
{
    buildWidgets (openEditor());
    manager().setRandomisable ("Gain", true);
    widgets.clear();
    closeEditor();
    // The new widgets are alive and carry the flagged parameter but belong to no editor, so a
    // recorded call would mean that the pass reached beyond the active editor.
    juce::Component stillAlive;
    buildWidgets (stillAlive);

    manager().randomiseParameters (1.0f);
    EXPECT_TRUE (calls.empty());
}

TEST_F (ParameterRandomiserTest, APassIsOneUndoStepOpenedBeforeTheFirstChange)
{
    buildWidgets (openEditor());
    deliverPendingMessages (600); // let the parameter tree's flush timer settle
    // Known starting values for the undo to return to. They have to reach the tree before the flag
    // transaction begins, or a late flush would mix them into the steps under test.
    manager().getParameter ("Gain")->setValueNotifyingHost (0.2f);
    manager().getParameter ("Switch")->setValueNotifyingHost (0.0f);
    deliverPendingMessages (600);
    flagInOwnTransaction ("Gain", true);
    // Joins the transaction opened for Gain's flag, so both flags form the step before the pass
    // and have to survive its undo.
    manager().setRandomisable ("Switch", true);

    manager().randomiseParameters (1.0f);

    // Three calls are due: gainKnob, switchButton and gainReadout, as Gain is shown twice.
    ASSERT_EQ (undoActionsAtFirstCall.size(), 3u);
    EXPECT_EQ (undoActionsAtFirstCall.front(), 0); // a fresh transaction before the first value changed
    // If the draws had left Gain at 0.2, the undo check below would prove nothing.
    ASSERT_NE (valueOf ("Gain"), 0.2f);

    deliverPendingMessages (600); // values reach the tree, into the pass's transaction
    undo().undo();
    deliverPendingMessages (600);

    EXPECT_NEAR (valueOf ("Gain"), 0.2f, 1.0e-6f);
    EXPECT_EQ (valueOf ("Switch"), 0.0f);
    EXPECT_TRUE (manager().isRandomisable ("Gain")); // the earlier step is untouched
    EXPECT_TRUE (manager().isRandomisable ("Switch"));
}

//==============================================================================
struct AmountCase
{
    // Both values are on the normalised scale of 0 to 1, though amount may go beyond 1 to ask for
    // the full range.
    float amount;
    float start;
};

class RandomiserAmountTest : public ParameterRandomiserTest, public ::testing::WithParamInterface<AmountCase>
{
};

TEST_P (RandomiserAmountTest, NewValuesStayWithinTheAmount)
{
    const auto [amount, start] = GetParam();
    auto& root = openEditor();
    addWidget (root, "gainKnob", "Gain", true);
    manager().setRandomisable ("Gain", true);
    auto* gain = manager().getParameter ("Gain");

    // Enough draws to make the spread check below dependable. Even draws around 0.5 with amount
    // 0.05 would land more than 0.025 away half the time, so sixty misses in a row are next to
    // impossible.
    constexpr int draws = 60;
    float furthest = 0.0f;

    for (int i = 0; i < draws; ++i)
    {
        // Puts the value back before each pass; otherwise the steps would add up and drift further
        // from start than one amount.
        gain->setValue (start);
        manager().randomiseParameters (amount);
        furthest = std::max (furthest, std::abs (gain->getValue() - start));
    }

    ASSERT_EQ (calls.size(), static_cast<size_t> (draws));
    for (const auto& call : calls)
    {
        EXPECT_FLOAT_EQ (call.before, start);
        EXPECT_GE (call.after, 0.0f);
        EXPECT_LE (call.after, 1.0f);
        // From 0.9 with amount 0.25 the value may lie between 0.65 and 1.0, the top being cut by
        // the range check above. From amount 1 on, only that range check applies. The small
        // addition allows for float rounding.
        if (amount < 1.0f)
        {
            EXPECT_LE (std::abs (call.after - start), amount + 1.0e-5f);
        }
    }

    // The draws spread over the allowed span, not just a corner of it.
    const auto span = amount < 1.0f ? amount : std::max (start, 1.0f - start);
    // The furthest draw has to pass half the span. For amount 3.0 from 0.1 the span is the larger
    // of 0.1 and 0.9, so 0.45 must be exceeded; for 0.25 from 0.9 it is 0.125, which only a
    // downward step can reach, as there is just 0.1 above.
    if (amount > 0.0f)
    {
        EXPECT_GT (furthest, span * 0.5f);
    }
    else
    {
        // Amount 0 still calls the widget on each pass, as the call count shows, but must leave
        // the value where it was.
        EXPECT_FLOAT_EQ (furthest, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Amounts, RandomiserAmountTest,
                          ::testing::Values (AmountCase { 0.0f, 0.5f },
                                             AmountCase { 0.05f, 0.5f },
                                             AmountCase { 0.25f, 0.9f },
                                             AmountCase { 0.5f, 0.0f },
                                             AmountCase { 1.0f, 0.9f },
                                             AmountCase { 3.0f, 0.1f }),
                          [] (const ::testing::TestParamInfo<AmountCase>& testCase) {
                              // Test names may hold only letters, digits and underscores, so the
                              // fractions become whole percentages: 0.05 from 0.5 gives
                              // Amount5From50. Rounding keeps float error from turning 5 into 4.
                              return "Amount" + std::to_string (juce::roundToInt (testCase.param.amount * 100.0f))
                                     + "From" + std::to_string (juce::roundToInt (testCase.param.start * 100.0f));
                          });

//==============================================================================
TEST_F (ParameterRandomiserTest, TheFrameworkEditorIsFoundThroughTheActiveEditor)
{
    auto& root = openEditor();
    // The editor has the component and the mask owner as separate bases, so the cast to Component
    // gives a pointer that can be compared with root.
    EXPECT_EQ (dynamic_cast<juce::Component*> (manager().findFrameworkEditor()), &root);

    closeEditor();
    EXPECT_EQ (manager().findFrameworkEditor(), nullptr);
}
} // namespace
