/*
 * Checks how saved states of older releases are brought up to the present form, and that present
 * ones survive saving and loading. The conversion of a single curve value, the test for old
 * releases and the reading of switches are tried alone first. The fixture then takes a state the
 * processor has just saved, rewrites its version and curves, and passes it either straight to the
 * upgrade or through the processor as a host would. After such a load the queued messages must be
 * delivered before the state is read.
 */
#include "VismeranTestSupport.h"

#include "vismeran/VismeranState.h"

#include "common/tempo/BlurCurveValues.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using velqo::test::VismeranFixture;

/** The processor's saved state, to edit as an older release would have
    written it and load again. */
class VismeranState : public VismeranFixture
{
protected:
    // The state is XML text in the memory block. The caller owns the parsed tree, which is null if
    // the text does not parse.
    std::unique_ptr<juce::XmlElement> savedState()
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        return juce::parseXML (saved.toString());
    }

    static juce::XmlElement* patchParameters (juce::XmlElement& state, int patch)
    {
        return state.getChildByName ("patches")->getChildElement (patch)->getChildByName ("parameters");
    }

    // The size passed on is the number of UTF-8 bytes without the terminating zero, not the number
    // of characters. Delivering the messages at the end lets work queued by the load finish before
    // the test looks.
    void load (const juce::XmlElement& state)
    {
        const auto text = state.toString();
        processor.setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
        velqo::test::deliverPendingMessages();
    }

    /** The first patch as a tree, written by `version`, its curves flat at `y`. */
    juce::ValueTree legacyPatch (const juce::String& version, float y)
    {
        // Starts from a real saved patch, so that apart from the version and the four curves
        // everything has the layout the processor writes. The tree is a copy: editing it leaves
        // the processor alone.
        const auto state = savedState();
        auto patch = juce::ValueTree::fromXml (*state->getChildByName ("patches")->getChildElement (0));
        patch.setProperty (velqo::version, version, nullptr);

        auto board = patch.getChildWithName (velqo::parameters).getChildWithName (velqo::curveBoard);
        const auto text = "[0.0," + juce::String (y) + ",1.0," + juce::String (y) + "]";
        for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
            board.setProperty (key, text, nullptr);

        return patch;
    }

    static juce::String curveText (const juce::ValueTree& patch, const juce::Identifier& key)
    {
        // A child that does not exist gives an invalid tree and in the end an empty string, so a
        // lost curve fails the comparison and does not crash.
        return patch.getChildWithName (velqo::parameters).getChildWithName (velqo::curveBoard).getProperty (key).toString();
    }
};
} // namespace

