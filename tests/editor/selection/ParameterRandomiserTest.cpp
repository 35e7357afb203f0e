/*
 * Tests the randomise buttons, the select button and the selection mask together, inside an editor
 * opened by a test processor. The widgets a test adds carry a parameter id, a randomisable flag
 * and a function that records the amount it is given, so a button is judged by the recorded
 * amounts and by the flags in the parameter manager. A triggered click arrives as a posted
 * message, which is why the dispatch loop runs before the results are read. The editor must be
 * open before widgets are added or the mask is clicked, since both helpers go through it.
 */
#include "core/processor/StateTestSupport.h"
#include "editor/selection/ParameterRandomiser.h"
#include "editor/selection/RandomisableSelection.h"
#include "editor/selection/SelectionMask.h"
#include "gui/SkinTestSupport.h"
#include "gui/services/SelectionMaskCalls.h"
#include "gui/utilities/ComponentProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using velqo::gui::components::ParameterRandomiser;
using velqo::gui::components::SelectionMask;
using velqo::utilities::ParameterManager;
using Mode = SelectionMask::Mode;

namespace
{
/** The framework editor's part in the randomiser: the mask over its
    widgets and the two selection calls. */
class RandomiserEditor final : public juce::AudioProcessorEditor, public velqo::gui::SelectionMaskOwner
{
public:
    explicit RandomiserEditor (velqo::VELQOAudioProcessorBase& owner)
        : juce::AudioProcessorEditor (owner), parameters (owner.getParameterManager()), randomiser (parameters)
    {
        addAndMakeVisible (randomiser);
        // Added without being made visible: the mask stays hidden until a highlight or a selection
        // starts.
        addChildComponent (mask);
        setSize (400, 300);
        // Covers x 200 to 360 in the top 40 pixels, clear of the widgets, which the tests place
        // from y 50 down.
        randomiser.setBounds (200, 0, 160, 40);
        mask.setBounds (getLocalBounds());
    }

    SelectionMask& getSelectionMask() override { return mask; }

    void selectRandomisableParameters (juce::Component& anchor) override
    {
        // The qualified name picks the free function. Unqualified, the lookup would stop at this
        // member, which does not take three arguments.
        velqo::gui::components::selectRandomisableParameters (mask, parameters, anchor);
    }

    void fadeInRandomisableParameters() override { velqo::gui::components::fadeInRandomisableParameters (mask, parameters); }

    // Declared before randomiser because members are built in this order and the randomiser is
    // constructed from this reference.
    ParameterManager& parameters;
    ParameterRandomiser randomiser;
    SelectionMask mask;
};

class RandomiserProduct final : public velqo::test::TestProduct
{
public:
    // The base class wants the finished setup as its argument, so a lambda called on the spot
    // fills it in; the constructor body would run too late.
    RandomiserProduct() : TestProduct ([] {
                              velqo::test::TestProductSetup setup;
                              setup.withParameters = true;
                              return setup;
                          }())
    {
    }

    // Read when the editor is created, so a test has to change it before that. With false the
    // product gets a generic editor, which is no SelectionMaskOwner.
    bool framework = true;

    juce::AudioProcessorEditor* createEditor() override
    {
        if (framework)
            return new RandomiserEditor (*this);
        return new juce::GenericAudioProcessorEditor (*this);
    }
};

class ParameterRandomiserTest : public velqo::test::SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        product = std::make_unique<RandomiserProduct>();
    }

    void TearDown() override
    {
        widgets.clear();
        // The processor keeps a pointer to its active editor and has to be told before that editor
        // is deleted. The editor in turn holds references into the product, so the product goes
        // last.
        if (editor != nullptr)
            product->editorBeingDeleted (editor.get()); // as a host's wrapper does
        editor.reset();
        product.reset();
        SkinTest::TearDown();
    }

    // Opens the editor and takes ownership of it, once per test. A second call would get the same
    // active editor back from createEditorIfNeeded, and resetting the pointer to the object it
    // already holds would delete it. The cast throws for the generic editor.
    RandomiserEditor& openEditor()
    {
        jassert (editor == nullptr);
        editor.reset (product->createEditorIfNeeded());
        return dynamic_cast<RandomiserEditor&> (*editor);
    }

    ParameterManager& manager() { return product->getParameterManager(); }
    juce::UndoManager& undo() { return product->getUndoManager(); }

    /** A widget of the editor showing a parameter (none for a void id) whose
        randomiser records the amounts it is called with. */
    juce::Component& addWidget (juce::Rectangle<int> bounds, const juce::var& parameterId, bool randomisable = true)
    {
        // The component lives on the heap, so the returned reference stays valid when the vector
        // grows.
        auto& widget = *widgets.emplace_back (std::make_unique<juce::Component>());
        velqo::gui::utilities::setParameterProperty (widget, parameterId);
        velqo::gui::utilities::setRandomisable (widget, randomisable);
        widget.getProperties().set (velqo::randomiser, juce::var (juce::var::NativeFunction {
            [this] (const juce::var::NativeFunctionArgs& args) {
                amounts.push_back (static_cast<double> (args.arguments[0]));
                return juce::var();
            } }));
        // The mask fills the editor from its origin, so the same coordinates serve for placing a
        // widget and for clicking on it through the mask.
        widget.setBounds (bounds);
        editor->addAndMakeVisible (widget);
        // The widget was just added above the mask, so the mask is raised again; false leaves the
        // keyboard focus alone.
        openedEditor().mask.toFront (false);
        return widget;
    }

    // The position is in the target's own coordinates and also serves as the mouse-down position.
    // A drag therefore shows in the dragged flag alone, not in a distance from the start.
    juce::MouseEvent event (juce::Component& target, juce::Point<float> position, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, position, now, 1, dragged };
    }

    // Calls the handlers directly, so neither the mask's hit test nor its visibility has a say in
    // whether the click arrives.
    void clickOnMask (juce::Point<float> position)
    {
        auto& mask = openedEditor().mask;
        mask.mouseDown (event (mask, position));
        mask.mouseUp (event (mask, position));
    }

    RandomiserEditor& openedEditor() { return dynamic_cast<RandomiserEditor&> (*editor); }

    velqo::test::ScopedAppDataFolder folder;
    std::unique_ptr<RandomiserProduct> product;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    // Filled by the widgets' functions in the order they are called; a test clears it to count the
    // calls of one click.
    std::vector<double> amounts;
};

