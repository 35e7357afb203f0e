/*
 * Exercises the curve editor together with its processor: the conversion between curve heights and
 * stored delays or notes, the note grid, the text of a curve point, zero latency, the
 * self-releasing Kill switch and the reset of the curve modifiers. Tests set state nodes directly
 * or work the real switches, then run the message loop wherever the effect arrives later. Note
 * lengths assume the fallback tempo of 120 BPM.
 */
#include "QuillotEditorFixture.h"

#include "common/tempo/NoteValue.h"
#include "dsp/curves/CurveJson.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <cmath>
#include <string>

namespace
{
using velqo::test::QuillotEditorFixture;
using velqo::test::waitFor;

/** The curve value of a delay time at the maximum. */
float curveValueOf (double seconds, double maxDelay)
{
    // The height is logarithmic, from 0 at no delay to 1 at the maximum, and longer times are
    // clamped to 1. For 0.25 s of 2 s the ratio is 0.125, and log(1 + 4.875) / log(40) gives about
    // 0.48.
    return static_cast<float> (std::log (1.0 + 39.0 * std::min (seconds / maxDelay, 1.0)) / std::log (40.0));
}

/** What the host hears of one parameter. */
struct ParameterRecorder final : juce::AudioProcessorListener
{
    explicit ParameterRecorder (int indexToWatch) : index (indexToWatch) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override
    {
        // The processor reports all its parameters to a listener, so the others are filtered out
        // here.
        if (parameterIndex == index)
            values.push_back (newValue);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Counts the crossings from below 0.5 to 0.5 or above, starting from an assumed 0. The values
    // 1, 1, 0 count as one edge, and 1, 0, 1 as two.
    int risingEdges() const
    {
        auto edges = 0;
        auto last = 0.0f;
        for (const auto value : values)
        {
            edges += value >= 0.5f && last < 0.5f ? 1 : 0;
            last = value;
        }
        return edges;
    }

    int index;
    std::vector<float> values;
};

class QuillotEditor : public QuillotEditorFixture
{
protected:
    void setSwitch (const juce::Identifier& type, bool on)
    {
        // Without an undo manager the change leaves no undo step.
        processor.getOrCreateStateChild (type).setProperty (velqo::value, on ? 1.0 : 0.0, nullptr);
    }

    juce::String pointText (juce::Point<float> point)
    {
        auto value = 0.0f;
        juce::String text;
        processor.formatCurvePointText (point, value, text);
        return text;
    }

