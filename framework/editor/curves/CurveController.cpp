/*
 * Runs one curve's row: a solo toggle, a presets button and a thumbnail that doubles as the edit
 * button. The owner pushes the curve, its highlight and its colour in, and the row answers through
 * callbacks, leaving it to the owner to store a new curve. Opening the menu first lets the owner
 * refresh the presets, then builds one tile per preset; a click turns id 1 to 6 into preset 0 to 5
 * and passes that preset's result to onPresetChosen. The menu is asynchronous, so its items reach
 * the row through a SafePointer.
 */
#include "editor/curves/CurveController.h"

#include "editor/curves/PaddedContainer.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/DrawableCurve.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
namespace
{
    ToggleButton::Style soloStyle()
    {
        ToggleButton::Style style ("solo", "");
        style.onColourKey = "active_toggle";
        style.offColourKey = "inactive_toggle";
        return style;
    }

    // Entries are looked up by id - 1, as the presets are, so both have to stay in the same order.
    // Reset, invert and randomise leave the menu open and can be clicked repeatedly.
    struct MenuEntry
    {
        std::string_view cornerKey;
        bool closesMenu;
    };

    // Copies of the other three curves, then reset, invert and randomise.
    constexpr std::array<MenuEntry, CurveController::numPresets> menuEntries { { { "copy_corner", true },
                                                                                 { "copy_corner", true },
                                                                                 { "copy_corner", true },
                                                                                 { "reset_corner", false },
                                                                                 { "invert_corner", false },
                                                                                 { "die_corner", false } } };
} // namespace

CurveController::CurveController (velqo::utilities::NormalisedAudioParameter& soloParameter, juce::Colour curveColour)
    : soloToggle (soloParameter, soloStyle(), false, false, nullptr),
      presetsButton ("#Curve Presets\nClick here to reset to the default curve, copy another curve, or invert or randomise the current curve",
                     "curve_presets"),
      editButton ("#Edit Curve\nActivate to enter edit mode for this curve", "error"),
      colour (curveColour)
{
    // An empty std::function throws when called; the identity keeps a slot that was not filled yet
    // usable.
    presets.fill ([] (const Curve& c) { return c; });

    soloToggle.setColourKeys ("icon_colour", "icon_colour_inactive");
    soloToggle.setTooltip ("#Solo\nListen to the selected curve in isolation. Also bypasses Invert, Shift & Skew.");
    // onSoloChanged is looked up at the time of the toggle, so the owner can set it after
    // construction.
    soloToggle.onToggle = [this] (bool on) {
        if (onSoloChanged != nullptr)
            onSoloChanged (on);
    };

    presetsButton.setColourKeys ("icon_colour", "icon_colour_inactive");
    presetsButton.onClick = [this] { showPresetsMenu(); };
    editButton.onClick = [this] { editClicked(); };

    addAndMakeVisible (soloToggle);
    addAndMakeVisible (presetsButton);
    addAndMakeVisible (editButton);
}

CurveController::~CurveController()
{
    // Its items would outlive the controller they show.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

void CurveController::setCurve (const Curve& newCurve)
{
    curve = newCurve;
    updateThumbnail();
}

void CurveController::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    updateThumbnail();
}

// Stores the colour without rebuilding the thumbnail; the caller follows with setHighlighted or
// setCurve to make it visible.
void CurveController::setColour (juce::Colour newColour)
{
    colour = newColour;
}

bool CurveController::isSoloed() const
{
    return soloToggle.getToggleState();
}

void CurveController::unsoloSilently()
{
    soloToggle.setToggleState (false, true);
}

void CurveController::setExternalPreset (int index, Preset preset, std::optional<juce::Colour> presetColour)
{
    // An index outside the six slots is ignored.
    if (index < 0 || index >= numPresets)
        return;

    presets[static_cast<std::size_t> (index)] = std::move (preset);
    presetColours[static_cast<std::size_t> (index)] = presetColour;
}

void CurveController::updateThumbnail()
{
    // Highlighted: a filled tile with the curve in the background colour.
    const auto line = highlighted ? getSkinColour ("bg") : colour;
    const auto fill = highlighted ? std::optional<juce::Colour> (colour) : std::nullopt;
    editButton.setImage (std::make_unique<utilities::DrawableCurve> (curve, line, fill, 3.0f, false, false));
}

void CurveController::lookAndFeelChanged()
{
    // The thumbnail holds the skin colour it was built with, so a new look and feel needs a new
    // drawable.
    updateThumbnail();
}

void CurveController::editClicked()
{
    // Clicks are ignored while the row is soloed or disabled, because the solo then decides what
    // the editor shows.
    if (! disabled && ! soloToggle.getToggleState() && onEditClicked != nullptr)
        onEditClicked (*this);
}

void CurveController::applyPreset (int id)
{
    if (onPresetChosen == nullptr || id <= 0 || id > numPresets)
        return;

    // The preset works on the curve as it is now, so with the menu left open a second invert
    // starts from the inverted curve.
    onPresetChosen (*this, presets[static_cast<std::size_t> (id - 1)](curve));
}

std::unique_ptr<juce::Drawable> CurveController::makePreview (int id) const
{
    const auto index = static_cast<std::size_t> (std::clamp (id, 1, numPresets) - 1);
    // Runs the preset itself. One that draws random numbers draws again on the click, so its
    // preview is an example and not the curve to come.
    const auto result = presets[index](curve);

    if (const auto& presetColour = presetColours[index])
        return std::make_unique<utilities::DrawableCurve> (result, *presetColour, getSkinColour ("transparent_black"), 3.0f, false, false);

    return std::make_unique<utilities::DrawableCurve> (result, getSkinColour ("fg"), getSkinColour ("bg"), 3.0f, false, false);
}

