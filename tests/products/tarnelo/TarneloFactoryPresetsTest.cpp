/*
 * Checks the factory presets built into Tarnelo as a set: their names, order and categories, and
 * which parameters each one lets the randomiser change. The first test compares against a fixed
 * table; the second parses each preset document and compares its randomisable IDs with a standard
 * list.
 */
#include "products/FactoryPresetSet.h"

namespace
{
using velqo::test::parseFactoryPreset;

/** What the randomiser may change in a document. */
juce::StringArray randomisableOf (const juce::XmlElement& document)
{
    juce::StringArray on;
    // The document must have a parameters element with a randomisable child, since neither lookup
    // is checked for null. An entry without an "on" attribute reads as 0 and is left out. The IDs
    // keep the document's order.
    for (const auto* parameter : document.getChildByName ("parameters")->getChildByName ("randomisable")->getChildIterator())
        if (parameter->getIntAttribute ("on") == 1)
            on.add (parameter->getStringAttribute ("id"));
    return on;
}
} // namespace

TEST (TarneloFactoryPresets, AreTheSixtyFourInTheirOrderAndCategories)
{
    // The first list defines the categories by number, and the second gives each preset the number
    // of its category. Position is part of the expectation and is not alphabetical, as the
    // "808Beat" names sit among the Cs, so the list must not be sorted.
    velqo::test::expectFactoryPresetSet (
        "Tarnelo",
        { { 1, "Moderate", "2022.1" }, { 2, "Wild", "2022.1" }, { 3, "Brassmoth", "2022.1" }, { 4, "Loamwire", "2022.1" },
          { 5, "Siltwhistle", "2022.3" }, { 6, "Quarry Lantern", "2022.4" }, { 7, "QuickGuide", "2022.1" } },
        { { "Arp:AtonalSpectra", 4 }, { "Bell Tower", 6 }, { "Beware of Sharks", 2 }, { "Big Skiing Emerald", 1 }, { "BIrdcage", 6 },
          { "Bouncing Bird Stereo", 2 }, { "Bouncing Bird", 2 }, { "Brassmoth 1", 3 }, { "Brassmoth 2", 3 }, { "Brassmoth 3", 3 },
          { "Brassmoth 4", 3 }, { "Brassmoth 5", 3 }, { "Crazy Dude", 6 }, { "Crazy Rubbing Steak", 2 }, { "808Beat_Animate01", 4 },
          { "808Beat_ElectroPulse01", 4 }, { "808Beat_JellyDisco01", 4 }, { "Corrupture", 5 }, { "Deep Sea Arps", 5 },
          { "Dimension Slipper", 5 }, { "Glimmerate", 5 }, { "Insanichrism", 5 }, { "Introversion", 5 }, { "Orvellescent", 5 },
          { "Selecticon", 5 }, { "Shiftshaper", 5 }, { "Subtle Haunting", 5 }, { "Drum 1", 6 }, { "Drum 3", 6 },
          { "DubbyDriftyWarbly", 4 }, { "Electric Destroying Boar", 2 }, { "Electric Spanking Cheese", 2 }, { "FastSlowDrive", 4 },
          { "Folded Octave Orchestra", 1 }, { "Freq Mangler", 6 }, { "Gamelan", 6 }, { "Get to the Choppa", 2 },
          { "Green Roaring Shrimp", 2 }, { "Hawaiian Vibe", 1 }, { "Macro Partial Stretch", 2 }, { "Macro Pitch Tilt", 2 },
          { "Macro-BumRush", 4 }, { "Movie", 4 }, { "oct five jumper", 6 }, { "OrchestraDrifta", 4 }, { "01 Pitch Shifting", 7 },
          { "02 Two Bands PitchShifter", 7 }, { "03 Two Bands FrequencyShifter", 7 }, { "04 Pitch vs Frequency", 7 },
          { "05 Steps vs Curves", 7 }, { "Random Shift and Skew", 2 }, { "Random Shifting Teeth", 2 }, { "Robo Voice", 2 },
          { "Salty Skiing Drop", 2 }, { "Self Regulating Pitch", 1 }, { "Shifting 5th Wiggle", 2 }, { "Shimmer", 6 },
          { "Sliding Squash", 4 }, { "Sour Troubling Sushi", 2 }, { "Square Sliding Potato", 2 }, { "Stereo Mad", 6 },
          { "SubtleProgress", 4 }, { "Sweet Kvetching Pacarana", 4 }, { "WonkyGroove", 4 } });
}

// 63 documents let the randomiser change what a new instance lets it change;
// one lets it change more.
TEST (TarneloFactoryPresets, OneWidensTheRandomisersSelection)
{
    const juce::StringArray standard { "InvertCurve", "ShiftCurve", "SkewCurve", "CurveBoard_Position_X", "CurveBoard_Position_Y" };
    auto wider = 0;

    for (int index = 0; index < velqo::getNumFactoryPresets(); ++index)
    {
        const auto document = parseFactoryPreset (index);
        const auto on = randomisableOf (*document);
        EXPECT_EQ (document->getChildByName ("parameters")->getChildByName ("randomisable")->getNumChildElements(), 43);

        // StringArray compares element by element, so the IDs must also be in the standard order.
        // The same five in another order would count as a difference.
        if (on != standard)
        {
            ++wider;
            // A selection that differs must still contain all of the standard one. With this check
            // a difference can only mean additional IDs.
            for (const auto& id : standard)
                EXPECT_TRUE (on.contains (id)) << document->getStringAttribute ("displayName") << " narrows it";
        }
    }

    EXPECT_EQ (wider, 1);
}
