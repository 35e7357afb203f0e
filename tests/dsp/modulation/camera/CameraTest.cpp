/*
 * Tests the camera modulator against a test backend: which device it asks for, what feature it
 * takes from the device's pictures, and when it gives the device up. A test writes stored values
 * or the access setting into ValueTrees, then flushes messages so that the modulator sees the
 * change, sends a request and adopts the answer. Pictures go from one shared feed through the
 * backend to the device, where the modulator reads brightness or change. A result read before
 * those messages and answers have run shows the earlier state, so the tests settle first. The last
 * test processes on an audio thread while devices are swapped.
 */
#include "../../camera/CameraTestSupport.h"
#include "../followers/FollowerTestSupport.h"

#include "core/state/Identifiers.h"
#include "dsp/modulation/camera/Camera.h"
#include "support/AllocationGuard.h"

#include <atomic>
#include <optional>
#include <thread>

using namespace velqo::dsp::modulation;
using velqo::test::BlockTransport;
using velqo::test::CameraFixture;
using velqo::test::envelopeOf;
using velqo::test::flushMessages;
using velqo::test::PictureFeed;
using velqo::test::setStoredValue;
using velqo::test::takeOverPictures;
using velqo::test::takePicture;
using velqo::test::waitFor;
using velqo::utilities::CameraDevice;

namespace
{
// White after black is expected to give d / (d + 1) with d = 76500, about 0.999987: close to 1 but
// never 1.
constexpr float largestDifference = 76500.0f;
// Lies 7e-7 below 1, so the 1.0e-7 tolerance of the brightness checks still tells it from a full
// 1.0.
constexpr float whiteBrightness = 0.9999993f;

/** A camera modulator on its own `modulator` element. */
struct CameraModulator
{
    // Both trees are handles to shared data: the test goes on writing through its own handles, and
    // the camera sees the writes once messages have run. A test can pass an element whose values
    // were stored before construction.
    CameraModulator (juce::ValueTree settings, juce::ValueTree element = velqo::test::makeModulatorTree())
        : tree (std::move (element)), camera (std::make_unique<Camera> (tree, std::move (settings)))
    {
    }

    /** Writes `cameraDevice` as the panel, undo or a preset would. */
    void setStoredChoice (double storedValue) { setStoredValue (tree, velqo::cameraDevice, storedValue); }

    // Declared before `camera`, because the camera is built from it and members are initialised in
    // declaration order. The camera is also destroyed first.
    juce::ValueTree tree;
    // A pointer, so that a test can destroy the modulator early with reset(), even while a request
    // is open. It is null from then on.
    std::unique_ptr<Camera> camera;
};

class CameraModulatorTest : public CameraFixture
{
public:
    // Public, unlike the other helpers: a case below calls it through a CameraModulatorTest
    // reference from inside a derived test class, where protected access would not compile.
    void setEnabled (bool enabled) { globalSettings.setProperty (velqo::cameraEnabled, enabled, nullptr); }

protected:
    CameraModulatorTest()
    {
        // One feed serves every camera index, so feed->show() sets the picture whichever camera a
        // test opens.
        for (int index = 0; index < cameraNames.size(); ++index)
            backend->setPictureSource (index, PictureFeed::sourceOf (feed));
    }

    /** Lets the tree changes reach the modulators and their requests be answered. */
    static bool settle (std::initializer_list<const CameraModulator*> modulators)
    {
        // Delivers the tree changes that start the requests. Without this flush no request might
        // be pending yet, and the wait below would end at once.
        if (! flushMessages())
            return false;

        // Waits for one modulator after another. Each `camera` must still exist, since it is
        // dereferenced here.
        for (const auto* modulator : modulators)
            if (! waitFor ([modulator] { return ! modulator->camera->isRequestPending(); }))
                return false;

        // Messages posted while the answers came in run here, before the test looks at the result.
        return flushMessages();
    }

    /** Chooses camera `number` (0 = none) with access on, and waits for the answer. */
    bool choose (CameraModulator& modulator, int number)
    {
        setEnabled (true);
        // Stored choices are hundredths: camera 1 is stored as 0.01 and opens backend index 0.
        modulator.setStoredChoice (number / 100.0);
        return settle ({ &modulator });
    }