std::unique_ptr<CurveControllerMenuItem> CurveController::makeCurveControllerMenuItem (CurveController& controller, int id, int size,
                                                                                       std::optional<std::string_view> cornerKey,
                                                                                       std::function<void (int)> callback,
                                                                                       bool closesMenuOnClick)
{
    const auto padding = static_cast<int> (5.0f * getGUIScale());
    // Copied into a string, since the factory runs later and a string_view does not own its text.
    const auto corner = cornerKey.has_value() ? std::optional<std::string> (std::string (*cornerKey)) : std::nullopt;

    // An open menu can outlive the controller: its items then show and do nothing.
    auto factory = [safe = juce::Component::SafePointer<CurveController> (&controller), id, padding,
                    corner]() -> std::unique_ptr<juce::Component> {
        if (safe == nullptr)
            return std::make_unique<juce::Component>();

        auto& owner = *safe;

        if (! corner.has_value())
        {
            // A drawable is a component: the preview goes into the tile as it is.
            return std::make_unique<PaddedContainer> (owner.makePreview (id), padding);
        }

        auto button = std::make_unique<ImageButton> ("", "");
        button->setImage (owner.makePreview (id));
        button->setOverlayImageKey (*corner);
        return std::make_unique<PaddedContainer> (std::move (button), padding);
    };

    return std::make_unique<CurveControllerMenuItem> (size, size, std::move (factory),
                                                      [callback = std::move (callback), id] {
                                                          if (callback != nullptr)
                                                              callback (id);
                                                      },
                                                      closesMenuOnClick);
}

std::optional<juce::PopupMenu> CurveController::makePresetsMenu()
{
    if (disabled)
        return std::nullopt;

    // Comes before the tiles are made, because their previews call the presets the owner fills in
    // here.
    if (onMenuAboutToShow != nullptr)
        onMenuAboutToShow (*this);

    juce::PopupMenu menu;
    const auto side = static_cast<int> (44.0f * getGUIScale());

    for (int id = 1; id <= numPresets; ++id)
    {
        const auto& entry = menuEntries[static_cast<std::size_t> (id - 1)];
        const auto apply = [safe = juce::Component::SafePointer<CurveController> (this)] (int chosen) {
            if (safe != nullptr)
                safe->applyPreset (chosen);
        };
        // The tiles share the id -1: the choice arrives through apply, and the menu's own result
        // is not used.
        menu.addCustomItem (-1, makeCurveControllerMenuItem (*this, id, side, entry.cornerKey, apply, entry.closesMenu), nullptr, " ");

        // Gives two columns of three, the copies on the left and reset, invert and randomise on
        // the right.
        if (id == 3)
            menu.addColumnBreak();
    }

    return menu;
}

void CurveController::showPresetsMenu()
{
    auto menu = makePresetsMenu();

    if (! menu.has_value())
        return;

    menu->setLookAndFeel (&getLookAndFeel());
    // Set until the menu's callback reports that it has closed, so the destructor knows whether
    // one is open.
    menuShowing = true;
    menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton),
                         [safe = juce::Component::SafePointer<CurveController> (this)] (int) {
                             if (safe != nullptr)
                                 safe->menuShowing = false;
                         });
}

void CurveController::resized()
{
    const auto m = static_cast<int> (2.0f * getGUIScale());
    const auto w = getWidth(), h = getHeight();
    // Laid out from the right, the toggle taking what is left. At scale 1 a row of 102 by 36 puts
    // edit at x = 68 and presets at x = 32, both 32 wide; r is then 30 and the toggle is 26 square
    // at (6, 5).
    const auto s0 = std::min (w, h);
    editButton.setBounds (w - s0 + m, m, std::max (0, s0 - 2 * m), std::max (0, h - 2 * m));
    // A narrow row gives up the toggle first: at 50 by 36, s0 is 36, s1 is 14 and r is 0, so the
    // toggle's size is 0.
    const auto s1 = std::min (w - s0, h);
    presetsButton.setBounds (w - s0 - s1 + m, m, std::max (0, s1 - 2 * m), std::max (0, h - 2 * m));
    const auto r = w - s0 - s1, s2 = std::min (h, r), q = std::max (0, s2 - 2 * m);
    soloToggle.setBounds (r - s2 + 3 * m, (h - s2) / 2 + m, q, q);
}

void CurveController::paint (juce::Graphics& g)
{
    if (flash <= 0.0f)
        return;

    // A flash of 0.5 gives 128. Values from 1 up are held at 255, since a larger number would wrap
    // in the cast to uint8.
    const auto alpha = flash >= 1.0f ? 255 : static_cast<int> (std::round (flash * 255.0f));
    auto bounds = editButton.getBounds().toFloat();

    // getBounds leaves out the button's transform, so the frame has to apply it to stay around
    // what is seen.
    if (editButton.isTransformed())
        bounds = bounds.transformedBy (editButton.getTransform());

    g.setColour (getSkinColour ("active_toggle").withAlpha (static_cast<juce::uint8> (alpha)));
    g.drawRect (bounds, 2.0f * getGUIScale());
    // The editor repaints every frame: a flash of 1 fades out over 20 frames.
    flash -= 0.05f;
}
} // namespace velqo::gui::components
