/*
 * Shows widgets side by side in fixed states, each with a caption under it. The constructor first
 * sets up what the widgets refer to (GUI scale, look and feel, host parameters, setting trees),
 * then the add methods create the widgets and store each as a cell, and layOut finally places the
 * cells in the order they were added. A cell carries its widget, its size and a function that puts
 * the widget at a given place, so layOut needs no knowledge of widget types. Menus and tooltips
 * are drawn by small components that call the look and feel directly. The widgets must be
 * destroyed before the parameters and the look and feel they use.
 */
#include "WidgetStates.h"

#include "CellFlow.h"
#include "FrameClockScope.h"

#include "core/parameters/AudioParameterLayout.h"
#include "dsp/modulation/ModulationState.h"
#include "gui/components/Box.h"
#include "gui/components/Bypass.h"
#include "gui/components/DoubleSlider.h"
#include "gui/components/DrawableButton.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Label.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/SignalIndicator.h"
#include "gui/components/SimpleImage.h"
#include "gui/components/Slider.h"
#include "gui/components/TextButton.h"
#include "gui/components/TextEditor.h"
#include "gui/components/ThumbSlider.h"
#include "gui/components/ToggleButton.h"
#include "gui/components/TripleChoice.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::tools::render
{
namespace
{
    using namespace gui::components;

    constexpr int sheetWidth = 1400;
    constexpr float captionHeight = 12.0f;
    constexpr int captionLine = 18;

    /** Captions grow with the widgets above 1x, so that a large sheet reads as a small one. */
    float getCaptionScale (float scale) { return std::max (1.0f, scale); }

    const char* const tooltipKey = "#Modulation Amount\nScales the output of the modulator";

    /** One item of a drawn popup menu. */
    struct MenuItem
    {
        juce::String text, shortcut;
        // The order of these flags matters, since items are written as brace lists that fill them
        // by position.
        bool separator = false, active = true, highlighted = false, ticked = false, submenu = false;
    };

    /** A popup menu as its window draws it, item by item through the look and
        feel: the shown menu needs a display, this picture does not. */
    class MenuPicture final : public juce::Component
    {
    public:
        // Measures each item and keeps its height, so that paint can stack the items without
        // measuring again. The look and feel is passed in because the component has no parent yet,
        // and getLookAndFeel() would not find the skin's here.
        MenuPicture (std::vector<MenuItem> itemsToShow, gui::LookAndFeel& skinLook, int minimumWidth)
            : items (std::move (itemsToShow))
        {
            const auto standard = skinLook.getPopupMenuFont().getHeight() * 1.3f;
            auto width = minimumWidth, height = 0;

            for (const auto& item : items)
            {
                int w = 0, h = 0;
                skinLook.getIdealPopupMenuItemSizeWithOptions (item.text, item.separator, static_cast<int> (standard), w, h, {});
                // The ideal width covers the text only, so an item with a shortcut gets three item
                // heights more. With w = 80 and h = 20 that makes 140, and a minimum width of 150
                // would still win.
                width = std::max (width, w + (item.shortcut.isEmpty() ? 0 : h * 3));
                heights.push_back (h);
                height += h;
            }

            setSize (width, height);
        }

        // By now the component sits inside WidgetStates, so getLookAndFeel() reaches the skin's
        // look through the parent. Each item starts where the previous one ended, with heights
        // matching items index by index.
        void paint (juce::Graphics& g) override
        {
            auto& look = getLookAndFeel();
            look.drawPopupMenuBackgroundWithOptions (g, getWidth(), getHeight(), {});
            auto y = 0;

            for (size_t i = 0; i < items.size(); ++i)
            {
                const auto& item = items[i];
                look.drawPopupMenuItem (g, { 0, y, getWidth(), heights[i] }, item.separator, item.active, item.highlighted,
                                               item.ticked, item.submenu, item.text, item.shortcut, nullptr, nullptr);
                y += heights[i];
            }
        }

    private:
        std::vector<MenuItem> items;
        std::vector<int> heights;
    };

    /** A tooltip as its window draws it. */
    class TooltipPicture final : public juce::Component
    {
    public:
        TooltipPicture (juce::String textToShow, gui::LookAndFeel& skinLook) : tip (std::move (textToShow))
        {
            // Only the size of the bounds is used. The very large area leaves the tip room, so
            // that no screen edge shapes the result.
            setSize (skinLook.getTooltipBounds (tip, {}, { 0, 0, 10000, 10000 }).getWidth(),
                     skinLook.getTooltipBounds (tip, {}, { 0, 0, 10000, 10000 }).getHeight());
        }

        void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, tip, getWidth(), getHeight()); }

    private:
        juce::String tip;
    };

    /** A combo box with its menu open under it, the current member ticked
        and the next one under the mouse. */
    class OpenComboBox final : public juce::Component
    {
    public:
        // Copies the entries of the box into a MenuPicture and puts that directly under the box.
        // The component sizes itself to hold both, so its owner should move it but not resize it.
        OpenComboBox (std::unique_ptr<juce::ComboBox> boxToShow, gui::LookAndFeel& skinLook, juce::Rectangle<int> boxBounds)
            : box (std::move (boxToShow))
        {
            std::vector<MenuItem> items;
            const auto selected = box->getSelectedItemIndex();

            // With entry 1 selected, entry 1 is ticked and entry 2 highlighted. With nothing
            // selected the index is -1, so no entry is ticked and the first is highlighted; with
            // the last one selected, none is highlighted.
            for (int i = 0; i < box->getNumItems(); ++i)
                items.push_back ({ box->getItemText (i), {}, false, box->isItemEnabled (box->getItemId (i)), i == selected + 1, i == selected });

            // The box's width is the menu's minimum, so the menu is never narrower than the box,
            // though a long entry can make it wider.
            menu = std::make_unique<MenuPicture> (std::move (items), skinLook, boxBounds.getWidth());
            addAndMakeVisible (*box);
            addAndMakeVisible (*menu);
            box->setBounds (boxBounds);
            menu->setTopLeftPosition (0, boxBounds.getBottom());
            setSize (std::max (boxBounds.getWidth(), menu->getWidth()), menu->getBottom());
        }

    private:
        std::unique_ptr<juce::ComboBox> box;
        std::unique_ptr<MenuPicture> menu;
    };

    // Makes a tree with the properties of a ranged setting. The default value is the start of the
    // range, not the value passed in.
    juce::ValueTree makeRangeElement (double value, double start = 0.0, double end = 1.0, const juce::String& label = {})
    {
        juce::ValueTree element ("setting");
        element.setProperty ("value", value, nullptr);
        element.setProperty ("defaultValue", start, nullptr);
        element.setProperty ("start", start, nullptr);
        element.setProperty ("end", end, nullptr);
        element.setProperty ("label", label, nullptr);
        return element;
    }

    // Stores the state as 1.0 or 0.0 in "value", the same property a ranged setting uses.
    juce::ValueTree makeSwitchElement (bool on)
    {
        juce::ValueTree element ("switch");
        element.setProperty ("value", on ? 1.0 : 0.0, nullptr);
        return element;
    }
} // namespace

