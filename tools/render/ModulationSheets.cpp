/*
 * Draws the modulation board inside a bare editor, once for each modulator kind and in special
 * states such as mapping and the camera panel. Each sheet resets the board's state in the shared
 * processor, writes its own values, and only then builds the board and the editor on them. It next
 * opens the board and acts on it where the setup asks for that. Drawing paints the editor, takes
 * everything down and resets the state again, so that no sheet inherits another's values. Layout
 * and drawing must therefore come in pairs.
 */
#include "ModulationSheets.h"

#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "dsp/camera/CameraBackend.h"
#include "dsp/camera/TestCameraBackend.h"
#include "dsp/modulation/ModulationState.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/modulation/ModulationBoard.h"
#include "gui/components/Slider.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <functional>

namespace velqo::tools::render
{
namespace
{
    using gui::VELQOAudioProcessorEditor;
    using gui::components::ModulationBoard;
    using Kind = dsp::modulation::ModulatorDSP::Kind;

    /** The board where the product's skin puts it, and for mapping a row of
        knobs over the product's first parameters. */
    class BoardContent final : public juce::Component
    {
    public:
        // Binds the board to the processor's live state trees, so values written beforehand are
        // there when it is built. The processor must outlive this component.
        BoardContent (VELQOAudioProcessorBase& processor, bool withKnobs)
        {
            auto& manager = processor.getParameterManager();
            board = std::make_unique<ModulationBoard> (manager, boardTree (processor), processor.getStateTree().getChildWithName ("globalSettings"),
                                                       true, processor.getUndoManager());
            addAndMakeVisible (*board);

            if (withKnobs)
                for (int i = 0; i < std::min (4, manager.getNumParameters()); ++i)
                    if (auto* parameter = manager.getParameter (i))
                    {
                        auto& state = processor.getAudioParameterValueTree().findStateForParameter (parameter->getParameterID());
                        knobs.push_back (std::make_unique<gui::components::Slider> (*parameter, gui::components::Slider::Style::knob,
                                                                                     "knob_primary", state));
                        addAndMakeVisible (*knobs.back());
                    }
        }

        static juce::ValueTree boardTree (VELQOAudioProcessorBase& processor)
        {
            // A ValueTree is a handle to shared data: writing through the returned copy changes
            // the processor's state.
            return processor.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);
        }

        void resized() override
        {
            const auto s = gui::getGUIScale();
            // Where the product's skin puts the board, else along the bottom.
            const auto key = board->isShown() ? "modulation_board_open" : "modulation_board_closed";
            // The skin has separate bounds for the open and the closed board, so the key depends
            // on the board's state at the time of this call.
            if (const auto bounds = gui::getOptionalSkinBounds (key))
            {
                board->setBounds (gui::scaleBounds (*bounds, s));
            }
            else
            {
                const auto height = static_cast<int> (static_cast<float> (board->isShown() ? ModulationBoard::openHeight : ModulationBoard::collapsedHeight) * s);
                // Without skin bounds the board is centred at the bottom, never wider than the
                // content. In a content 1000 wide it is 600 wide at x 200 for scale 1, and fills
                // the whole 1000 at scale 2.
                const auto width = std::min (getWidth(), static_cast<int> (600.0f * s));
                board->setBounds ((getWidth() - width) / 2, getHeight() - height, width, height);
            }

            const auto side = static_cast<int> (60.0f * s);
            // At scale 1 the knobs stand at x 10, 80, 150 and 220. Their size follows the scale,
            // the 10 pixel gaps do not.
            for (size_t i = 0; i < knobs.size(); ++i)
                knobs[i]->setBounds (static_cast<int> (i) * (side + 10) + 10, 10, side, side);
        }

        std::unique_ptr<ModulationBoard> board;
        std::vector<std::unique_ptr<gui::components::Slider>> knobs;
    };

    // What sets one sheet apart from the next. The sheets fill it by position, so a new field
    // belongs at the end, or every initialiser below must change. Both functions may be empty.
    struct SheetSetup
    {
        /** Changes the board state before the editor opens. */
        std::function<void (juce::ValueTree& board)> state;
        /** Acts on the open board. */
        std::function<void (VELQOAudioProcessorEditor&, BoardContent&)> prepare;
        // Needed by a prepare that routes to knobs; without it the content's list of knobs is
        // empty.
        bool withKnobs = false;
        // When false, no slot is clicked and the board stays as the reset left it.
        bool open = true;
        /** The camera layer the sheet's panels see, while it is drawn. */
        std::shared_ptr<utilities::CameraBackend> cameras;
    };

