/*
 * Builds labels, buttons and text editors on the stack, renders them with snapshot and probes
 * single pixels, or reads the shown text back through getText and getButtonText. Each check
 * follows one path: set scale, skin, language or look and feel, build or notify the component,
 * then compare. A new language only reaches the shown text with a look-and-feel change, so tests
 * that switch language send that notification themselves. The stored scale is always set before
 * the component that should use it is built.
 */
#include "components/WidgetTestSupport.h"

#include "gui/components/Label.h"
#include "gui/components/TextButton.h"
#include "gui/components/TextEditor.h"

using namespace velqo::gui;
using velqo::gui::components::Label;
using velqo::gui::components::TextButton;
using velqo::test::alphaAt;
using velqo::test::coloursMatch;

namespace
{
using LabelTest = velqo::test::WidgetTest;

/** Buttons drawn through the framework's look and feel, which draws no
    background for a button connected on no edge. */
class TextButtonTest : public velqo::test::WidgetTest
{
protected:
    void SetUp() override
    {
        // JUCE does not take ownership of the default look and feel, so the fixture's lookAndFeel
        // member keeps it alive while the test's buttons paint. The base class is set up first.
        WidgetTest::SetUp();
        lookAndFeel = makeLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }
};

// Colours expected for the key "panel": the first under the skin the tests start with, the second
// after setSkin ("Other").
const auto panelDefault = juce::Colour (0xFF2040C0);
const auto panelBright = juce::Colour (0xFFC04020);
} // namespace

TEST_F (LabelTest, ShowsTheDisplayTextAndTranslatesAgainOnALookAndFeelChange)
{
    // A text as passed in and the form shown without a translation. One or two leading hash signs
    // are dropped, a hash sign further inside stays, and an empty text stays empty.
    struct Case
    {
        const char* text;
        const char* shown;
    };

    for (const auto& c : { Case { "#On/Off", "On/Off" }, Case { "##Undo", "Undo" }, Case { "Plain # text", "Plain # text" }, Case { "", "" } })
    {
        // The constructor and setText must derive the shown text alike, so each case goes through
        // both. The untranslated text keeps its hash signs, because the translation entries below
        // are keyed with them.
        Label label (c.text);
        EXPECT_EQ (label.getText(), juce::String (c.shown)) << c.text;
        EXPECT_EQ (label.getUntranslatedText(), c.text);

        Label changed ("#Other");
        changed.setText (c.text);
        EXPECT_EQ (changed.getText(), juce::String (c.shown)) << c.text;
    }

    Label label ("#On/Off");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_TRUE (label.getName().isEmpty());

    velqo::test::installGreek ("\"#On/Off\" = \"Ενεργό/Ανενεργό\"\n");
    EXPECT_EQ (label.getText(), "On/Off") << "the text follows the language at the next look-and-feel change";

    // Stands in for the notification that follows a language change; the label looks its
    // untranslated text up again here.
    label.sendLookAndFeelChange();
    EXPECT_EQ (label.getText(), juce::String (juce::CharPointer_UTF8 ("Ενεργό/Ανενεργό")));

    utilities::loadTranslation (Language::English);
    label.sendLookAndFeelChange();
    EXPECT_EQ (label.getText(), "On/Off");
}

TEST_F (LabelTest, TakesTheLookAndFeelsLabelFontOnALookAndFeelChange)
{
    storeGUIScale (2.0f);
    lookAndFeel = makeLookAndFeel (2.0f);

    Label label ("#Title");
    // Bold is set before the look and feel, since setLookAndFeel sends the change that makes the
    // label take the new font. The height is replaced while the style set here has to survive.
    label.setFont (label.getFont().boldened());
    label.setLookAndFeel (lookAndFeel.get());

    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 28.0f);
    EXPECT_TRUE (label.getFont().isBold()) << "the label keeps its own style";
    label.setLookAndFeel (nullptr);
}

