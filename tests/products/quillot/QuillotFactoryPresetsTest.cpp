/*
 * Checks the built-in presets as parsed XML documents, without loading them into a processor. One
 * test compares the whole set with a table of names and groups; the others look up presets by
 * display name, or walk all of them, and read stored settings and parameters. Two small readers
 * hide the two ways in which a document stores its values.
 */
#include "products/FactoryPresetSet.h"

namespace
{
using velqo::test::parseFactoryPreset;

// Parses the presets in index order and returns the first whose display name matches, skipping any
// that do not parse. The search is linear and parses again on each call.
std::unique_ptr<juce::XmlElement> findDocument (const juce::String& name)
{
    for (int index = 0; index < velqo::getNumFactoryPresets(); ++index)
        if (auto document = parseFactoryPreset (index); document != nullptr && document->getStringAttribute ("displayName") == name)
            return document;

    ADD_FAILURE() << "no document " << name;
    // The failure above is already recorded and does not stop the test, so an empty element is
    // returned in place of a null pointer.
    return std::make_unique<juce::XmlElement> ("velqoPatch");
}

double settingOf (const juce::XmlElement& document, const char* key)
{
    // A setting is an element named after its key, with its number in the value attribute.
    return document.getChildByName ("parameters")->getChildByName (key)->getDoubleAttribute ("value");
}

double parameterOf (const juce::XmlElement& document, const char* id)
{
    // Parameters are told apart by their id attribute and not by element name, so they need this
    // second lookup.
    return document.getChildByName ("parameters")->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
}
} // namespace

TEST (QuillotFactoryPresets, AreTheFiftyThreeInTheirOrderAndCategories)
{
    // The first table numbers the groups, and the number beside a preset's name refers to it: Drum
    // 4 carries 5 and so belongs to the fifth row. The order of the names is part of the
    // expectation, so a new preset must be entered at its own place.
    velqo::test::expectFactoryPresetSet (
        "Quillot",
        { { 1, "Explore", "2022.2" }, { 2, "Pewter Gull", "2022.2" }, { 3, "Dovetail Static", "2022.2" }, { 4, "Larchmere", "2022.3" },
          { 5, "Tinfoil Heron", "2022.4" }, { 6, "QuickGuide", "2022.2" } },
        { { "Artful Noise", 1 }, { "Basic Dotted", 1 }, { "Basic Regular 8th", 1 }, { "Basic Triplet", 1 }, { "Beware of Sharks", 1 },
          { "2. What Ever You Said Last", 2 }, { "3. Slightly Moving", 2 }, { "4. C Major Is Everything", 2 },
          { "5. C Is In Fact The Only Note You Need Today", 2 }, { "Circular Smoking Jugs", 1 }, { "Crazy Opening Melons", 1 },
          { "Animated3Mod", 3 }, { "CircularSpec", 3 }, { "Dynamic Modz23", 3 }, { "dynamicModz22", 3 }, { "FastQVibrelo", 3 },
          { "Hot Smoking Peach", 3 }, { "ZorbinReversoGuitar", 3 }, { "PumpingModz", 3 }, { "Weak Soothing Pug", 3 },
          { "Cerebral Pulsation", 4 }, { "Fluidation", 4 }, { "Ice Slolem", 4 }, { "Meltification", 4 }, { "Sliquid", 4 },
          { "Sprinklings", 4 }, { "Time warped", 4 }, { "Traffic Lights", 4 }, { "Umbrellabrate", 4 }, { "Winder", 4 },
          { "Dotted Mystery", 1 }, { "Dream Verb", 1 }, { "Drop the Stairs", 1 }, { "Drum 4", 5 }, { "Drumster 1", 5 },
          { "Drumster 3", 5 }, { "Glass Harbour Echoes", 1 }, { "Low Snowing Chaos", 1 }, { "Morph Reverb 2", 5 },
          { "Morph Reverb low input", 5 }, { "Paper Lantern Canon", 1 }, { "01 Basic 8th", 6 }, { "02 FeedbackType", 6 },
          { "03 Two Bands", 6 }, { "04 Steps vs Curves", 6 }, { "Shift and Sweep", 1 }, { "Shufflepuck", 5 }, { "Shufflepuff", 5 },
          { "Simple 2 Band", 1 }, { "Slow Shuffle", 5 }, { "Slowmorpher", 5 }, { "Timestretching Dispersion", 1 },
          { "Triplet Madness", 1 } });
    // Indices run from 0 to 52, so 53 is the first past the end and must yield a null pointer.
    EXPECT_EQ (velqo::getFactoryPresetData (53).first, nullptr);
}