    static float featureOf (Camera& camera)
    {
        // Asks for the raw feature, past the attack and release smoothing, so one call shows the
        // full value. The analysis frame stays empty.
        const BlockTransport block (48000.0, 480);
        return camera.extractFeature (block.transport, {});
    }

    // Modulators take it by value, but the copies share the same data, so setEnabled() reaches
    // each modulator built from it.
    juce::ValueTree globalSettings { velqo::globalSettings };
    std::shared_ptr<PictureFeed> feed = std::make_shared<PictureFeed>();
};
} // namespace

//==============================================================================
TEST_F (CameraModulatorTest, TheStoredChoiceAndTheAccessSettingDecideWhichCameraIsUsed)
{
    struct Case
    {
        const char* name;
        double storedChoice;
        bool enabled;
        std::optional<juce::String> camera; // nothing: no device
        // Requests this case adds. A choice beyond the existing cameras is still sent to the
        // backend and counted.
        int openRequests;
    };

    // The choice is limited to 1, multiplied by 100 and rounded: 0.014 gives 1.4 and so camera 1,
    // 0.026 gives 2.6 and so camera 3, while 1.5 gives 100.
    const std::vector<Case> cases {
        { "0: no camera", 0.0, true, std::nullopt, 0 },
        { "1/100 opens camera index 0", 0.01, true, juce::String ("Test Camera A"), 1 },
        { "2/100 opens camera index 1", 0.02, true, juce::String ("Test Camera B"), 1 },
        { "the nearest whole number: 1.4", 0.014, true, juce::String ("Test Camera A"), 1 },
        { "the nearest whole number: 2.6", 0.026, true, juce::String ("Test Camera C"), 1 },
        { "above 1 reads as 100, a camera that is not there", 1.5, true, std::nullopt, 1 },
        { "access off", 0.01, false, std::nullopt, 0 },
    };

    for (const auto& testCase : cases)
    {
        // The backend counts across all cases of this test, so each case is measured as a
        // difference.
        const auto openRequestsBefore = backend->getNumOpenRequests();
        CameraModulator modulator (globalSettings);

        setEnabled (testCase.enabled);
        modulator.setStoredChoice (testCase.storedChoice);
        ASSERT_TRUE (settle ({ &modulator })) << testCase.name;

        const auto device = modulator.camera->getDevice();
        EXPECT_EQ (device != nullptr, testCase.camera.has_value()) << testCase.name;
        if (device != nullptr && testCase.camera.has_value())
        {
            EXPECT_EQ (device->getName(), *testCase.camera) << testCase.name;
        }

        EXPECT_EQ (backend->getNumOpenRequests() - openRequestsBefore, testCase.openRequests) << testCase.name;

        if (device == nullptr)
        {
            // A missing device is no error when measuring: the feature is simply 0.
            EXPECT_EQ (featureOf (*modulator.camera), 0.0f) << testCase.name;
        }

        // The modulator goes before the setting is removed, so it does not react to the removal,
        // and the next case starts with the setting absent.
        modulator.camera.reset();
        globalSettings.removeProperty (velqo::cameraEnabled, nullptr);
        ASSERT_TRUE (flushMessages());
    }
}

TEST_F (CameraModulatorTest, NothingIsOpenedUntilTheChoiceOrTheAccessChanges)
{
    // Access and choice are both in place before the modulator exists, so it is told of no change.
    // Construction alone must send no request.
    setEnabled (true);
    auto tree = velqo::test::makeModulatorTree();
    setStoredValue (tree, velqo::cameraDevice, 0.01);

    CameraModulator modulator (globalSettings, tree);
    ASSERT_TRUE (settle ({ &modulator }));
    EXPECT_EQ (modulator.camera->getDevice(), nullptr);
    EXPECT_EQ (backend->getNumOpenRequests(), 0);

    // Loading a state that chose the camera is such a change.
    setEnabled (false);
    // Settled before access goes on again, so that off and on arrive as two changes. In a single
    // flush the setting could already be back at its old value.
    ASSERT_TRUE (settle ({ &modulator }));
    setEnabled (true);
    ASSERT_TRUE (settle ({ &modulator }));
    ASSERT_NE (modulator.camera->getDevice(), nullptr);
    EXPECT_EQ (modulator.camera->getDevice()->getName(), "Test Camera A");
}

