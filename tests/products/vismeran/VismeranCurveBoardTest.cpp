/*
 * Checks what a curve board does when it loads a curve that is not in Vismeran's stored form. The
 * fixture builds a board over the processor's state tree and wires its conversion callbacks to the
 * processor, while the product callback only records which curve index was handed over. The test
 * writes the odd curve first, then listens to the tree, then builds the board, so the writes it
 * counts come from loading.
 */
#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "editor/curves/CurveBoard.h"
#include "products/ProductFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using velqo::gui::components::CurveBoard;

/** Vismeran's curves are stored in seconds (or tempo notes) and edited as
    curve values: the board converts them both ways. */
class VismeranCurveBoard : public velqo::test::ProductFixture<VELQOAudioProcessor>
{
protected:
    // The callbacks capture the fixture, so the board has to be destroyed before it, as a local of
    // the test body is.
    std::unique_ptr<CurveBoard> makeBoard()
    {
        const auto& manager = processor.getParameterManager();
        const auto find = [&manager] (velqo::Parameters id) { return manager.getParameter (static_cast<int> (id)); };
        auto tree = processor.getOrCreateStateChild (velqo::curveBoard);
        return std::make_unique<CurveBoard> (
            &processor.getUndoManager(), tree,
            std::array { find (velqo::CurveBoard_Solo_A), find (velqo::CurveBoard_Solo_B), find (velqo::CurveBoard_Solo_C),
                         find (velqo::CurveBoard_Solo_D) },
            std::pair { find (velqo::CurveBoard_Position_X), find (velqo::CurveBoard_Position_Y) },
            [this] (std::size_t index, const CurveBoard::Curve&) { handed.push_back (index); }, CurveBoard::PullCallback {},
            CurveBoard::PullCallback {}, [] { return false; }, [this] (float y) { return processor.curveValueToStored (y); },
            [this] (float y) { return processor.storedToCurveValue (y); });
    }

    juce::ValueTree tree() { return processor.getOrCreateStateChild (velqo::curveBoard); }

    static void deliverMessages()
    {
        // Several short turns, since handling one message can post another.
        for (int turn = 0; turn < 5; ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    std::vector<std::size_t> handed;
};

TEST_F (VismeranCurveBoard, ALoadedCurveIsRewrittenInItsStoredFormOnceAndThenLeftAlone)
{
    deliverMessages();
    // A time finer than a microsecond is no stored form: it becomes the
    // stored form of its curve value (the tempo note it snaps to, or the
    // time rounded), once.
    tree().setProperty ("curveB", velqo::utilities::curveToVar ({ { 0.0f, 0.12345678f }, { 1.0f, 0.5f } }), nullptr);
    const auto untouched = tree()["curveC"];

    int writes = 0;
    struct Counter : juce::ValueTree::Listener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { count += key.toString().startsWith ("curve"); }
    } counter (writes);
    // A JUCE listener belongs to the ValueTree object it was added to, not to the shared data.
    // This named handle has to live until removeListener; a temporary from tree() would take the
    // listener with it.
    auto watched = tree();
    watched.addListener (&counter);

    auto board = makeBoard();
    deliverMessages();
    watched.removeListener (&counter);

    const auto stored = velqo::utilities::varToCurve (tree()["curveB"]).getCurve();
    ASSERT_EQ (stored.size(), 2u);
    const auto expected = processor.curveValueToStored (processor.storedToCurveValue (0.12345678f));
    // Were the raw time its own stored form, no rewrite would be due and the checks below would
    // prove nothing.
    ASSERT_NE (expected, 0.12345678f);
    EXPECT_FLOAT_EQ (stored[0].y, expected);
    EXPECT_EQ (writes, 1) << "one rewrite of curve B, none of the curves already in stored form";
    EXPECT_TRUE (tree()["curveC"].equalsWithSameType (untouched));
    // Curves count from 0, so index 1 is curve B.
    EXPECT_FLOAT_EQ (board->getCurve (1)[0].y, processor.storedToCurveValue (expected));
    EXPECT_EQ (std::count (handed.begin(), handed.end(), 1u), 1) << "curve B reaches the product once, in its new form";
}
} // namespace