TEST_F (LabelTest, BackgroundHasRoundedTopAndSquareBottomCorners)
{
    // Pixel (1, 1) lies inside a corner of radius 4 and outside one of radius 8.
    struct Case
    {
        float scale;
        bool topCornerPixelFilled;
    };

    // The centre of pixel (1, 1) is at (1.5, 1.5). With radius 4 it is 3.54 from the arc's centre
    // (4, 4), so it is filled; with radius 8 it is 9.19 from (8, 8), so it stays empty.
    for (const auto& c : { Case { 1.0f, true }, Case { 2.0f, false } })
    {
        storeGUIScale (c.scale);
        Label label ("", "panel");
        label.setSize (40, 20);
        const auto image = snapshot (label);

        EXPECT_EQ (alphaAt (image, 0, 0), 0) << "rounded top-left, scale " << c.scale;
        EXPECT_EQ (alphaAt (image, 39, 0), 0) << "rounded top-right";
        // The threshold leaves room for antialiasing: at scale 1 the pixel's outer corner is 4.24
        // from the arc's centre, just beyond the radius, so its alpha may fall a little short of
        // 255.
        EXPECT_EQ (alphaAt (image, 1, 1) > 200, c.topCornerPixelFilled) << "scale " << c.scale;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (0, 19), panelDefault)) << "square bottom-left";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (39, 19), panelDefault)) << "square bottom-right";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 10), panelDefault));
    }
}

TEST_F (LabelTest, TextIsDrawnOverTheBackgroundInTheTextColour)
{
    lookAndFeel = makeLookAndFeel();
    Label label ("#MMMM", "panel");
    label.setLookAndFeel (lookAndFeel.get());
    label.setSize (80, 24);
    const auto image = snapshot (label);

    int textPixels = 0;
    // Counts along the middle row of the 24 pixel high label. The tolerance of 40 also admits
    // glyph pixels that are slightly blended with the background.
    for (int x = 0; x < 80; ++x)
        textPixels += coloursMatch (image.getPixelAt (x, 12), juce::Colours::white, 40) ? 1 : 0;

    EXPECT_GT (textPixels, 4) << "white text across the middle";
    // The text is centred, so column 2 lies left of the glyphs and shows the background alone.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (2, 12), panelDefault)) << "the background around it";
    label.setLookAndFeel (nullptr);
}

TEST_F (LabelTest, WithoutAColourKeyNothingButTheTextIsDrawn)
{
    Label label ("");
    label.setSize (40, 20);
    const auto image = snapshot (label);

    // Every third row and column is enough, as a background would cover whole areas. With an empty
    // text there are no glyphs that could account for a drawn pixel.
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ (alphaAt (image, x, y), 0) << x << ", " << y;
}

TEST_F (TextButtonTest, FollowsTheSkinWhileALabelKeepsItsBackgroundColour)
{
    Label label ("", "panel");
    TextButton button ("", "panel");
    label.setSize (40, 20);
    button.setSize (40, 20);

    // Both components exist before the skin changes and both get the same notification. Different
    // centre pixels therefore show when each resolves its key: the label on construction, the
    // button again on the change.
    setSkin ("Other");
    label.sendLookAndFeelChange();
    button.sendLookAndFeelChange();

    EXPECT_TRUE (coloursMatch (snapshot (label).getPixelAt (20, 10), panelDefault)) << "the label keeps the colour it was built with";
    EXPECT_TRUE (coloursMatch (snapshot (button).getPixelAt (20, 10), panelBright)) << "the button reads the new skin";
}

TEST_F (LabelTest, MissingColourKeyPaintsAnInvisibleBackground)
{
    Label label ("", "no_such_colour");
    label.setSize (20, 10);
    // The centre is probed because a corner would be transparent even with a visible background.
    EXPECT_EQ (alphaAt (snapshot (label), 10, 5), 0);
}

//==============================================================================
TEST_F (TextButtonTest, ShowsTheDisplayTextAsNameAndText)
{
    TextButton button ("##Save");
    EXPECT_EQ (button.getButtonText(), "Save");
    EXPECT_EQ (button.getName(), "Save");

    button.setText ("#Load");
    EXPECT_EQ (button.getButtonText(), "Load");
    EXPECT_EQ (button.getUntranslatedText(), "#Load");

    // The entry is keyed by the text given to setText, so this also shows that the constructor's
    // "##Save" is no longer what gets translated.
    velqo::test::installGreek ("\"#Load\" = \"Φόρτωση\"\n");
    button.sendLookAndFeelChange();
    EXPECT_EQ (button.getButtonText(), juce::String (juce::CharPointer_UTF8 ("Φόρτωση")));
}

