/*
 * Simulates cameras with one worker thread that runs queued jobs in order. An open picks its
 * setting and picture source on the calling thread, builds the camera in a job and posts the
 * answer to the message thread; a still picture runs its callback inside the job itself. One mutex
 * guards the queue, its flags and the delivered count, while the other counters are atomic. The
 * backend and its cameras share ownership of the worker, but queued jobs refer to it weakly or by
 * address, so that the queue does not keep its own owner alive.
 */
#include "dsp/camera/TestCameraBackend.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace velqo::utilities
{
//==============================================================================
/** The worker thread, its jobs and the counters: shared by the backend and
    its open cameras, so that a camera outliving the backend still works. */
struct TestCameraBackend::Worker
{
    Worker() : thread ([this] { run(); }) {}

    ~Worker()
    {
        {
            // Set under the lock, so that the worker cannot miss it between testing its condition
            // and falling asleep.
            const std::scoped_lock guard (lock);
            stopping = true;
        }

        wake.notify_all();

        // The last owner may be a job's camera on the worker itself.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }

    void post (std::function<void()> job)
    {
        {
            const std::scoped_lock guard (lock);
            jobs.push_back (std::move (job));
        }

        wake.notify_all();
    }

    void setPaused (bool shouldPause)
    {
        {
            const std::scoped_lock guard (lock);
            paused = shouldPause;
        }

        wake.notify_all();
    }

    /** Resumes and waits until every job taken so far has run. */
    void drain()
    {
        // A paused worker would never empty its queue, so the pause is lifted first.
        setPaused (false);
        std::unique_lock guard (lock);
        // An empty queue is not enough, since the last job has left it while still running. A job
        // must not call this: it would wait for itself.
        idle.wait (guard, [this] { return jobs.empty() && ! running; });
    }

    void pictureDelivered()
    {
        {
            // Raised under the lock because waitForPicturesDelivered tests it under the same mutex
            // before it sleeps.
            const std::scoped_lock guard (lock);
            ++picturesDelivered;
        }

        delivered.notify_all();
    }

    void run()
    {
        for (;;)
        {
            std::function<void()> job;

            {
                std::unique_lock guard (lock);
                // Stopping outranks a pause and waiting jobs: the worker then leaves without
                // running what is still queued.
                wake.wait (guard, [this] { return stopping || (! paused && ! jobs.empty()); });

                if (stopping)
                    return;

                job = std::move (jobs.front());
                jobs.pop_front();
                // Set in the same locked step as the pop, so that drain never sees an empty queue
                // and an idle worker while this job has yet to run.
                running = true;
            }

            // Runs without the lock, so that a callback can queue another picture or pause the
            // worker.
            job();
            // Destroys what the job captured before running is cleared, so that drain waits for
            // that release too.
            job = nullptr;

            {
                const std::scoped_lock guard (lock);
                running = false;
            }

            idle.notify_all();
        }
    }

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    mutable std::condition_variable delivered;
    std::deque<std::function<void()>> jobs;
    bool paused = false;
    bool running = false;
    bool stopping = false;
    int picturesDelivered = 0;

    // Nothing sleeps on these counters, so they are atomic and need no lock.
    std::atomic<int> openRequests { 0 };
    std::atomic<int> opened { 0 };
    std::atomic<int> openCameras { 0 };
    std::atomic<int> picturesRequested { 0 };
    std::atomic<int> closedOffMessageThread { 0 };

    // Last: it starts running once everything above exists.
    std::thread thread;
};

namespace
{
    /** Paints the camera's pictures, a new one every 100 ms. */
    class TestCameraViewer final : public juce::Component, private juce::Timer
    {
    public:
        explicit TestCameraViewer (TestCameraBackend::PictureSource pictureSource) : source (std::move (pictureSource))
        {
            setOpaque (true);
            startTimer (100);
        }

        void paint (juce::Graphics& g) override
        {
            // An opaque component has to fill its whole area, and the centred picture can leave
            // bars beside it.
            g.fillAll (juce::Colours::black);
            g.drawImage (source (number), getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
        }

    private:
        void timerCallback() override
        {
            ++number;
            repaint();
        }

        TestCameraBackend::PictureSource source;
        // Counted apart from the still pictures, so the viewer starts at 0 whatever stills were
        // taken.
        int number = 0;
    };

    class TestSystemCamera final : public SystemCamera
    {
    public:
        TestSystemCamera (std::shared_ptr<TestCameraBackend::Worker> workerToUse, juce::String cameraName,
                          TestCameraBackend::PictureSource pictureSource)
            : worker (std::move (workerToUse)), name (std::move (cameraName)), source (std::move (pictureSource))
        {
            ++worker->openCameras;
        }

        ~TestSystemCamera() override
        {
            --worker->openCameras;

            // Also true when no message manager exists, so a camera closed after its shutdown
            // counts as closed off the message thread.
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++worker->closedOffMessageThread;
        }

        juce::String getName() const override { return name; }

        void takeStillPicture (PictureCallback pictureTaken) override
        {
            ++worker->picturesRequested;

            // The job knows the worker only by address: it runs on the worker's
            // own thread, which ends with the worker.
            worker->post ([target = worker.get(), pictureSource = source, number = nextNumber++, callback = std::move (pictureTaken)] {
                // Without a callback the source is not called, yet the picture still counts as
                // delivered.
                if (callback != nullptr)
                    callback (pictureSource (number));

                target->pictureDelivered();
            });
        }

        std::unique_ptr<juce::Component> createViewerComponent() override { return std::make_unique<TestCameraViewer> (source); }

    private:
        std::shared_ptr<TestCameraBackend::Worker> worker;
        juce::String name;
        TestCameraBackend::PictureSource source;
        // Raised when a picture is asked for, not when it is served: two requests held by a pause
        // already carry 0 and 1.
        int nextNumber = 0;
    };
} // namespace

//==============================================================================
TestCameraBackend::TestCameraBackend (juce::StringArray names)
    : deviceNames (std::move (names)), worker (std::make_shared<Worker>())
{
}

// The drain covers the jobs, not the answers they post, which may reach the message thread after
// the destructor has returned.
TestCameraBackend::~TestCameraBackend()
{
    // Every open taken is answered, even one held by pause.
    worker->drain();
}

juce::StringArray TestCameraBackend::getAvailableDevices()
{
    return deviceNames;
}

void TestCameraBackend::openDeviceAsync (int index, OpenCallback onOpened, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    // Counted before the settings are looked up, so that an open that throws is counted too.
    ++worker->openRequests;
    lastSizeBounds = { minWidth, minHeight, maxWidth, maxHeight };

    OpenSetting setting;

    if (const auto found = openSettings.find (index); found != openSettings.end())
        setting = found->second;

    // Thrown on the caller's thread before a job exists, so the callback is never called for this
    // open.
    if (setting.outcome == OpenSetting::Outcome::throwsRuntimeError)
        throw std::runtime_error (setting.text.toStdString());

    if (setting.outcome == OpenSetting::Outcome::throwsOther)
        throw index;

    // Checked after the throwing settings, which therefore also work for positions outside the
    // list. With two devices, index 2 gets this text in place of any failure text set for it.
    if (! juce::isPositiveAndBelow (index, deviceNames.size()))
        setting = { OpenSetting::Outcome::fails, "No camera at position " + juce::String (index) + "." };

    PictureSource source = &TestCameraBackend::makePatternPicture;

    // Looked up now, so a source set later does not change an open already queued.
    if (const auto found = sources.find (index); found != sources.end())
        source = found->second;

    // The job gets copies and never touches the backend's maps. The worker is held weakly, since a
    // job owning it would sit in the queue of its own owner.
    worker->post ([weakWorker = std::weak_ptr<Worker> (worker), setting, name = deviceNames[index], source, onOpened] {
        // A std::function must be copyable and a unique_ptr is not, so the camera travels in a
        // shared holder from the worker to the message thread.
        auto camera = std::make_shared<std::unique_ptr<SystemCamera>>();

        if (setting.outcome == OpenSetting::Outcome::opens)
        {
            if (auto owner = weakWorker.lock())
            {
                *camera = std::make_unique<TestSystemCamera> (owner, name, source);
                ++owner->opened;
            }
        }

        const auto error = setting.outcome == OpenSetting::Outcome::opens ? juce::String() : setting.text;

        juce::MessageManager::callAsync ([camera, error, onOpened] {
            // With no callback the camera stays in the holder and closes along with it.
            if (onOpened != nullptr)
                onOpened (std::move (*camera), error);
        });
    });
}

//==============================================================================
void TestCameraBackend::setPictureSource (int index, PictureSource source)
{
    sources[index] = std::move (source);
}

void TestCameraBackend::setOpenFailure (int index, const juce::String& error)
{
    // Each index has one setting, so the latest call of setOpenFailure or setOpenThrows wins.
    openSettings[index] = { OpenSetting::Outcome::fails, error };
}

void TestCameraBackend::setOpenThrows (int index, std::optional<juce::String> message)
{
    openSettings[index] = message.has_value() ? OpenSetting { OpenSetting::Outcome::throwsRuntimeError, *message }
                                              : OpenSetting { OpenSetting::Outcome::throwsOther, {} };
}

void TestCameraBackend::pause() { worker->setPaused (true); }

void TestCameraBackend::resume() { worker->setPaused (false); }

bool TestCameraBackend::waitForPicturesDelivered (int count, int timeoutMilliseconds) const
{
    // The count runs from the backend's construction: with 3 delivered, waiting for 5 needs two
    // more. While paused, an unmet count ends in the timeout.
    std::unique_lock guard (worker->lock);
    return worker->delivered.wait_for (guard, std::chrono::milliseconds (timeoutMilliseconds),
                                       [this, count] { return worker->picturesDelivered >= count; });
}

int TestCameraBackend::getNumOpenRequests() const noexcept { return worker->openRequests.load(); }
int TestCameraBackend::getNumOpened() const noexcept { return worker->opened.load(); }
int TestCameraBackend::getNumOpenCameras() const noexcept { return worker->openCameras.load(); }
int TestCameraBackend::getNumPicturesRequested() const noexcept { return worker->picturesRequested.load(); }
int TestCameraBackend::getNumClosedOffMessageThread() const noexcept { return worker->closedOffMessageThread.load(); }

int TestCameraBackend::getNumPicturesDelivered() const noexcept
{
    const std::scoped_lock guard (worker->lock);
    return worker->picturesDelivered;
}

//==============================================================================
juce::Image TestCameraBackend::makeSolidPicture (juce::Colour colour, int width, int height)
{
    // Left uncleared, since the next step writes every pixel.
    juce::Image picture (juce::Image::RGB, width, height, false);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

TestCameraBackend::PictureSource TestCameraBackend::makeSequence (std::vector<juce::Image> pictures)
{
    jassert (! pictures.empty());

    return [served = std::move (pictures)] (int number) {
        // Handled before the clamp, whose upper limit would be -1 for an empty list.
        if (served.empty())
            return juce::Image();

        // With three pictures, numbers 0, 1 and 2 serve each in turn, and 7 is clamped to 2.
        return served[static_cast<size_t> (juce::jlimit (0, static_cast<int> (served.size()) - 1, number))];
    };
}

juce::Image TestCameraBackend::makePatternPicture (int number)
{
    constexpr int width = 64;
    constexpr int height = 48;

    juce::Image picture (juce::Image::RGB, width, height, true);
    juce::Graphics g (picture);

    // The hue repeats every 100 pictures: 25 and 125 both give 0.25.
    const auto hue = static_cast<float> (number % 100) / 100.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (hue, 0.7f, 0.9f, 1.0f), 0.0f, 0.0f,
                                             juce::Colour::fromHSV (hue, 0.7f, 0.2f, 1.0f), static_cast<float> (width), 0.0f, false));
    g.fillAll();

    // A bright bar that walks across, so that the picture changes from one still to the next.
    g.setColour (juce::Colours::white);
    // The bar moves 4 pixels per picture and starts over after 16. Number 5 puts it at x = 20;
    // number 15 puts it at 60, where only 4 of its 8 pixels fit.
    g.fillRect ((number * 4) % width, 0, 8, height);
    return picture;
}
} // namespace velqo::utilities
