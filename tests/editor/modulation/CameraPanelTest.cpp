/*
 * Checks the camera panel of a modulator slot against a test backend with two cameras: the list,
 * the stored choice, the preview, the messages, and the release of cameras. A test calls
 * openPanel, which stores access and camera number before the board is opened, then changes the
 * choice or the access and polls for the result, because cameras open asynchronously. Pausing the
 * backend holds an answer back, so that access or the panel can go away first. The stored value is
 * the camera number divided by 100, with 0 for off, and the combo box id is that number plus 1.
 */
#include "ModulationBoardFixture.h"

#include "dsp/camera/CameraBackend.h"
#include "dsp/camera/CameraDeviceOpener.h"
#include "dsp/camera/TestCameraBackend.h"
#include "editor/modulation/CameraPanel.h"
#include "support/WaitFor.h"

namespace velqo::test
{
namespace
{
    using gui::components::CameraPanel;
    using Panel = gui::components::Modulator::PanelIndex;

    /** A board whose slot 0 is a camera modulator, over a test camera layer
        with two cameras; every test ends with no camera open. */
    class CameraPanelTest : public ModulationBoardFixture
    {
    protected:
        CameraPanelTest() : backend (std::make_shared<utilities::TestCameraBackend> (juce::StringArray { "Cam A", "Cam B" })), scoped (backend) {}

        // The processor must go here and not only in the base destructor: the members of this
        // class are destroyed before that runs, and the test backend with them. The resume covers
        // a test that ended while paused, since a held request would keep the opener busy.
        void TearDown() override
        {
            closeEditor();
            processor.reset();
            backend->resume();
            EXPECT_TRUE (waitFor ([] { return ! utilities::CameraDeviceOpener::getInstance().isOpening(); }));
            EXPECT_TRUE (waitFor ([this] { return backend->getNumOpenCameras() == 0; })) << "a camera stayed open";
        }

        // The number is that of the camera, counted from 1: 2 is stored as 0.02 and stands for
        // "Cam B". The returned panel belongs to the open board, so the reference ends when the
        // editor is closed or opened again.
        CameraPanel& openPanel (bool access, float storedCamera = 0.0f)
        {
            makeProcessor (8);
            globalSettings().setProperty ("cameraEnabled", access, nullptr);
            setSlotValue (0, "kind", 4.0f / 12.0f);
            setSlotValue (0, "cameraDevice", storedCamera / 100.0f);
            deliverMessages();
            openBoard();
            return board->getSlot (0).getPanel<CameraPanel> (Panel::cameraPanel);
        }

        void setAccess (bool on)
        {
            globalSettings().setProperty ("cameraEnabled", on, nullptr);
            deliverMessages();
        }

        static bool waitForDevice (CameraPanel& panel, bool present)
        {
            return waitFor ([&panel, present] { return (panel.getDevice() != nullptr) == present; });
        }

