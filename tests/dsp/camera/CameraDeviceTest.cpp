/*
 * Checks how a camera device turns still pictures into a brightness and a change value, first with
 * pictures handed to it directly, then with pictures that come through the test backend. The
 * analysis tests build a device on a null camera and call analysePicture themselves. The camera
 * tests open camera 0, stop its timer and call timerCallback by hand: each request goes to the
 * backend's worker, which takes whatever the shared feed shows and delivers it to the device. The
 * backend's delivery counter tells a test when a result can be read.
 */
#include "CameraTestSupport.h"

#include "dsp/camera/CameraDevice.h"

using velqo::test::blackPicture;
using velqo::test::CameraFixture;
using velqo::test::PictureFeed;
using velqo::test::takeOverPictures;
using velqo::test::takePicture;
using velqo::test::waitFor;
using velqo::test::whitePicture;
using velqo::utilities::CameraDevice;
using velqo::utilities::TestCameraBackend;

namespace
{
constexpr float largestDifference = 76500.0f; // 100 pixels, three channels, 255 each

juce::Image picture (juce::Colour colour, int width = 64, int height = 48)
{
    return TestCameraBackend::makeSolidPicture (colour, width, height);
}

/** Left half white, right half black. */
juce::Image halfWhitePicture()
{
    auto image = picture (juce::Colours::black, 100, 80);
    // The edge at x = 50 falls between the fifth and sixth of ten columns, each ten source pixels
    // wide, so reducing the picture to 10 x 10 keeps about half the pixels white.
    image.clear ({ 0, 0, 50, 80 }, juce::Colours::white);
    return image;
}

struct BrightnessCase
{
    const char* name;
    juce::Image picture;
    float expected;
    // Zero demands an exact result. The half white picture gets 0.05, worth five of the hundred
    // reduced pixels, as scaling may blend colours at the edge.
    float tolerance;
};

struct ChangeCase
{
    const char* name;
    std::vector<juce::Image> pictures;
    // Must be as long as `pictures`: the test indexes both with the same counter and checks no
    // length.
    std::vector<float> expectedChanges; // after each picture
};

/** A device that analyses what it is given: it has no camera, so it asks for nothing. */
std::unique_ptr<CameraDevice> makeDeviceWithoutCamera() { return std::make_unique<CameraDevice> (nullptr); }
} // namespace

//==============================================================================
TEST (CameraDeviceAnalysis, BrightnessIsTheMeanHsbBrightnessOfTheReducedPicture)
{
    const std::vector<BrightnessCase> cases {
        // One hundred 0.01 steps summed in single precision.
        { "white", whitePicture(), 0.9999993f, 1.0e-7f },
        { "black", blackPicture(), 0.0f, 0.0f },
        { "pure red: the brightest channel counts", picture (juce::Colours::red), 0.9999993f, 1.0e-7f },
        { "mid grey", picture (juce::Colour (128, 128, 128)), 128.0f / 255.0f, 1.0e-5f },
        { "dark blue", picture (juce::Colour (10, 20, 51)), 51.0f / 255.0f, 1.0e-5f },
        { "half white, half black", halfWhitePicture(), 0.5f, 0.05f },
        { "already 10 x 10", picture (juce::Colours::white, 10, 10), 0.9999993f, 1.0e-7f },
        { "the largest camera picture", picture (juce::Colours::white, 1024, 768), 0.9999993f, 1.0e-7f },
    };

    for (const auto& testCase : cases)
    {
        auto device = makeDeviceWithoutCamera();
        device->analysePicture (testCase.picture);
        EXPECT_NEAR (device->getBrightness(), testCase.expected, testCase.tolerance) << testCase.name;
        // White comes closest to the limit: its rounded sum stops just short of 1, so the
        // published value stays in the half-open range from 0 to 1.
        EXPECT_LT (device->getBrightness(), 1.0f) << testCase.name;
        EXPECT_EQ (device->getChange(), 0.0f) << testCase.name << ": one picture has no change";
    }
}

