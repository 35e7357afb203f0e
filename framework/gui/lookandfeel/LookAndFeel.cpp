/*
 * Captures one skin's colours, pictures and fonts for drawing, and resolves font families to the
 * skin's embedded typefaces. The constructor does the loading in a fixed order: it makes the skin
 * current, fetches pictures, builds the fonts, sets up the default look and feel, and finally
 * reads the colours. Building a font also registers its typeface process-wide, which is what the
 * later typeface lookups rely on.
 */
#include "gui/lookandfeel/LookAndFeel.h"

#include "gui/lookandfeel/EmbeddedTypefaces.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/Language.h"

namespace velqo::gui
{
namespace
{
    /** The skin's font key prefix of a language. */
    std::string_view getFontKey (int language)
    {
        // The number is not checked: a value other than the three below, even one outside the
        // enum, ends at the default key.
        const auto chosen = static_cast<Language> (language);

        if (chosen == Language::Japanese)
            return "japanese_windows";

        if (chosen == Language::Chinese)
            return "chinese_windows";

        if (chosen == Language::Korean)
            return "korean_windows";

        return "default_windows";
    }

    /** The font of a family: its embedded typeface (at JUCE's default height)
        when the skin carries its file, else the family by name. */
    juce::Font makeSkinFont (const juce::String& family, float height)
    {
        // The height is not used on this path, so code that needs the skin's size has to take it
        // from the stored font height. Asking again for a family returns the typeface already
        // registered.
        if (auto typeface = detail::registerEmbeddedTypeface (family, getSkinFontFile (family)))
            return juce::Font (typeface);

        // An empty family would name no font, so the default sans-serif name replaces it.
        return juce::Font (family.isNotEmpty() ? family : juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
    }
} // namespace

// setSkin runs in the initialiser list, before the body, because the getSkin calls there take no
// skin name and read whichever skin is current. The name kept is the one setSkin returns, which
// need not be the one passed in.
LookAndFeel::LookAndFeel (std::string_view skin, float scaleToUse, int language)
    : skinName (setSkin (juce::String (std::string (skin)))), scale (scaleToUse)
{
    // Placeholders only: refreshColours at the end of the constructor replaces the whole palette.
    bg = ambient = activePrimary = sliderTextEditorBg = knobLabel = sliderTrack = sliderModulation = gridLines = menuClosed = menuText
        = menuOpen = textColour = textEditorBg = activePrimarySecond = activeSecondary = activeTertiary = inactivePrimary
        = inactiveSecondary = inactiveTertiary = juce::Colours::transparentBlack;
    // Unlike the palette this is a real input: refreshColours derives the final colour from it, so
    // it has to be set before that call.
    inactiveCurveColour = juce::Colours::orangered;
    controlPointColour = juce::Colours::transparentBlack;

    // The largest pictures of a first editor, decoded side by side while it is built.
    prefetchSkinImages ({ "knob_primary", "knob_secondary", "knob_tertiary", "background", "modulation_indicator" });

    rightArrowSmall = getSkinImage ("right_arrow_small");
    leftArrowSmall = getSkinImage ("left_arrow_small");
    rightArrow = getSkinImage ("right_arrow");
    // The same picture key as the line above, fetched a second time with a colour key, so that
    // both variants are at hand when drawing.
    rightArrowTinted = getSkinImage ("right_arrow", "text_colour");
    rightArrowSmallTinted = getSkinImage ("right_arrow_small", "text_colour");
    modulationIndicator = getSkinImage ("modulation_indicator");
    buttonOn = getSkinImage ("button_on");
    buttonOff = getSkinImage ("button_off");
    controlPoint = getSkinImage ("control_point");
    xyControlPoint = getSkinImage ("xy_control_point");
    sliderTrackTop = getSkinImage ("slider_track_top");
    sliderTrackCentre = getSkinImage ("slider_track_centre");
    sliderTrackBottom = getSkinImage ("slider_track_bottom");
    horizontalThumbPrimary = getSkinImage ("horizontal_slider_thumb_primary");
    horizontalThumbSecondary = getSkinImage ("horizontal_slider_thumb_secondary");
    horizontalThumbTertiary = getSkinImage ("horizontal_slider_thumb_tertiary");
    verticalThumbPrimary = getSkinImage ("vertical_slider_thumb_primary");
    verticalThumbSecondary = getSkinImage ("vertical_slider_thumb_secondary");
    verticalThumbTertiary = getSkinImage ("vertical_slider_thumb_tertiary");
    xyGradient = getSkinImage ("xy_gradient");

    // Japanese, for example, gives the keys "japanese_windows" and "japanese_windows_tooltip".
    const auto fontKey = std::string (getFontKey (language));
    const auto main = getSkinFont (fontKey);
    const auto tooltip = getSkinFont (fontKey + "_tooltip");
    mainFontFamily = main.family;
    mainFontHeight = main.height;
    tooltipFontFamily = tooltip.family;
    tooltipFontHeight = tooltip.height;
    // Must come before the default look and feel is set up below, since this call puts the
    // typeface into the table searched there. When the tooltip family is the same, the second call
    // shares that typeface.
    mainFont = makeSkinFont (mainFontFamily, mainFontHeight);
    tooltipFont = makeSkinFont (tooltipFontFamily, tooltipFontHeight);

    // Fonts made without a family (menus, text buttons, JUCE's own) take the skin's.
    detail::installDefaultLookAndFeel (mainFontFamily);
    // The call above serves components that use the default look and feel; this one serves lookups
    // that go through this object.
    setDefaultSansSerifTypefaceName (mainFontFamily);

   #if JUCE_LINUX || JUCE_BSD
    // JUCE takes a letter its font lacks only from one fallback font.
    if (const auto fallback = detail::chooseFallbackFontName (language); fallback.isNotEmpty())
        juce::Font::setFallbackFontName (fallback);
   #endif

    // Needs the current skin and the starting curve colour, both set above.
    refreshColours();
}

LookAndFeel::~LookAndFeel() = default;

// Fills the members used for drawing, then passes colours to JUCE's colour ids so that stock
// widgets match the skin. Meant to run once per object, because one colour is computed from its
// own earlier value.
void LookAndFeel::refreshColours()
{
    bg = getSkinColour ("bg");
    ambient = getSkinColour ("ambient");
    activePrimary = getSkinColour ("active_primary");
    sliderTextEditorBg = getSkinColour ("slider_text_editor_bg");
    knobLabel = getSkinColour ("knob_label");
    sliderTrack = getSkinColour ("slider_track");
    sliderModulation = getSkinColour ("slider_modulation");
    gridLines = getSkinColour ("grid_lines");
    menuClosed = getSkinColour ("menu_closed");
    menuText = getSkinColour ("menu_text");
    menuOpen = getSkinColour ("menu_open");
    textColour = getSkinColour ("text_colour");
    textEditorBg = getSkinColour ("text_editor_bg");
    activePrimarySecond = getSkinColour ("active_primary");
    activeSecondary = getSkinColour ("active_secondary");
    activeTertiary = getSkinColour ("active_tertiary");
    inactivePrimary = getSkinColour ("inactive_primary");
    inactiveSecondary = getSkinColour ("inactive_secondary");
    inactiveTertiary = getSkinColour ("inactive_tertiary");

    // Orange-red (255, 69, 0) brightened by 0.4 becomes about (255, 122, 72), and alpha 128 of 255
    // makes it half transparent. A second run would brighten it further.
    inactiveCurveColour = inactiveCurveColour.brighter (0.4f).withAlpha (static_cast<juce::uint8> (128));
    controlPointColour = juce::Colours::antiquewhite;

    setColour (juce::Slider::thumbColourId, ambient.brighter (0.4f));
    // The second argument is the share of the other colour: 95% background and 5% ambient here, an
    // even mix for the text box outline below.
    setColour (juce::ResizableWindow::backgroundColourId, bg.interpolatedWith (ambient, 0.05f));
    // A colour that is not opaque makes JUCE create a menu window that is not opaque either, so
    // what shows behind the items is what the menu background drawing paints.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::backgroundColourId, textEditorBg);
    setColour (juce::Slider::textBoxOutlineColourId, bg.interpolatedWith (ambient, 0.5f));
    setColour (juce::Label::textColourId, textColour);
    // JUCE's dark scheme writes white, which a bright skin's editor field and
    // menu (its separators) would hide.
    setColour (juce::TextEditor::textColourId, textColour);
    setColour (juce::PopupMenu::textColourId, menuText);
    // Read straight from the skin, as no member keeps this colour.
    setColour (juce::Slider::textBoxTextColourId, getSkinColour ("edit_text_colour_primary"));
}

// Follows the same steps as the framework's default look and feel, but resolves the default
// sans-serif name to this object's own main family.
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto family = font.getTypefaceName();

    if (family == juce::Font::getDefaultSansSerifFontName())
        family = mainFontFamily;

    // Comes before JUCE's lookup, which on Linux does not know typefaces made from memory by their
    // family.
    if (auto embedded = detail::findEmbeddedTypeface (family))
        return embedded;

    // The original font is passed on, not the swapped family; JUCE applies the default name set in
    // the constructor.
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::String LookAndFeel::getDisplayText (const juce::String& text)
{
    return utilities::stripHelpPrefix (text);
}
} // namespace velqo::gui