//==============================================================================
TEST_F (CameraModulatorTest, TheFeatureIsTheDevicesBrightnessOrChangeByTheAlgorithm)
{
    CameraModulator modulator (globalSettings);
    // The modulator starts on Change. A stored 1.0 selects Brightness, a stored 0.0 selects
    // Change.
    EXPECT_EQ (modulator.camera->getAlgorithm(), Camera::Algorithm::Change);

    setStoredValue (modulator.tree, velqo::cameraAlgorithm, 1.0);
    ASSERT_TRUE (flushMessages());
    ASSERT_EQ (modulator.camera->getAlgorithm(), Camera::Algorithm::Brightness);
    EXPECT_EQ (featureOf (*modulator.camera), 0.0f) << "Brightness without a device";

    ASSERT_TRUE (choose (modulator, 1));
    auto device = modulator.camera->getDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (takeOverPictures (*device));

    struct Still
    {
        juce::Image picture;
        float brightness;
        float change;
    };

    // The change in a row is measured against the row before it: black after black gives 0, white
    // after black gives 76500 / 76501, and a second white gives 0 again while its brightness
    // stays.
    const std::vector<Still> stills {
        { velqo::test::blackPicture(), 0.0f, 0.0f },
        { velqo::test::blackPicture(), 0.0f, 0.0f },
        { velqo::test::whitePicture(), whiteBrightness, largestDifference / (largestDifference + 1.0f) },
        { velqo::test::whitePicture(), whiteBrightness, 0.0f },
    };

    for (size_t i = 0; i < stills.size(); ++i)
    {
        feed->show (stills[i].picture);
        ASSERT_TRUE (takePicture (*device, *backend));

        // Both values are read from the same picture by switching the algorithm in between, so
        // reading the brightness must not use up the change.
        setStoredValue (modulator.tree, velqo::cameraAlgorithm, 1.0);
        ASSERT_TRUE (flushMessages());
        EXPECT_NEAR (featureOf (*modulator.camera), stills[i].brightness, 1.0e-7f) << "brightness, picture " << i;

        setStoredValue (modulator.tree, velqo::cameraAlgorithm, 0.0);
        ASSERT_TRUE (flushMessages());
        EXPECT_FLOAT_EQ (featureOf (*modulator.camera), stills[i].change) << "change, picture " << i;
    }
}

TEST_F (CameraModulatorTest, TwoModulatorsOnOneCameraShareOneDeviceAndOnePictureStream)
{
    CameraModulator first (globalSettings);
    CameraModulator second (globalSettings);

    // Both at once, as a state that chooses the camera in two slots.
    setEnabled (true);
    first.setStoredChoice (0.02);
    second.setStoredChoice (0.02);
    // Settled only after both choices are stored, so the second request can come while the first
    // is still unanswered. That too must lead to a single opened camera.
    ASSERT_TRUE (settle ({ &first, &second }));

    const auto device = first.camera->getDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (second.camera->getDevice(), device);
    EXPECT_EQ (backend->getNumOpened(), 1);
    EXPECT_EQ (backend->getNumOpenCameras(), 1);
    EXPECT_TRUE (device->isTimerRunning());
    // In milliseconds, so the timer asks for about ten pictures a second at most.
    EXPECT_EQ (device->getTimerInterval(), 100);

    // The timer's own pictures: one request at a time for both modulators.
    feed->show (velqo::test::whitePicture());
    ASSERT_TRUE (waitFor ([this] { return backend->getNumPicturesDelivered() >= 3; }));
    // At most one request may be unanswered: with 3 pictures delivered, no more than 4 may have
    // been requested.
    EXPECT_LE (backend->getNumPicturesRequested(), backend->getNumPicturesDelivered() + 1);

    setStoredValue (first.tree, velqo::cameraAlgorithm, 1.0);
    setStoredValue (second.tree, velqo::cameraAlgorithm, 1.0);
    ASSERT_TRUE (flushMessages());
    EXPECT_NEAR (featureOf (*first.camera), whiteBrightness, 1.0e-7f);
    EXPECT_NEAR (featureOf (*second.camera), whiteBrightness, 1.0e-7f);

    first.setStoredChoice (0.0);
    ASSERT_TRUE (settle ({ &first }));
    EXPECT_EQ (first.camera->getDevice(), nullptr);
    EXPECT_EQ (backend->getNumOpenCameras(), 1) << "the other modulator still uses the camera";
}

