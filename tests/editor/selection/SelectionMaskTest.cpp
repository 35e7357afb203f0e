/*
 * Drives a SelectionMask directly, over a root component with simple widgets instead of an editor
 * with parameters. A widget's "pick" property decides whether it becomes an entry, and the change
 * callback appends to a list that the tests read back. Mouse events go straight to the mask's
 * handlers and painting goes into an image, so a test controls position, time and order itself.
 * Widgets are added before a selection begins, so that they are among its entries. The dispatch
 * loop is run where a posted click or relayout has to arrive.
 */
#include "editor/selection/SelectionMask.h"
#include "gui/SkinTestSupport.h"
#include "core/parameters/RangedValueNodes.h"
#include "gui/components/Slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using velqo::gui::components::SelectionMask;
using Mode = SelectionMask::Mode;

namespace
{
/** An editor-sized parent with widgets marked selectable by their
    "pick" property, the mask on top, and every change reported recorded. */
class SelectionMaskTest : public velqo::test::SkinTest
{
protected:
    // The arguments of one call of the change callback. The component is compared by address and
    // not dereferenced, so it may already be deleted.
    struct Change
    {
        juce::Component* component;
        bool selected;
        float depth;
    };

    void SetUp() override
    {
        SkinTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, where
        // resetting the empty mask pointer is harmless.
        ASSERT_TRUE (velqo::gui::loadSkins().wasOk());
        root.setSize (400, 300);
        mask = std::make_unique<SelectionMask>();
        root.addChildComponent (*mask);
        // The mask fills the root from its origin, so root and mask coordinates are the same in
        // the tests.
        mask->setBounds (root.getLocalBounds());
        anchor.setBounds (360, 0, 30, 30);
        root.addAndMakeVisible (anchor);
    }

    void TearDown() override
    {
        // The mask's entries refer to the widgets, so the mask goes before them.
        mask.reset();
        widgets.clear();
        SkinTest::TearDown();
    }

    // Bounds are relative to the parent, which is the root when none is given. The reference stays
    // valid as the vector grows, since the widget itself is on the heap.
    juce::Component& addWidget (juce::Rectangle<int> bounds, bool selectable = true, juce::Component* parent = nullptr)
    {
        auto& widget = *widgets.emplace_back (std::make_unique<juce::Component>());
        widget.getProperties().set ("pick", selectable);
        widget.setBounds (bounds);
        (parent != nullptr ? *parent : root).addAndMakeVisible (widget);
        return widget;
    }

    // A component without the property, such as the anchor, counts as not selectable.
    static bool isPickable (const juce::Component& c) { return static_cast<bool> (c.getProperties().getWithDefault ("pick", false)); }

    // Begins a selection whose changes are recorded in order. Without isSelected, no entry starts
    // selected; without withDepth, the mask gets an empty depth function and shows no depths. A
    // container limits the area in which the selection takes the mouse.
    void beginSelection (bool withDepth, std::function<bool (const juce::Component&)> isSelected = {}, float depth = 0.5f,
                         juce::Component* container = nullptr)
    {
        // The depth lambda is wrapped in a DepthFunction explicitly because the conditional needs
        // one type for both branches, and a bare lambda has none in common with nullptr.
        mask->beginSelection (isPickable,
                              isSelected ? isSelected : [] (const juce::Component&) { return false; },
                              withDepth ? SelectionMask::DepthFunction ([depth] (const juce::Component&) { return depth; }) : nullptr,
                              [this] (juce::Component* c, bool selected, float d) { changes.push_back ({ c, selected, d }); },
                              anchor,
                              container);
    }

    /** A mouse event on the mask at a position; a drag when `dragged`. */
    juce::MouseEvent event (juce::Point<float> position, bool dragged = false, juce::Time time = juce::Time::getCurrentTime())
    {
        // The given time is both the event's and the mouse-down time, so an earlier one stands for
        // a button that has been held since then. The position is likewise its own start position.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 mask.get(), mask.get(), time, position, time, 1, dragged };
    }

    void click (juce::Point<float> position)
    {
        mask->mouseDown (event (position));
        mask->mouseUp (event (position));
    }