// The order of the steps counts: scale and look and feel come first because sizes and fonts depend
// on them, parameters and the modulator's state next because widgets are bound to them, and layOut
// last because it places only the cells that exist by then.
WidgetStates::WidgetStates (const juce::String& titleToShow, std::string_view skin, float scaleToUse, gui::Language language)
    : title (titleToShow), scale (scaleToUse)
{
    gui::storeGUIScale (scale);
    lookAndFeel = std::make_unique<gui::LookAndFeel> (skin, scale, static_cast<int> (language));
    background = gui::getSkinColour ("bg");
    text = gui::getSkinColour ("text_colour");

    utilities::AudioParameterLayout layout;
    // Gives the ids knob0 to knob11. A widget shows the value of its parameter, so knobs that show
    // different values need parameters of their own.
    for (int i = 0; i < 12; ++i)
        utilities::addFloatParameter (layout, "knob" + juce::String (i), "Level " + juce::String (i + 1), { -60.0f, 12.0f }, 0.0f, "dB");
    // Three parameters with the same choices, one for each position that the triple choice is
    // shown in.
    for (int i = 0; i < 3; ++i)
        utilities::addChoiceParameter (layout, "algorithm" + juce::String (i), "Algorithm", { "Percussive", "Mixed", "Tonal" }, 0);
    // These two differ in their default, and addButtons shows them as they are, without setting a
    // value.
    utilities::addBoolParameter (layout, "sync", "Sync", false);
    utilities::addBoolParameter (layout, "syncOn", "Sync", true);
    utilities::addBypassParameter (layout);
    parameters = std::make_unique<utilities::AudioParameterValueTree> (processor, &undoManager, "WIDGETS", std::move (layout));

    // Has to come before addMenus, whose combo boxes are made from this state.
    dsp::modulation::createModulatorState (0, modulator);
    settings.appendChild (modulator, nullptr);

    setLookAndFeel (lookAndFeel.get());
    addKnobs();
    addLinearSliders();
    addButtons();
    addTextAndDisplays();
    addMenus();
    layOut();
}

