// Compiled into every product's test program: the modulation board over the
// product's own processor, inside the framework editor.
#include "products/ProductFixture.h"

#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "dsp/camera/CameraBackend.h"
#include "dsp/camera/CameraDeviceOpener.h"
#include "dsp/camera/TestCameraBackend.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/modulation/CameraPanel.h"
#include "editor/modulation/ModulationBoard.h"
#include "editor/selection/SelectionMask.h"
#include "gui/components/Slider.h"
#include "support/WaitFor.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"
#include "ProductEditor.h"
#include "support/MouseEvents.h"
#include "support/Sanitizers.h"

#include <chrono>

namespace velqo::test
{
namespace
{
    using gui::components::ModulationBoard;
    using Panel = gui::components::Modulator::PanelIndex;

    // Holds a processor and, while open, a modulation board inside the product's editor. Tests
    // change settings through the state trees, as a stored session would, and act on the board as
    // a user's clicks would.
    class ModulationBoardEditorTest : public ::testing::Test
    {
    protected:
        ModulationBoardEditorTest() : owner (createPluginFilter()), processor (*dynamic_cast<VELQOAudioProcessorBase*> (owner.get())) {}

        // The editor and the board work on the processor, so they have to go before it does.
        ~ModulationBoardEditorTest() override
        {
            closeEditor();
            owner.reset();
        }

        juce::ValueTree boardTree() const
        {
            return processor.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);
        }

        // Slots are found by their id property, not by their place in the tree. The undo manager
        // is left out of the write below, so these changes cannot be undone.
        juce::ValueTree slotTree (int slot) const { return boardTree().getChildWithProperty (velqo::id, slot); }
        void setSlotValue (int slot, const char* key, float value) { slotTree (slot).getChildWithName (key).setProperty (velqo::value, value, nullptr); }

        void openEditor()
        {
            // Takes down an editor that is still open, so there are never two over the same
            // processor and calling this repeatedly reopens it.
            closeEditor();
            // The board is shared between this fixture and the editor, which lets tests reach it
            // directly.
            board = std::make_shared<ModulationBoard> (processor.getParameterManager(), boardTree(),
                                                       processor.getStateTree().getChildWithName ("globalSettings"), true,
                                                       processor.getUndoManager());
            // If the product makes another kind of editor, the cast gives null and the pointer
            // stays empty.
            editor.reset (dynamic_cast<gui::VELQOAudioProcessorEditor*> (products::makeProductEditor (processor, board)));
        }

        void closeEditor()
        {
            // The editor goes first, while the board it shows still exists; after that the fixture
            // gives up its own share.
            editor.reset();
            board.reset();
        }