    // Calls paint directly, which draws the mask's own content without its child components. The
    // image starts out transparent, so the colour and alpha of each pixel come from the mask
    // alone.
    juce::Image paintMask()
    {
        juce::Image image (juce::Image::ARGB, mask->getWidth(), mask->getHeight(), true);
        juce::Graphics g (image);
        mask->paint (g);
        return image;
    }

    // Throws when there is no such entry, so that the test fails at once instead of reading an
    // unrelated one.
    const SelectionMask::Entry& entryOf (const juce::Component& c)
    {
        for (const auto& entry : mask->getEntries())
            if (entry.component == &c)
                return entry;
        throw std::out_of_range ("no entry");
    }

    juce::Component root, anchor;
    std::unique_ptr<SelectionMask> mask;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::vector<Change> changes;
};

TEST_F (SelectionMaskTest, ModesFollowTheBeginAndEndCalls)
{
    addWidget ({ 10, 50, 40, 40 });
    EXPECT_EQ (mask->getMode(), Mode::idle);
    EXPECT_FALSE (mask->isVisible());

    // The same predicate serves twice, so each selectable widget is also shown as selected; the
    // empty last argument means no depths.
    mask->beginHighlight (isPickable, isPickable, {});
    EXPECT_EQ (mask->getMode(), Mode::highlight);
    EXPECT_TRUE (mask->isVisible());
    EXPECT_FALSE (mask->getDoneButton().isVisible());

    // A selection takes over a highlight; a highlight never interrupts a selection.
    beginSelection (false);
    EXPECT_EQ (mask->getMode(), Mode::selection);
    EXPECT_TRUE (mask->getDoneButton().isVisible());
    EXPECT_EQ (mask->getDoneButton().getBounds(), anchor.getBounds());

    // Neither call may disturb the running selection, as happens when the mouse enters and leaves
    // the select button meanwhile.
    mask->beginHighlight (isPickable, isPickable, {});
    mask->endHighlight();
    EXPECT_EQ (mask->getMode(), Mode::selection);
    EXPECT_TRUE (mask->isVisible());

    mask->endSelection();
    EXPECT_EQ (mask->getMode(), Mode::idle);
    EXPECT_FALSE (mask->isVisible());

    // Begins again on the same mask, to check that the done button ends a selection just as
    // endSelection does.
    beginSelection (false);
    mask->getDoneButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (mask->getMode(), Mode::idle);
    EXPECT_FALSE (mask->isVisible());
}

TEST_F (SelectionMaskTest, EntriesAreTheSelectableComponentsInPreOrder)
{
    auto& outer = addWidget ({ 10, 50, 100, 100 });
    // Placed at (10, 10) inside the outer widget at (10, 50), hence at (20, 60) in the mask.
    auto& inner = addWidget ({ 10, 10, 20, 20 }, true, &outer);
    addWidget ({ 200, 50, 40, 40 }, false);
    auto& last = addWidget ({ 300, 200, 40, 40 });

    beginSelection (false, [&] (const juce::Component& c) { return &c == &last; });

    const auto& entries = mask->getEntries();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].component, &outer);
    EXPECT_EQ (entries[1].component, &inner);
    EXPECT_EQ (entries[2].component, &last);
    EXPECT_EQ (entries[1].area, juce::Rectangle<int> (20, 60, 20, 20)); // in the mask's coordinates
    EXPECT_FALSE (entries[0].selected);
    EXPECT_TRUE (entries[2].selected);
    EXPECT_FLOAT_EQ (entries[0].depth, 0.5f); // no depth function
}

TEST_F (SelectionMaskTest, AKnobIsPickedByACentredSquareOfItsFace)
{
    juce::UndoManager undo;
    velqo::gui::components::Slider knob (velqo::utilities::createUnitRangedValueNode ("level", 0.5f),
                                         velqo::gui::components::Slider::Style::knob, "knob_primary", undo);
    knob.getProperties().set ("pick", true);
    // The shorter side, 41, sets the size of the square. The odd height gives fractions that round
    // both ways: (60 - 26.65) / 2 puts the left edge at 116.675, rounded up to 117, while the top
    // at 107.175 is rounded down to 107.
    knob.setBounds (100, 100, 60, 41);
    root.addAndMakeVisible (knob);

    beginSelection (false);

    // side = 0.65 x 41 = 26.65, at (100 + 16.675, 100 + 7.175), rounded.
    EXPECT_EQ (entryOf (knob).area, juce::Rectangle<int> (117, 107, 27, 27));
    // The knob is local and would be gone before TearDown, so the mask that refers to it has to be
    // destroyed here.
    mask.reset();
}

