/*
 * Opens the product's complete editor in a series of states and paints each one as a sheet. Laying
 * a sheet out creates an editor on the shared processor, gives it the sheet's skin, scale and
 * language, and runs an optional prepare callback. Drawing paints that editor, runs an optional
 * overlay callback and destroys it, so each draw needs a layout before it. Since the sheets share
 * one processor, whatever a callback stores there reaches later sheets unless its overlay undoes
 * it. Popup menus are painted entry by entry through the look and feel, straight into the sheet's
 * graphics.
 */
#include "EditorSheets.h"

#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/modulation/ModulationBoard.h"
#include "gui/skins/SkinAccess.h"

#include <functional>

namespace velqo::tools::render
{
namespace
{
    using gui::VELQOAudioProcessorEditor;

    /** The menu as JUCE's look and feel draws it, at the editor's scale, from
        the origin; the first entry highlighted. Returns its area. */
    juce::Rectangle<int> drawMenuOf (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, const juce::PopupMenu& menu, juce::Point<int> origin,
                                     int minimumWidth)
    {
        // The rows are measured in a first pass because the background is drawn before the entries
        // and needs the final width and the total height.
        struct Row
        {
            juce::PopupMenu::Item item;
            int height;
        };
        std::vector<Row> rows;
        auto width = minimumWidth;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto w = 0, h = 0;
            const auto& item = it.getItem();
            // The -1 names no standard height, so each entry gets the height the look and feel
            // chooses. The width only grows: with a minimum of 100 and entries of 80 and 130, the
            // menu becomes 130 wide.
            lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, w, h);
            width = std::max (width, w);
            rows.push_back ({ item, h });
        }

        auto height = 0;
        for (const auto& row : rows)
            height += row.height;

        // Restores the caller's origin on return; the returned area is therefore in the caller's
        // coordinates, not the menu's.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (origin);
        lookAndFeel.drawPopupMenuBackground (g, width, height);
        auto y = 0;
        for (const auto& row : rows)
        {
            const auto& item = row.item;
            // Rows start at the running sum of the heights: heights of 22, 8 and 22 start at 0, 22
            // and 30, and the background is 52 high. Only y is compared for the highlight flag,
            // which lights the row at the top.
            lookAndFeel.drawPopupMenuItem (g, { 0, y, width, row.height }, item.isSeparator, item.isEnabled, y == 0, item.isTicked,
                                           item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr, nullptr);
            y += row.height;
        }
        return { origin.x, origin.y, width, height };
    }

    /** The content's modulation board, when it has one. */
    gui::components::ModulationBoard* findBoard (juce::Component& component)
    {
        // Searches depth first, the component itself before its children, and returns the first
        // board found. Callers must check for null, as a product may have no board.
        if (auto* board = dynamic_cast<gui::components::ModulationBoard*> (&component))
            return board;
        for (auto* child : component.getChildren())
            if (auto* board = findBoard (*child))
                return board;
        return nullptr;
    }

    // One editor in one state. The editor lives only from layOut to draw, while the processor is
    // shared and outlives it.
    class EditorSheet final : public Sheet
    {
    public:
        using Prepare = std::function<void (VELQOAudioProcessorEditor&)>;
        using Overlay = std::function<void (juce::Graphics&, VELQOAudioProcessorEditor&)>;

        EditorSheet (std::shared_ptr<juce::AudioProcessor> processorToShow, juce::String sheetName, Prepare prepareEditor,
                     Overlay drawOverlay = {})
            : processor (std::move (processorToShow)), name (std::move (sheetName)), prepare (std::move (prepareEditor)), overlay (std::move (drawOverlay))
        {
        }

        juce::String getName() const override { return name; }
        // The editor applies the GUI scale to its own layout: drawn one to one.
        bool scalesItself() const override { return true; }

        juce::Rectangle<int> layOut (const SheetContext& context) override
        {
            editor.reset (dynamic_cast<VELQOAudioProcessorEditor*> (processor->createEditor()));
            // For a processor whose editor is of another type, the sheet shrinks to one pixel and
            // draw, finding no editor, paints nothing.
            if (editor == nullptr)
                return { 1, 1 };

            // Every sheet starts in English without help mode; the global settings stay where the tool put them.
            editor->setLanguage (gui::Language::English, false);
            editor->setTooltipsEnabled (false, false);
            editor->setSkin (context.skin, false, false);
            editor->setGUIScale (context.scale, true, false);
            // Runs after the common settings so that a sheet can override them, as the
            // Oesterreichisch one does with the language and the help mode.
            if (prepare)
                prepare (*editor);
            // What the widgets posted (switches show their bound state then), as a host's first ticks do.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

            return { editor->getWidth(), editor->getHeight() };
        }

        void draw (juce::Graphics& g, const SheetContext&) override
        {
            if (editor == nullptr)
                return;
            // Paints the editor with its children straight into the sheet, without a window. The
            // true ignores the editor's own alpha.
            editor->paintEntireComponent (g, true);
            // The overlay comes after the painting, so it lands on top, and before the reset, so
            // it can still ask the editor for positions or undo what prepare stored.
            if (overlay)
                overlay (g, *editor);
            editor.reset();
        }

    private:
        std::shared_ptr<juce::AudioProcessor> processor;
        juce::String name;
        Prepare prepare;
        Overlay overlay;
        std::unique_ptr<VELQOAudioProcessorEditor> editor;
    };
} // namespace