// Destroys the widgets while the parameters, trees and look and feel they refer to still exist.
// The look and feel is then detached, since JUCE requires that no component still uses one when it
// is deleted.
WidgetStates::~WidgetStates()
{
    cells.clear();
    setLookAndFeel (nullptr);
}

// Takes sizes as they are at scale 1, so the add methods can state them once for every scale.
juce::Rectangle<int> WidgetStates::scaled (int x, int y, int width, int height) const
{
    return gui::scaleBounds ({ x, y, width, height }, scale);
}

// Sets a host parameter and returns it for binding to a widget. The value is normalised, from 0 to
// 1, not in the parameter's unit, and the id must be one that the constructor added, as the
// pointer is not checked.
utilities::NormalisedAudioParameter& WidgetStates::parameter (const juce::String& id, float value) const
{
    auto& result = *parameters->getParameter (id);
    result.setValueNotifyingHost (value);
    return result;
}

// Makes a setting from 0 to 1 that lives as long as this component. The vector holds pointers, so
// references returned earlier stay valid when it grows.
utilities::InternalAudioParameter& WidgetStates::setting (double value)
{
    auto element = makeRangeElement (value);
    settings.appendChild (element, nullptr);
    ownedSettings.push_back (std::make_unique<utilities::InternalAudioParameter> (element, &undoManager));
    return *ownedSettings.back();
}

// Takes ownership of the widget. The cell's move leaves the widget at its address, so pointers
// that its placing function captured remain good. The order of calls is the order on the sheet.
void WidgetStates::addCell (Cell cell)
{
    addAndMakeVisible (*cell.widget);
    cells.push_back (std::move (cell));
}

// Adds a widget that simply fills its cell, with width and height given at scale 1. The reference
// returned lets the caller set the widget's state afterwards; the widget has no place until layOut
// runs, only a size noted in the cell.
template <typename Widget>
Widget& WidgetStates::add (const juce::String& caption, std::unique_ptr<Widget> widget, int width, int height)
{
    auto& result = *widget;
    const auto size = scaled (0, 0, width, height);
    // Taken before the widget is moved into the cell, because the placing function needs a pointer
    // that outlasts the move.
    auto* component = widget.get();
    addCell ({ caption, std::move (widget), { size.getWidth(), size.getHeight() }, [component] (auto bounds) { component->setBounds (bounds); }, {} });
    return result;
}