TEST (QuillotFactoryPresets, TheBasicEighthTeachesWithEqualCurvesAndPercentFeedback)
{
    const auto document = findDocument ("01 Basic 8th");
    // Exact comparison works because the numbers are parsed from stored text and not calculated.
    EXPECT_EQ (parameterOf (*document, "DryWet"), 0.3346666991710663);
    EXPECT_EQ (parameterOf (*document, "Feedback"), 0.6933333873748779);
    EXPECT_EQ (parameterOf (*document, "FeedbackType"), 0.0);
    EXPECT_EQ (settingOf (*document, "curveStepEnabled"), 1.0);
    EXPECT_EQ (settingOf (*document, "curveGridRegular"), 1.0);

    // Flat at 0.25 s of the release's 2 s, which its upgrade reads as an eighth at 100 BPM.
    const auto* board = document->getChildByName ("parameters")->getChildByName ("curveBoard");
    // The list holds x and y in turn, here the points at x 0 and x 1 with the same height. That
    // height is log(1 + 39 * 0.125) / log(40), for 0.25 s of 2 s.
    EXPECT_EQ (board->getStringAttribute ("curveA"), "[0.0,0.480011910200119,1.0,0.480011910200119]");
    // Compared with the first curve's text, so the four must match character for character.
    for (const auto* curve : { "curveB", "curveC", "curveD" })
        EXPECT_EQ (board->getStringAttribute (curve), board->getStringAttribute ("curveA")) << curve;
}

// Zero-latency mode belongs to an instance, so a preset that stores it on
// changes nothing when loaded; one document stores it all the same.
TEST (QuillotFactoryPresets, OnlyTheCircularJugsStoreZeroLatencyAndTheyCrossFeedInRT24)
{
    for (int index = 0; index < velqo::getNumFactoryPresets(); ++index)
    {
        const auto document = parseFactoryPreset (index);
        const auto name = document->getStringAttribute ("displayName");
        // The expected value depends on the name, so one loop covers both the single exception and
        // the rest.
        EXPECT_EQ (settingOf (*document, "zeroLatencyMode"), name == "Circular Smoking Jugs" ? 1.0 : 0.0) << name;
        EXPECT_EQ (parameterOf (*document, "Kill"), 0.0) << name;
    }

    const auto jugs = findDocument ("Circular Smoking Jugs");
    EXPECT_EQ (parameterOf (*jugs, "FeedbackType"), 1.0);
    EXPECT_EQ (parameterOf (*jugs, "XFeed"), 1.0);
}

TEST (QuillotFactoryPresets, TheNoteTypePresetsSwitchOnTheirTypeAndSteps)
{
    // One row per preset, with the expected state of the three note type switches, where 1 is on.
    // Exactly one is on in each row.
    const struct
    {
        const char* name;
        double regular, triplet, dotted;
    } rows[] { { "Basic Dotted", 0, 0, 1 }, { "Basic Triplet", 0, 1, 0 }, { "Basic Regular 8th", 1, 0, 0 } };

    for (const auto& row : rows)
    {
        const auto document = findDocument (row.name);
        EXPECT_EQ (settingOf (*document, "curveGridRegular"), row.regular) << row.name;
        EXPECT_EQ (settingOf (*document, "curveGridTriplet"), row.triplet) << row.name;
        EXPECT_EQ (settingOf (*document, "curveGridDotted"), row.dotted) << row.name;
        // Steps are expected on in all three presets, so they need no column of their own.
        EXPECT_EQ (settingOf (*document, "curveStepEnabled"), 1.0) << row.name;
    }
}