    class ModulationSheet final : public Sheet
    {
    public:
        ModulationSheet (std::shared_ptr<juce::AudioProcessor> processorToShow, juce::String sheetName, SheetSetup sheetSetup)
            : processor (std::move (processorToShow)), name (std::move (sheetName)), setup (std::move (sheetSetup))
        {
        }

        juce::String getName() const override { return name; }
        bool scalesItself() const override { return true; }

        juce::Rectangle<int> layOut (const SheetContext& context) override
        {
            auto* base = dynamic_cast<VELQOAudioProcessorBase*> (processor.get());
            // A product without modulation slots gets a one pixel sheet, and draw then paints
            // nothing.
            if (base == nullptr || base->getParameterManager().getNumSlots() == 0)
                return { 1, 1 };

            // Comes before the content is built, so that the panels meet this camera layer from
            // the start.
            if (setup.cameras != nullptr)
                scopedCameras = std::make_unique<utilities::ScopedCameraBackend> (setup.cameras);
            // The reset comes first because a setup writes just the few values it cares about and
            // relies on the rest being at their starting values.
            resetBoard (*base);
            if (setup.state)
            {
                auto tree = BoardContent::boardTree (*base);
                setup.state (tree);
            }
            deliverMessages();

            // Shared with the editor; the sheet keeps its own pointer to reach the board and the
            // knobs afterwards.
            content = std::make_shared<BoardContent> (*base, setup.withKnobs);
            // The first function names the skin's layout for the editor, the expanded one as soon
            // as there is extra height; the second adds no entries to the settings menu.
            editor = std::make_unique<VELQOAudioProcessorEditor> (
                *base, "plugin", "editor", content, [] (int, int extra) { return std::string (extra > 0 ? "editor_expanded" : "editor"); },
                [] (juce::PopupMenu&) {});
            editor->setLanguage (gui::Language::English, false);
            editor->setTooltipsEnabled (false, false);
            editor->setSkin (context.skin, false, false);
            editor->setGUIScale (context.scale, true, false);
            deliverMessages (250);

            // Opens the board through the slot's own click handler, after the editor has its skin
            // and size and before prepare, which expects an open board.
            if (setup.open)
                content->board->slotClicked (content->board->getActiveIndex());
            if (setup.prepare)
                setup.prepare (*editor, *content);
            deliverMessages();
            return { editor->getWidth(), editor->getHeight() };
        }

        void draw (juce::Graphics& g, const SheetContext&) override
        {
            if (editor == nullptr)
                return;
            editor->paintEntireComponent (g, true);
            // The order matters: the editor holds a share of the content, so the content goes only
            // once both are released. The board is reset when no widget is left to react, the
            // messages this causes are delivered, and the camera layer is removed last, after the
            // panels that used it.
            editor.reset();
            content.reset();
            // The cast cannot give null here, as an editor exists only if layOut made the same
            // cast with success.
            resetBoard (*dynamic_cast<VELQOAudioProcessorBase*> (processor.get()));
            deliverMessages (100);
            scopedCameras.reset();
        }

    private:
        static void deliverMessages (int milliseconds = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

        static void resetBoard (VELQOAudioProcessorBase& processor)
        {
            auto tree = BoardContent::boardTree (processor);
            // Hands each slot's tree to createModulatorState, then sets the values of the whole
            // board to 0 and turns camera access off. The null undo manager keeps these writes out
            // of the undo history.
            for (int i = 0; i < processor.getParameterManager().getNumSlots(); ++i)
            {
                auto slot = tree.getChildWithProperty (velqo::id, i);
                dsp::modulation::createModulatorState (i, slot);
            }
            for (const auto& key : { velqo::showModulation, velqo::activeModulator, velqo::modulatorBankSwitch, velqo::holdModulation })
                tree.getChildWithName (key).setProperty (velqo::value, 0.0, nullptr);
            processor.getStateTree().getChildWithName ("globalSettings").setProperty ("cameraEnabled", false, nullptr);
        }

        std::shared_ptr<juce::AudioProcessor> processor;
        juce::String name;
        SheetSetup setup;
        std::unique_ptr<utilities::ScopedCameraBackend> scopedCameras;
        std::shared_ptr<BoardContent> content;
        std::unique_ptr<VELQOAudioProcessorEditor> editor;
    };

    void setValue (juce::ValueTree& board, int slot, const char* key, double value)
    {
        // Finds the slot by its id, then the child named by the key, and writes that child's value
        // without an undo step.
        board.getChildWithProperty (velqo::id, slot).getChildWithName (key).setProperty (velqo::value, value, nullptr);
    }

