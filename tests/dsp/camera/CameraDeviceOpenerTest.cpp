/*
 * Follows camera requests from the caller to the backend and back. getCameraDeviceAsync hands them
 * to one opener, which serves one open at a time and answers from its cache while somebody still
 * holds the device. CameraDeviceRequest builds on that and passes on only the answer its requester
 * still wants. The answers recorded by the tests share ownership of their devices, so clearing
 * `answers` is what lets cameras close. Pausing the backend holds its opens, which gives a test
 * time to act while a request is pending.
 */
#include "CameraTestSupport.h"

#include "dsp/camera/CameraDeviceRequest.h"

#include <optional>
#include <set>

using velqo::test::CameraFixture;
using velqo::test::waitFor;
using velqo::utilities::CameraDevice;
using velqo::utilities::CameraDeviceOpener;
using velqo::utilities::CameraDeviceRequest;
using velqo::utilities::getCameraDeviceAsync;
using velqo::utilities::TestCameraBackend;

namespace
{
// One instance serves all the tests here, so a device still held would also be found in its cache
// by the next test.
CameraDeviceOpener& opener() { return CameraDeviceOpener::getInstance(); }
} // namespace

class CameraDeviceOpenerTest : public CameraFixture
{
};

//==============================================================================
TEST_F (CameraDeviceOpenerTest, SharesOneDevicePerCameraAndClosesItWithItsLastUser)
{
    getCameraDeviceAsync (0, recordAnswer());
    // Waits for the first open to finish, so that the second request meets a cached device and not
    // a running open.
    ASSERT_TRUE (waitForAnswers (1));
    getCameraDeviceAsync (0, recordAnswer());
    getCameraDeviceAsync (1, recordAnswer());
    ASSERT_TRUE (waitForAnswers (3));

    ASSERT_NE (answers[0].device, nullptr);
    EXPECT_TRUE (answers[0].error.isEmpty());
    EXPECT_EQ (answers[1].device, answers[0].device) << "the second user of camera 0 shares its device";
    ASSERT_NE (answers[2].device, nullptr);
    EXPECT_NE (answers[2].device, answers[0].device);
    EXPECT_EQ (answers[2].device->getName(), "Test Camera B");
    EXPECT_EQ (backend->getNumOpened(), 2);
    EXPECT_EQ (opener().getCachedDevice (0), answers[0].device);

    // The callers give only an index, so these bounds come from the code behind
    // getCameraDeviceAsync.
    const auto bounds = backend->getLastSizeBounds();
    EXPECT_EQ (bounds.minWidth, 128);
    EXPECT_EQ (bounds.minHeight, 64);
    EXPECT_EQ (bounds.maxWidth, 1024);
    EXPECT_EQ (bounds.maxHeight, 768);

    // The answers are the last owners of both devices. The cache must not own them, or the cameras
    // would stay open with no user left.
    answers.clear();
    EXPECT_EQ (backend->getNumOpenCameras(), 0) << "the cache keeps no camera open";
    EXPECT_EQ (opener().getCachedDevice (0), nullptr);

    getCameraDeviceAsync (0, recordAnswer());
    ASSERT_TRUE (waitForAnswers (1));
    EXPECT_NE (answers[0].device, nullptr);
    EXPECT_EQ (backend->getNumOpened(), 3) << "the next request opens the camera again";
}

TEST_F (CameraDeviceOpenerTest, AnswersComeAfterTheRequestReturnsEvenFromTheCache)
{
    getCameraDeviceAsync (0, recordAnswer());
    ASSERT_TRUE (waitForAnswers (1));

    getCameraDeviceAsync (0, recordAnswer());
    // The device is cached, yet the callback has not run inside the request. A caller can thus
    // finish its own set-up before the answer comes.
    EXPECT_EQ (answers.size(), 1u);
    flushAnswers();
    EXPECT_EQ (answers.size(), 2u);
}