void WidgetStates::addKnobs()
{
    // Knobs cannot go through add, since they are placed by setLayout with separate areas for
    // their parts. The caller gets the knob back to change its state, as the disabled one does.
    const auto addKnob = [this] (const juce::String& caption, std::unique_ptr<Slider> knob) -> Slider&
    {
        auto& result = *knob;
        auto* slider = knob.get();
        const auto size = scaled (0, 0, 72, 76);
        // Read now, as the pointer is empty once the knob has been moved into the cell.
        const auto endless = knob->getStyle() == Slider::Style::endless;
        knob->setTextColourKey ("edit_text_colour_primary");
        addCell ({ caption, std::move (knob), { size.getWidth(), size.getHeight() }, [this, slider, endless] (auto bounds)
                   {
                       // The three areas lie below each other and fill the cell: 16 + 44 + 16
                       // gives its height of 76 at scale 1. An endless knob gets an empty first
                       // area.
                       slider->setLayout (bounds, endless ? juce::Rectangle<int>() : scaled (8, 0, 56, 16), scaled (14, 16, 44, 44),
                                          scaled (0, 60, 72, 16));
                   }, {} });
        return result;
    };

    // Value and modulation are both normalised. "modulated past 1" adds up to 0.9 + 0.3 = 1.2,
    // which shows how a knob draws modulation beyond the end of its range.
    const struct
    {
        const char* caption;
        float value, modulation;
        const char* strip;
    } hostKnobs[] {
        { "knob at 0", 0.0f, 0.0f, "knob_primary" },
        { "knob at 0.5", 0.5f, 0.0f, "knob_primary" },
        { "knob at 1", 1.0f, 0.0f, "knob_primary" },
        { "modulated +0.4", 0.3f, 0.4f, "knob_primary" },
        { "modulated -0.5", 0.8f, -0.5f, "knob_primary" },
        { "modulated past 1", 0.9f, 0.3f, "knob_primary" },
        { "secondary", 0.4f, 0.0f, "knob_secondary" },
        { "tertiary", 0.7f, 0.0f, "knob_tertiary" },
    };

    auto index = 0;
    for (const auto& knob : hostKnobs)
    {
        // The eight rows use knob0 to knob7, which leaves knob8 and knob9 to the two knobs below.
        auto& hostParameter = parameter ("knob" + juce::String (index++), knob.value);
        // The flag is set apart from the offset, so a row with offset 0 is marked as not
        // modulated.
        hostParameter.setModulated (knob.modulation != 0.0f);
        hostParameter.setModulationOffset (knob.modulation);
        addKnob (knob.caption, std::make_unique<Slider> (hostParameter, Slider::Style::knob, knob.strip, parameters->getHostState()));
    }

    auto& disabled = addKnob ("disabled", std::make_unique<Slider> (parameter ("knob8", 0.6f), Slider::Style::knob, "knob_primary",
                                                                   parameters->getHostState()));
    disabled.setEnabled (false);

    auto& endlessParameter = parameter ("knob9", 0.25f);
    endlessParameter.setModulated (true);
    endlessParameter.setModulationOffset (0.25f);
    addKnob ("endless, modulated", std::make_unique<Slider> (endlessParameter, Slider::Style::endless, "knob_tertiary",
                                                           parameters->getHostState(), juce::String ("#Phase")));

    // This knob is bound to a tree instead of a host parameter, so its value is in the range's own
    // unit: -6 between -60 and 12, not a fraction.
    auto element = makeRangeElement (-6.0, -60.0, 12.0, "dB");
    settings.appendChild (element, nullptr);
    addKnob ("setting", std::make_unique<Slider> (element, Slider::Style::knob, "knob_secondary", undoManager,
                                                  juce::String ("#Global Modulation Amount")));
}