TEST_F (SelectionMaskTest, HitTestTakesOnlyTheSelectionAreaInSelection)
{
    addWidget ({ 10, 50, 40, 40 });
    auto& board = addWidget ({ 0, 200, 400, 100 }, false);

    EXPECT_TRUE (mask->hitTest (5, 5)); // idle

    // A highlight lets the mouse through everywhere, on a widget as well as beside it.
    mask->beginHighlight (isPickable, isPickable, {});
    EXPECT_FALSE (mask->hitTest (5, 5));
    EXPECT_FALSE (mask->hitTest (20, 60));
    mask->endHighlight();

    beginSelection (false, {}, 0.5f, &board);
    // The area spans the mask's width and ends 2 pixels above the container: 200 - 2 = 198.
    EXPECT_EQ (mask->getSelectionArea(), juce::Rectangle<float> (0.0f, 0.0f, 400.0f, 198.0f));

    struct Case
    {
        int x, y;
        bool taken;
    };

    // The right and bottom edges lie outside the area: x 399 is taken and 400 is not, y 197 is
    // taken and 198 is not.
    for (const auto [x, y, taken] : { Case { 0, 0, true }, Case { 399, 197, true }, Case { 400, 10, false },
                                      Case { 10, 198, false }, Case { 10, 250, false } })
        EXPECT_EQ (mask->hitTest (x, y), taken) << x << "," << y;
}

TEST_F (SelectionMaskTest, AContainerAboveTheTopLeavesAnEmptyArea)
{
    // Two pixels above a container at y -40 would mean a height of -42, so the height must stop at
    // zero and no point may be taken.
    auto& board = addWidget ({ 0, -40, 400, 20 }, false);
    beginSelection (false, {}, 0.5f, &board);

    EXPECT_GE (mask->getSelectionArea().getHeight(), 0.0f);
    EXPECT_FALSE (mask->hitTest (10, 10));
}

TEST_F (SelectionMaskTest, AClickTogglesAndReportsAtOnce)
{
    auto& widget = addWidget ({ 10, 50, 40, 40 });
    beginSelection (false);

    click ({ 20.0f, 60.0f });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].component, &widget);
    EXPECT_TRUE (changes[0].selected);
    EXPECT_TRUE (entryOf (widget).selected);

    click ({ 20.0f, 60.0f });
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_FALSE (changes[1].selected);

    click ({ 200.0f, 200.0f }); // on no entry
    EXPECT_EQ (changes.size(), 2u);
}

TEST_F (SelectionMaskTest, ADragNeverToggles)
{
    auto& widget = addWidget ({ 10, 50, 40, 40 });
    beginSelection (false);

    mask->mouseDown (event ({ 20.0f, 60.0f }));
    // The drag is reported even though this selection has no depth function, and the release adds
    // no second report.
    mask->mouseDrag (event ({ 30.0f, 60.0f }, true));
    mask->mouseUp (event ({ 30.0f, 60.0f }, true));

    EXPECT_FALSE (entryOf (widget).selected);
    // The drag reported the widget's unchanged selection with its new depth.
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_FALSE (changes[0].selected);
}

TEST_F (SelectionMaskTest, TheOuterOfTwoOverlappingEntriesTakesTheClick)
{
    auto& outer = addWidget ({ 10, 50, 100, 100 });
    auto& inner = addWidget ({ 10, 10, 20, 20 }, true, &outer);
    beginSelection (false);

    // The point lies in the outer area, 10 to 110 by 50 to 150, and in the inner, 20 to 40 by 60
    // to 80. The outer entry comes first in pre-order and wins, although the inner widget is the
    // child drawn on top.
    click ({ 25.0f, 65.0f }); // inside both

    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].component, &outer);
    EXPECT_TRUE (entryOf (outer).selected);
    EXPECT_FALSE (entryOf (inner).selected);
}

