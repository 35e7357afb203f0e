/*
 * Drives a curve board through its controls, its value tree, its solo parameters and its undo
 * manager, and checks that the picture, the stored state and the curves handed to the product
 * agree. A curve set before build() is read while the board is built; one set later is taken up
 * when deliverMessages() runs, so leaving that call out would test the old state. Two
 * parameterised suites repeat one test over a table, for values of "showCurve" and for the corners
 * of the pad.
 */
#include "CurveBoardFixture.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "gui/utilities/DrawableCurve.h"
#include "support/ParameterLockProbe.h"

using velqo::test::CurveBoardFixture;
using velqo::utilities::Curve;

namespace
{
class CurveBoardTest : public CurveBoardFixture
{
protected:
    /** A click on a controller's thumbnail, as the button delivers it. */
    void clickThumbnail (std::size_t index)
    {
        board->getController (index).getEditButton().triggerClick();
        deliverMessages();
    }

    // Switches the solo by its toggle and lets the board settle. A test that needs the state
    // before any message is delivered has to use the toggle directly.
    void setSolo (std::size_t index, bool on)
    {
        board->getController (index).getSoloToggle().setToggleState (on, false);
        deliverMessages();
    }

    bool anyHighlighted()
    {
        for (std::size_t i = 0; i < 4; ++i)
            if (board->getController (i).isHighlighted())
                return true;
        return false;
    }