void WidgetStates::addLinearSliders()
{
    const struct
    {
        const char* caption;
        ThumbSlider::Importance importance;
        float value, modulation;
        bool centreFill;
    } thumbs[] {
        { "thumb primary", ThumbSlider::Importance::primary, 0.7f, 0.0f, false },
        { "thumb secondary, centre fill", ThumbSlider::Importance::secondary, 0.25f, 0.0f, true },
        { "thumb tertiary, modulated", ThumbSlider::Importance::tertiary, 0.5f, 0.3f, false },
    };

    auto index = 10;
    for (const auto& thumb : thumbs)
    {
        auto& hostParameter = parameter ("knob" + juce::String (std::min (index++, 11)), thumb.value);
        hostParameter.setModulated (thumb.modulation != 0.0f);
        hostParameter.setModulationOffset (thumb.modulation);
        auto& slider = add (thumb.caption, std::make_unique<ThumbSlider> (hostParameter, parameters->getHostState(), thumb.importance), 180, 24);

        if (thumb.centreFill)
            slider.showCentreFill();
    }

    // Each range slider takes two settings, one for each end. They come from setting(), which
    // keeps them alive for as long as the slider is shown.
    add ("range 0.2 .. 0.7", std::make_unique<DoubleSlider> (setting (0.2), setting (0.7), undoManager), 24, 96);
    add ("range 0 .. 1", std::make_unique<DoubleSlider> (setting (0.0), setting (1.0), undoManager), 24, 96);
}

void WidgetStates::addButtons()
{
    ToggleButton::Style power ("power_on", "power_off");
    power.onColourKey = "icon_colour";
    power.offColourKey = "icon_colour_inactive";

    // Each switch gets a tree of its own, so that on and off can be seen at the same time while
    // both share one style.
    for (const auto on : { true, false })
    {
        auto element = makeSwitchElement (on);
        settings.appendChild (element, nullptr);
        add (on ? "switch on" : "switch off", std::make_unique<ToggleButton> (element, &undoManager, power, "#On/Off"), 24, 24);
    }

    ToggleButton::Style sync ("sync", "");
    sync.onColourKey = "active_icon";
    sync.offColourKey = "inactive_icon";

    // The state comes from the defaults of the two parameters, true for "syncOn" and false for
    // "sync"; the caption is chosen to match.
    for (const auto* id : { "syncOn", "sync" })
    {
        auto& toggle = add (juce::String (id) == "sync" ? "toggle off" : "toggle on",
                            std::make_unique<ToggleButton> (*parameters->getParameter (id), sync, true, false, &undoManager), 28, 28);
        toggle.setStyle ("active_toggle", "button_bg");
    }

    auto* bypassParameter = parameters->getParameter ("Off");
    add ("power (running)", std::make_unique<Bypass> (*bypassParameter), 24, 24);

    auto bypassedElement = makeSwitchElement (false);
    settings.appendChild (bypassedElement, nullptr);
    add ("help off", std::make_unique<ToggleButton> (bypassedElement, &undoManager, ToggleButton::Style ("help", ""), "#Help"), 24, 24)
        .setColourKeys ("icon_colour", "icon_colour_inactive");

    // One image for both states, told apart only by two colour keys. The next loop does the
    // reverse, with two images and one colour key, and the one after adds a background.
    for (const auto active : { true, false })
    {
        auto& tinted = add (active ? "image active" : "image inactive", std::make_unique<ImageButton> ("#Randomise", "randomize_1"), 28, 28);
        tinted.setColourKeys ("icon_colour", "icon_colour_inactive");
        tinted.setActive (active);
    }

    for (const auto active : { true, false })
    {
        auto& pair = add (active ? "pair active" : "pair inactive", std::make_unique<ImageButton> ("#Undo", "undo_active", "undo_inactive"),
                          28, 28);
        pair.setColourKey ("icon_colour");
        pair.setActive (active);
    }

    for (const auto active : { true, false })
    {
        auto& backed = add (active ? "with background" : "background inactive", std::make_unique<ImageButton> ("#Redo", "redo_active"), 28, 28);
        backed.setStyle ("active_toggle", "button_bg", "icon_colour", "icon_colour_inactive");
        backed.setActive (active);
    }

    for (const auto on : { true, false })
    {
        auto& button = add (on ? "drawable on" : "drawable off", std::make_unique<DrawableButton> ("#Button"), 28, 28);
        button.setClickingTogglesState (true);
        // The state is set without a notification, so no click or change listener runs while the
        // sheet is built.
        button.setToggleState (on, juce::dontSendNotification);
    }

    for (int value = 0; value < 3; ++value)
    {
        const auto id = "algorithm" + juce::String (value);
        // Spreads the three choices over the normalised range: 0, 1 and 2 become 0, 0.5 and 1.
        // Each picture has its own parameter, so a later one does not change an earlier one.
        parameter (id, static_cast<float> (value) / 2.0f);
        add ("triple choice " + juce::String (value),
             std::make_unique<TripleChoice> (*parameters->getParameter (id), "algorithm_percussive", "algorithm_mixed", "algorithm_tonal",
                                             &undoManager),
             100, 30);
    }
}