TEST_F (SelectionMaskTest, DepthAreaGrowsSmallWidgetsToAHundredScaledPixels)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> widget, depthArea;
    };

    // The limit is 100 times the scale, and a widget with either side at or above it keeps its own
    // bounds. Otherwise the area is a square around the widget's centre: 40 by 20 at (100, 100)
    // has its centre at (120, 110), and 50 less each way gives (70, 60). At scale 0.7 the side is
    // 70, so the centre (120, 130) gives (85, 95).
    for (const auto& [scale, bounds, expected] :
         { Case { 1.0f, { 100, 100, 40, 20 }, { 70, 60, 100, 100 } },
           Case { 1.0f, { 100, 100, 99, 99 }, { 99, 99, 100, 100 } }, // integer halves: 100 + 49 - 50
           Case { 1.0f, { 100, 100, 120, 20 }, { 100, 100, 120, 20 } },
           Case { 1.0f, { 100, 100, 20, 100 }, { 100, 100, 20, 100 } },
           Case { 0.7f, { 100, 100, 40, 60 }, { 85, 95, 70, 70 } },
           Case { 2.0f, { 50, 50, 150, 150 }, { 25, 25, 200, 200 } } })
    {
        velqo::gui::storeGUIScale (scale);
        // JUCE calls resized only when the size really changes, so the width goes to 401 first and
        // then back.
        mask->setBounds (root.getLocalBounds().withWidth (401)); // resized reads the scale
        mask->setBounds (root.getLocalBounds());
        widgets.clear();
        addWidget (bounds);
        beginSelection (true);

        const auto& entry = mask->getEntries().at (0);
        EXPECT_EQ (mask->getDepthArea (entry), expected) << scale << " " << bounds.toString();
    }
}

TEST_F (SelectionMaskTest, DragSetsTheDepthAlongTheLongerSide)
{
    // The depth is 2t - 1 for a wide widget and 1 - 2t for a tall one, with t kept within 0 to 1.
    // Wide, x 151: t = (152 - 2) / 200 = 0.75, depth 0.5. Tall, y 101: t = (102 - 52) / 200 =
    // 0.25, depth 0.5. At x 390 t would be 1.94 and stops at 1. The side of 202 is above the 100
    // pixel limit at scale 1, so the depth area is the widget itself.
    struct Case
    {
        juce::Rectangle<int> widget;
        juce::Point<float> to;
        float depth;
    };

    // Wide: t = ((x + 1) - (x0 + 2)) / (w - 2); tall: upwards is positive.
    for (const auto& [bounds, to, depth] :
         { Case { { 0, 100, 202, 20 }, { 1.0f, 110.0f }, -1.0f },
           Case { { 0, 100, 202, 20 }, { 101.0f, 110.0f }, 0.0f },
           Case { { 0, 100, 202, 20 }, { 151.0f, 110.0f }, 0.5f },
           Case { { 0, 100, 202, 20 }, { 390.0f, 110.0f }, 1.0f },
           Case { { 100, 50, 20, 202 }, { 110.0f, 151.0f }, 0.0f },
           Case { { 100, 50, 20, 202 }, { 110.0f, 101.0f }, 0.5f },
           Case { { 100, 50, 20, 202 }, { 110.0f, 299.0f }, -1.0f } })
    {
        widgets.clear();
        changes.clear();
        auto& widget = addWidget (bounds);
        beginSelection (true);

        // The press picks the entry and the drag keeps to it, even at x 390, far outside the
        // widget. One report is expected, so the press alone reports nothing.
        mask->mouseDown (event (bounds.getCentre().toFloat()));
        mask->mouseDrag (event (to, true));

        EXPECT_NEAR (entryOf (widget).depth, depth, 1.0e-5f) << bounds.toString() << " to " << to.toString();
        ASSERT_EQ (changes.size(), 1u);
        EXPECT_NEAR (changes[0].depth, depth, 1.0e-5f);
    }
}

TEST_F (SelectionMaskTest, ALongPressSelectsOnlyWhenDepthsAreShown)
{
    // The hold limit lies between 150 and 251 milliseconds. Without depths, even 400 milliseconds
    // must not select.
    struct Case
    {
        bool withDepth;
        int heldMilliseconds;
        bool selects;
    };

    for (const auto [withDepth, held, selects] : { Case { true, 251, true }, Case { true, 150, false }, Case { false, 400, false } })
    {
        widgets.clear();
        changes.clear();
        auto& widget = addWidget ({ 10, 50, 40, 40 });
        beginSelection (withDepth);

        // The press is dated back instead of waiting. No release follows, so the widget must be
        // selected while the button is still down, and no later than the end of the paint.
        mask->mouseDown (event ({ 20.0f, 60.0f }, false, juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (held)));
        paintMask();

        EXPECT_EQ (entryOf (widget).selected, selects) << withDepth << " " << held;
        EXPECT_EQ (changes.size(), selects ? 1u : 0u);
        if (selects)
        {
            EXPECT_TRUE (changes[0].selected);
        }
    }
}