    /** Slot 0 of a kind, switched on, with a few routes. */
    std::function<void (juce::ValueTree&)> slotOfKind (Kind kind)
    {
        return [kind] (juce::ValueTree& board)
        {
            // The kind is stored as a fraction of 12: index 3 becomes 0.25 and index 12 becomes 1.
            // A higher index would leave the range of 0 to 1.
            setValue (board, 0, "kind", static_cast<double> (kind) / 12.0);
            setValue (board, 0, "on", 1.0);
            setValue (board, 0, "autoOn", 0.0);
        };
    }

    std::function<void (juce::ValueTree&)> cameraSlot (double camera)
    {
        return [camera] (juce::ValueTree& board)
        {
            // Makes slot 0 a camera slot first, then writes the device as hundredths: 1 becomes
            // 0.01 and 2 becomes 0.02.
            slotOfKind (Kind::Camera) (board);
            setValue (board, 0, "cameraDevice", camera / 100.0);
        };
    }
} // namespace

Sheets makeModulationSheets (std::shared_ptr<juce::AudioProcessor> processor)
{
    Sheets sheets;
    const auto add = [&] (juce::String name, SheetSetup setup)
    { sheets.push_back (std::make_unique<ModulationSheet> (processor, std::move (name), std::move (setup))); };

    add ("modulation-closed", { {}, {}, false, false, {} });

    // Each kind gets its sheet from the table of names, lower case and with hyphens for spaces, so
    // "Two Words" would give "modulation-two-words".
    for (int kind = 0; kind < dsp::modulation::numModulatorKinds; ++kind)
    {
        const auto label = juce::String (dsp::modulation::ModulatorDSP::kindNames[static_cast<size_t> (kind)]).toLowerCase().replaceCharacter (' ', '-');
        add ("modulation-" + label, { slotOfKind (static_cast<Kind> (kind)), {}, false, true, {} });
    }

    auto* base = dynamic_cast<VELQOAudioProcessorBase*> (processor.get());
    // Only a product with more slots than one bank holds has an upper bank to show.
    if (base != nullptr && base->getParameterManager().getNumSlots() > ModulationBoard::slotsPerBank)
        add ("modulation-upper-bank", { [] (juce::ValueTree& board) { slotOfKind (Kind::Random) (board); setValue (board, 14, "on", 1.0); }, [] (VELQOAudioProcessorEditor&, BoardContent& content)
        {
            content.board->getBankToggle().setToggleState (true, false);
        }, false, true, {} });

    add ("modulation-mapping", { [] (juce::ValueTree& board) { slotOfKind (Kind::LFO) (board); },
                                 [] (VELQOAudioProcessorEditor&, BoardContent& content)
    {
        auto& slot = content.board->getSlot (0);
        // Four knobs get the depths -0.8, -0.3, 0.2 and 0.7, which shows both directions. A fifth
        // would get 1.2, so more knobs need a smaller step.
        auto depth = -0.8f;
        for (auto& knob : content.knobs)
        {
            slot.setRoute (knob.get(), true, depth);
            depth += 0.5f;
        }
        // Mapping mode starts after the routes are set, so the knobs are painted with them.
        slot.setMappingMode (true);
    }, true, true, {} });

    // The camera panel with access off, with a test camera's preview, and after a failed open.
    auto cameras = std::make_shared<utilities::TestCameraBackend> (juce::StringArray { "Test Camera", "Broken Camera" });
    // The failure is set for index 1, the second name in the list, while the failed sheet writes 2
    // as its device. All three camera sheets share this one backend.
    cameras->setOpenFailure (1, "The camera is in use by another application.");
    // Access stays off because the reset turned it off and this sheet has no prepare to turn it
    // on.
    add ("modulation-camera-access-off", { cameraSlot (1.0), {}, false, true, cameras });

    for (const auto& [name, camera] : { std::pair { "modulation-camera-preview", 1.0 }, std::pair { "modulation-camera-failed", 2.0 } })
    {
        add (name, { cameraSlot (camera), [processor] (VELQOAudioProcessorEditor& editor, BoardContent&)
        {
            juce::ignoreUnused (editor);
            // Access is turned on with the panel already open; the reset in draw turns it off
            // again for the next sheet.
            if (auto* product = dynamic_cast<VELQOAudioProcessorBase*> (processor.get()))
                product->getStateTree().getChildWithName ("globalSettings").setProperty ("cameraEnabled", true, nullptr);
            // Gives the camera time to open or fail and the panel time to show it, since draw
            // paints at once without running messages first.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        }, false, true, cameras });
    }

    return sheets;
}
} // namespace velqo::tools::render