    /** A press (and optional drag) on the pad at a normalised position. */
    juce::Point<float> padPixel (juce::Point<float> at)
    {
        // The y axis is flipped, because a pad value of 1 is at the top while pixels count
        // downwards: { 0, 1 } gives the top left corner of the area.
        const auto area = board->getPad().getArea().toFloat();
        return { area.getX() + at.x * area.getWidth(), area.getY() + (1.0f - at.y) * area.getHeight() };
    }
};

TEST_F (CurveBoardTest, StartsWithEveryCurveHandedOverAndTheFirstOneEdited)
{
    setCurveText (2, flat (0.3f));
    build();

    // Building hands over each curve exactly once and in index order, so the product has a full
    // set before the first edit.
    ASSERT_EQ (handed.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ (handed[i].index, i);
    EXPECT_EQ (handed[2].curve, flat (0.3f));
    EXPECT_EQ (board->getController (2).getCurve(), flat (0.3f));
    EXPECT_TRUE (board->getEditor().isActive());
    EXPECT_TRUE (board->getController (0).isHighlighted());
    EXPECT_EQ (board->getCurveColour (1), juce::Colours::lime);
    EXPECT_EQ (board->getCurveColour (2), juce::Colours::blue);
    // The three columns fit together in the 420 x 152 board: controllers up to x = 102, the editor
    // from there to 266, and the pad from 270 to 418. A margin of 2 remains at the top, the bottom
    // and the right.
    EXPECT_EQ (board->getController (0).getBounds(), juce::Rectangle<int> (0, 2, 102, 36));
    EXPECT_EQ (board->getPad().getBounds(), juce::Rectangle<int> (270, 2, 148, 148));
    EXPECT_EQ (board->getEditor().getBounds(), juce::Rectangle<int> (102, 2, 164, 148));
}

// A value for "showCurve" and what the board makes of it. `active` is 0 when no curve is edited,
// so `editing` has to be read with it to tell "none" from "the first curve".
struct ShowCurveCase
{
    const char* name;
    // A var, so that the table can hold whole numbers, fractions and text, as a preset might.
    juce::var value;
    bool editing;
    int active;
};

class CurveBoardShowCurveTest : public CurveBoardTest, public ::testing::WithParamInterface<ShowCurveCase>
{
};

TEST_P (CurveBoardShowCurveTest, ShowCurveSelectsTheEditedCurveAndAnythingElseCountsAsNone)
{
    const auto& param = GetParam();
    tree.setProperty ("showCurve", param.value, nullptr);
    ASSERT_NO_THROW (build());
    EXPECT_EQ (board->getEditor().isActive(), param.editing);
    EXPECT_EQ (board->getActiveCurve(), param.active);
    EXPECT_EQ (anyHighlighted(), param.editing);

    // The same values arriving later, from a preset or the host.
    tree.setProperty ("showCurve", 2, nullptr);
    deliverMessages();
    tree.setProperty ("showCurve", param.value, nullptr);
    ASSERT_NO_THROW (deliverMessages());
    EXPECT_EQ (board->getEditor().isActive(), param.editing);
}

// Indices 0 to 3 are valid, so 4, -7 and 1000000 select nothing. Text counts if it reads as an
// index: "2" selects the third curve and "B" none. 1.5 is refused, not cut down to 1.
INSTANTIATE_TEST_SUITE_P (Values, CurveBoardShowCurveTest,
                          ::testing::Values (ShowCurveCase { "none", -1, false, 0 }, ShowCurveCase { "curveD", 3, true, 3 },
                                             ShowCurveCase { "pastD", 4, false, 0 }, ShowCurveCase { "farBelow", -7, false, 0 },
                                             ShowCurveCase { "huge", 1000000, false, 0 }, ShowCurveCase { "text", "B", false, 0 },
                                             ShowCurveCase { "textOfAnIndex", "2", true, 2 }, ShowCurveCase { "fraction", 1.5, false, 0 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (CurveBoardTest, AClickOnAnInactiveEditorFlashesEveryEditButton)
{
    tree.setProperty ("showCurve", -1, nullptr);
    build();
    auto& editor = board->getEditor();
    editor.mouseDown (mouseEvent (editor, { 50.0f, 50.0f }));

    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (board->getController (i).getFlash(), 1.0f);

    // Twenty frames later the flash is gone.
    auto& controller = board->getController (0);
    // The flash fades as the controller is painted, so each snapshot stands for one frame.
    for (int frame = 0; frame < 20; ++frame)
        snapshot (controller);
    // Below half a step of an 8-bit channel, about 0.002, the flash can no longer be seen.
    EXPECT_LT (controller.getFlash() * 255.0f, 0.5f);
}

TEST_F (CurveBoardTest, TheThumbnailOfTheEditedCurveTogglesEditing)
{
    build();
    clickThumbnail (0);
    EXPECT_FALSE (board->getEditor().isActive());
    // "No curve" is stored as -1, so that closing the editor survives a save just as a chosen
    // curve does.
    EXPECT_EQ (static_cast<int> (tree["showCurve"]), -1);
    EXPECT_FALSE (anyHighlighted());

    clickThumbnail (0);
    EXPECT_TRUE (board->getEditor().isActive());
    EXPECT_EQ (static_cast<int> (tree["showCurve"]), 0);

    // The curve is changed while it is not the edited one. Selecting it afterwards must show the
    // new points, not those it had when the board was built.
    setCurveText (1, flat (0.8f));
    deliverMessages();
    clickThumbnail (1);
    EXPECT_EQ (board->getActiveCurve(), 1);
    EXPECT_EQ (static_cast<int> (tree["showCurve"]), 1);
    EXPECT_TRUE (board->getController (1).isHighlighted());
    EXPECT_FALSE (board->getController (0).isHighlighted());
    EXPECT_EQ (board->getEditor().getCurve(), flat (0.8f));
    EXPECT_FALSE (undoManager.canUndo()) << "which curve is edited is not undone";
}

TEST_F (CurveBoardTest, SoloingACurveDimsTheRestAndUnSoloingRestoresThem)
{
    setCurveText (2, flat (0.3f));
    build();
    setSolo (2, true);

    // JUCE keeps a component's alpha in 8 bits, so 0.25 comes back as 64 / 255, about 0.251. The
    // tolerance covers that.
    EXPECT_NEAR (board->getPad().getAlpha(), 0.25f, 0.01f);
    // Soloing also moves the editor to the soloed curve, although curve 0 was being edited before.
    EXPECT_EQ (board->getActiveCurve(), 2);
    EXPECT_EQ (board->getEditor().getCurve(), flat (0.3f));
    EXPECT_FALSE (board->getEditor().getShowBackgroundCurves());
    EXPECT_TRUE (board->getEditor().isActive());
    EXPECT_EQ (board->getEditor().getBackgroundCurveA(), flat (0.3f)) << "the soloed curve is what is heard";
    EXPECT_EQ (board->getMixColour(), juce::Colours::blue);

    for (const std::size_t other : { 0u, 1u, 3u })
    {
        EXPECT_NEAR (board->getController (other).getAlpha(), 0.25f, 0.01f);
        EXPECT_FALSE (board->getController (other).isEnabledForSolo());
        EXPECT_FALSE (board->getController (other).isHighlighted());
    }
    EXPECT_TRUE (board->getController (2).isHighlighted());

    // Another solo takes over: the first one is switched off, parameter too.
    setSolo (0, true);
    EXPECT_FALSE (board->getController (2).isSoloed());
    // A bool parameter is off below 0.5. Checking it as well as the toggle proves that the host
    // sees the change, not just the picture.
    EXPECT_LT (solo (2).getValue(), 0.5f);
    EXPECT_EQ (board->getActiveCurve(), 0);

    // With the last solo gone, the pad and all four controllers must be back at full alpha; one
    // left dimmed would look disabled.
    setSolo (0, false);
    EXPECT_FLOAT_EQ (board->getPad().getAlpha(), 1.0f);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (board->getController (i).getAlpha(), 1.0f);
        EXPECT_TRUE (board->getController (i).isEnabledForSolo());
    }
    EXPECT_TRUE (board->getEditor().getShowBackgroundCurves());
}

// A solo switched off inside another's listeners takes its lock under the
// other's, and the next solo the other way round.
TEST_F (CurveBoardTest, NoSoloIsSwitchedInsideTheListenersOfAnother)
{
    velqo::test::ParameterLockProbe probe ({ &solo (0), &solo (1), &solo (2), &solo (3) });
    build();
    // Armed after build(), so that notifications from building the board are not counted.
    probe.arm();

    setSolo (2, true);
    // The toggle is used without the setSolo() helper, because the next check must hold before any
    // message is delivered.
    board->getController (0).getSoloToggle().setToggleState (true, false);
    EXPECT_LT (solo (2).getValue(), 0.5f) << "the user's click switches the other off at once";
    EXPECT_EQ (board->getEditor().getBackgroundCurveA(), board->getCurve (0));

    // Sets the parameter the way a host does, past the board's controls. The board learns of it as
    // a listener and may not switch the other solo off from there, so that waits for the next
    // message turn.
    solo (3).beginChangeGesture();
    solo (3).setValueNotifyingHost (1.0f);
    solo (3).endChangeGesture();
    deliverMessages();
    EXPECT_LT (solo (0).getValue(), 0.5f) << "a host's solo switches the other off on the next turn";
    EXPECT_EQ (board->getActiveCurve(), 3);
    EXPECT_NEAR (board->getController (0).getAlpha(), 0.25f, 0.01f);

    // Without this check, a probe that saw no notification at all would also report no nesting.
    EXPECT_GT (probe.notifications, 0);
    EXPECT_EQ (probe.nested, 0);
}

TEST_F (CurveBoardTest, RandomisingTwiceGivesTwoCurvesWithTheEndsKeptInX)
{
    setCurveText (0, { { 0.0f, 0.5f }, { 0.25f, 0.4f }, { 0.5f, 0.6f }, { 0.75f, 0.4f }, { 1.0f, 0.5f } });
    build();
    board->setRandomSeed (1234);
    auto& controller = board->getController (0);
    ASSERT_TRUE (controller.makePresetsMenu().has_value());

    // Preset 6 randomises the stored curve. Applying it twice without seeding again must go on
    // drawing new numbers; seeding on each call would give the same curve twice.
    controller.applyPreset (6);
    deliverMessages();
    const auto first = storedCurve (0);
    controller.applyPreset (6);
    deliverMessages();
    const auto second = storedCurve (0);

    EXPECT_NE (first, second);
    // Randomising keeps the number of points, holds the ends at x = 0 and 1 and leaves x in
    // ascending order.
    for (const auto& curve : { first, second })
    {
        ASSERT_EQ (curve.size(), 5u);
        EXPECT_FLOAT_EQ (curve.front().x, 0.0f);
        EXPECT_FLOAT_EQ (curve.back().x, 1.0f);
        for (std::size_t i = 1; i < curve.size(); ++i)
            EXPECT_LE (curve[i - 1].x, curve[i].x);
    }

    // The same seed gives the same curve.
    setCurveText (0, { { 0.0f, 0.5f }, { 0.25f, 0.4f }, { 0.5f, 0.6f }, { 0.75f, 0.4f }, { 1.0f, 0.5f } });
    deliverMessages();
    board->setRandomSeed (1234);
    controller.makePresetsMenu();
    controller.applyPreset (6);
    deliverMessages();
    EXPECT_EQ (storedCurve (0), first);
}

TEST_F (CurveBoardTest, StepModeRandomiseOfAnOddCurveStaysInsideTheSquare)
{
    // Five points: the last odd point has no point two further on.
    setCurveText (0, { { 0.0f, 0.2f }, { 0.4f, 0.2f }, { 0.4f, 0.6f }, { 0.8f, 0.6f }, { 0.8f, 0.9f } });
    build();
    board->getEditor().setStepMode (true);

    for (int seed = 0; seed < 20; ++seed)
    {
        board->setRandomSeed (seed);
        auto& controller = board->getController (0);
        controller.makePresetsMenu();
        // A preview leaves the stored curve alone, so each of the twenty seeds starts from the
        // same five points.
        const auto preview = controller.makePreview (6);
        const auto* curve = dynamic_cast<velqo::gui::utilities::DrawableCurve*> (preview.get());
        // makePreview() returns a more general type, so the cast fails if preset 6 is drawn as
        // anything but a curve.
        ASSERT_NE (curve, nullptr);
        for (const auto& point : curve->getCurve())
        {
            EXPECT_GE (point.x, 0.0f);
            EXPECT_LE (point.x, 1.0f);
        }
    }
}

TEST_F (CurveBoardTest, CopyResetAndInvertPresetsComeFromTheOtherCurves)
{
    setCurveText (0, { { 0.0f, 0.2f }, { 1.0f, 0.6f } });
    setCurveText (1, flat (0.1f));
    setCurveText (2, flat (0.2f));
    setCurveText (3, flat (0.3f));
    build();
    auto& controller = board->getController (0);
    controller.makePresetsMenu();

    // Presets 1 to 3 copy curves B to D, 4 resets to a flat 0.5 and 5 inverts. The inverted values
    // are the curve's highest y less each y: 0.6 - 0.2 = 0.4 and 0.6 - 0.6 = 0. Plain 1 - y would
    // give 0.8 and 0.4.
    const std::vector<std::pair<int, Curve>> expected { { 1, flat (0.1f) }, { 2, flat (0.2f) }, { 3, flat (0.3f) },
                                                        { 4, flat (0.5f) }, { 5, { { 0.0f, 0.4f }, { 1.0f, 0.0f } } } };

    for (const auto& [id, curve] : expected)
    {
        // The previous preset has overwritten curve 0, and the inversion needs the original
        // points, so they are put back for each case.
        setCurveText (0, { { 0.0f, 0.2f }, { 1.0f, 0.6f } });
        deliverMessages();
        controller.applyPreset (id);
        deliverMessages();
        const auto stored = storedCurve (0);
        // The size is asserted first, because the loop below indexes both curves.
        ASSERT_EQ (stored.size(), curve.size()) << "preset " << id;
        for (std::size_t i = 0; i < curve.size(); ++i)
            EXPECT_NEAR (stored[i].y, curve[i].y, 1.0e-5f) << "preset " << id;
        EXPECT_EQ (handed.back().index, 0u);
    }
}

TEST_F (CurveBoardTest, AStoredCurveIsRewrittenInItsStoredFormOnceWhenLoaded)
{
    // Stored values above 1 read as 1: the stored text is brought in line.
    setCurveText (1, { { 0.0f, 1.5f }, { 1.0f, 0.5f } });
    build ([] (float y) { return y; }, [] (float y) { return std::min (y, 1.0f); });
    // Checked before any message is delivered: 1.5 is displayed as 1 and written back as 1 while
    // the board is being built.
    EXPECT_EQ (storedCurve (1), (Curve { { 0.0f, 1.0f }, { 1.0f, 0.5f } }));
    deliverMessages();
    EXPECT_EQ (handed.back().index, 1u);
    EXPECT_EQ (handed.back().curve, (Curve { { 0.0f, 1.0f }, { 1.0f, 0.5f } }));
}

TEST_F (CurveBoardTest, AMappingThatDoesNotRoundTripRewritesOnlyOnce)
{
    int writes = 0;
    // Reading adds 0.01 and storing does not take it off again, so 0.5 becomes 0.51. A board that
    // converted on each notification would creep on to 0.52 and 0.53 until it reached 1.
    build ([] (float y) { return y; }, [] (float y) { return std::min (1.0f, y + 0.01f); });
    struct Counter : juce::ValueTree::Listener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        // Keys that start with "curve" are counted, which leaves "showCurve" out.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { count += key.toString().startsWith ("curve"); }
    } counter (writes);
    tree.addListener (&counter);

    for (int turn = 0; turn < 10; ++turn)
        deliverMessages();

    tree.removeListener (&counter);
    EXPECT_LE (writes, 4) << "each curve is rewritten at most once, not on every notification";
}

TEST_F (CurveBoardTest, APadDragHidesTheEditedCurveUntilTheRelease)
{
    build();
    auto& pad = board->getPad();
    pad.mouseDown (mouseEvent (pad, padPixel ({ 0.5f, 0.5f })));
    // While the pad is held, the edited curve gives way to the mix; the release brings it back
    // without a click on a thumbnail.
    EXPECT_FALSE (board->getEditor().isActive());
    pad.mouseDrag (mouseEvent (pad, padPixel ({ 0.6f, 0.5f })));
    EXPECT_FALSE (board->getEditor().isActive());
    pad.mouseUp (mouseEvent (pad, padPixel ({ 0.6f, 0.5f })));
    EXPECT_TRUE (board->getEditor().isActive());

    // With a curve soloed the editor keeps its state.
    setSolo (1, true);
    pad.mouseDown (mouseEvent (pad, padPixel ({ 0.2f, 0.2f })));
    EXPECT_TRUE (board->getEditor().isActive());
    pad.mouseUp (mouseEvent (pad, padPixel ({ 0.2f, 0.2f })));
    EXPECT_TRUE (board->getEditor().isActive());
}

// A pad corner with the height and the colour of the one curve that must fill the mix there.
struct CornerCase
{
    const char* name;
    juce::Point<float> corner;
    float level;
    juce::Colour colour;
};

class CurveBoardBlendTest : public CurveBoardTest, public ::testing::WithParamInterface<CornerCase>
{
};

TEST_P (CurveBoardBlendTest, ThePadCornersGiveCurvesAToD)
{
    // Flat curves at 0.1, 0.2, 0.3 and 0.4 make the mix readable from any point: a share of a
    // second curve would move its y off the expected level.
    for (std::size_t i = 0; i < 4; ++i)
        setCurveText (i, flat (0.1f * static_cast<float> (i + 1)));
    build();
    auto& pad = board->getPad();
    pad.mouseDown (mouseEvent (pad, padPixel (GetParam().corner)));
    pad.mouseUp (mouseEvent (pad, padPixel (GetParam().corner)));

    for (const auto& point : board->getEditor().getBackgroundCurveA())
        EXPECT_NEAR (point.y, GetParam().level, 1.0e-5f);
    EXPECT_EQ (board->getMixColour(), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P (Corners, CurveBoardBlendTest,
                          ::testing::Values (CornerCase { "topLeftIsA", { 0.0f, 1.0f }, 0.1f, juce::Colours::red },
                                             CornerCase { "topRightIsB", { 1.0f, 1.0f }, 0.2f, juce::Colours::lime },
                                             CornerCase { "bottomLeftIsC", { 0.0f, 0.0f }, 0.3f, juce::Colours::blue },
                                             CornerCase { "bottomRightIsD", { 1.0f, 0.0f }, 0.4f, juce::Colours::yellow }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (CurveBoardTest, EveryEditUndoAndRedoReachesTheProductAndAnEditIsOneUndoStep)
{
    build();
    // Drops the four curves handed over by build(), so that the checks below see results of edits.
    handed.clear();
    auto& editor = board->getEditor();
    // The editor converts curve positions to pixels itself, so the test does not repeat its
    // geometry.
    const auto pixel = [&editor] (float x, float y) { return editor.toPixel ({ x, y }); };

    // A double click on an empty spot adds a point, which turns the default two into three.
    editor.mouseDoubleClick (mouseEvent (editor, pixel (0.5f, 0.8f), 2));
    deliverMessages();
    ASSERT_FALSE (handed.empty());
    EXPECT_EQ (handed.back().curve.size(), 3u);

    editor.mouseDown (mouseEvent (editor, pixel (0.5f, 0.8f)));
    editor.mouseDrag (mouseEvent (editor, pixel (0.5f, 0.6f)));
    editor.mouseDrag (mouseEvent (editor, pixel (0.5f, 0.3f)));
    editor.mouseUp (mouseEvent (editor, pixel (0.5f, 0.3f)));
    deliverMessages();
    EXPECT_NEAR (handed.back().curve[1].y, 0.3f, 0.02f);

    // The undo steps come off in reverse: the first takes back the drag, from 0.3 to 0.8, and the
    // second removes the added point and leaves the flat default. The redo brings the point back.
    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_NEAR (handed.back().curve[1].y, 0.8f, 0.02f) << "the whole drag is one step";
    EXPECT_NEAR (editor.getCurve()[1].y, 0.8f, 0.02f);

    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_EQ (handed.back().curve, CurveBoardFixture::flat (0.5f));

    ASSERT_TRUE (undoManager.redo());
    deliverMessages();
    EXPECT_EQ (handed.back().curve.size(), 3u);
}

TEST_F (CurveBoardTest, ThePulledCurvesAreDrawnBehindTheEditedOne)
{
    int pulls = 0;
    build ({}, {}, [&pulls] (Curve& curve, juce::Point<float>& point) {
        ++pulls;
        curve = { { 0.0f, 0.9f }, { 1.0f, 0.1f } };
        point = { 1.0f, 0.0f };
    });
    // Painting a frame makes the board pull, so the callback has run by the time of the checks.
    snapshot (*board);

    EXPECT_GE (pulls, 1);
    EXPECT_EQ (board->getEditor().getBackgroundCurveA(), (Curve { { 0.0f, 0.9f }, { 1.0f, 0.1f } }));
    // The pulled point { 1, 0 } is the bottom right of the pad, whose corner is yellow. The colour
    // follows the pulled point, not the pad parameters, which still stand at the top left.
    EXPECT_EQ (board->getEditor().getBackgroundColourA(), std::optional<juce::Colour> (juce::Colours::yellow));
}

/** Counts the board's whole repaints in place of its picture. */
struct BoardRepaints final : juce::CachedComponentImage
{
    int count = 0;
    void paint (juce::Graphics&) override {}
    // Returning false tells JUCE to take the repaint no further up, so one request adds one to the
    // count.
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}
};

TEST_F (CurveBoardTest, AFrameRepaintsTheBoardOnlyWhenWhatItPullsMoved)
{
    Curve pulled = flat (0.4f);
    juce::Point<float> point { 0.0f, 1.0f };
    build ({}, {}, [&] (Curve& curve, juce::Point<float>& at) {
        curve = pulled;
        at = point;
    });
    // JUCE ignores repaints of an invisible component, so without this the count would stay 0.
    board->setVisible (true);
    // The board takes ownership of the object. The raw pointer is kept to read the count and must
    // not be deleted here.
    auto* repaints = new BoardRepaints();
    board->setCachedComponentImage (repaints);
    // The first frame takes in the initial curve and point, so that the "idle" step starts from a
    // settled board.
    board->frameElapsed();
    repaints->count = 0;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int repaints;
    };
    // The steps build on one another, as `pulled` and `point` keep their values. An idle step
    // after a change proves that the change is noticed once and not on each later frame.
    const Step steps[] = {
        { "idle", [] {}, 0 },
        { "the pulled curve moved", [&] { pulled = flat (0.6f); }, 1 },
        { "idle after it", [] {}, 0 },
        { "a point added", [&] { pulled = { { 0.0f, 0.6f }, { 0.5f, 0.2f }, { 1.0f, 0.6f } }; }, 1 },
        { "the pad point moved", [&] { point = { 1.0f, 0.0f }; }, 1 },
        { "a new look and feel recolours", [&] { board->sendLookAndFeelChange(); repaints->count = 0; }, 1 },
        { "idle at the end", [] {}, 0 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        repaints->count = 0;
        step.change();
        board->frameElapsed();
        EXPECT_EQ (repaints->count, step.repaints);
    }
    EXPECT_EQ (board->getEditor().getBackgroundCurveA(), pulled);
    EXPECT_EQ (board->getEditor().getBackgroundColourA(), std::optional<juce::Colour> (juce::Colours::yellow));
}

TEST_F (CurveBoardTest, GridsSnapEveryCurveAndRemapMovesGridLevels)
{
    setCurveText (0, { { 0.0f, 0.3f }, { 0.5f, 0.74f }, { 1.0f, 0.5f } });
    build();
    board->setGrid ({ 0.0f, 0.5f, 1.0f });
    // Each y goes to the nearest level: 0.3 is 0.2 away from 0.5 and 0.3 from 0, and 0.74 is 0.24
    // away from 0.5 and 0.26 from 1.
    EXPECT_EQ (storedCurve (0), (Curve { { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 0.5f } }));
    EXPECT_TRUE (board->getEditor().hasYGrid());

    // Remapping goes by position in the grid, not by distance; 0.5 lies equally far from 0.25 and
    // 0.75, so distance could not decide.
    board->remapGrid ({ 0.25f, 0.75f });
    EXPECT_FLOAT_EQ (storedCurve (0)[0].y, 0.75f) << "0.5, the second level, becomes the second new level";

    board->remapGrid ({});
    EXPECT_FLOAT_EQ (storedCurve (0)[0].y, 0.75f) << "without a new grid the points keep their y";
    EXPECT_FALSE (board->getEditor().hasYGrid());
}
} // namespace