TEST (CameraDeviceAnalysis, ChangeIsTheDifferenceFromThePreviousPictureWithinTheRangeSeenSoFar)
{
    // A first difference of 0 leaves later white pictures at 76500 / 76501. When the first
    // difference is 76500 instead, the upper end starts one higher, and the same step from black
    // to white reads 76500 / 76502.
    const std::vector<ChangeCase> cases {
        { "black, black, white, white", { blackPicture(), blackPicture(), whitePicture(), whitePicture() },
          { 0.0f, 0.0f, largestDifference / (largestDifference + 1.0f), 0.0f } },
        // The first difference sets both ends of the range, so it reads 0 however large it is.
        { "white, black, white", { whitePicture(), blackPicture(), whitePicture() }, { 0.0f, 0.0f, 0.0f } },
        { "the range widens and stays wide", { whitePicture(), blackPicture(), blackPicture(), whitePicture() },
          { 0.0f, 0.0f, 0.0f, largestDifference / (largestDifference + 1.0f + 1.0f) } },
        { "pictures of other sizes are reduced before comparing", { picture (juce::Colours::black, 1024, 768), blackPicture(), picture (juce::Colours::white, 320, 240) },
          { 0.0f, 0.0f, largestDifference / (largestDifference + 1.0f) } },
        { "an empty picture is skipped", { blackPicture(), blackPicture(), juce::Image(), whitePicture() },
          { 0.0f, 0.0f, 0.0f, largestDifference / (largestDifference + 1.0f) } },
    };

    for (const auto& testCase : cases)
    {
        // The range of differences lives in the device and carries over from picture to picture,
        // so each case needs a fresh one.
        auto device = makeDeviceWithoutCamera();

        for (size_t i = 0; i < testCase.pictures.size(); ++i)
        {
            device->analysePicture (testCase.pictures[i]);
            EXPECT_FLOAT_EQ (device->getChange(), testCase.expectedChanges[i]) << testCase.name << ", picture " << i;
            EXPECT_GE (device->getChange(), 0.0f);
            EXPECT_LT (device->getChange(), 1.0f);
        }
    }
}

TEST (CameraDeviceAnalysis, ANewDeviceStartsWithNothingPublished)
{
    auto device = makeDeviceWithoutCamera();

    EXPECT_EQ (device->getBrightness(), 0.0f);
    EXPECT_EQ (device->getChange(), 0.0f);
    // The minimum starts at the largest finite float, so whatever difference comes first replaces
    // it.
    EXPECT_EQ (device->getDifferenceMin(), 3.4028235e38f);
    EXPECT_EQ (device->getDifferenceMax(), 1.0f);
    EXPECT_FALSE (device->hasCamera());
    EXPECT_FALSE (device->isPicturePending());
    EXPECT_EQ (device->createViewerComponent(), nullptr);

    device->timerCallback();
    EXPECT_FALSE (device->isPicturePending()) << "without a camera nothing is asked for";
}

//==============================================================================
class CameraDeviceTest : public CameraFixture
{
protected:
    // The feed exists by now, although it is declared further down: member initialisers run before
    // the constructor body. The source holds its own share of the feed, so the backend can call it
    // for as long as it keeps the source.
    CameraDeviceTest() { backend->setPictureSource (0, PictureFeed::sourceOf (feed)); }

    /** Camera 0's device, with the test asking for its pictures. */
    std::shared_ptr<CameraDevice> openCameraZero()
    {
        velqo::utilities::getCameraDeviceAsync (0, recordAnswer());

        // Failure comes back as null, so each test must assert on the handle before using it.
        if (! waitForAnswers (1) || answers.front().device == nullptr)
            return nullptr;

        // `answers` keeps a second handle to the same device. A test that wants the camera closed
        // has to clear `answers` as well as reset its own handle.
        auto device = answers.front().device;
        // The timer has to be checked here, since takeOverPictures stops it on the next lines.
        EXPECT_TRUE (device->isTimerRunning());
        EXPECT_EQ (device->getTimerInterval(), CameraDevice::pictureIntervalMs);
        EXPECT_TRUE (takeOverPictures (*device));
        return device;
    }

    std::shared_ptr<PictureFeed> feed = std::make_shared<PictureFeed>();
};