TEST_F (TextButtonTest, BackgroundIsARoundedRectangleOfTheSkinColour)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        storeGUIScale (scale);
        TextButton button ("", "panel");
        button.setSize (40, 20);
        const auto image = snapshot (button);

        EXPECT_EQ (alphaAt (image, 0, 0), 0) << scale;
        EXPECT_EQ (alphaAt (image, 39, 19), 0) << "every corner is rounded";
        EXPECT_EQ (alphaAt (image, 1, 1) > 200, scale == 1.0f) << "corner 4 x the scale";
        // With radius 8 the corners end at x = 8 and x = 32, so column 20 lies on the straight
        // part of the top edge at both scales.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 2), panelDefault));
    }
}

TEST_F (TextButtonTest, WithoutAColourKeyOnlyTheTextIsDrawnUnlessConnected)
{
    // Counts pixels with any alpha at all, so even a faint background is noticed. The right and
    // bottom edges of the area are exclusive.
    const auto drawnPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int drawn = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                drawn += alphaAt (image, x, y) > 0 ? 1 : 0;
        return drawn;
    };

    TextButton button ("#Save");
    button.setSize (80, 24);
    const auto image = snapshot (button);
    EXPECT_GT (drawnPixels (image, { 20, 4, 40, 16 }), 10) << "the text";
    // The top three rows and the left twelve columns lie outside the centred text, so a pixel
    // drawn there could only belong to a background.
    EXPECT_EQ (drawnPixels (image, { 0, 0, 80, 3 }), 0) << "no background";
    EXPECT_EQ (drawnPixels (image, { 0, 0, 12, 24 }), 0) << "no background";

    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // The strip has 12 x 24 = 288 pixels; asking for more than 100 leaves room for rounded corners
    // and gaps.
    EXPECT_GT (drawnPixels (snapshot (button), { 0, 0, 12, 24 }), 100) << "a connected button gets the look and feel's background";
}

TEST_F (LabelTest, ATextEditorShowsItsTextInTheNewLookAndFeelsColour)
{
    // The comparison is exact, so only a fully covered glyph pixel counts; an antialiased edge has
    // a different alpha.
    const auto hasTextIn = [] (const juce::Image& image, juce::Colour colour)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    return true;
        return false;
    };

    // In a panel, as in an editor, whose look and feel changes twice.
    juce::Component panel;
    velqo::gui::components::TextEditor editor;
    editor.setSize (120, 24);
    editor.setText ("Preset name", false);
    panel.addAndMakeVisible (editor);
    // Red must be absent at first, otherwise finding it after the change would prove nothing.
    ASSERT_FALSE (hasTextIn (snapshot (editor), juce::Colours::red));

    // A JUCE text editor stores a colour with each stretch of text, so text inserted earlier keeps
    // its old colour unless it is recoloured. The second pass shows that this happens on each
    // change and not just on the first.
    for (const auto colour : { juce::Colours::red, juce::Colours::blue })
    {
        auto next = makeLookAndFeel (1.0f, velqo::gui::Language::English, "Other");
        next->setColour (juce::TextEditor::textColourId, colour);
        panel.setLookAndFeel (next.get());
        EXPECT_TRUE (hasTextIn (snapshot (editor), colour)) << "text set before the change, " << colour.toString();
        // The look and feel belongs to this pass of the loop and is destroyed at its end, so the
        // panel has to let go of it first.
        panel.setLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST (TextEditor, RunsTheFocusCallbackOncePerGain)
{
    velqo::gui::components::TextEditor editor;
    EXPECT_TRUE (editor.getName().isEmpty());
    EXPECT_EQ (editor.getPasswordCharacter(), 0u);

    // Calling an empty std::function throws, so the editor has to test the callback before running
    // it.
    EXPECT_NO_THROW (editor.focusGained (juce::Component::focusChangedByMouseClick)) << "no callback: nothing happens";

    int gains = 0;
    editor.onFocusGained = [&] { ++gains; };
    // The handler is called directly, which needs no window or real keyboard focus. Mouse and tab
    // key must both count.
    editor.focusGained (juce::Component::focusChangedByMouseClick);
    editor.focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (gains, 2);
}