    // Gives an empty string when the text has no line break.
    static juce::String secondLine (const juce::String& text) { return text.fromFirstOccurrenceOf ("\n", false, false); }
};

//==============================================================================
struct HeightCase
{
    const char* name;
    // Seconds of delay memory, and so the delay that a height of 1 stands for.
    float maxDelay;
    // A positive value is a time in seconds. A minus sign marks a note index instead, so -16 is
    // note 16 and -0.0 is note 0; the sign of zero therefore carries meaning and must survive.
    float stored;
    float curveValue;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo (const HeightCase& c, std::ostream* os) { *os << c.name; }

class QuillotHeights : public QuillotEditor, public ::testing::WithParamInterface<HeightCase>
{
};

// At 120 BPM, the fallback tempo: a dotted four bars (index 0) is 12 s, a
// regular bar (index 7) 2 s, an eighth (16) 0.25 s.
TEST_P (QuillotHeights, ReadThroughTheProcessorsStoredForm)
{
    const auto& param = GetParam();
    setSwitch (velqo::curveGridRegular, false);
    prepareWith (processor, param.maxDelay);
    openEditor();

    // Starts outside the range 0 to 1, so a call that threw could not pass as a result.
    float read = -1.0f;
    EXPECT_NO_THROW (read = content().storedToCurveValue (param.stored));
    EXPECT_NEAR (read, param.curveValue, 1.0e-5f);
}

// The halves follow from the logarithm: height 0.5 means 1 + 39r = sqrt(40), so r is 0.136527,
// which is 0.273054 s of a 2 s maximum. Note 7 lasts 2 s and is clamped on a 1 s board. With no
// memory there is no maximum to divide by, and the expected height is 0.
INSTANTIATE_TEST_SUITE_P (
    QuillotEditor, QuillotHeights,
    ::testing::Values (HeightCase { "HalfATwoSecondBoard", 2.0f, 0.273054f, 0.5f },
                       HeightCase { "HalfAOneSecondBoard", 1.0f, 0.136527f, 0.5f },
                       HeightCase { "TimeBeyondTheMaximumIsTheTop", 1.0f, 1.5f, 1.0f },
                       HeightCase { "MinusZeroIsTheLongestNoteNotZeroSeconds", 2.0f, -0.0f, 1.0f },
                       HeightCase { "NoteLongerThanTheMaximumIsTheTop", 1.0f, -7.0f, 1.0f },
                       HeightCase { "EighthRegularAtTheTempo", 2.0f, -16.0f, curveValueOf (0.25, 2.0) },
                       HeightCase { "NoteIndexBeyondTheTableIsTheTopNotAThrow", 2.0f, -30.0f, 1.0f },
                       HeightCase { "NothingWithoutMemory", 0.0f, -16.0f, 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (QuillotEditor, StoresTimesToTheMicrosecondAndNotesWhileANoteTypeIsOn)
{
    setSwitch (velqo::curveGridRegular, false);
    prepareWith (processor, 2.0f);
    openEditor();

    EXPECT_FLOAT_EQ (content().curveValueToStored (0.5f), 0.273054f);
    // Rounding to a microsecond may move the height slightly, so the round trip is compared with a
    // tolerance.
    EXPECT_NEAR (content().storedToCurveValue (content().curveValueToStored (0.5f)), 0.5f, 1.0e-6f);

    // Regular on: the eighth's curve value is stored as its note.
    content().getGridSwitch (0).setToggleState (true, false);
    runMessages();
    // Height 0.48 is 0.25 s here, so it comes back as the negated index of the eighth.
    EXPECT_EQ (content().curveValueToStored (curveValueOf (0.25, 2.0)), -16.0f);
    EXPECT_FALSE (content().getGridList().empty());

    processor.setMaxDelayTime (1.0f);
    content().getGridSwitch (0).setToggleState (false, false);
    runMessages();
    // The same height now stores half the time, because the maximum has dropped from 2 s to 1 s.
    EXPECT_FLOAT_EQ (content().curveValueToStored (0.5f), 0.136527f);
}

TEST_F (QuillotEditor, TheLastNoteTypeOffClearsTheGridButLeavesTheCurves)
{
    prepareWith (processor, 2.0f);
    openEditor();
    auto& board = content().getCurveBoard();
    ASSERT_TRUE (content().getGridSwitch (0).getToggleState()) << "regular is on by default";
    // A copy taken before the switch changes, so the later comparison is against the old points.
    const auto before = board.getCurve (0);

    content().getGridSwitch (0).setToggleState (false, false);
    runMessages();
    EXPECT_TRUE (content().getGridList().empty());
    EXPECT_FALSE (board.getEditor().hasYGrid());
    const auto after = board.getCurve (0);
    // Equal sizes are asserted first because the loop indexes both curves with one counter.
    ASSERT_EQ (after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR (after[i].y, before[i].y, 1.0e-5f);
}

//==============================================================================
TEST_F (QuillotEditor, PointTextsNameTheFrequencyAndTheDelay)
{
    setSwitch (velqo::curveGridRegular, false);
    prepareWith (processor, 1.0f);

    EXPECT_TRUE (pointText ({ 0.0f, 1.0f }).startsWith ("50.0 Hz "));
    EXPECT_TRUE (pointText ({ 1.0f, 1.0f }).startsWith ("20000.0 Hz "));
    // The second line is the delay: full height on a 1 s board is 1000 ms, and height 0 is no
    // delay at all.
    EXPECT_EQ (secondLine (pointText ({ 0.5f, 1.0f })), "1000.0 ms");
    EXPECT_EQ (secondLine (pointText ({ 0.5f, 0.0f })), "Dry");

    // Starts at -1 so that the 0 expected for a dry point must really have been written.
    auto value = -1.0f;
    juce::String text;
    processor.formatCurvePointText ({ 0.5f, 1.0f }, value, text);
    // The value comes back in milliseconds, not as a height.
    EXPECT_FLOAT_EQ (value, 1000.0f);
    processor.formatCurvePointText ({ 0.5f, 0.0f }, value, text);
    EXPECT_EQ (value, 0.0f);

    // On the note grid the point names its note.
    setSwitch (velqo::curveGridRegular, true);
    EXPECT_EQ (secondLine (pointText ({ 0.5f, curveValueOf (0.25, 1.0) })), "Regular Eighth");
}

TEST_F (QuillotEditor, ZeroLatencyPointsBelowTheLatencyAreDry)
{
    setSwitch (velqo::curveGridRegular, false);
    setSwitch (velqo::zeroLatencyMode, true);
    prepareWith (processor, 1.0f, 44100.0);
    // 2048 samples at 44100 Hz last 46.44 ms. The points below rely on this limit, with 46 ms just
    // under it and 47 ms just over.
    ASSERT_NEAR (processor.getLatencyMs(), 46.4f, 0.05f) << "Mixed: an FFT of 2048";

    EXPECT_EQ (secondLine (pointText ({ 0.3f, curveValueOf (0.046, 1.0) })), "Dry");
    EXPECT_EQ (secondLine (pointText ({ 0.3f, curveValueOf (0.047, 1.0) })), "47.0 ms");

    setSwitch (velqo::zeroLatencyMode, false);
    EXPECT_EQ (secondLine (pointText ({ 0.3f, curveValueOf (0.046, 1.0) })), "46.0 ms") << "the hop is the minimum";
}

TEST_F (QuillotEditor, ZeroLatencyReachesTheProcessorAtOnceWithItsGrid)
{
    prepareWith (processor, 1.0f, 44100.0);
    openEditor();
    ASSERT_TRUE (content().getGridSwitch (0).getToggleState());
    const auto thirtySecond = curveValueOf (0.0625, 1.0);   // 62.5 ms at 120 BPM
    const auto sixtyFourth = curveValueOf (0.03125, 1.0);   // 31.25 ms, below the 46.4 ms latency
    // Reads the grid list afresh on each call, so the same check serves before and after a switch.
    // The tolerance absorbs float rounding in the grid lines.
    const auto holds = [this] (float value) {
        const auto& grid = content().getGridList();
        return std::any_of (grid.begin(), grid.end(), [value] (float v) { return std::abs (v - value) < 1.0e-5f; });
    };
    // The line has to be there at first, or its absence later would prove nothing.
    ASSERT_TRUE (holds (sixtyFourth));

    content().getZeroLatencySwitch().setToggleState (true, false);
    // Checked before any message runs: the processor must change within the call, while the grid
    // is read after the loop.
    EXPECT_TRUE (processor.isZeroLatency());
    runMessages();
    EXPECT_FALSE (holds (sixtyFourth));
    EXPECT_TRUE (holds (thirtySecond));

    content().getZeroLatencySwitch().setToggleState (false, false);
    EXPECT_FALSE (processor.isZeroLatency());
    runMessages();
    EXPECT_TRUE (holds (sixtyFourth));
}

//==============================================================================
TEST_F (QuillotEditor, KillSwitchesItselfOffAfterAHundredMilliseconds)
{
    prepareWith (processor, 1.0f);
    openEditor();
    auto& kill = content().getKillSwitch();
    auto& parameter = processor.getParameter (velqo::Kill);
    ParameterRecorder host (parameter.getParameterIndex());
    processor.addListener (&host);
    // Lets messages left from opening the editor run out before the undo transaction and the
    // timing start.
    runMessages (100);
    auto& undo = processor.getUndoManager();
    undo.beginNewTransaction();

    // Taken before the switch is set, so the measured time cannot come out shorter than the real
    // delay.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    kill.setToggleState (true, false);
    EXPECT_EQ (parameter.getValue(), 1.0f);
    ASSERT_TRUE (waitFor ([&] { return ! kill.getToggleState(); }));
    const auto released = juce::Time::getMillisecondCounterHiRes() - start;

    // One millisecond below the nominal 100 leaves room for timer rounding.
    EXPECT_GE (released, 99.0);
    EXPECT_EQ (parameter.getValue(), 0.0f);
    EXPECT_EQ (host.risingEdges(), 1) << "one clear";
    ASSERT_FALSE (host.values.empty());
    EXPECT_EQ (host.values.back(), 0.0f) << "the host sees Kill back at 0";
    // The parameter state records every host value it flushes, Kill's too;
    // the switch adds nothing of its own, and no undo turns Kill on again.
    runMessages (100);
    undo.beginNewTransaction();
    undo.undo();
    runMessages (100);
    EXPECT_EQ (parameter.getValue(), 0.0f);
    // The recorder is a local, so it must be unregistered before it goes out of scope.
    processor.removeListener (&host);
}

TEST_F (QuillotEditor, ClicksWhileKillIsOnDoNotProlongIt)
{
    prepareWith (processor, 1.0f);
    openEditor();
    auto& kill = content().getKillSwitch();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    kill.setToggleState (true, false);
    runMessages (85);
    // Off and on again within the 100 ms: a restarted release would come at 185 ms.
    kill.setToggleState (false, false);
    kill.setToggleState (true, false);
    ASSERT_TRUE (waitFor ([&] { return ! kill.getToggleState(); }));
    const auto released = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_GE (released, 99.0);
    // The limit lies between a release counted from the first click, near 100 ms, and one
    // restarted at 85 ms, near 185 ms.
    EXPECT_LT (released, 180.0);
    EXPECT_FALSE (content().isKillReleasePending());

    // The next click starts a new release.
    kill.setToggleState (true, false);
    EXPECT_TRUE (content().isKillReleasePending());
    EXPECT_TRUE (waitFor ([&] { return ! kill.getToggleState(); }));
}

TEST_F (QuillotEditor, HostAutomationOfKillIsReleasedToo)
{
    prepareWith (processor, 1.0f);
    openEditor();
    auto& parameter = processor.getParameter (velqo::Kill);
    parameter.setValueNotifyingHost (1.0f);
    // Waits for the release to become pending, since the change comes from the parameter and not
    // from a click on the switch.
    EXPECT_TRUE (waitFor ([&] { return content().isKillReleasePending(); }, 500));
    EXPECT_TRUE (waitFor ([&] { return parameter.getValue() == 0.0f; }));
}

//==============================================================================
TEST_F (QuillotEditor, ResetBringsTheSixCurveModifiersBackInOneUndoStep)
{
    prepareWith (processor, 1.0f);
    openEditor();
    const std::array ids { velqo::InvertCurve, velqo::InvertSpread, velqo::ShiftCurve, velqo::ShiftSpread, velqo::SkewCurve,
                           velqo::SkewSpread };
    auto& undo = processor.getUndoManager();
    for (const auto which : ids)
        processor.getParameter (which).setValueNotifyingHost (0.9f);
    // The parameter state writes its values (and their undo steps) on a timer
    // that slows down to 500 ms while nothing changes.
    runMessages (600);
    // With the setup's own steps gone, whatever can be undone later comes from the reset.
    undo.clearUndoHistory();

    content().getResetButton().triggerClick();
    // Also proves that the reset took effect, as 0.9 was the value set above.
    ASSERT_TRUE (waitFor ([&] { return processor.getParameter (velqo::SkewSpread).getValue() != 0.9f; }));
    for (const auto which : ids)
    {
        auto& parameter = processor.getParameter (which);
        EXPECT_EQ (parameter.getValue(), parameter.getDefaultValue()) << parameter.getParameterID();
    }

    // The undo step can appear later than the parameter values, so it is waited for separately.
    ASSERT_TRUE (waitFor ([&] { return undo.canUndo(); }));
    runMessages (20);
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (waitFor ([&] {
        return std::all_of (ids.begin(), ids.end(),
                            [this] (auto which) { return std::abs (processor.getParameter (which).getValue() - 0.9f) < 1.0e-6f; });
    })) << "one undo step brings all six back";
    // An empty history after one undo shows that the six changes were not split over several
    // steps.
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (QuillotEditor, TheCurveBoardSitsAtItsSkinRectangle)
{
    prepareWith (processor, 1.0f);
    openEditor();
    EXPECT_TRUE (content().getCurveBoard().isVisible());
    // The skin's rectangle is unscaled, so it goes through the same GUI scale before the
    // comparison.
    EXPECT_EQ (content().getCurveBoard().getBounds(), velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("curve_board")));
    EXPECT_FALSE (content().getMaxDelayDialog().isVisible());
}
} // namespace