// An old height y stands for (40^y - 1) / 39 x 5 s. With a grid switch on, the time becomes the
// nearest note of that kind at 100 BPM, stored as a negated index; with none on, it stays a time
// in seconds.
TEST (VismeranLegacyCurves, OldCurveUnitsBecomeTimesOrNotes)
{
    struct Case
    {
        // The height in old units, from 0 to 1. The three switches after it say which kinds of
        // note may be chosen.
        float y;
        bool regular, triplet, dotted;
        float stored;
    };

    // For y = 0.5 the time is 0.68264 s. The regular quarter of 0.6 s is nearer than the half of
    // 1.2 s, so -13; among triplets the half of 0.8 s wins, -11; among dotted notes the quarter of
    // 0.9 s, -12. The old top becomes endless with a grid but a plain 5 s without one, and 0 stays
    // 0 even with the three switches on.
    const Case cases[] {
        // The quick-guide presets.
        { 0.433273f, false, false, false, 0.505715f },
        { 0.552841f, false, false, false, 0.857143f },
        { 0.266372f, true, false, false, -19.0f },
        { 0.552841f, true, false, false, -13.0f },
        { 0.422047f, true, false, false, -13.0f },
        { 0.285997f, true, false, false, -16.0f },
        { 0.179085f, true, false, false, -19.0f },
        { 0.104070f, true, false, false, -22.0f },
        { 0.579757f, true, false, false, -10.0f },
        // 0.68264 s against the note lengths at 100 BPM.
        { 0.5f, true, false, false, -13.0f },
        { 0.5f, false, true, false, -11.0f },
        { 0.5f, false, false, true, -12.0f },
        { 0.5f, false, false, false, 0.682635f },
        // The top, and nothing.
        { 1.0f, true, false, false, -27.0f },
        { 1.0f, false, false, false, 5.0f },
        { 0.0f, true, true, true, 0.0f },
        { 0.0f, false, false, false, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (velqo::convertLegacyCurveValue (c.y, c.regular, c.triplet, c.dotted), c.stored, 1.0e-6f)
            << "y " << c.y << " regular " << c.regular << " triplet " << c.triplet << " dotted " << c.dotted;
}

TEST (VismeranLegacyCurves, ReleasesUpToTheFifthOf2022StoredCurveUnits)
{
    // 2021.7 is not counted as old although its number is below 2022.3, so comparing versions by
    // size would give the wrong answer.
    const std::pair<const char*, bool> cases[] { { "2020.0", true }, { "2022.3", true }, { "2022.4", true }, { "2022.5", true },
                                                 { "2022.6", false }, { "2021.7", false }, { "2023.1", false }, { "2023.4", false } };
    for (const auto& [version, legacy] : cases)
        EXPECT_EQ (velqo::isLegacyCurveRelease (version), legacy) << version;
}

TEST (VismeranSettings, AreOnWhenTheyReadAsTheNumberOne)
{
    // The value is compared as a number, whether stored as one or as text: "1.0" is on like 1,
    // while 0.5 and an empty text are off.
    const std::pair<juce::var, bool> cases[] { { 1, true }, { 1.0, true }, { "1", true }, { "1.0", true },
                                               { 0, false }, { "0.0", false }, { "0", false }, { "", false }, { 0.5, false } };
    for (const auto& [stored, on] : cases)
    {
        juce::ValueTree node ("curveGridRegular");
        node.setProperty (velqo::value, stored, nullptr);
        EXPECT_EQ (velqo::utilities::isSwitchOn (node), on) << stored.toString();
    }
    // An invalid tree reads as off, so a setting that was not stored needs no check by the caller.
    EXPECT_FALSE (velqo::utilities::isSwitchOn (juce::ValueTree()));
}

TEST_F (VismeranState, AnOldPatchIsMendedAndItsCurvesConverted)
{
    auto patch = legacyPatch ("2022.3", 0.5f);
    auto parameters = patch.getChildWithName (velqo::parameters);

    // The doubled trailing "Off" and the short learn texts of the old releases.
    auto randomisable = parameters.getChildWithName (velqo::randomisable);
    ASSERT_TRUE (randomisable.isValid());
    const auto lastId = randomisable.getChild (randomisable.getNumChildren() - 1).getProperty (velqo::id).toString();
    // Makes the list end in exactly two "Off" entries: one is added if it already ends in one,
    // otherwise two.
    for (int i = 0; i < (lastId == "Off" ? 1 : 2); ++i)
    {
        juce::ValueTree off (velqo::parameter);
        off.setProperty (velqo::id, "Off", nullptr);
        off.setProperty (velqo::on, 0, nullptr);
        randomisable.appendChild (off, nullptr);
    }
    const auto entries = randomisable.getNumChildren();

    auto modulator = parameters.getChildWithName (velqo::modulationBoard).getChildWithName (velqo::modulator);
    ASSERT_TRUE (modulator.isValid());
    auto learn = modulator.getChildWithName (velqo::learn);
    // Makes sure there is a learn node to mend. A ValueTree is a handle to a shared node, so the
    // text set on it below also reaches the patch.
    if (! learn.isValid())
    {
        learn = juce::ValueTree (velqo::learn);
        modulator.appendChild (learn, nullptr);
    }
    learn.setProperty (velqo::value, "1", nullptr);

    ASSERT_TRUE (velqo::upgradeVismeranState (patch, "2022.3"));

    // Fetched again, because the upgrade may have put new children in place of the old ones, and
    // the earlier handles would then show nodes outside the patch.
    parameters = patch.getChildWithName (velqo::parameters);
    randomisable = parameters.getChildWithName (velqo::randomisable);
    // Exactly one entry goes, and the next two checks show which: one "Off" is left at the end and
    // the entry before it is another one.
    EXPECT_EQ (randomisable.getNumChildren(), entries - 1);
    EXPECT_EQ (randomisable.getChild (randomisable.getNumChildren() - 1).getProperty (velqo::id).toString(), "Off");
    EXPECT_NE (randomisable.getChild (randomisable.getNumChildren() - 2).getProperty (velqo::id).toString(), "Off");

    const auto mended = parameters.getChildWithName (velqo::modulationBoard).getChildWithName (velqo::modulator).getChildWithName (velqo::learn);
    EXPECT_EQ (mended.getProperty (velqo::value).toString(), "1.0");

    // Only the regular grid is on in a fresh patch: the nearest regular note.
    EXPECT_EQ (curveText (patch, velqo::curveA), "[0.0,-13.0,1.0,-13.0]");
    EXPECT_EQ (curveText (patch, velqo::curveD), "[0.0,-13.0,1.0,-13.0]");
}

TEST_F (VismeranState, WithoutAGridSwitchOldCurvesBecomeTimesAndNewOnesStay)
{
    auto old = legacyPatch ("2022.5", 0.5f);
    // A fresh patch has the regular grid on. With that switched off no kind of note is left, so
    // the curves must become seconds.
    old.getChildWithName (velqo::parameters).getChildWithName (velqo::curveGridRegular).setProperty (velqo::value, "0.0", nullptr);
    ASSERT_TRUE (velqo::upgradeVismeranState (old, "2022.5"));
    const auto converted = velqo::utilities::varToCurve (curveText (old, velqo::curveB)).getCurve();
    ASSERT_EQ (converted.size(), 2u);
    EXPECT_NEAR (converted[0].y, 0.682635f, 1.0e-6f) << "(40^0.5 - 1) / 39 x 5 s to the microsecond";

    auto recent = legacyPatch ("2023.1", 0.5f);
    // The result tells whether the release is known, not whether something was converted: it is
    // true here although the curve stays as it was.
    ASSERT_TRUE (velqo::upgradeVismeranState (recent, "2023.1"));
    EXPECT_EQ (curveText (recent, velqo::curveB), "[0.0,0.5,1.0,0.5]") << "a time of 0.5 s already";

    auto unknown = legacyPatch ("2021.7", 0.5f);
    EXPECT_FALSE (velqo::upgradeVismeranState (unknown, "2021.7")) << "no layout is known for that release";
}

TEST_F (VismeranState, AnOldHostStateLoadsWithItsCurvesConverted)
{
    auto state = savedState();
    ASSERT_NE (state, nullptr);

    // The first two patches get the same edits, so the outcome does not depend on which of them is
    // live.
    for (int index = 0; index < 2; ++index)
    {
        auto* patch = state->getChildByName ("patches")->getChildElement (index);
        patch->setAttribute ("version", "2022.3");
        auto* board = patch->getChildByName ("parameters")->getChildByName ("curveBoard");
        ASSERT_NE (board, nullptr);
        // This height stands for about 0.214 s. At 100 BPM a sixteenth lasts 0.15 s and an eighth
        // 0.3 s, so the sixteenth is nearer and -19 is stored. Played at 120 BPM the note then
        // lasts 0.125 s, since the index is kept and not the time.
        board->setAttribute ("curveA", "[0.0,0.266372,1.0,0.266372]");
        board->setAttribute ("curveB", "[0.0,1.0,1.0,1.0]");
    }
    load (*state);

    const auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    EXPECT_EQ (board.getProperty (velqo::curveA).toString(), "[0.0,-19.0,1.0,-19.0]");
    EXPECT_EQ (board.getProperty (velqo::curveB).toString(), "[0.0,-27.0,1.0,-27.0]");

    // -19 is a regular sixteenth: 0.125 s at the fallback 120 BPM.
    setSetting (velqo::curveGridRegular, 0.0);
    prepare (48000.0, 512);
    processSilence();
    EXPECT_FLOAT_EQ (processor.getCurves().getBank().getCurrentCurve (0).front().y, velqo::blurTimeToCurveValue (0.125, 5.0f));
    EXPECT_EQ (processor.getCurves().getBank().getCurrentCurve (1).front().y, 1.0f);
}

// The settings changed here differ from those of a fresh instance, so the second processor can
// show them only if they came through the saved state.
TEST_F (VismeranState, CurvesAndValuesSurviveARoundTrip)
{
    storeFlatCurves (-10.0f);
    setSetting (velqo::curveGridDotted, 1.0);
    setPlain (velqo::Envelope, -0.5f);
    setPlain (velqo::LushMode, 1.0f);

    const auto state = savedState();
    // A second instance from the plug-in's own factory function, which leaves the caller to delete
    // it. It shares no state tree with the first.
    auto other = std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
    const auto text = state->toString();
    other->setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
    velqo::test::deliverPendingMessages();

    auto& restored = *dynamic_cast<VELQOAudioProcessor*> (other.get());
    EXPECT_EQ (restored.getOrCreateStateChild (velqo::curveBoard).getProperty (velqo::curveC).toString(), "[0.0,-10.0,1.0,-10.0]");
    EXPECT_TRUE (velqo::utilities::isSwitchOn (restored.getOrCreateStateChild (velqo::curveGridDotted)));
    // getValue gives the normalised value: -0.5 on a linear range from -1 to 1 lies at 0.25.
    EXPECT_NEAR (restored.getParameter (velqo::Envelope).getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (restored.getParameter (velqo::LushMode).getValue(), 1.0f);
}

// The live and the incoming values are opposites, so each result shows where it came from. Only
// Algorithm is named as locked, yet LushMode has to keep its live value along with it.
TEST (VismeranPresetMerge, ALockedAlgorithmKeepsLushModeToo)
{
    const auto param = [] (const char* id, double value) {
        juce::ValueTree element ("PARAM");
        element.setProperty (velqo::id, id, nullptr);
        element.setProperty (velqo::value, value, nullptr);
        return element;
    };

    juce::ValueTree live (velqo::parameters);
    live.appendChild (param ("Algorithm", 0.0), nullptr);
    live.appendChild (param ("LushMode", 1.0), nullptr);

    for (const auto locked : { true, false })
    {
        juce::ValueTree patch (velqo::velqoPatch);
        juce::ValueTree incoming (velqo::parameters);
        incoming.appendChild (param ("Algorithm", 1.0), nullptr);
        incoming.appendChild (param ("LushMode", 0.0), nullptr);
        patch.appendChild (incoming, nullptr);

        std::vector<juce::var> lockedIds;
        if (locked)
            lockedIds.push_back ("Algorithm");
        // Changes the patch in place, taking the locked values from the live tree. The handle to
        // the incoming parameters shares its node with the patch, so the results can be read
        // through it below.
        velqo::keepVismeranLiveSettings (live, patch, false, lockedIds);

        const auto lush = static_cast<double> (incoming.getChildWithProperty (velqo::id, "LushMode").getProperty (velqo::value));
        const auto algorithm = static_cast<double> (incoming.getChildWithProperty (velqo::id, "Algorithm").getProperty (velqo::value));
        EXPECT_EQ (lush, locked ? 1.0 : 0.0) << (locked ? "locked" : "unlocked");
        EXPECT_EQ (algorithm, locked ? 0.0 : 1.0) << (locked ? "locked" : "unlocked");
    }
}
