/*
 * Draws a text twice, straight through juce::Graphics and through TextPictures, and compares the
 * two images channel by channel. A second test watches size() to learn which requests share a
 * stored picture and what happens once the store is full. Both routes use the one font made in
 * SetUp, so a difference can only come from the way the text reaches the image.
 */
#include "WidgetFixture.h"

#include "gui/lookandfeel/TextPictures.h"

using velqo::gui::TextPictures;
using velqo::test::WidgetFixture;

namespace
{
class TextPicturesTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, and the font can be asked for only once lookAndFeel exists.
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
        font = lookAndFeel->getMainFont().withHeight (14.0f);
    }

    /** The text over a grey ground at a device scale, drawn directly or through the pictures. */
    juce::Image draw (const juce::String& text, juce::Rectangle<int> area, float deviceScale, TextPictures* pictures)
    {
        // The image is sized in device pixels while the transform keeps the area in logical units:
        // at a scale of 1.5 the 120 x 40 ground becomes 180 x 60 pixels.
        juce::Image image (juce::Image::ARGB, static_cast<int> (120 * deviceScale), static_cast<int> (40 * deviceScale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (deviceScale));
        g.fillAll (juce::Colours::grey);

        if (pictures != nullptr)
        {
            pictures->drawFittedText (g, text, font, juce::Colours::yellow, area, juce::Justification::centredBottom);
        }
        else
        {
            g.setFont (font);
            g.setColour (juce::Colours::yellow);
            g.drawFittedText (text, area, juce::Justification::centredBottom, 1);
        }

        return image;
    }

    // Alpha is left out because the grey fill makes every pixel opaque. The loops run over the
    // size of the first image, so the second must be at least as large.
    static int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        auto largest = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            }

        return largest;
    }

    juce::Font font;
};

TEST_F (TextPicturesTest, APictureShowsWhatDrawingTheTextShows)
{
    const struct
    {
        const char* text;
        juce::Rectangle<int> area;
        float deviceScale;
    } cases[] {
        { "Gain", { 10, 4, 72, 16 }, 1.0f },
        { "A title far too long for its area", { 10, 4, 72, 16 }, 1.0f },
        { "Gain", { 10, 4, 72, 16 }, 2.0f },
        { "Mix", { 0, 20, 40, 20 }, 1.5f },
    };

    for (const auto& c : cases)
    {
        TextPictures pictures;
        const auto direct = draw (c.text, c.area, c.deviceScale, nullptr);
        const auto cached = draw (c.text, c.area, c.deviceScale, &pictures);
        EXPECT_LE (largestDifference (direct, cached), 3) << c.text << " at " << c.deviceScale;
        // Two blank images would agree as well, so the direct drawing must also differ clearly
        // from one with no text.
        EXPECT_GT (largestDifference (direct, draw ({}, c.area, c.deviceScale, nullptr)), 64) << "the text shows";
    }
}

TEST_F (TextPicturesTest, EachTextIsDrawnOnceAndTheStoreStartsAgainWhenFull)
{
    TextPictures pictures;
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);

    for (int frame = 0; frame < 3; ++frame)
        for (const auto* text : { "Gain", "Mix", "Gain" })
            pictures.drawFittedText (g, text, font, juce::Colours::white, { 0, 0, 100, 20 }, juce::Justification::centred);

    // Nine requests with two different texts leave two pictures.
    EXPECT_EQ (pictures.size(), 2u);

    pictures.drawFittedText (g, "Gain", font, juce::Colours::red, { 0, 0, 100, 20 }, juce::Justification::centred);
    pictures.drawFittedText (g, "Gain", font, juce::Colours::white, { 0, 0, 90, 20 }, juce::Justification::centred);
    EXPECT_EQ (pictures.size(), 4u) << "another colour or size is another picture";

    // Starting at 4, the numbers "4", "5" and so on are texts not yet stored, so each adds one
    // picture and the loop ends exactly at capacity.
    for (std::size_t i = pictures.size(); i < TextPictures::capacity; ++i)
        pictures.drawFittedText (g, juce::String (static_cast<int> (i)), font, juce::Colours::white, { 0, 0, 100, 20 },
                                 juce::Justification::centred);

    EXPECT_EQ (pictures.size(), TextPictures::capacity);
    pictures.drawFittedText (g, "one more", font, juce::Colours::white, { 0, 0, 100, 20 }, juce::Justification::centred);
    // A new text at capacity drops all the earlier pictures, not just one, and is then stored
    // alone.
    EXPECT_EQ (pictures.size(), 1u);
}
} // namespace
