#pragma once

#include "SkinTestSupport.h"

#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/utilities/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string_view>

namespace velqo::test
{
/** Skins with the keys the widgets read: "Default" and "Bright" differ in
    every widget colour, so that a test can tell which skin a widget shows.
    Pictures: "error.png" is an icon (iconPng), "bell.png" the fixture's
    16 x 12 picture of white at half alpha. */
inline constexpr const char* widgetCommonDocument = R"json({
  "CommonBase": {
    "public": false,
    "images": { "power_on": "error.png", "power_off": "bell.png", "algorithm_percussive": "error.png",
                "algorithm_mixed": "error.png", "algorithm_tonal": "error.png" },
    "colours": { "text_colour": "#FFFFFFFF", "transparent_black": "#00000000" },
    "fonts": { "default_windows": "Work Sans Medium, 14" }
  },
  "CommonDefault": {
    "public": false, "parents": ["CommonBase"],
    "colours": { "panel": "#FF2040C0", "lamp_body": "#FF000000", "lamp_light": "#FFFF0000", "line": "#FF00FF00",
                 "dark_details": "#FF101010", "active_toggle": "#FF0000FF", "button_bg": "#FF404040",
                 "active_icon": "#FFFFFF00", "inactive_icon": "#FF00FFFF",
                 "icon_colour": "#FFFF8000", "icon_colour_inactive": "#FF008000" }
  },
  "CommonBright": {
    "public": false, "parents": ["CommonBase"],
    "colours": { "panel": "#FFC04020", "lamp_body": "#FFFFFFFF", "lamp_light": "#FF0000FF", "line": "#FFFF00FF",
                 "dark_details": "#FFE0E0E0", "active_toggle": "#FFFF0000", "button_bg": "#FFC0C0C0",
                 "active_icon": "#FF000080", "inactive_icon": "#FF800000",
                 "icon_colour": "#FF0080FF", "icon_colour_inactive": "#FF800080" }
  }
})json";

inline constexpr const char* widgetProductDocument = R"json({
  "import": "common_json",
  "defaultSkin": "Default",
  "Default": { "public": true, "parents": ["CommonDefault"] },
  "Bright": { "public": true, "parents": ["CommonBright"] }
})json";

/** A white 8 x 8 square in the middle of a transparent 16 x 16 picture: an
    icon whose edges show what lies behind it. */
inline std::string iconPng()
{
    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear ({ 4, 4, 8, 8 }, juce::Colours::white);
    return fixtureResources::toPng (icon);
}

/** Each test starts with the widget skins loaded, "Default" current, at
    scale 1 in English; it may change all three. */
class WidgetTest : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        fixtureResources::set ("common_json", widgetCommonDocument);
        fixtureResources::set ("skins_json", widgetProductDocument);
        fixtureResources::set ("error_png", iconPng());
        loadValidSkins();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        gui::utilities::loadTranslation (gui::Language::English);
        SkinTest::TearDown();
    }

    /** Installs a Greek translation of these entries ("key" = "text" lines). */
    static void installGreek (const char* entries)
    {
        fixtureResources::set ("greek_txt", std::string ("language: Greek\ncountries: gr\n\n") + entries);
        gui::utilities::loadTranslation (gui::Language::Greek);
    }
};

/** An offscreen paint of the whole component at 1:1, on a transparent image. */
inline juce::Image paintOffscreen (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Whether two colours agree channel by channel within a tolerance (edges
    are antialiased, and the software renderer rounds). */
inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
}

/** The alpha of a pixel, for shapes drawn in one colour. */
inline int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

/** The framework's look and feel of a test skin at a scale, in English.
    Destroy the widgets that use it first. */
inline std::unique_ptr<gui::LookAndFeel> makeLookAndFeel (float scale = 1.0f, std::string_view skin = "Default")
{
    return std::make_unique<gui::LookAndFeel> (skin, scale, static_cast<int> (gui::Language::English));
}
} // namespace velqo::test