TEST_F (CameraModulatorTest, SwitchingAccessOffReleasesTheDeviceAndTheModulatorDecaysAtItsReleaseRate)
{
    CameraModulator modulator (globalSettings);
    // Fastest attack, to reach the white picture quickly. The release is not touched, because the
    // fall below is measured at its default.
    setStoredValue (modulator.tree, velqo::attack, 0.0);
    setStoredValue (modulator.tree, velqo::cameraAlgorithm, 1.0);
    ASSERT_TRUE (choose (modulator, 1));
    auto device = modulator.camera->getDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (takeOverPictures (*device));
    feed->show (velqo::test::whitePicture());
    ASSERT_TRUE (takePicture (*device, *backend));
    // The test lets go of its own reference. Held any longer, it would keep the camera open after
    // access goes off, and the open count could not reach 0.
    device.reset();

    const BlockTransport block (48000.0, 480);
    // 40 blocks of 480 samples at 48 kHz last 0.4 s. The fastest attack crosses the whole range in
    // 0.25 s, so the envelope has arrived before the fall begins.
    for (int i = 0; i < 40; ++i)
        velqo::test::processWithoutAllocations (*modulator.camera, block.transport, {});
    ASSERT_NEAR (envelopeOf (*modulator.camera), whiteBrightness, 1.0e-5f);

    setEnabled (false);
    ASSERT_TRUE (settle ({ &modulator }));
    EXPECT_EQ (modulator.camera->getDevice(), nullptr);
    EXPECT_EQ (backend->getNumOpenCameras(), 0) << "the camera is closed";

    // Key 0.5 takes about 1.8 s for the whole range, so a 10 ms block falls by about 0.0056. Ten
    // blocks fall by about 0.056, far from the floor, so each is a full step.
    const auto fallPerBlock = 480.0f * Follower::rateFromKey (0.5f) / 48000.0f;
    auto previous = envelopeOf (*modulator.camera);

    for (int i = 0; i < 10; ++i)
    {
        velqo::test::processWithoutAllocations (*modulator.camera, block.transport, {});
        const auto now = envelopeOf (*modulator.camera);
        EXPECT_NEAR (previous - now, fallPerBlock, 1.0e-5f) << "block " << i;
        previous = now;
    }

    // Another user holds the camera: switching access on again takes it from the cache.
    velqo::utilities::getCameraDeviceAsync (0, recordAnswer());
    // The index passed above counts from 0, so it names the same camera as the stored choice 0.01.
    // The recorded answer keeps that device alive.
    ASSERT_TRUE (waitForAnswers (1));
    // Read after the other user's opening, so that a further opening by the modulator would show.
    const auto opened = backend->getNumOpened();

    setEnabled (true);
    ASSERT_TRUE (settle ({ &modulator }));
    EXPECT_EQ (modulator.camera->getDevice(), answers.front().device);
    EXPECT_EQ (backend->getNumOpened(), opened);
}