TEST_F (CameraDeviceOpenerTest, RequestsMadeWhileAnOpenIsServedWaitTheirTurn)
{
    // As when a state chooses a camera in several slots at once.
    backend->pause();
    getCameraDeviceAsync (0, recordAnswer());
    getCameraDeviceAsync (0, recordAnswer());
    getCameraDeviceAsync (2, recordAnswer());
    EXPECT_TRUE (opener().isOpening());
    // The first request is being served and doesn't count as waiting.
    EXPECT_EQ (opener().getNumWaiting(), 2);

    backend->resume();
    ASSERT_TRUE (waitForAnswers (3));

    ASSERT_NE (answers[0].device, nullptr);
    EXPECT_EQ (answers[1].device, answers[0].device) << "served from the cache once camera 0 was open";
    ASSERT_NE (answers[2].device, nullptr);
    EXPECT_EQ (answers[2].device->getName(), "Test Camera C");
    // Three answers from two opens: the first answer keeps camera 0 alive, so the second request
    // finds it in the cache.
    EXPECT_EQ (backend->getNumOpenRequests(), 2);
    EXPECT_FALSE (opener().isOpening());
    EXPECT_EQ (opener().getNumWaiting(), 0);
}

TEST_F (CameraDeviceOpenerTest, AFailedOpenAnswersNoDeviceAndItsReasonAndLetsTheNextOneThrough)
{
    struct Case
    {
        const char* name;
        // Runs on the fixture's one backend, where the settings of earlier cases remain. The
        // throws set for camera 1 therefore have to win over the failure that the first case set
        // for it.
        std::function<void (TestCameraBackend&)> setUp;
        int index;
        juce::String expectedError;
    };

    // A reason given by the layer is passed on unchanged. A thrown exception gets the general text
    // with its own message at the end, and something thrown without a message leaves that end
    // empty.
    const std::vector<Case> cases {
        { "the layer fails", [] (TestCameraBackend& b) { b.setOpenFailure (1, "Camera in use."); }, 1, "Camera in use." },
        { "no such camera", [] (TestCameraBackend&) {}, 7, "No camera at position 7." },
        { "the layer throws", [] (TestCameraBackend& b) { b.setOpenThrows (1, juce::String ("driver gone")); }, 1,
          ": DAW could not open camera. driver gone" },
        { "the layer throws something else", [] (TestCameraBackend& b) { b.setOpenThrows (1, std::nullopt); }, 1,
          ": DAW could not open camera. " },
    };

    for (const auto& testCase : cases)
    {
        testCase.setUp (*backend);
        // Also releases camera 0 from the case before, so the request behind the failure needs an
        // open of its own again.
        answers.clear();

        getCameraDeviceAsync (testCase.index, recordAnswer());
        // Made before the failure is answered, so it has to wait behind it. An opener that stayed
        // busy after a failure or a throw would never get to it.
        getCameraDeviceAsync (0, recordAnswer());
        ASSERT_TRUE (waitForAnswers (2)) << testCase.name;

        EXPECT_EQ (answers[0].device, nullptr) << testCase.name;
        EXPECT_EQ (answers[0].error, testCase.expectedError) << testCase.name;
        EXPECT_NE (answers[1].device, nullptr) << testCase.name << ": the request behind it";
        EXPECT_FALSE (opener().isOpening()) << testCase.name;
    }
}

TEST (CameraDeviceOpenerOnLinux, AnswersNoDeviceAndTheLayersText)
{
    // With no backend put in, the platform's own layer is used.
    const velqo::utilities::ScopedCameraBackend platform (nullptr);
    std::optional<std::pair<std::shared_ptr<CameraDevice>, juce::String>> answer;

    getCameraDeviceAsync (0, [&answer] (std::shared_ptr<CameraDevice> device, const juce::String& error) { answer.emplace (device, error); });
    // The Linux layer answers inside its open call, but the opener still holds the answer back
    // until the request has returned.
    EXPECT_FALSE (answer.has_value());

    ASSERT_TRUE (waitFor ([&answer] { return answer.has_value(); }));
    EXPECT_EQ (answer->first, nullptr);
    EXPECT_EQ (answer->second, ": DAW could not open camera. ");
    EXPECT_FALSE (opener().isOpening());
}

