/*
 * Paints the editor into images and checks the info text position, the message and the drawn
 * curve. The info text is tested through its callback: a helper installs one, paints once and
 * returns the positions asked for. The curve is tested by summing pixel alpha around the row where
 * it should lie.
 */
#include "CurveEditorFixture.h"

using velqo::test::CurveEditorFixture;
using velqo::utilities::Curve;

namespace
{
class CurveEditorPaintTest : public CurveEditorFixture
{
protected:
    /** The positions the info text was asked for while painting once. */
    std::vector<juce::Point<float>> askedWhenPainted()
    {
        std::vector<juce::Point<float>> asked;
        editor.getInfoText = [&asked] (juce::Point<float> position, juce::String& text) {
            asked.push_back (position);
            text = "info";
        };
        snapshot (editor);
        // The callback refers to the local vector, so it must be removed before this method
        // returns.
        editor.getInfoText = nullptr;
        return asked;
    }
};

TEST_F (CurveEditorPaintTest, TheInfoTextDescribesTheGrabbedPointTheSelectionOrTheHover)
{
    editor.setCurve ({ { 0.0f, 0.5f }, { 0.5f, 0.3f }, { 1.0f, 0.5f } });
    EXPECT_TRUE (askedWhenPainted().empty()) << "no text without a hover or a press";

    // The position handed over is that of the mouse, not of the curve below it.
    editor.mouseMove (at ({ 0.2f, 0.9f }));
    const auto hovered = askedWhenPainted();
    ASSERT_EQ (hovered.size(), 1u);
    EXPECT_NEAR (hovered[0].x, 0.2f, 1.0e-4f);
    EXPECT_NEAR (hovered[0].y, 0.9f, 1.0e-4f);

    // Outside the plot the last hover inside it stays.
    editor.mouseMove (mouseEvent (editor, { 2.0f, 2.0f }));
    EXPECT_NEAR (askedWhenPainted().at (0).x, 0.2f, 1.0e-4f);

    press ({ 0.5f, 0.3f });
    EXPECT_EQ (askedWhenPainted(), (std::vector<juce::Point<float>> { { 0.5f, 0.3f } })) << "the grabbed point";
    release ({ 0.5f, 0.3f });

    // With a selection, the first selected point takes precedence over the hover: index 2 is (1,
    // 0.5).
    editor.setSelection ({ 2 });
    editor.mouseMove (at ({ 0.2f, 0.9f }));
    EXPECT_EQ (askedWhenPainted(), (std::vector<juce::Point<float>> { { 1.0f, 0.5f } })) << "the first selected point";

    // Leaving the editor ends the text even though a selection was set above.
    editor.mouseExit (at ({ 0.2f, 0.9f }));
    EXPECT_TRUE (askedWhenPainted().empty());
}

TEST_F (CurveEditorPaintTest, TheCurveIsDrawnOnlyWhileActiveAndMessagesLoseTheirHash)
{
    editor.showMessage ("#No more points may be added.");
    snapshot (editor);
    EXPECT_EQ (editor.getMessage(), "No more points may be added.") << "shown for two seconds, untranslated here";

    // The edited curve, flat at 0.5, crosses row 58; behind it nothing.
    editor.setShowBackgroundCurves (false);
    editor.setActive (false);
    const auto inactive = snapshot (editor);
    editor.setActive (true);
    const auto active = snapshot (editor);
    int inactiveInk = 0, activeInk = 0;
    // Column 58 is x = 0.5 in the plot, as 8 + 50. Summing 16 rows around row 58 makes the check
    // independent of the line's exact thickness.
    for (int y = 50; y < 66; ++y)
    {
        inactiveInk += inactive.getPixelAt (58, y).getAlpha();
        activeInk += active.getPixelAt (58, y).getAlpha();
    }
    EXPECT_EQ (inactiveInk, 0) << "an inactive editor draws no curve";
    EXPECT_GT (activeInk, 0);
}
} // namespace
