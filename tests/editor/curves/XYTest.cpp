/*
 * Drives the two-axis pad with synthetic mouse events and checks what comes out: its value, the
 * host parameters or trees behind it, gesture counts, undo steps and the modulated position. Tests
 * build their pad with makeHostPad, bound to two host parameters, or makeTreePad, bound to two
 * value trees and an undo manager. Both go through prepare, which sets the size that pixelOf
 * relies on and records the pad's callbacks in changes and drags. The mouse handlers are called
 * directly, so no real pointer is involved.
 */
#include "WidgetFixture.h"

#include "core/parameters/RangedValueNodes.h"
#include "editor/curves/XY.h"
#include "gui/utilities/ComponentProperties.h"

using velqo::gui::components::XY;
using velqo::test::GestureCounter;
using velqo::test::WidgetFixture;

namespace
{
/** A 116 x 116 pad at scale 1: the area is (8, 8, 100, 100), so a pixel is 0.01. */
juce::Point<float> pixelOf (float x, float y)
{
    // Pixels grow downwards while the pad's y grows upwards, hence the 1 - y: (0.25, 0.75) gives 8
    // + 25 = 33 for x and 8 + 100 * 0.25 = 33 for y.
    return { 8.0f + 100.0f * x, 8.0f + 100.0f * (1.0f - y) };
}

class XYTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    std::unique_ptr<XY> makeHostPad()
    {
        auto pad = std::make_unique<XY> (std::pair { &parameters.get ("gain"), &parameters.get ("steps") });
        prepare (*pad);
        return pad;
    }

    std::unique_ptr<XY> makeTreePad()
    {
        auto pad = std::make_unique<XY> (std::pair { treeX, treeY }, &undoManager);
        prepare (*pad);
        return pad;
    }

    // pixelOf holds only for these bounds, because the pad insets its area by 8 pixels on each
    // side. The callbacks capture the fixture, so a pad must not outlive it; the tests keep it in
    // a local, which is destroyed first.
    void prepare (XY& pad)
    {
        useLookAndFeel (pad);
        pad.setBounds (0, 0, 116, 116);
        pad.onValueChange = [this] (XY*, juce::Point<float> position) { changes.push_back (position); };
        pad.onDragChange = [this] (bool dragging) { drags.push_back (dragging); };
    }

    static void press (XY& pad, juce::Point<float> at) { pad.mouseDown (mouseEvent (pad, at)); }
    static void drag (XY& pad, juce::Point<float> at) { pad.mouseDrag (mouseEvent (pad, at)); }
    static void release (XY& pad, juce::Point<float> at) { pad.mouseUp (mouseEvent (pad, at)); }

    velqo::test::TestParameters parameters;
    juce::UndoManager undoManager;
    juce::ValueTree treeX = velqo::utilities::createUnitRangedValueNode ("macro2dx", 0.5f);
    juce::ValueTree treeY = velqo::utilities::createUnitRangedValueNode ("macro2dy", 0.5f);
    std::vector<juce::Point<float>> changes;
    std::vector<bool> drags;
};

struct ClampCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    juce::Point<float> mouse;
    juce::Point<float> expected;
};

class XYClampTest : public XYTest, public ::testing::WithParamInterface<ClampCase>
{
};

TEST_P (XYClampTest, ADragMapsThePointerIntoTheAreaAndClampsAtItsEdges)
{
    auto pad = makeHostPad();
    press (*pad, pixelOf (0.5f, 0.5f));
    drag (*pad, GetParam().mouse);

    EXPECT_NEAR (pad->getValue().x, GetParam().expected.x, 1.0e-6f);
    EXPECT_NEAR (pad->getValue().y, GetParam().expected.y, 1.0e-6f);
    EXPECT_NEAR (parameters.get ("gain").getValue(), GetParam().expected.x, 1.0e-6f);
    release (*pad, GetParam().mouse);
}