juce::Rectangle<int> drawMenu (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, const juce::PopupMenu& menu, juce::Point<int> origin,
                               int minimumWidth)
{
    return drawMenuOf (g, lookAndFeel, menu, origin, minimumWidth);
}

// Either callback may be empty; the sheet tests both before calling them.
std::unique_ptr<Sheet> makeEditorSheet (std::shared_ptr<juce::AudioProcessor> processor, juce::String name,
                                        std::function<void (gui::VELQOAudioProcessorEditor&)> prepare,
                                        std::function<void (juce::Graphics&, gui::VELQOAudioProcessorEditor&)> overlay)
{
    return std::make_unique<EditorSheet> (std::move (processor), std::move (name), std::move (prepare), std::move (overlay));
}

Sheets makeEditorSheets (std::shared_ptr<juce::AudioProcessor> processor)
{
    Sheets sheets;
    // Copies the shared pointer into each sheet, which keeps the processor alive after this
    // function has returned.
    const auto add = [&] (const char* name, EditorSheet::Prepare prepare, EditorSheet::Overlay overlay = {})
    { sheets.push_back (std::make_unique<EditorSheet> (processor, name, std::move (prepare), std::move (overlay))); };

    add ("editor", {});
    // The controls as they are once the dialogs an editor opens with are
    // answered (the two-input warning, the welcome), to judge the layout.
    add ("editor-controls", [] (VELQOAudioProcessorEditor& e) {
        // Messages posted while the editor was built run first; a dialog that one of them shows
        // after the hiding would cover the controls again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        e.getChoiceDialog().setVisible (false);
    });
    // Opened as the user opens it (stored), and closed again once drawn, so
    // that the next sheets of the processor open closed.
    add ("editor-board-open", [] (VELQOAudioProcessorEditor& e) {
        if (auto* board = findBoard (e))
            board->setShown (true, true);
    }, [] (juce::Graphics&, VELQOAudioProcessorEditor& e) {
        // Draws nothing: the overlay serves here as a step after painting. The open board is
        // already in the picture when it is closed.
        if (auto* board = findBoard (e))
            board->setShown (false, true);
    });
    add ("editor-oesterreichisch", [] (VELQOAudioProcessorEditor& e) {
        e.setLanguage (gui::Language::Oesterreichisch, false);
        e.setTooltipsEnabled (true, false);
    });
    add ("editor-help", [] (VELQOAudioProcessorEditor& e) {
        e.getTooltipMask().showText ("#Undo", true);
    });
    add ("editor-message", [] (VELQOAudioProcessorEditor& e) {
        e.showModalMessage ("The preset could not be loaded.\nIt was made by a newer release.");
    });
    add ("editor-choice", [] (VELQOAudioProcessorEditor& e) {
        e.showChoiceDialog ("Keep the changes?", "Keep", "Discard", [] (bool) {});
    });
    add ("editor-settings", {}, [] (juce::Graphics& g, VELQOAudioProcessorEditor& e) {
        // The graphics are in editor coordinates, so the button's lower left corner is converted
        // to them. A button directly in the editor at (10, 8) and 24 high puts the menu at (10,
        // 32).
        auto& settings = e.getHeader().getSettings();
        const auto menu = settings.buildMenu();
        drawMenu (g, e.getLookAndFeel(), menu, e.getLocalPoint (&settings, settings.getLocalBounds().getBottomLeft()));
    });
    add ("editor-presets", {}, [] (juce::Graphics& g, VELQOAudioProcessorEditor& e) {
        auto& selector = e.getHeader().getPresetBar().getPresetSelector();
        const auto& menu = selector.menu;
        // The area is kept to place the submenu: a menu at (20, 40) that is 180 wide puts it at
        // (200, 40). Only the first entry with a submenu is opened.
        const auto area = drawMenu (g, e.getLookAndFeel(), menu, e.getLocalPoint (&selector, selector.getLocalBounds().getBottomLeft()));
        // The built-in presets' submenu beside its entry, as a user opens it.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (const auto* sub = it.getItem().subMenu.get())
            {
                drawMenu (g, e.getLookAndFeel(), *sub, area.getTopRight());
                break;
            }
    });
    add ("editor-selection", [] (VELQOAudioProcessorEditor& e) {
        e.selectRandomisableParameters (e.getHeader().getRandomiser().getSelectButton());
    });
    // A dialog a product's own settings item opens, as the user opens it.
    if (processor->getName() == "Quillot")
        add ("editor-max-delay", [] (VELQOAudioProcessorEditor& e) {
            const auto menu = e.getHeader().getSettings().buildMenu();
            // The true makes the iterator enter submenus too. The entry is looked up by its
            // English text, which fits the language layOut has set before prepare runs; if no
            // entry matches, no action is called and the sheet shows the editor as it is.
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (it.getItem().text == "Max Delay Time" && it.getItem().action != nullptr)
                    it.getItem().action();
        });
    return sheets;
}
} // namespace velqo::tools::render