void WidgetStates::addTextAndDisplays()
{
    add ("label", std::make_unique<Label> ("#Redo", "box_primary"), 110, 24);
    add ("label, no background", std::make_unique<Label> ("#Cancel"), 110, 24);
    add ("text button", std::make_unique<TextButton> ("#Cancel", "text_button_bg"), 100, 24);
    add ("text button disabled", std::make_unique<TextButton> ("#Cancel", "text_button_bg"), 100, 24).setEnabled (false);

    // In the skin's font at the GUI size, as the editor's fields set it.
    const auto editorFont = lookAndFeel->getMainFont().withHeight (lookAndFeel->getMainFontHeight() * scale);
    auto& editor = add ("text editor", std::make_unique<TextEditor>(), 130, 24);
    // The font goes before the text, because a JUCE text editor applies it to text inserted from
    // then on.
    editor.setFont (editorFont);
    // The second argument keeps the editor from reporting this as a change.
    editor.setText ("Preset name", false);
    add ("text editor, empty", std::make_unique<TextEditor>(), 130, 24).setFont (editorFont);

    add ("box filled", std::make_unique<Box> (juce::String ("#Modulation"), "box_secondary", true), 160, 80);
    add ("box outlined", std::make_unique<Box> (juce::String ("#Controls"), "box_tertiary", false), 160, 80);
    // nullopt stands for no title at all, unlike the two boxes above.
    add ("box, no title", std::make_unique<Box> (std::nullopt, "box_primary", true), 100, 60);

    for (const auto level : { 0.0f, 0.5f, 1.0f })
    {
        auto& lamp = add ("lamp at " + juce::String (level, 1), std::make_unique<SignalIndicator> ("dark_details", "modulator_highlight"), 16, 16);
        // The level is captured by value, as the lamp asks for it long after the loop variable is
        // gone.
        lamp.levelSource = [level] { return level; };
    }

    auto& scope = add ("oscilloscope", std::make_unique<gallery::FrameClockScope>(), 140, 48);
    // add only notes a size for layOut to use later, so the scope gets its bounds here, before
    // run, at the same size it will have on the sheet.
    scope.setBounds (scaled (0, 0, 140, 48));
    scope.run (60);

    add ("logo", std::make_unique<SimpleImage> ("velqo_logo_small"), 120, 28);
}

