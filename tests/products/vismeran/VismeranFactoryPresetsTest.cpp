/*
 * Pins Vismeran's factory presets to literal expectations, so an edit to the preset data shows up
 * as a failure here. One test hands the whole list, with its categories, to a shared helper. The
 * other parses three of those presets and compares the stored curve heights as numbers, before any
 * conversion to times. The tests share no state, but the second picks its presets by position, so
 * it depends on the order that the first one pins.
 */
#include "products/FactoryPresetSet.h"

// The number beside each preset is the id of a category in the first list: "Chorus Line" with 5
// belongs to "Velour Tide". Odd spellings such as "Colission" and "HIgh Five" are part of the
// expected names.
TEST (VismeranFactoryPresets, AreTheFiftyFiveInTheirOrderAndCategories)
{
    velqo::test::expectFactoryPresetSet (
        "Vismeran",
        { { 1, "Explore", "2022.3" }, { 2, "Foglark", "2022.3" }, { 3, "Cinder Loom", "2022.3" }, { 4, "Ashgrain", "2022.3" },
          { 5, "Velour Tide", "2022.4" }, { 6, "QuickGuide", "2022.3" } },
        { { "Chorus Line", 5 }, { "Always Landing", 2 }, { "Dreamcatcher in the Bathroom", 2 }, { "Song 2", 2 },
          { "Glass Case Of Emotions", 2 }, { "Anything Can Make You Dance", 2 }, { "ChorusingGentlySwaying", 3 }, { "Cymbalise", 3 },
          { "EerieZorbinGenerator", 3 }, { "HarpsAmpFollow", 3 }, { "Melting Whatever", 3 }, { "ReactiveStep", 3 },
          { "ShapedDropper", 3 }, { "Thick-Metals", 3 }, { "Aliances", 4 }, { "Artisan", 4 }, { "Colission", 4 }, { "Contour", 4 },
          { "Glimmer", 4 }, { "Glitch Maker", 4 }, { "Grains", 4 }, { "Illusory", 4 }, { "Infer", 4 }, { "Liquidation", 4 },
          { "Glimmers", 4 }, { "Submerge", 4 }, { "Swell", 4 }, { "Swells", 4 }, { "Warptimus", 4 }, { "Drum 1", 5 }, { "Drum 2", 5 },
          { "Arp Verb Oct down", 1 }, { "Arp Verb", 1 }, { "Freezing Feedback", 1 }, { "Heavy Breathing", 1 },
          { "Hot Clinking Repeater", 1 }, { "Ice Laser", 1 }, { "Macro Tilt & Shift", 1 }, { "Macro Tilt", 1 },
          { "Nirvana Lama Reversed", 1 }, { "Nirvana Lama", 1 }, { "Sweeping Blur", 1 }, { "Trippy Ringing Hole", 1 },
          { "Trippy Rising Squash", 1 }, { "HIgh Five", 5 }, { "Lush Mush", 5 }, { "Marble Madness", 5 }, { "01 Basic Blur", 6 },
          { "02 Envelope", 6 }, { "03 Curve controls Blur", 6 }, { "Slow Oct Shift", 5 }, { "Spreadinator", 5 }, { "Sub Dub", 5 },
          { "Upwards Warble", 5 }, { "Weak Rumbling Axolotl", 5 } });
}

// The guide's curves as the release stored them (0..1 of 5 s), the numbers
// that its upgrade turns into the times and notes the guide teaches.
TEST (VismeranFactoryPresets, TheQuickGuideStoresItsCurvesAsItsReleaseDid)
{
    const struct
    {
        // Counted from zero in the list above, 47 to 49 are the three "QuickGuide" presets, so a
        // preset inserted before them shifts these numbers.
        int index;
        std::vector<double> curveA;
        double otherCurves;
    } rows[] {
        { 47, { 0.433273, 0.433273 }, 0.552841 },
        { 48, { 0.266372, 0.266372 }, 0.552841 },
        { 49, { 0.422047, 0.422047, 0.285997, 0.285997, 0.179085, 0.179085, 0.104070, 0.104070 }, 0.579757 },
    };

    for (const auto& row : rows)
    {
        const auto document = velqo::test::parseFactoryPreset (row.index);
        ASSERT_NE (document, nullptr);
        const auto* board = document->getChildByName ("parameters")->getChildByName ("curveBoard");

        const auto heightsOf = [board] (const char* curve) {
            std::vector<double> heights;
            const auto points = juce::JSON::parse (board->getStringAttribute (curve));
            // Points are stored flat as x, y, x, y, so the odd positions are the heights:
            // "[0.0,h,1.0,h]" yields two.
            for (int i = 1; i < points.size(); i += 2)
                heights.push_back (static_cast<double> (points[i]));
            return heights;
        };

        const auto name = document->getStringAttribute ("displayName");
        const auto heights = heightsOf ("curveA");
        // Must stop the test on a mismatch, because the loop below indexes the expected heights by
        // the parsed count.
        ASSERT_EQ (heights.size(), row.curveA.size()) << name;
        for (size_t i = 0; i < heights.size(); ++i)
            EXPECT_NEAR (heights[i], row.curveA[i], 1.0e-6) << name << " point " << i;

        for (const auto* curve : { "curveB", "curveC", "curveD" })
            for (const auto height : heightsOf (curve))
                EXPECT_NEAR (height, row.otherCurves, 1.0e-6) << name << " " << curve;
    }
}