// The pixel positions are mapped back by hand: belowArea has y = 1 - (150 - 8) / 100 = -0.42,
// which clamps to 0, and aboveArea has y = 1 - (-40 - 8) / 100 = 1.48, which clamps to 1.
INSTANTIATE_TEST_SUITE_P (Positions, XYClampTest,
                          ::testing::Values (ClampCase { "inside", pixelOf (0.25f, 0.75f), { 0.25f, 0.75f } },
                                             ClampCase { "leftOfArea", { 2.0f, 58.0f }, { 0.0f, 0.5f } },
                                             ClampCase { "belowArea", { 58.0f, 150.0f }, { 0.5f, 0.0f } },
                                             ClampCase { "rightOfArea", { 300.0f, 58.0f }, { 1.0f, 0.5f } },
                                             ClampCase { "aboveArea", { 58.0f, -40.0f }, { 0.5f, 1.0f } },
                                             ClampCase { "farCorner", { -500.0f, -500.0f }, { 0.0f, 1.0f } }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (XYTest, APressNearThePreviousPressKeepsTheHandleButTheDragMovesIt)
{
    auto pad = makeHostPad();
    press (*pad, pixelOf (0.3f, 0.3f));
    release (*pad, pixelOf (0.3f, 0.3f));
    // Moves the handle away from the pressed point, so that a handle left alone can be told from
    // one that jumped to the pointer.
    pad->setValue ({ 0.6f, 0.6f });
    changes.clear();

    // The offset is about 1.41 pixels long, inside the limit of 2. A jump would have given about
    // (0.31, 0.29).
    press (*pad, pixelOf (0.3f, 0.3f) + juce::Point<float> (1.0f, 1.0f));
    EXPECT_EQ (pad->getValue(), juce::Point<float> (0.6f, 0.6f)) << "within 2 pixels of the last press";
    EXPECT_TRUE (changes.empty());

    drag (*pad, pixelOf (0.4f, 0.2f));
    EXPECT_NEAR (pad->getValue().x, 0.4f, 1.0e-6f);
    EXPECT_NEAR (pad->getValue().y, 0.2f, 1.0e-6f);
    ASSERT_EQ (changes.size(), 1u);

    // A drag onto the very same values writes nothing and calls nothing.
    GestureCounter counter (parameters.get ("gain"));
    drag (*pad, pixelOf (0.4f, 0.2f));
    EXPECT_EQ (changes.size(), 1u);
    EXPECT_EQ (counter.changes, 0);
    release (*pad, pixelOf (0.4f, 0.2f));
    // The list was not cleared, so it starts with the first press and release. Both later drags
    // report true, even the one that changed no value.
    EXPECT_EQ (drags, (std::vector<bool> { true, false, true, true, true, false }));
}

TEST_F (XYTest, HostGesturesPairOnBothAxesAndADoubleClickCentresOnce)
{
    auto pad = makeHostPad();
    GestureCounter gainGestures (parameters.get ("gain")), stepGestures (parameters.get ("steps"));

    press (*pad, pixelOf (0.1f, 0.9f));
    drag (*pad, pixelOf (0.2f, 0.8f));
    EXPECT_EQ (gainGestures.begins, 1);
    EXPECT_EQ (gainGestures.ends, 0);
    release (*pad, pixelOf (0.2f, 0.8f));
    EXPECT_EQ (gainGestures.ends, 1);
    EXPECT_EQ (stepGestures.begins, 1);
    EXPECT_EQ (stepGestures.ends, 1);

    changes.clear();
    drags.clear();
    // Called without a press or release around it, so the second begin and end come from the
    // double click alone.
    pad->mouseDoubleClick (mouseEvent (*pad, pixelOf (0.2f, 0.8f), 2));
    EXPECT_EQ (changes, (std::vector<juce::Point<float>> { { 0.5f, 0.5f } }));
    EXPECT_EQ (pad->getValue(), juce::Point<float> (0.5f, 0.5f));
    EXPECT_EQ (gainGestures.begins, 2);
    EXPECT_EQ (gainGestures.ends, 2);
    EXPECT_TRUE (drags.empty()) << "a double click is no drag";
}

TEST_F (XYTest, HostModeProxiesCarryTheParametersForMappingAndRandomisation)
{
    auto pad = makeHostPad();
    auto& proxyX = pad->getXAxisProxy();
    auto& proxyY = pad->getYAxisProxy();

    EXPECT_EQ (proxyX.getParentComponent(), pad.get());
    EXPECT_FALSE (proxyX.isVisible());
    EXPECT_EQ (proxyX.getName(), "XY X Axis: " + parameters.get ("gain").getValueRange().getName());
    EXPECT_EQ (velqo::gui::utilities::getParameterProperty (proxyX), juce::String ("gain"));
    EXPECT_EQ (velqo::gui::utilities::getParameterProperty (proxyY), juce::String ("steps"));
    EXPECT_TRUE (velqo::gui::utilities::isModulatable (proxyY));
    EXPECT_TRUE (velqo::gui::utilities::isRandomisable (proxyY));
    EXPECT_TRUE (velqo::gui::utilities::getPropertyValue (proxyX, "randomiser").isMethod());

    // A strip along the bottom fifth and one along the left fifth.
    EXPECT_EQ (proxyX.getBounds(), juce::Rectangle<int> (31, 92, 85, 24));
    // The strips are measured on the whole 116 pixel component, not on the area: a fifth is 23.2,
    // rounded up to 24. The y strip ends at 85 and the x strip starts at 31 and 92, so they do not
    // overlap in the bottom left corner.
    EXPECT_EQ (proxyY.getBounds(), juce::Rectangle<int> (0, 0, 24, 85));
    EXPECT_EQ (pad->getArea(), juce::Rectangle<int> (8, 8, 100, 100));

    pad->setRandomisable (false);
    EXPECT_FALSE (velqo::gui::utilities::isRandomisable (proxyX));

    GestureCounter counter (parameters.get ("gain"));
    // The axis was just marked as not randomisable, yet a direct call still runs: the flag does
    // not block the randomiser itself.
    velqo::gui::utilities::callRandomiser (proxyX, 1.0f);
    EXPECT_EQ (counter.begins, 1) << "randomising the axis is one host gesture";
}

TEST_F (XYTest, TreeModeGivesOneUndoStepPerGestureAndFollowsTheTrees)
{
    auto pad = makeTreePad();
    EXPECT_TRUE (pad->usesInternalParameters());
    EXPECT_EQ (pad->getXAxisProxy().getParentComponent(), nullptr);
    EXPECT_FALSE (velqo::gui::utilities::isModulatable (pad->getXAxisProxy()));

    // Both axes start at 0.5, the drag ends at (0.7, 0.9) and the double click returns to 0.5, so
    // two undo steps are expected. The points (0.2, 0.3) and (0.4, 0.6) must not become steps of
    // their own.
    press (*pad, pixelOf (0.2f, 0.3f));
    drag (*pad, pixelOf (0.4f, 0.6f));
    drag (*pad, pixelOf (0.7f, 0.9f));
    release (*pad, pixelOf (0.7f, 0.9f));
    pad->mouseDoubleClick (mouseEvent (*pad, pixelOf (0.7f, 0.9f), 2));
    deliverMessages();
    EXPECT_NEAR (static_cast<float> (treeX["value"]), 0.5f, 1.0e-6f);

    ASSERT_TRUE (undoManager.undo()) << "the double click";
    deliverMessages();
    EXPECT_NEAR (static_cast<float> (treeX["value"]), 0.7f, 1.0e-6f);
    EXPECT_NEAR (static_cast<float> (treeY["value"]), 0.9f, 1.0e-6f);

    ASSERT_TRUE (undoManager.undo()) << "the whole press, drags and release";
    deliverMessages();
    EXPECT_NEAR (static_cast<float> (treeX["value"]), 0.5f, 1.0e-6f);
    EXPECT_NEAR (pad->getValue().x, 0.5f, 1.0e-6f) << "the pad follows its tree after undo";
    EXPECT_NEAR (pad->getValue().y, 0.5f, 1.0e-6f);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (XYTest, APadWithoutAreaIgnoresPressesInsteadOfSendingNaN)
{
    auto pad = makeHostPad();
    // The insets use up the whole width of 16, while a height of 24 remains. Mapping x would
    // divide by zero, and for the press at x = 8 that is 0 / 0.
    pad->setBounds (0, 0, 16, 40);
    ASSERT_EQ (pad->getArea().getWidth(), 0);
    GestureCounter counter (parameters.get ("gain"));
    const auto before = pad->getValue();

    press (*pad, { 8.0f, 20.0f });
    drag (*pad, { 3.0f, 10.0f });
    release (*pad, { 3.0f, 10.0f });

    EXPECT_EQ (pad->getValue(), before);
    EXPECT_EQ (counter.begins, 0);
    EXPECT_EQ (counter.ends, 0);
    EXPECT_TRUE (changes.empty());
    EXPECT_TRUE (drags.empty());
}

TEST_F (XYTest, TheModulatedPointUsesThePlainValueOnAnUnmodulatedAxis)
{
    auto pad = makeHostPad();
    pad->setValue ({ 0.2f, 0.4f });
    EXPECT_FALSE (pad->getModulatedPosition().has_value());

    auto& y = parameters.get ("steps");
    y.setModulated (true);
    y.setModulationOffset (0.9f);
    parameters.get ("gain").setModulationOffset (0.3f);   // not modulated: ignored
    // The y axis gives 0.4 + 0.9 = 1.3, limited to 1, while x keeps its plain 0.2. One modulated
    // axis is enough for a position to exist.
    EXPECT_EQ (pad->getModulatedPosition(), std::optional<juce::Point<float>> ({ 0.2f, 1.0f }));

    // The handle's colour comes from the callback, at the modulated position.
    std::optional<juce::Point<float>> asked;
    pad->getPointColour = [&asked] (juce::Point<float> position, juce::Colour) {
        asked = position;
        return juce::Colours::red;
    };
    snapshot (*pad);
    EXPECT_EQ (asked, std::optional<juce::Point<float>> ({ 0.2f, 1.0f }));
    y.setModulated (false);
}
} // namespace
