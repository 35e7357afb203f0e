/*
 * Makes sheets that show the curve board of a real editor in different situations. layOut saves
 * the processor's state, opens an editor, applies the sheet's look and returns the size; draw
 * paints the board, closes the editor, undoes the look and restores the state. The sheets share
 * one processor, so each layOut has to be followed by its draw before another sheet is laid out,
 * or one look would show up in the next.
 */
#include "CurveBoardSheets.h"

#include "core/processor/VELQOAudioProcessorBase.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/curves/CurveBoard.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "support/MouseEvents.h"

#include <functional>
#include <utility>

namespace velqo::tools::render
{
namespace
{
    using gui::VELQOAudioProcessorEditor;
    using gui::components::CurveBoard;

    // Searches depth first and returns the first board found, or null when the tree has none.
    CurveBoard* findBoard (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* board = dynamic_cast<CurveBoard*> (child))
                return board;
            if (auto* board = findBoard (*child))
                return board;
        }
        return nullptr;
    }

    /** Curve A's presets menu as the open menu shows it: its previews in two columns. */
    juce::Rectangle<int> drawPresetsMenu (juce::Graphics& g, CurveBoard& board, juce::Point<int> origin)
    {
        auto& controller = board.getController (0);
        auto menu = controller.makePresetsMenu();
        if (! menu.has_value())
            return {};

        // Room for six square previews, two across and three down. At scale 1.5 a side is 66
        // pixels and the area 132 by 198, which layOut has to reserve beside the board.
        const auto side = static_cast<int> (44.0f * gui::getGUIScale());
        const juce::Rectangle<int> area (origin.x, origin.y, 2 * side, 3 * side);
        g.setColour (gui::getSkinColour ("menu_closed"));
        g.fillRect (area);
        // Counts only the items with a component of their own, so other menu entries leave no gap.
        auto index = 0;
        for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
            if (auto* item = it.getItem().customComponent.get())
            {
                // The item is painted outside a menu window and has no parent to inherit a look
                // from, so it borrows the board's until it is drawn.
                item->setLookAndFeel (&board.getLookAndFeel());
                item->setBounds (0, 0, side, side);
                const juce::Graphics::ScopedSaveState saved (g);
                // Fills each column downwards: item 4 goes to column 1, row 1. The saved state
                // puts the origin back after each item; otherwise the offsets would add up.
                g.setOrigin (area.getPosition() + juce::Point { (index / 3) * side, (index % 3) * side });
                item->paintEntireComponent (g, false);
                item->setLookAndFeel (nullptr);
                ++index;
            }
        return area;
    }

    // One situation of the board, with the presets menu beside it if asked for. Its editor lives
    // only from layOut to draw.
    class CurveBoardSheet final : public Sheet
    {
    public:
        /** Sets the look up; what it changes outside the state it undoes in `undo`. */
        using Look = std::function<void (CurveBoard&, juce::AudioProcessor&, std::function<void()>& undo)>;

        CurveBoardSheet (std::shared_ptr<juce::AudioProcessor> processorToShow, juce::String sheetName, Look lookToShow, bool withPresetsMenu)
            : processor (std::move (processorToShow)), name (std::move (sheetName)), look (std::move (lookToShow)), presetsMenu (withPresetsMenu)
        {
        }

        juce::String getName() const override { return name; }
        bool scalesItself() const override { return true; }

        juce::Rectangle<int> layOut (const SheetContext& context) override
        {
            // A look edits the state: what was there comes back after the sheet is drawn.
            processor->getStateInformation (savedState);
            editor.reset (dynamic_cast<VELQOAudioProcessorEditor*> (processor->createEditor()));
            board = editor != nullptr ? findBoard (*editor) : nullptr;
            // The sheet then shrinks to one pixel; draw paints nothing but still restores the
            // state.
            if (board == nullptr)
                return { 1, 1 };

            editor->setLanguage (gui::Language::English, false);
            editor->setTooltipsEnabled (false, false);
            editor->setSkin (context.skin, false, false);
            editor->setGUIScale (context.scale, true, false);
            // Runs after the skin and the scale are set, so that a look that works with positions,
            // such as the mouse move of "board-info", meets the final layout.
            if (look)
                look (*board, *processor, undoLook);
            // The board's timer pulls the processor's curves and settles its animations.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

            // The same 2 by 3 cells of 44 units as in drawPresetsMenu; the two have to change
            // together.
            const auto menuWidth = presetsMenu ? static_cast<int> (88.0f * context.scale) : 0;
            const auto menuHeight = presetsMenu ? static_cast<int> (132.0f * context.scale) : 0;
            return { board->getWidth() + menuWidth, std::max (board->getHeight(), menuHeight) };
        }

        void draw (juce::Graphics& g, const SheetContext&) override
        {
            if (board != nullptr)
            {
                // Also covers the space below the board when the menu is the taller of the two.
                g.fillAll (gui::getSkinColour ("menu_closed"));
                board->paintEntireComponent (g, true);
                if (presetsMenu)
                    drawPresetsMenu (g, *board, { board->getWidth(), 0 });
            }
            // The board belongs to the editor, so the pointer is cleared before the editor goes.
            board = nullptr;
            editor.reset();
            // The exchange empties the member before the call, so that an undo runs once and is
            // not left for the next layOut.
            if (undoLook)
                std::exchange (undoLook, {})();
            if (savedState.getSize() > 0)
                processor->setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
            savedState.reset();
        }

    private:
        // Shared by all the sheets, and kept alive until the last one is gone.
        std::shared_ptr<juce::AudioProcessor> processor;
        juce::String name;
        Look look;
        bool presetsMenu;
        std::unique_ptr<VELQOAudioProcessorEditor> editor;
        CurveBoard* board = nullptr;
        juce::MemoryBlock savedState;
        std::function<void()> undoLook;
    };
} // namespace

