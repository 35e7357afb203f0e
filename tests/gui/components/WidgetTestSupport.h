#pragma once

#include "WidgetFixture.h"

#include "gui/utilities/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace velqo::test
{
/** Skins with the keys the widgets read: "Widgets" and "Other" differ in
    every widget colour. Pictures: "error.png" is an icon (iconPng),
    "bell.png" the fixture's 16 x 12 picture of white at half alpha. */
inline constexpr const char* widgetSkinsCommon = R"json({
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

inline constexpr const char* widgetSkinsProduct = R"json({
  "import": "common_json",
  "defaultSkin": "Widgets",
  "Widgets": { "public": true, "parents": ["CommonDefault"] },
  "Other": { "public": true, "parents": ["CommonBright"] }
})json";

/** Installs a Greek translation of these entries ("key" = "text" lines). */
inline void installGreek (const char* entries)
{
    fixtureResources::set ("greek_txt", std::string ("language: Greek\ncountries: gr\n\n") + entries);
    gui::utilities::loadTranslation (gui::Language::Greek);
}

/** A white 8 x 8 square in the middle of a transparent 16 x 16 picture: an
    icon whose edges show what lies behind it. */
inline std::string iconPng()
{
    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear ({ 4, 4, 8, 8 }, juce::Colours::white);
    return fixtureResources::toPng (icon);
}

/** The widget fixture with skins of its own: "Widgets" and "Other" hold
    the colours of the labels, boxes, lamps, scopes, the power switch and
    the triple choice, different in every one, so that a test can tell which
    skin a widget shows. */
class WidgetTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();

        // Loaded again, from these documents.
        gui::releaseSkins();
        fixtureResources::set ("common_json", widgetSkinsCommon);
        fixtureResources::set ("skins_json", widgetSkinsProduct);
        fixtureResources::set ("error_png", iconPng());
        loadValidSkins();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        WidgetFixture::TearDown();
    }
};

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
} // namespace velqo::test
