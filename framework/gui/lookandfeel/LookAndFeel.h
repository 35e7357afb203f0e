#pragma once

#include "dsp/curves/Curve.h"
#include "gui/lookandfeel/TextPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui
{
/** The framework's one look and feel: draws every JUCE and framework widget
    from one skin at one GUI scale, with the fonts of one tooltip language.

    Constructing it makes its skin the current skin of the whole process and
    captures the skin's colours, pictures and fonts; nothing is read again,
    so a change of skin, size or language builds a new one. The editor owns
    it and installs it on itself; widgets find it as their look and feel and
    use its own operations only when it is a velqo::gui::LookAndFeel.

    Texts it draws (slider titles, label texts and combo box prefixes, menu
    items and shortcuts, drawable button texts) are first turned into display
    text with the installed translation; tooltips are drawn as given.

    On Linux it also makes the skin's embedded font (Work Sans) what JUCE's
    process-wide typeface lookup returns for its family name, and picks the
    fallback font that holds the language's letters. [message thread] */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** `language` is a velqo::gui::Language value; the Japanese, Chinese and
        Korean ones take fonts of their own. */
    LookAndFeel (std::string_view skinName, float scale, int language);
    ~LookAndFeel() override;

    /** The skin this look and feel made current. */
    const std::string& getSkinName() const noexcept { return skinName; }
    float getScale() const noexcept { return scale; }
    const juce::Font& getMainFont() const noexcept { return mainFont; }
    const juce::Font& getTooltipFont() const noexcept { return tooltipFont; }
    const juce::String& getMainFontFamily() const noexcept { return mainFontFamily; }
    float getMainFontHeight() const noexcept { return mainFontHeight; }
    const juce::String& getTooltipFontFamily() const noexcept { return tooltipFontFamily; }
    float getTooltipFontHeight() const noexcept { return tooltipFontHeight; }

    //==============================================================================
    // Drawing of the curve board, the curve editor and the XY pad. A normalised
    // point (x, y), y up, lands in an area at (x0 + w x, y0 + h (1 - y)).

    /** A curve in its colour, or the active or inactive curve colour; active
        curves get point markers. */
    virtual void drawCurve (juce::Graphics& g, std::optional<juce::Colour> colour, const velqo::utilities::Curve& curve,
                            juce::Rectangle<int> area, bool active, float lineWidth, bool glow);

    /** The XY pad: its glow, corner points, modulated position and handle. */
    virtual void drawXYPad (juce::Graphics& g, juce::Point<float> value, std::optional<juce::Point<float>> modulatedPosition,
                            juce::Rectangle<int> localBounds, juce::Rectangle<int> padArea, juce::Colour topLeft, juce::Colour topRight,
                            juce::Colour bottomLeft, juce::Colour bottomRight, float size, std::optional<juce::Colour> handleColour,
                            bool disabled, bool showCornerPoints);

    /** A point at a normalised position: plain, a filled circle; otherwise a
        white ring around a filled circle. Dimmed points are grey and darker. */
    virtual void drawControlPoint (juce::Graphics& g, std::optional<juce::Colour> colour, juce::Point<float> position, float radius,
                                   juce::Rectangle<int> area, bool dimmed, bool plain);

    /** One-pixel grid lines at normalised x and y positions. */
    virtual void drawGrid (juce::Graphics& g, juce::Rectangle<float> area, const velqo::utilities::CurveGrid& xPositions,
                           const velqo::utilities::CurveGrid& yPositions);

    /** A curve as a polyline, optionally with point markers and a glow. */
    static void paintCurve (juce::Graphics& g, juce::Colour colour, const velqo::utilities::Curve& curve, juce::Rectangle<int> area,
                            bool pointMarkers, float markerRadius, float lineWidth, bool glow, bool roundedEnds);

    /** The "xy_gradient" picture's colour at a normalised position
        (transparent black outside it or without it). */
    juce::Colour getGradientColour (float x, float y) const;

    /** Its corner colours: top left, top right, bottom left, bottom right. */
    std::array<juce::Colour, 4> getGradientCornerColours() const;

    //==============================================================================
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                               int& idealHeight, const juce::PopupMenu::Options&) override;
    int getMenuWindowFlags() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The embedded typefaces by family, else as JUCE finds them. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The display text of a widget text: translated, without leading "#". */
    static juce::String getDisplayText (const juce::String& text);

private:
    void refreshColours();
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;
    void drawKnob (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<int> knob, float position, float modulatedPosition,
                   bool drawIndicator) const;
    void drawTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<int> area, int height, juce::Colour colour) const;

    std::string skinName;
    float scale = 1.0f;

    // Palette, in the skin's keys.
    juce::Colour bg, ambient, activePrimary, sliderTextEditorBg, knobLabel, sliderTrack, sliderModulation, gridLines, menuClosed, menuText,
        menuOpen, textColour, textEditorBg, activePrimarySecond, activeSecondary, activeTertiary, inactivePrimary, inactiveSecondary,
        inactiveTertiary;
    juce::Colour inactiveCurveColour, controlPointColour;

    // Pictures, in the skin's keys.
    juce::Image rightArrowSmall, leftArrowSmall, rightArrow, rightArrowTinted, rightArrowSmallTinted, modulationIndicator, buttonOn,
        buttonOff, controlPoint, xyControlPoint, sliderTrackTop, sliderTrackCentre, sliderTrackBottom, horizontalThumbPrimary,
        horizontalThumbSecondary, horizontalThumbTertiary, verticalThumbPrimary, verticalThumbSecondary, verticalThumbTertiary, xyGradient;

    juce::String mainFontFamily, tooltipFontFamily;
    float mainFontHeight = 14.0f, tooltipFontHeight = 14.0f;
    juce::Font mainFont, tooltipFont;

    // Knob titles as pictures: they change only with the language or the size.
    mutable TextPictures titlePictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace velqo::gui