//==============================================================================
class CameraDeviceRequestTest : public CameraFixture
{
protected:
    std::unique_ptr<CameraDeviceRequest> makeRequest()
    {
        // Answers go into the fixture's `answers`, so an unwanted one would show up in the count
        // there.
        return std::make_unique<CameraDeviceRequest> (recordAnswer());
    }
};

TEST_F (CameraDeviceRequestTest, OnlyTheAnswerToTheLatestRequestOfALiveRequesterArrives)
{
    struct Case
    {
        const char* name;
        // Takes the pointer by reference, so that a case can also destroy the requester.
        std::function<void (std::unique_ptr<CameraDeviceRequest>&)> beforeTheAnswer;
        // Empty if no answer may arrive.
        std::optional<juce::String> adoptedCamera;
    };

    const std::vector<Case> cases {
        { "the requester is destroyed", [] (auto& request) { request.reset(); }, std::nullopt },
        { "the request is cancelled (camera off, access off)", [] (auto& request) { request->cancel(); }, std::nullopt },
        { "another camera is chosen", [] (auto& request) { request->request (1); }, juce::String ("Test Camera B") },
        { "the same camera is asked for again", [] (auto& request) { request->request (0); }, juce::String ("Test Camera A") },
    };

    // Both routes answer late, so a request can be overtaken even when its device is already open.
    for (const auto fromCache : { false, true })
    {
        for (const auto& testCase : cases)
        {
            const auto trace = juce::String (testCase.name) + (fromCache ? ", from the cache" : ", from an open");
            std::shared_ptr<CameraDevice> otherUser;

            if (fromCache)
            {
                getCameraDeviceAsync (0, recordAnswer());
                ASSERT_TRUE (waitForAnswers (1));
                // Keeps camera 0 open, and so in the cache, after the answers are cleared.
                otherUser = answers.front().device;
                answers.clear();
            }
            else
            {
                // Holds the open until the case has acted. The cached route needs no pause, as its
                // answer can't come before the flush below.
                backend->pause();
            }

            auto request = makeRequest();
            request->request (0);
            EXPECT_TRUE (request->isPending());
            EXPECT_EQ (request->getPendingIndex(), std::optional<int> (0));

            testCase.beforeTheAnswer (request);
            backend->resume();
            // Flushed twice because opens are served one at a time: the one for camera 1 starts
            // only after the one for camera 0 has been answered.
            flushAnswers();
            flushAnswers();

            if (testCase.adoptedCamera.has_value())
            {
                ASSERT_EQ (answers.size(), 1u) << trace;
                ASSERT_NE (answers.front().device, nullptr) << trace;
                EXPECT_EQ (answers.front().device->getName(), *testCase.adoptedCamera) << trace;
                EXPECT_FALSE (request->isPending()) << trace;
            }
            else
            {
                EXPECT_TRUE (answers.empty()) << trace;
            }

            // A set, because the other user and the requester may hold the same device. From the
            // cache, asking for camera 0 again leaves one device held and choosing camera 1 leaves
            // two; from an open, a destroyed requester leaves none.
            std::set<CameraDevice*> held;
            if (otherUser != nullptr)
                held.insert (otherUser.get());
            if (! answers.empty())
                held.insert (answers.front().device.get());

            EXPECT_EQ (backend->getNumOpenCameras(), static_cast<int> (held.size())) << trace << ": an answer nobody took is released";

            answers.clear();
            otherUser.reset();
            request.reset();
            // The next case must start with no camera open, or its request from an open would be
            // answered from the cache.
            ASSERT_TRUE (waitFor ([this] { return backend->getNumOpenCameras() == 0; })) << trace;
        }
    }
}

TEST_F (CameraDeviceRequestTest, ARequestForTheCameraAlreadyAskedForStands)
{
    backend->pause();
    auto request = makeRequest();
    request->request (2);
    // Finds camera 2 already pending and adds nothing: one open reaches the backend and one answer
    // comes back. The first request is not cancelled either, or no answer would arrive.
    request->request (2);
    backend->resume();
    flushAnswers();
    flushAnswers();

    EXPECT_EQ (backend->getNumOpenRequests(), 1);
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_NE (answers.front().device, nullptr);
}
