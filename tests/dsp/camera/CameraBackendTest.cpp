/*
 * Puts two camera layers through the same asynchronous open call. The Linux layer lists no camera
 * and answers with an error inside the call, while the test layer opens cameras on a worker thread
 * and answers later on the message thread. Each open gets a shared OpenResult, which the callback
 * from recordInto fills and the test then reads, after a wait where the answer comes late. A
 * camera stays open for as long as its result, or whoever took it from there, owns it.
 */
#include "CameraTestSupport.h"

#include "dsp/camera/LinuxCameraBackend.h"

#include <atomic>
#include <optional>
#include <thread>

using velqo::test::CameraFixture;
using velqo::test::waitFor;
using velqo::utilities::CameraBackend;
using velqo::utilities::LinuxCameraBackend;
using velqo::utilities::SystemCamera;
using velqo::utilities::TestCameraBackend;

namespace
{
/** What one open answered; `answered` tells whether it came at all. */
struct OpenResult
{
    bool answered = false;
    std::unique_ptr<SystemCamera> camera;
    juce::String error;
};

// The callback shares ownership of the result, so an answer that comes late still has somewhere to
// go. It also checks for every open that the answer comes just once and on the message thread.
CameraBackend::OpenCallback recordInto (std::shared_ptr<OpenResult> result)
{
    return [result] (std::unique_ptr<SystemCamera> camera, const juce::String& error) {
        EXPECT_FALSE (result->answered) << "answered twice";
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        result->answered = true;
        result->camera = std::move (camera);
        result->error = error;
    };
}
} // namespace

//==============================================================================
TEST (LinuxCameraBackend, ListsNoCameraAndFailsEveryOpenAtOnce)
{
    LinuxCameraBackend backend;
    EXPECT_TRUE (backend.getAvailableDevices().isEmpty());

    // With an empty list no index is valid, so 0 has to fail just as -1 and 99 do.
    for (const auto index : { -1, 0, 1, 99 })
    {
        auto result = std::make_shared<OpenResult>();
        backend.openDeviceAsync (index, recordInto (result), 128, 64, 1024, 768);

        // Checked without waiting, as this layer calls back before openDeviceAsync returns.
        EXPECT_TRUE (result->answered) << index;
        EXPECT_EQ (result->camera, nullptr) << index;
        EXPECT_EQ (result->error, ": DAW could not open camera. ") << index;
    }
}

TEST (CameraBackendSelection, TheProcessUsesThePlatformsLayerUntilATestPutsInItsOwn)
{
    // Kept so that the last check can tell that the very same object is back, not merely another
    // of its type.
    const auto platform = velqo::utilities::getCameraBackend();
    ASSERT_NE (platform, nullptr);
    EXPECT_NE (dynamic_cast<LinuxCameraBackend*> (platform.get()), nullptr) << "JUCE has no camera on Linux";
    EXPECT_TRUE (velqo::utilities::getAvailableCameraDevices().isEmpty());

    {
        // Stands in for the platform's layer until the closing brace, where its destructor puts
        // the former one back.
        const velqo::utilities::ScopedCameraBackend scoped (std::make_shared<TestCameraBackend> (juce::StringArray { "Front", "Back" }));
        EXPECT_EQ (velqo::utilities::getAvailableCameraDevices(), (juce::StringArray { "Front", "Back" }));
    }

    EXPECT_EQ (velqo::utilities::getCameraBackend(), platform);
}

//==============================================================================
class TestCameraBackendTest : public CameraFixture
{
protected:
    std::shared_ptr<OpenResult> open (int index)
    {
        auto result = std::make_shared<OpenResult>();
        // The sizes are the least width and height, then the greatest width and height.
        backend->openDeviceAsync (index, recordInto (result), 128, 64, 1024, 768);
        return result;
    }
};