TEST_F (ParameterRandomiserTest, ButtonsLieSideBySideAndTheSelectButtonAtTheRightEnd)
{
    struct Case
    {
        int width, height;
        int gentleX, randomiseX, strongX, strongWidth, selectX, selectWidth;
    };

    auto& randomiser = openEditor().randomiser;

    // With enough room each button is a square of the component's height: at 200 by 40 they start
    // at 0, 40 and 80, and the select button at 200 - 40 = 160. At width 100 the strong button
    // gets the remaining 20 pixels and the select button none. At width 20 the gentle button takes
    // everything and the others start at 20.
    for (const auto& c : { Case { 200, 40, 0, 40, 80, 40, 160, 40 },
                           Case { 160, 40, 0, 40, 80, 40, 120, 40 },
                           Case { 100, 40, 0, 40, 80, 20, 100, 0 },
                           Case { 20, 40, 0, 20, 20, 0, 20, 0 } })
    {
        randomiser.setSize (c.width, c.height);

        EXPECT_EQ (randomiser.getGentleButton().getBounds(), juce::Rectangle<int> (c.gentleX, 0, std::min (c.width, c.height), c.height)) << c.width;
        EXPECT_EQ (randomiser.getRandomiseButton().getX(), c.randomiseX) << c.width;
        EXPECT_EQ (randomiser.getStrongButton().getBounds(), juce::Rectangle<int> (c.strongX, 0, c.strongWidth, c.height)) << c.width;
        EXPECT_EQ (randomiser.getSelectButton().getBounds(), juce::Rectangle<int> (c.selectX, 0, c.selectWidth, c.height)) << c.width;
    }
}

TEST_F (ParameterRandomiserTest, EachRandomiseButtonPassesItsAmountToTheFlaggedWidgets)
{
    auto& opened = openEditor();
    addWidget ({ 10, 50, 40, 40 }, "Gain");
    addWidget ({ 60, 50, 40, 40 }, "Mode");
    manager().setRandomisable ("Gain", true);

    struct Case
    {
        velqo::gui::components::ImageButton* button;
        double amount;
    };

    // The amounts are float literals widened to double: 0.1f becomes about 0.1000000015. Written
    // as 0.1 the expected value would differ from a passed float by more than EXPECT_DOUBLE_EQ
    // allows.
    for (const auto& [button, amount] : { Case { &opened.randomiser.getGentleButton(), 0.1f },
                                          Case { &opened.randomiser.getRandomiseButton(), 0.33f },
                                          Case { &opened.randomiser.getStrongButton(), 1.0f } })
    {
        amounts.clear();
        button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_EQ (amounts.size(), 1u) << amount; // only Gain takes part
        EXPECT_DOUBLE_EQ (amounts[0], amount);
    }
}

