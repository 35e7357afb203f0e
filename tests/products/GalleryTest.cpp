#include "Gallery.h"

#include "core/processor/VELQOAudioProcessorBase.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>

#include <memory>

namespace
{
using velqo::tools::gallery::Gallery;

/** A gallery of the product's widgets over its processor, as an editor
    holds them, built, painted once with its modulation showing, and
    destroyed. */
void runGallery (velqo::VELQOAudioProcessorBase& processor, const std::string& skin, float scale)
{
    Gallery gallery (processor, skin, scale);
    gallery.showModulation (true);
    juce::Image frame (juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true);
    juce::Graphics g (frame);
    gallery.paintEntireComponent (g, false);
}

/** Delivers what the widgets posted, as the host's message loop does
    between an editor's closing and the next opening. */
void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }

std::size_t getHeapInUse() { return mallinfo2().uordblks; }

TEST (Gallery, AHundredGalleriesLeaveNeitherMemoryNorCachedPicturesBehind)
{
    std::unique_ptr<velqo::VELQOAudioProcessorBase> processor (dynamic_cast<velqo::VELQOAudioProcessorBase*> (createPluginFilter()));
    ASSERT_NE (processor, nullptr);
    const auto skin = velqo::gui::getPublicSkinNames().front();

    runGallery (*processor, skin, 1.0f);
    deliverMessages();
    const auto cachedAfterFirst = velqo::gui::getSkinCacheSizes().cachedImages;
    EXPECT_GT (cachedAfterFirst, 40u) << "the pictures the widgets show are cached";

    // JUCE's own caches (glyphs, typefaces) settle in the first few.
    for (int i = 0; i < 4; ++i)
    {
        runGallery (*processor, skin, 1.0f);
        deliverMessages();
    }

    const auto heapBefore = getHeapInUse();

    for (int i = 0; i < 95; ++i)
    {
        runGallery (*processor, skin, 1.0f);
        deliverMessages();
    }

    EXPECT_EQ (velqo::gui::getSkinCacheSizes().cachedImages, cachedAfterFirst);

    // Caches and the allocator's own lists still grow a little over the
    // first hundreds (some 50 KiB here, then less and less); a widget leaked
    // per gallery (several KiB each) would pass this bound within 95.
    const auto heapAfter = getHeapInUse();
    EXPECT_LT (heapAfter, heapBefore + 256 * 1024) << "heap in use grew by " << (static_cast<long long> (heapAfter) - static_cast<long long> (heapBefore));
}

TEST (Gallery, TextFieldsAndMenuSeparatorsShowInEverySkin)
{
    std::unique_ptr<velqo::VELQOAudioProcessorBase> processor (dynamic_cast<velqo::VELQOAudioProcessorBase*> (createPluginFilter()));
    ASSERT_NE (processor, nullptr);

    for (const auto& skin : velqo::gui::getPublicSkinNames())
    {
        const velqo::gui::LookAndFeel lookAndFeel (skin, 1.0f, static_cast<int> (velqo::gui::Language::English));
        const auto text = lookAndFeel.findColour (juce::TextEditor::textColourId);
        const auto field = lookAndFeel.findColour (juce::TextEditor::backgroundColourId);
        EXPECT_GT (std::abs (text.getPerceivedBrightness() - field.getPerceivedBrightness()), 0.3f) << skin;

        const auto separator = lookAndFeel.findColour (juce::PopupMenu::textColourId);
        const auto menu = velqo::gui::getSkinColour ("menu_open");
        EXPECT_GT (std::abs (separator.getPerceivedBrightness() - menu.getPerceivedBrightness()), 0.3f) << skin;
    }
}

TEST (Gallery, EverySkinAtEveryGUISizeBuildsAndPaints)
{
    std::unique_ptr<velqo::VELQOAudioProcessorBase> processor (dynamic_cast<velqo::VELQOAudioProcessorBase*> (createPluginFilter()));
    ASSERT_NE (processor, nullptr);

    for (const auto& skin : velqo::gui::getPublicSkinNames())
        for (const auto scale : { 0.5f, 0.7f, 1.0f, 1.5f, 2.0f })
        {
            Gallery gallery (*processor, skin, scale);
            EXPECT_EQ (gallery.getWidth(), static_cast<int> (Gallery::baseWidth * scale)) << skin;
            EXPECT_EQ (gallery.getHeight(), static_cast<int> (Gallery::baseHeight * scale)) << skin;
            EXPECT_EQ (gallery.getKnobs().size(), static_cast<size_t> (Gallery::numKnobs)) << skin;
        }

    velqo::gui::storeGUIScale (1.0f);
}
} // namespace