void WidgetStates::addMenus()
{
    const auto closedBounds = scaled (0, 0, 150, 24);

    add ("combo box", makeKindMenu (modulator, &undoManager), 150, 24);
    add ("combo box disabled", makeLFOShapeMenu (modulator, &undoManager), 150, 24).setEnabled (false);

    // The open box goes through addCell because its size follows from its entries and is known
    // only once it is built. Its placing function therefore moves it and leaves the size alone, as
    // do those of the popup menu and the tooltip below.
    auto open = std::make_unique<OpenComboBox> (makeLFOShapeMenu (modulator, &undoManager), *lookAndFeel, closedBounds);
    auto* component = open.get();
    // Width and height are read through the raw pointer, which stays valid after the move since
    // only the ownership changes hands.
    addCell ({ "combo box open", std::move (open), { component->getWidth(), component->getHeight() }, [component] (auto bounds)
               { component->setTopLeftPosition (bounds.getPosition()); }, {} });

    // Each entry shows one kind of item, in the field order of MenuItem. The disabled one is
    // highlighted too, to show how the look treats an inactive item under the mouse, and the one
    // without text is the separator.
    std::vector<MenuItem> items {
        { "#Undo", "Ctrl+Z" },
        { "highlighted", {}, false, true, true },
        { "ticked", {}, false, true, false, true },
        { "disabled", {}, false, false, true },
        { {}, {}, true },
        { "#Redo", "Ctrl+Y", false, true, false, false, true },
    };
    // Only the scaled width matters here, as the minimum for the menu; the height comes from the
    // items.
    auto menu = std::make_unique<MenuPicture> (std::move (items), *lookAndFeel, scaled (0, 0, 150, 0).getWidth());
    auto* menuComponent = menu.get();
    addCell ({ "popup menu", std::move (menu), { menuComponent->getWidth(), menuComponent->getHeight() }, [menuComponent] (auto bounds)
               { menuComponent->setTopLeftPosition (bounds.getPosition()); }, {} });

    auto tip = std::make_unique<TooltipPicture> (gui::utilities::stripHelpPrefix (tooltipKey), *lookAndFeel);
    auto* tipComponent = tip.get();
    addCell ({ "tooltip", std::move (tip), { tipComponent->getWidth(), tipComponent->getHeight() }, [tipComponent] (auto bounds)
               { tipComponent->setTopLeftPosition (bounds.getPosition()); }, {} });
}

// Gives each cell an area with the widget on top and the caption line under it. Captions and sheet
// width grow with scales above 1 but do not shrink below it: at scale 2 a line is 36 high and the
// flow 2800 wide, at 0.5 they stay at 18 and 1400.
void WidgetStates::layOut()
{
    const auto captionScale = getCaptionScale (scale);
    const auto line = static_cast<int> (static_cast<float> (captionLine) * captionScale);
    const auto font = getCaptionFont (captionHeight * captionScale);
    CellFlow flow (static_cast<int> (static_cast<float> (sheetWidth) * std::max (1.0f, scale)));

    for (auto& cell : cells)
    {
        // Rounded up, so that the caption is not cut by a fraction of a pixel.
        const auto captionWidth = juce::roundToInt (std::ceil (font.getStringWidthFloat (cell.caption)));
        const auto width = std::max (cell.size.x, captionWidth);
        const auto area = flow.place ({ width, cell.size.y + line });
        // The area is as wide as the wider of widget and caption, and the widget is centred in it.
        // A widget 24 wide over a caption 60 wide starts 18 to the right of the area's edge.
        cell.place (juce::Rectangle<int> (area.getX() + (width - cell.size.x) / 2, area.getY(), cell.size.x, cell.size.y));
        // A quarter of the line is left as a gap above the caption. At scale 1 that is 18 / 4 = 4,
        // so a widget 24 high has its caption from 28 to 42 within its area.
        cell.captionArea = { area.getX(), area.getBottom() - line + line / 4, width, line - line / 4 };
    }

    // The size follows the space the cells really took, so it can be settled only after the last
    // one is placed.
    setSize (flow.getBounds().getWidth(), flow.getBounds().getHeight());
}

// Draws only background, title and captions; the widgets are child components and paint themselves
// on top afterwards.
void WidgetStates::paint (juce::Graphics& g)
{
    g.fillAll (background);
    drawTitle (g, title, getWidth(), text);
    // Must be the font that layOut measured with, or captions would no longer fit the areas made
    // for them.
    g.setFont (getCaptionFont (captionHeight * getCaptionScale (scale)));
    g.setColour (text.withAlpha (0.6f));

    for (const auto& cell : cells)
        g.drawText (cell.caption, cell.captionArea, juce::Justification::centredTop, false);
}
} // namespace velqo::tools::render
