#pragma once

#include "dsp/camera/CameraBackend.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velqo::utilities
{
/** A camera layer without hardware, for tests and renders: named devices
    that serve synthetic pictures from a worker thread, as a real camera's
    driver would.

    Opens and still pictures are jobs of one worker thread. An open is
    answered on the message thread after the worker took it up; a picture is
    delivered on the worker thread, also after its camera was closed (a frame
    in flight). pause() holds every job until resume(), so that a test can
    act while an answer is outstanding. Counters tell what the cameras were
    asked and did; waitForPicturesDelivered lets a test wait for the worker
    without guessing at times.

    Set the backend up on the message thread before the cameras open;
    pause, resume and the counters work from any thread. Destroying the
    backend first lets the worker finish the jobs it holds, so that every
    open is answered; cameras still open keep the worker until they close. */
class TestCameraBackend final : public CameraBackend
{
public:
    /** Picture `number` of an open camera (0 for its first picture). Called
        on the worker thread and, for the viewer, on the message thread:
        it must not touch shared state. */
    using PictureSource = std::function<juce::Image (int number)>;

    /** The size bounds an open asked for. */
    struct SizeBounds
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };

    explicit TestCameraBackend (juce::StringArray deviceNames);
    ~TestCameraBackend() override;

    juce::StringArray getAvailableDevices() override;

    /** Opens on the worker and answers on the message thread. A position
        outside the device list fails; so does a camera set to fail; one set
        to throw throws here, before anything is queued. */
    void openDeviceAsync (int index, OpenCallback onOpened, int minWidth, int minHeight, int maxWidth, int maxHeight) override;

    //==============================================================================
    // Setting up. [message thread]

    /** The pictures of later opens of camera `index`; without one, a slowly
        moving colour pattern. */
    void setPictureSource (int index, PictureSource source);

    /** Later opens of camera `index` answer no camera and this error text. */
    void setOpenFailure (int index, const juce::String& error);

    /** Later opens of camera `index` throw: a std::runtime_error with the
        given message, or, given nothing, a value that is no std::exception. */
    void setOpenThrows (int index, std::optional<juce::String> message);

    //==============================================================================
    // Driving the worker. [any thread]

    /** Holds every job, opens and pictures, until resume. */
    void pause();
    void resume();

    /** Waits until `count` pictures in all have been delivered (the callback
        has returned); false when that took longer than the timeout. */
    bool waitForPicturesDelivered (int count, int timeoutMilliseconds = 10000) const;

    //==============================================================================
    // What happened. [any thread]

    int getNumOpenRequests() const noexcept;
    /** Opens that gave a camera. */
    int getNumOpened() const noexcept;
    /** Cameras opened and not yet closed. */
    int getNumOpenCameras() const noexcept;
    int getNumPicturesRequested() const noexcept;
    int getNumPicturesDelivered() const noexcept;
    /** Cameras closed on a thread other than the message thread. */
    int getNumClosedOffMessageThread() const noexcept;
    /** The size bounds of the last open. [message thread] */
    SizeBounds getLastSizeBounds() const noexcept { return lastSizeBounds; }

    //==============================================================================
    /** A picture of one colour. */
    static juce::Image makeSolidPicture (juce::Colour colour, int width = 64, int height = 48);

    /** A source that serves the pictures in order and then repeats the last. */
    static PictureSource makeSequence (std::vector<juce::Image> pictures);

    /** The pattern of cameras without a source of their own. */
    static juce::Image makePatternPicture (int number);

    struct Worker;

private:
    struct OpenSetting
    {
        enum class Outcome
        {
            opens,
            fails,
            throwsRuntimeError,
            throwsOther
        };

        Outcome outcome = Outcome::opens;
        juce::String text;
    };

    juce::StringArray deviceNames;
    std::map<int, PictureSource> sources;
    std::map<int, OpenSetting> openSettings;
    SizeBounds lastSizeBounds;
    std::shared_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestCameraBackend)
};
} // namespace velqo::utilities