Sheets makeCurveBoardSheets (std::shared_ptr<juce::AudioProcessor> processor)
{
    Sheets sheets;
    {
        // A trial editor shows whether this product has a board at all; without one the list stays
        // empty. The scope closes it before a sheet opens its own.
        const std::unique_ptr<juce::AudioProcessorEditor> probe (processor->createEditor());
        if (probe == nullptr || findBoard (*probe) == nullptr)
            return sheets;
    }

    const auto add = [&] (const char* name, CurveBoardSheet::Look look, bool withPresetsMenu = false)
    { sheets.push_back (std::make_unique<CurveBoardSheet> (processor, name, std::move (look), withPresetsMenu)); };

    add ("board-editing", {}, true);
    // Calls the button's handler directly, in place of a real click.
    add ("board-not-editing", [] (CurveBoard& board, auto&, auto&) { board.getController (0).getEditButton().onClick(); });
    add ("board-solo-c", [] (CurveBoard& board, auto&, auto&) { board.getController (2).getSoloToggle().setToggleState (true, false); });
    add ("board-step-grid", [] (CurveBoard& board, auto&, auto&) {
        // Three points with a grid of quarters, so the middle point at 0.4 lies between two grid
        // lines.
        board.setCurve (0, { { 0.0f, 0.3f }, { 0.4f, 0.7f }, { 1.0f, 0.5f } });
        board.setStepMode (true);
        board.setGrid ({ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f });
    });
    add ("board-modulated-pad", [] (CurveBoard&, juce::AudioProcessor& shown, std::function<void()>& undo) {
        auto* base = dynamic_cast<VELQOAudioProcessorBase*> (&shown);
        auto* x = base != nullptr ? base->getParameterManager().getParameter ("CurveBoard_Position_X") : nullptr;
        if (x == nullptr)
            return;
        // Modulation is set on the live parameter and is not left to the restored state, hence the
        // undo. If the parameter is missing, the look changes nothing and sets no undo.
        x->setModulated (true);
        x->setModulationOffset (0.3f);
        undo = [x] {
            x->setModulationOffset (0.0f);
            x->setModulated (false);
        };
    });
    add ("board-info", [] (CurveBoard& board, auto&, auto&) {
        auto& editor = board.getEditor();
        // Sends a mouse move to a point given in the editor's own coordinates, which toPixel
        // converts for the current size.
        editor.mouseMove (test::makeMouseEvent (editor, editor.toPixel ({ 0.15f, 0.85f })));
    });
    add ("board-no-more-points", [] (CurveBoard& board, auto&, auto&) { board.getEditor().showMessage ("No more points may be added."); });
    return sheets;
}
} // namespace velqo::tools::render