TEST_F (ParameterRandomiserTest, TheSelectButtonStartsASelectionWithItsDoneButtonOverIt)
{
    auto& opened = openEditor();
    auto& gain = addWidget ({ 10, 50, 40, 40 }, "Gain");
    addWidget ({ 60, 50, 40, 40 }, "Switch");
    addWidget ({ 110, 50, 40, 40 }, {}); // randomisable but shows no parameter
    addWidget ({ 160, 50, 40, 40 }, "Mode", false);
    // Flagged before the selection starts, so that its entry begins as selected while the other
    // two do not.
    manager().setRandomisable ("Switch", true);

    auto& select = opened.randomiser.getSelectButton();
    select.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    auto& mask = opened.mask;
    ASSERT_EQ (mask.getMode(), Mode::selection);
    // The select button starts at 120 in a randomiser placed at 200, so the done button is
    // expected at x 320 in the mask, 40 pixels square.
    EXPECT_EQ (mask.getDoneButton().getBounds(), mask.getLocalArea (&select, select.getLocalBounds()));
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 0); // a fresh undo step

    const auto& entries = mask.getEntries();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].component, &gain);
    EXPECT_FALSE (entries[0].selected);
    EXPECT_TRUE (entries[1].selected);
    EXPECT_FALSE (entries[2].selected);

    // A ValueTree refers to shared data. Without the copy the state would be compared with itself
    // and the check could not fail.
    const auto before = product->getAudioParameterValueTree().getState().createCopy();
    clickOnMask ({ 120.0f, 60.0f }); // the widget without a parameter
    EXPECT_TRUE (product->getAudioParameterValueTree().getState().isEquivalentTo (before));

    clickOnMask ({ 20.0f, 60.0f });
    clickOnMask ({ 70.0f, 60.0f });
    EXPECT_TRUE (manager().isRandomisable ("Gain"));
    EXPECT_FALSE (manager().isRandomisable ("Switch"));

    // Every click of the selection is one undo step.
    undo().undo();
    EXPECT_FALSE (manager().isRandomisable ("Gain"));
    EXPECT_TRUE (manager().isRandomisable ("Switch"));

    mask.getDoneButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (mask.getMode(), Mode::idle);
}

TEST_F (ParameterRandomiserTest, ADragInTheSelectionKeepsTheWidgetsFlag)
{
    auto& opened = openEditor();
    addWidget ({ 10, 50, 40, 40 }, "Gain");
    opened.randomiser.getSelectButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    auto& mask = opened.mask;
    // Press and release are on the same widget, 15 pixels apart, so the dragged flag is what must
    // keep the release from toggling it.
    mask.mouseDown (event (mask, { 20.0f, 60.0f }));
    mask.mouseDrag (event (mask, { 35.0f, 60.0f }, true));
    mask.mouseUp (event (mask, { 35.0f, 60.0f }, true));

    EXPECT_FALSE (manager().isRandomisable ("Gain"));
    EXPECT_FALSE (mask.getEntries().at (0).selected);
}

TEST_F (ParameterRandomiserTest, HoveringShowsTheFlaggedWidgetsUnlessASelectionRuns)
{
    auto& opened = openEditor();
    auto& gain = addWidget ({ 10, 50, 40, 40 }, "Gain");
    addWidget ({ 60, 50, 40, 40 }, "Mode");
    manager().setRandomisable ("Gain", true);
    auto& select = opened.randomiser.getSelectButton();
    auto& mask = opened.mask;

    select.mouseEnter (event (select, { 2.0f, 2.0f }));
    // A highlight lists the unflagged widgets too; the flag decides which entries are selected.
    ASSERT_EQ (mask.getMode(), Mode::highlight);
    ASSERT_EQ (mask.getEntries().size(), 2u);
    EXPECT_EQ (mask.getEntries()[0].component, &gain);
    EXPECT_TRUE (mask.getEntries()[0].selected);
    EXPECT_FALSE (mask.getEntries()[1].selected);
    EXPECT_FALSE (mask.hitTest (20, 60)); // the mouse passes through

    select.mouseExit (event (select, { 2.0f, 2.0f }));
    EXPECT_EQ (mask.getMode(), Mode::idle);
    EXPECT_FALSE (mask.isVisible());

    // Once a selection runs, entering the button must not turn it into a highlight and leaving
    // must not end it.
    select.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    select.mouseEnter (event (select, { 2.0f, 2.0f }));
    select.mouseExit (event (select, { 2.0f, 2.0f }));
    EXPECT_EQ (mask.getMode(), Mode::selection);
    EXPECT_TRUE (mask.isVisible());
}

TEST_F (ParameterRandomiserTest, WithoutAFrameworkEditorTheButtonsDoNothing)
{
    product->framework = false;
    // openEditor would throw here, because its cast expects the framework's editor.
    editor.reset (product->createEditorIfNeeded());
    // This randomiser has no parent, and the product's active editor offers no mask, so each call
    // below must simply return.
    ParameterRandomiser randomiser (manager());
    randomiser.setSize (160, 40);
    auto& select = randomiser.getSelectButton();

    select.mouseEnter (event (select, { 2.0f, 2.0f }));
    select.triggerClick();
    randomiser.getStrongButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    select.mouseExit (event (select, { 2.0f, 2.0f }));

    EXPECT_FALSE (manager().isRandomisable ("Gain"));
}
} // namespace
