/*
 * Builds the skins, pictures and parameters that the widget tests run on. SetUp puts two skin
 * documents and two generated film strips over the fixture resources before it loads the skins,
 * and TearDown drops the look and feel before the base class releases them. The look and feel
 * itself is left null by SetUp: a test assigns it from makeLookAndFeel, which also stores the GUI
 * scale. TestParameters stands apart and needs no skin.
 */
#include "WidgetFixture.h"

#include "gui/lookandfeel/EmbeddedTypefaces.h"
#include "support/MouseEvents.h"

namespace velqo::test
{
namespace
{
    // The half transparent icon_colour lets a test tell whether a tint brings its own alpha along.
    const char* const widgetCommonDocument = R"json({
  "CommonBase": {
    "public": false,
    "images": {
      "knob_primary": "knob.png", "knob_secondary": "empty.png", "modulation_indicator": "logo.png",
      "bell": "bell.png", "error": "error.png", "empty": "empty.png",
      "power_on": "bell.png", "power_off": "error.png", "button_on": "error.png", "button_off": "empty.png",
      "horizontal_slider_thumb_primary": "error.png", "horizontal_slider_thumb_secondary": "bell.png",
      "vertical_slider_thumb_primary": "error.png", "xy_gradient": "knob.png"
    },
    "colours": {
      "bg": "#FF202020", "text_colour": "#FFFFFFFF", "icon_colour": "#8000FF00", "icon_colour_inactive": "#FF0000FF",
      "active_toggle": "#FFFF0000", "button_bg": "#FF0000FF", "knob_label": "#FFEEEEEE", "menu_closed": "#FF2A2A2A",
      "menu_open": "#FF3A3A3A", "menu_text": "#FFEEEEEE", "menu_highlight": "#FF585858", "text_editor_bg": "#FF1A1A1A",
      "slider_text_editor_bg": "#FF101010", "slider_track": "#FF8C8C8C", "active_secondary": "#FFBF6A12",
      "slider_modulation": "#88FFF633", "ambient": "#FF808080", "edit_text_colour_primary": "#FFEEEEEE",
      "grid_lines": "#FFFFFFFF", "active_primary": "#FF00FFFF"
    },
    "fonts": { "default_windows": "Work Sans Medium, 14", "default_windows_tooltip": "Work Sans Medium, 16" },
    "fontFiles": { "Work Sans Medium": "WorkSans_Medium.ttf" }
  }
})json";

    // "Other" states three colours and inherits the rest, so a switch from "Widgets" turns
    // active_toggle from red to green and button_bg from blue to yellow.
    const char* const widgetProductDocument = R"json({
  "import": "common_json",
  "defaultSkin": "Widgets",
  "Widgets": { "public": true, "parents": ["CommonBase"] },
  "Other": { "public": true, "parents": ["CommonBase"], "colours": { "active_toggle": "#FF00FF00", "button_bg": "#FFFFFF00",
                                                                 "slider_text_editor_bg": "#33000000" } }
})json";

    // Frame i gets red i * redStep, which the readers in widgetPixels divide by the same step. The
    // largest values are 63 * 4 = 252 and 35 * 7 = 245; a product above 255 would wrap in the
    // uint8 and make two frames look alike.
    std::string makeFrames (int frames, int redStep)
    {
        const auto side = widgetPixels::frameSide;
        juce::Image strip (juce::Image::ARGB, frames * side, side, true);

        for (int frame = 0; frame < frames; ++frame)
            strip.clear ({ frame * side, 0, side, side }, juce::Colour (static_cast<juce::uint8> (frame * redStep), 128, 64));

        return fixtureResources::toPng (strip);
    }
} // namespace

void WidgetFixture::SetUp()
{
    // Comes first because the base class resets the fixture resources and would discard the ones
    // set below.
    SkinTest::SetUp();
    fixtureResources::set ("common_json", widgetCommonDocument);
    fixtureResources::set ("skins_json", widgetProductDocument);
    fixtureResources::set ("knob_png", makeFrames (widgetPixels::knobFrames, 4));
    fixtureResources::set ("logo_png", makeFrames (widgetPixels::indicatorFrames, 7));
    loadValidSkins();
}

void WidgetFixture::TearDown()
{
    lookAndFeel.reset();
    gui::detail::clearEmbeddedTypefaces();
    gui::utilities::loadTranslation (gui::Language::English);
    SkinTest::TearDown();
}

std::unique_ptr<gui::LookAndFeel> WidgetFixture::makeLookAndFeel (float scale, gui::Language language, std::string_view skin)
{
    // Stored before the constructor runs, so code that reads the stored scale meanwhile agrees
    // with the scale passed in.
    gui::storeGUIScale (scale);
    return std::make_unique<gui::LookAndFeel> (skin, scale, static_cast<int> (language));
}

juce::Image WidgetFixture::snapshot (juce::Component& component)
{
    // At scale 1 one pixel is one local unit, so tests can index the image by component
    // coordinates.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

void WidgetFixture::deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

juce::MouseEvent WidgetFixture::mouseEvent (juce::Component& component, juce::Point<float> position, int numberOfClicks,
                                         juce::ModifierKeys modifiers)
{
    return makeMouseEvent (component, position, numberOfClicks, modifiers);
}

std::string WidgetFixture::readWorkSans()
{
    juce::MemoryBlock bytes;
    juce::File (VELQO_SOURCE_DIR "/resources/fonts/WorkSans_Medium.ttf").loadFileAsData (bytes);
    // The size is passed along because font data holds zero bytes, at which a plain C string would
    // end.
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

TestParameters::TestParameters()
{
    utilities::AudioParameterLayout layout;
    utilities::addFloatParameter (layout, "gain", "Gain", { -60.0f, 12.0f }, 0.0f, "dB");
    utilities::addChoiceParameter (layout, "mode", "Mode", { "One", "Two", "Three" }, 0);
    utilities::addFloatParameter (layout, "steps", "Steps", { 0.0f, 4.0f, 1.0f }, 2.0f);
    utilities::addBoolParameter (layout, "switch", "Switch", false);
    utilities::addBypassParameter (layout);
    // The layout is moved away here, so parameters have to be added above this line.
    tree = std::make_unique<utilities::AudioParameterValueTree> (processor, &undoManager, "TEST", std::move (layout));
}
} // namespace velqo::test