TEST_F (TestCameraBackendTest, OpensItsNamedCamerasLaterOnTheMessageThread)
{
    EXPECT_EQ (backend->getAvailableDevices(), cameraNames);

    auto result = open (1);
    // Holds however fast the worker is: the answer needs the message thread, which this test
    // occupies until it waits.
    EXPECT_FALSE (result->answered) << "the open is the worker's job";

    ASSERT_TRUE (waitFor ([result] { return result->answered; }));
    ASSERT_NE (result->camera, nullptr);
    EXPECT_EQ (result->camera->getName(), "Test Camera B");
    EXPECT_TRUE (result->error.isEmpty());
    EXPECT_EQ (backend->getNumOpenCameras(), 1);

    // The result owns the camera, so dropping it closes the camera. The count of opened cameras is
    // a running total and stays at 1.
    result->camera.reset();
    EXPECT_EQ (backend->getNumOpenCameras(), 0);
    EXPECT_EQ (backend->getNumOpened(), 1);
}

TEST_F (TestCameraBackendTest, DeliversStillPicturesFromItsWorkerThread)
{
    auto result = open (0);
    ASSERT_TRUE (waitFor ([result] { return result->answered; }));
    ASSERT_NE (result->camera, nullptr);

    // Shared with the callback, which runs on the worker. The optional stays empty until a picture
    // has come.
    auto deliveredOn = std::make_shared<std::optional<std::thread::id>>();
    auto size = std::make_shared<juce::Rectangle<int>>();
    result->camera->takeStillPicture ([deliveredOn, size] (const juce::Image& picture) {
        *deliveredOn = std::this_thread::get_id();
        *size = picture.getBounds();
    });

    // Neither value is atomic, so they are read only after this wait.
    ASSERT_TRUE (backend->waitForPicturesDelivered (1));
    ASSERT_TRUE (deliveredOn->has_value());
    EXPECT_NE (**deliveredOn, std::this_thread::get_id());
    EXPECT_FALSE (size->isEmpty()) << "the pattern of a camera without pictures of its own";
    EXPECT_NE (result->camera->createViewerComponent(), nullptr);
}

TEST_F (TestCameraBackendTest, FailsTheOpensItIsToldToAndThoseOutsideItsList)
{
    // Camera 2 is in the list and fails just because it is told to. Position 3 is one past the
    // last camera.
    backend->setOpenFailure (2, "Camera in use.");

    for (const auto& [index, error] : std::vector<std::pair<int, juce::String>> {
             { 2, "Camera in use." }, { 3, "No camera at position 3." }, { -1, "No camera at position -1." } })
    {
        auto result = open (index);
        ASSERT_TRUE (waitFor ([result] { return result->answered; })) << index;
        EXPECT_EQ (result->camera, nullptr) << index;
        EXPECT_EQ (result->error, error) << index;
    }

    EXPECT_EQ (backend->getNumOpened(), 0);
}

TEST_F (TestCameraBackendTest, HoldsItsJobsWhilePausedAndAnswersThemEvenWhenDestroyed)
{
    // A backend of the test's own, as it is destroyed below while the fixture's has to stay.
    auto own = std::make_shared<TestCameraBackend> (cameraNames);
    own->pause();

    auto result = std::make_shared<OpenResult>();
    own->openDeviceAsync (0, recordInto (result), 128, 64, 1024, 768);
    // Lets answers already on their way arrive, so that a missing one means held and not merely
    // late.
    flushAnswers();
    EXPECT_FALSE (result->answered) << "held while paused";

    // Drops the test's reference while the open is still held, without a resume.
    own.reset();
    ASSERT_TRUE (waitFor ([result] { return result->answered; }));
    ASSERT_NE (result->camera, nullptr) << "an open held when its backend went is still answered";

    // The camera keeps the worker: it still takes pictures.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    // The flag is set on the worker and polled here, so it is atomic.
    result->camera->takeStillPicture ([delivered] (const juce::Image&) { delivered->store (true); });
    EXPECT_TRUE (waitFor ([delivered] { return delivered->load(); }));
    result->camera.reset();
}