TEST_F (CameraModulatorTest, AnAnswerThatArrivesTooLateIsReleasedNotAdopted)
{
    struct Case
    {
        const char* name;
        // Runs while the answer is held back, so the change falls between the request and its
        // answer.
        std::function<void (CameraModulatorTest&, CameraModulator&)> beforeTheAnswer;
        // The camera held at the end; nothing means that the late answer must leave no camera
        // open.
        std::optional<juce::String> adopted;
    };

    const std::vector<Case> cases {
        { "the camera was deselected", [] (auto&, auto& modulator) { modulator.setStoredChoice (0.0); }, std::nullopt },
        { "access was switched off", [] (auto& test, auto&) { test.setEnabled (false); }, std::nullopt },
        { "another camera was chosen", [] (auto&, auto& modulator) { modulator.setStoredChoice (0.03); }, juce::String ("Test Camera C") },
        { "the modulator was destroyed", [] (auto&, auto& modulator) { modulator.camera.reset(); }, std::nullopt },
    };

    for (const auto& testCase : cases)
    {
        CameraModulator modulator (globalSettings);
        // Holds answers back, so the request for camera 1 is still open when the case makes its
        // change. Otherwise the answer could win the race and the case would prove nothing.
        backend->pause();
        setEnabled (true);
        modulator.setStoredChoice (0.01);
        ASSERT_TRUE (flushMessages()) << testCase.name;
        ASSERT_TRUE (modulator.camera->isRequestPending()) << testCase.name;

        testCase.beforeTheAnswer (*this, modulator);
        ASSERT_TRUE (flushMessages()) << testCase.name;
        backend->resume();
        // Not settle(), which would dereference the camera that the last case has destroyed.
        flushAnswers();
        ASSERT_TRUE (flushMessages()) << testCase.name;

        const auto device = modulator.camera != nullptr ? modulator.camera->getDevice() : nullptr;
        EXPECT_EQ (device != nullptr, testCase.adopted.has_value()) << testCase.name;
        if (device != nullptr && testCase.adopted.has_value())
        {
            EXPECT_EQ (device->getName(), *testCase.adopted) << testCase.name;
        }

        // After the switch to camera 3 exactly one camera is open: the late answer for camera 1
        // has been let go and only the new choice is held.
        EXPECT_EQ (backend->getNumOpenCameras(), testCase.adopted.has_value() ? 1 : 0) << testCase.name << ": the camera would stay open";

        modulator.camera.reset();
        globalSettings.removeProperty (velqo::cameraEnabled, nullptr);
        ASSERT_TRUE (flushMessages());
    }
}

//==============================================================================
TEST_F (CameraModulatorTest, TheAudioThreadNeitherAllocatesNorHoldsTheLastReferenceWhileDevicesAreSwapped)
{
    CameraModulator modulator (globalSettings);
    setStoredValue (modulator.tree, velqo::attack, 0.0);
    feed->show (velqo::test::whitePicture());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&] {
        // Built before the guard, so the set-up may allocate and only the loop is watched.
        const BlockTransport block (48000.0, 64);
        const velqo::test::AllocationGuard guard;

        while (! stop.load())
        {
            // Goes through the unique_ptr the test owns, so `camera` must not be reset or replaced
            // until this thread has been joined.
            modulator.camera->process (block.transport, {});
            blocks.fetch_add (1);
        }
    });

    // Every camera and none in turn, access going off and on now and then;
    // each step lets attachments, answers and releases run.
    for (int step = 0; step < 80; ++step)
    {
        // Access goes off at steps 0, 12, 24 and on at steps 6, 18, 30, and so forth, so choices
        // are made both with and without access.
        if (step % 6 == 0)
            setEnabled (step % 12 != 0);

        // Cycles through 0, 0.01, 0.02 and 0.03: no camera, then A, B and C.
        modulator.setStoredChoice ((step % 4) / 100.0);
        ASSERT_TRUE (flushMessages());

        // Answers are forced in at every eighth step only, so in between a choice can change while
        // an earlier request is still open.
        if (step % 8 == 0)
            flushAnswers();
    }

    modulator.setStoredChoice (0.0);
    ASSERT_TRUE (settle ({ &modulator }));
    // Makes sure the audio thread really processed, for more than 1000 blocks, before it is told
    // to stop.
    ASSERT_TRUE (waitFor ([&blocks] { return blocks.load() > 1000; }));

    stop.store (true);
    audioThread.join();

    EXPECT_GT (backend->getNumOpened(), 3);
    // A camera closes with its last reference, so a count here would mean that a thread other than
    // the message thread had held it.
    EXPECT_EQ (backend->getNumClosedOffMessageThread(), 0);
    // Closing may come some time after the deselection, so it is waited for.
    EXPECT_TRUE (waitFor ([this] { return backend->getNumOpenCameras() == 0; }));
}