        // Has to stay above scoped, which is initialised from it.
        std::shared_ptr<utilities::TestCameraBackend> backend;
        utilities::ScopedCameraBackend scoped;
    };
} // namespace

TEST_F (CameraPanelTest, ListsTheCamerasAfterCameraOff)
{
    auto& choice = openPanel (true).getCameraChoice();
    ASSERT_EQ (choice.getNumItems(), 3);
    EXPECT_EQ (choice.getItemText (0), "Camera Off");
    EXPECT_EQ (choice.getItemId (1), 2);
    EXPECT_EQ (choice.getItemText (2), "Cam B");
}

TEST_F (CameraPanelTest, WithAccessOffNothingOpensUntilAccessIsAllowed)
{
    auto& panel = openPanel (false, 1.0f);
    EXPECT_FALSE (panel.getCameraChoice().isVisible());
    EXPECT_TRUE (panel.getMessage().isVisible());
    EXPECT_EQ (panel.getMessage().getUntranslatedText(), "Camera access is disabled.\nEnable in settings menu.");
    deliverMessages (100);
    // Camera 1 is already stored, so a request could have been made; the wait before this gives it
    // time to show up.
    EXPECT_EQ (backend->getNumOpenRequests(), 0);

    // Nothing is chosen here: allowing access is enough to open the camera from the stored number.
    setAccess (true);
    EXPECT_TRUE (panel.getCameraChoice().isVisible());
    EXPECT_EQ (panel.getCameraChoice().getSelectedId(), 2);
    ASSERT_TRUE (waitForDevice (panel, true));
    EXPECT_NE (panel.getPreview(), nullptr);
    EXPECT_FALSE (panel.getMessage().isVisible());
}

TEST_F (CameraPanelTest, ChoosingACameraStoresItsNumberAndCameraOffReleasesIt)
{
    auto& panel = openPanel (true);
    panel.getCameraChoice().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (slotValue (0, "cameraDevice"), 0.01f);
    ASSERT_TRUE (waitForDevice (panel, true));
    EXPECT_EQ (panel.getDevice()->getName(), "Cam A");
    ASSERT_NE (panel.getPreview(), nullptr);
    EXPECT_EQ (panel.getPreview()->getParentComponent(), &panel);

    panel.getCameraChoice().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (slotValue (0, "cameraDevice"), 0.0f);
    deliverMessages();
    EXPECT_EQ (panel.getPreview(), nullptr);
    EXPECT_EQ (panel.getDevice(), nullptr);
}

TEST_F (CameraPanelTest, UndoRestoresThePreviousChoiceAndPreview)
{
    auto& panel = openPanel (true);
    panel.getCameraChoice().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_TRUE (waitForDevice (panel, true));
    panel.getCameraChoice().setSelectedId (2, juce::sendNotificationSync);
    // Waits for the name because a device is already present from the first choice, so mere
    // presence would prove nothing.
    ASSERT_TRUE (waitFor ([&panel] { return panel.getDevice() != nullptr && panel.getDevice()->getName() == "Cam A"; }));

    // One undo takes back only the second choice, from 0.01 to 0.02, which is id 3 again.
    undoManager().undo();
    ASSERT_TRUE (waitFor ([&panel] { return panel.getDevice() != nullptr && panel.getDevice()->getName() == "Cam B"; }));
    EXPECT_EQ (panel.getCameraChoice().getSelectedId(), 3);
    EXPECT_NE (panel.getPreview(), nullptr);
}

TEST_F (CameraPanelTest, AFailedOpenShowsWhyAndKeepsTheStoredNumber)
{
    // The index counts from 0, so this is "Cam B", stored as number 2. It must be set before the
    // panel opens, as that already starts the request.
    backend->setOpenFailure (1, "busy");
    auto& panel = openPanel (true, 2.0f);
    ASSERT_TRUE (waitFor ([&panel] { return panel.getMessage().isVisible(); }));
    EXPECT_EQ (panel.getMessage().getUntranslatedText(), "Camera open failed!\nbusy");
    EXPECT_EQ (panel.getPreview(), nullptr);
    EXPECT_FLOAT_EQ (slotValue (0, "cameraDevice"), 0.02f);
}

TEST_F (CameraPanelTest, ANumberBeyondTheListSelectsNothingAndOpensNothing)
{
    auto& panel = openPanel (true, 7.0f);
    // Number 7 would need id 8, but the ids end at 3, and a combo box reports 0 when nothing is
    // selected.
    EXPECT_EQ (panel.getCameraChoice().getSelectedId(), 0);
    ASSERT_TRUE (waitFor ([&panel] { return panel.getMessage().isVisible(); }));
    EXPECT_EQ (panel.getPreview(), nullptr);
    EXPECT_EQ (panel.getDevice(), nullptr);
}

TEST_F (CameraPanelTest, AnAnswerAfterAccessWasSwitchedOffIsReleased)
{
    auto& panel = openPanel (true);
    backend->pause();
    panel.getCameraChoice().setSelectedId (2, juce::sendNotificationSync);
    deliverMessages();
    setAccess (false);
    backend->resume();
    EXPECT_TRUE (waitFor ([] { return ! utilities::CameraDeviceOpener::getInstance().isOpening(); }));
    // Once the opener is done, the late answer still gets time to reach the panel, so the checks
    // below would see it if it were kept.
    deliverMessages (50);
    EXPECT_EQ (panel.getDevice(), nullptr);
    EXPECT_EQ (panel.getPreview(), nullptr);
}

TEST_F (CameraPanelTest, AnAnswerAfterThePanelIsGoneIsReleased)
{
    openPanel (true);
    backend->pause();
    board->getSlot (0).getPanel<CameraPanel> (Panel::cameraPanel).getCameraChoice().setSelectedId (2, juce::sendNotificationSync);
    deliverMessages();
    closeEditor();
    processor.reset();
    backend->resume();
    // The order matters: no camera is open before the request is answered either, so the second
    // wait means something only once one has been opened.
    EXPECT_TRUE (waitFor ([this] { return backend->getNumOpened() == 1; }));
    EXPECT_TRUE (waitFor ([this] { return backend->getNumOpenCameras() == 0; }));
}

TEST_F (CameraPanelTest, OpeningAndClosingTheEditorWithACameraOpenLeavesNoCameraOpen)
{
    openPanel (true, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        // With only 2 milliseconds to settle, boards are closed at an early stage; every tenth
        // round waits for the device, so closing with an open camera is covered as well. The panel
        // is fetched anew because each call replaces the board.
        openBoard (true, 2);
        if (i % 10 == 0)
        {
            ASSERT_TRUE (waitForDevice (board->getSlot (0).getPanel<CameraPanel> (Panel::cameraPanel), true)) << i;
        }
    }
    closeEditor();
    // The modulator holds the camera only while its own choice and access ask for it.
    setAccess (false);
    EXPECT_TRUE (waitFor ([this] { return backend->getNumOpenCameras() == 0; }));
}
} // namespace velqo::test