TEST_F (SelectionMaskTest, WithoutWidgetsTheAreaAndTheDoneFrameStillShow)
{
    mask->setBounds (root.getLocalBounds());
    beginSelection (false);
    ASSERT_TRUE (mask->getEntries().empty());

    // The anchor covers 360 to 390 by 0 to 30, so (360, 15) is the middle of its left edge, while
    // (200, 150) is plain darkened area.
    const auto image = paintMask();
    EXPECT_GT (image.getPixelAt (200, 150).getAlpha(), 150);                  // the darkened area
    EXPECT_GT (image.getPixelAt (360, 15).getRed(), image.getPixelAt (200, 150).getRed()); // the Done frame's left edge
}

TEST_F (SelectionMaskTest, ADepthOfOneHundredthDrawsNoBar)
{
    struct Case
    {
        float depth;
        bool bar;
    };

    for (const auto [depth, bar] : { Case { 0.01f, false }, Case { -0.01f, false }, Case { 0.5f, true }, Case { -0.5f, true } })
    {
        widgets.clear();
        addWidget ({ 100, 100, 100, 40 });
        // isPickable also serves as the selected test, so the widget starts out selected with the
        // depth of the case.
        beginSelection (true, isPickable, depth);

        const auto image = paintMask();
        // A positive bar reaches right of the centre, a negative one left; inside, away from the sign.
        const auto sample = image.getPixelAt (depth > 0.0f ? 165 : 135, 105);
        // A positive bar shows as more green than red, a negative one as more red than green. The
        // margin of 40 keeps a slight tint from counting as a bar.
        const auto barColour = depth > 0.0f ? sample.getGreen() : sample.getRed();
        const auto otherColour = depth > 0.0f ? sample.getRed() : sample.getGreen();
        EXPECT_EQ (barColour > otherColour + 40, bar) << depth << " " << sample.toDisplayString (true);
    }
}

TEST_F (SelectionMaskTest, ADeletedAnchorIsForgotten)
{
    auto doomed = std::make_unique<juce::Component>();
    root.addAndMakeVisible (*doomed);
    // The depth and change functions are left empty, and no container limits the area.
    mask->beginSelection (isPickable, isPickable, {}, {}, *doomed, nullptr);
    doomed.reset();

    // Painting, resizing and the relayout that resizing posts are each run with the anchor gone;
    // the selection must carry on without it.
    paintMask();
    mask->setBounds (0, 0, 300, 200);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (mask->getMode(), Mode::selection);
}

TEST_F (SelectionMaskTest, AWidgetDeletedDuringTheSelectionTakesNoClicks)
{
    addWidget ({ 10, 50, 40, 40 });
    auto& kept = addWidget ({ 10, 50, 80, 80 });
    beginSelection (true);
    // The mask is not told of the deletion, so its first entry now stands for a widget that no
    // longer exists.
    widgets.erase (widgets.begin()); // the outer, first entry

    // The drag gives the first of the two reports expected below, with the selection unchanged;
    // the click after it gives the second and selects the kept widget.
    mask->mouseDown (event ({ 20.0f, 60.0f }));
    mask->mouseDrag (event ({ 25.0f, 60.0f }, true));
    mask->mouseUp (event ({ 25.0f, 60.0f }, true));
    click ({ 20.0f, 60.0f });
    paintMask();
    mask->setBounds (0, 0, 300, 200);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The click reached the entry below the one that is gone.
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_EQ (changes.back().component, &kept);
    EXPECT_TRUE (changes.back().selected);
}

TEST_F (SelectionMaskTest, TheRelayoutPostedByResizedIsDroppedWithTheMask)
{
    // A real change of size, from 400 by 300, so resized runs and posts its relayout before the
    // mask is deleted.
    mask->setBounds (0, 0, 200, 100);
    mask.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // must not reach the deleted mask
    SUCCEED();
}
} // namespace