TEST_F (CameraDeviceTest, StillPicturesComeFromTheCamerasWorkerOneAtATime)
{
    auto device = openCameraZero();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->hasCamera());
    EXPECT_EQ (device->getName(), "Test Camera A");

    // Counts are taken as a baseline, not assumed to be zero: the timer may have asked for
    // pictures before it was stopped.
    const auto requested = backend->getNumPicturesRequested();
    const auto delivered = backend->getNumPicturesDelivered();

    // Holding the worker keeps the first request open, so the second timerCallback surely meets a
    // pending picture. If an assertion ends the test early, TearDown resumes the worker.
    backend->pause();
    device->timerCallback();
    device->timerCallback();
    EXPECT_TRUE (device->isPicturePending());
    EXPECT_EQ (backend->getNumPicturesRequested(), requested + 1) << "no second request while a picture is on its way";

    // Shown after the request but before the worker runs: the still is taken when the worker gets
    // to it, so the result is white, not the feed's initial black.
    feed->show (whitePicture());
    backend->resume();
    ASSERT_TRUE (backend->waitForPicturesDelivered (delivered + 1));
    EXPECT_FALSE (device->isPicturePending());
    EXPECT_NEAR (device->getBrightness(), 0.9999993f, 1.0e-7f);
}

TEST_F (CameraDeviceTest, BlackThenWhitePicturesFromTheCameraGiveTheirBrightnessAndChange)
{
    auto device = openCameraZero();
    ASSERT_NE (device, nullptr);

    // The timer may have fetched pictures before these. The feed is black until the first show, so
    // such extra pictures only add differences of 0 and leave the expected values as they are.
    const std::vector<std::pair<juce::Image, float>> stills {
        { blackPicture(), 0.0f }, { blackPicture(), 0.0f }, { whitePicture(), largestDifference / (largestDifference + 1.0f) }, { whitePicture(), 0.0f }
    };

    for (size_t i = 0; i < stills.size(); ++i)
    {
        feed->show (stills[i].first);
        ASSERT_TRUE (takePicture (*device, *backend));
        EXPECT_FLOAT_EQ (device->getChange(), stills[i].second) << "picture " << i;
        EXPECT_NEAR (device->getBrightness(), i < 2 ? 0.0f : 0.9999993f, 1.0e-7f) << "picture " << i;
    }
}

TEST_F (CameraDeviceTest, AnEmptyPictureOnlyEndsTheRequest)
{
    auto device = openCameraZero();
    ASSERT_NE (device, nullptr);

    feed->show (whitePicture());
    ASSERT_TRUE (takePicture (*device, *backend));
    // A null image still counts as a delivery, so takePicture returns. It clears the pending flag,
    // and the brightness of the white picture stays published.
    feed->show ({});
    ASSERT_TRUE (takePicture (*device, *backend));

    EXPECT_FALSE (device->isPicturePending());
    EXPECT_NEAR (device->getBrightness(), 0.9999993f, 1.0e-7f);
}

TEST_F (CameraDeviceTest, APictureDeliveredAfterItsDeviceIsGoneIsNotAnalysed)
{
    auto device = openCameraZero();
    ASSERT_NE (device, nullptr);
    // Read before the request, since the backend counts the late delivery even though no device is
    // left to take it.
    const auto delivered = backend->getNumPicturesDelivered();

    backend->pause();
    device->timerCallback();
    device.reset();
    answers.clear();
    EXPECT_EQ (backend->getNumOpenCameras(), 0) << "the last handle closes the camera";

    // The worker now delivers into a device that no longer exists; the
    // sanitizer build catches any use of it.
    backend->resume();
    EXPECT_TRUE (backend->waitForPicturesDelivered (delivered + 1));
}

TEST_F (CameraDeviceTest, AViewerKeepsItsCameraOpenUntilItGoes)
{
    auto device = openCameraZero();
    ASSERT_NE (device, nullptr);

    auto viewer = device->createViewerComponent();
    ASSERT_NE (viewer, nullptr);
    viewer->setBounds (0, 0, 160, 120);
    ASSERT_EQ (viewer->getNumChildComponents(), 1);
    EXPECT_EQ (viewer->getChildComponent (0)->getBounds(), viewer->getLocalBounds());

    device.reset();
    answers.clear();
    // Both handles are gone, so the viewer alone keeps the camera open.
    EXPECT_EQ (backend->getNumOpenCameras(), 1);

    viewer.reset();
    EXPECT_EQ (backend->getNumOpenCameras(), 0);
}