        // Runs the message loop for the given time, so that queued callbacks and timers get their
        // turn.
        static void deliverMessages (int milliseconds = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

        std::unique_ptr<juce::AudioProcessor> owner;
        VELQOAudioProcessorBase& processor;
        std::shared_ptr<ModulationBoard> board;
        std::unique_ptr<gui::VELQOAudioProcessorEditor> editor;
    };
} // namespace

TEST_F (ModulationBoardEditorTest, OpensQuicklyTheFirstTimeInTheProcess)
{
    // Read before the clock starts, so that only the opening is timed.
    const auto numSlots = processor.getParameterManager().getNumSlots();
    const auto start = std::chrono::steady_clock::now();
    openEditor();
    const auto milliseconds = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (board->getNumSlots(), numSlots);
    if (! test::underSanitizer)
    {
        // More than 12 slots get 800 ms, fewer get 300. Sanitizers slow everything down, so the
        // limit is skipped under them, though the time is still printed.
        EXPECT_LT (milliseconds, numSlots > 12 ? 800.0 : 300.0) << numSlots << " slots";
    }
    std::cout << "open with " << numSlots << " slots: " << milliseconds << " ms\n";
}

TEST_F (ModulationBoardEditorTest, OpeningTheBodyGrowsTheEditorAndClosingLetsEverythingGo)
{
    // Taken as a baseline before anything opens, since the count covers the whole process and need
    // not start at zero.
    const auto skinUsers = gui::getSkinUserCount();
    openEditor();
    deliverMessages (250);
    const auto closedHeight = editor->getHeight();

    // A click on the slot that is already active opens the body, and a second one closes it again.
    board->slotClicked (board->getActiveIndex());
    // The body is 138 pixels high at size 1 and scales with the editor; at 1.5 it would add 207.
    // The product is cut to whole pixels.
    EXPECT_EQ (editor->getHeight() - closedHeight, static_cast<int> (138 * editor->getGUISize()));
    board->slotClicked (board->getActiveIndex());
    EXPECT_EQ (editor->getHeight(), closedHeight);

    closeEditor();
    deliverMessages();
    EXPECT_EQ (gui::getSkinUserCount(), skinUsers);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST_F (ModulationBoardEditorTest, SurvivesAHundredOpensWithATestCameraAndLeavesNoCameraOpen)
{
    auto backend = std::make_shared<utilities::TestCameraBackend> (juce::StringArray { "Test Camera" });
    {
        // The test camera stands in for real ones only within this block, so all cameras have to
        // be closed before it ends.
        utilities::ScopedCameraBackend scoped (backend);
        processor.getStateTree().getChildWithName ("globalSettings").setProperty ("cameraEnabled", true, nullptr);
        // Settings are stored as fractions, so this is about 0.333 and puts the slot on its camera
        // panel.
        setSlotValue (0, "kind", 4.0f / 12.0f);
        setSlotValue (0, "cameraDevice", 0.01f);
        deliverMessages();

        // Each openEditor() closes the one before, and 1 ms of messages is too short to count on
        // the camera being ready. Many rounds therefore close an editor while its camera may still
        // be opening.
        for (int i = 0; i < (test::underSanitizer ? 20 : 100); ++i)
        {
            openEditor();
            deliverMessages (1);
        }
        // Only the last editor is still there, and its camera has to arrive in the end, whatever
        // happened to the earlier ones.
        ASSERT_TRUE (waitFor ([this] { return board->getSlot (0).getPanel<gui::components::CameraPanel> (Panel::cameraPanel).getDevice() != nullptr; }));
        EXPECT_GE (backend->getNumOpened(), 1);

        closeEditor();
        processor.getStateTree().getChildWithName ("globalSettings").setProperty ("cameraEnabled", false, nullptr);
        // The opener must be idle before the cameras are counted, or one that finishes late could
        // open after the count had reached zero.
        EXPECT_TRUE (waitFor ([] { return ! utilities::CameraDeviceOpener::getInstance().isOpening(); }));
        EXPECT_TRUE (waitFor ([&backend] { return backend->getNumOpenCameras() == 0; })) << "a camera stayed open";
    }
    // The destructor resets the owner again, which does nothing once it is empty.
    owner.reset();
}

TEST_F (ModulationBoardEditorTest, ARouteMadeInMappingModeMovesItsParameterInTheNextBlocks)
{
    auto& manager = processor.getParameterManager();
    const auto& ids = manager.getParameterIds();
    auto* target = manager.getParameter (ids[0]);
    ASSERT_NE (target, nullptr);

    openEditor();
    deliverMessages (250);
    auto& state = processor.getAudioParameterValueTree().findStateForParameter (ids[0]);
    // The knob is tied to the first parameter and its state, which is what makes it a target in
    // mapping mode. It lives on the stack, so it has to leave the editor before the test ends.
    gui::components::Slider knob (*target, gui::components::Slider::Style::knob, "knob_primary", state);
    editor->addAndMakeVisible (knob);
    knob.setBounds (10, 40, 60, 60);
    ASSERT_TRUE (gui::utilities::isModulatable (knob));

    // A fast free-running LFO at full amount, switched on by selecting it.
    setSlotValue (0, "genUseBPM", 0.0f);
    setSlotValue (0, "genFrequency", 1.0f);
    deliverMessages();
    // Clicking the active slot only opens or closes the body. Going by way of slot 1 makes the
    // last click a real change of selection, whichever slot was active at first.
    board->slotClicked (0);
    board->slotClicked (1);
    board->slotClicked (0);
    deliverMessages();
    ASSERT_TRUE (manager.getModulator (0)->isOn());

    auto& slot = board->getSlot (0);
    slot.getMapButton().triggerClick();
    deliverMessages();
    auto& mask = editor->getSelectionMask();
    ASSERT_EQ (mask.getMode(), gui::components::SelectionMask::Mode::selection);

    // The knob sits directly in the editor, so its bounds are in the editor's coordinates and must
    // be converted to the mask's, which is what receives the click.
    const auto centre = knob.getBounds().getCentre().toFloat();
    const auto inMask = mask.getLocalPoint (editor.get(), centre);
    mask.mouseDown (makeMouseEvent (mask, inMask));
    mask.mouseUp (makeMouseEvent (mask, inMask));
    // The click on the knob must have switched on the route from the first modulator to this
    // parameter before any audio is run.
    ASSERT_TRUE (manager.getModulator (0)->getRoute (ids[0], 0).on);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.prepareToPlay (48000.0, 512);
    auto moved = false;
    // At most 40 blocks, about 0.43 seconds at 48 kHz. The LFO may pass through zero at the end of
    // a block, so one block with an offset is enough and the loop stops there.
    for (int block = 0; block < 40 && ! moved; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        moved = target->isModulated() && target->getModulationOffset() != 0.0f;
    }
    processor.releaseResources();
    EXPECT_TRUE (moved);
    // Taken out by hand because the knob is destroyed at the end of this scope, before the fixture
    // closes the editor.
    knob.getParentComponent()->removeChildComponent (&knob);
}
} // namespace velqo::test
