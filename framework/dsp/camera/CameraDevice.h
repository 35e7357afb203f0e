#pragma once

#include "dsp/camera/CameraBackend.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace velqo::utilities
{
/** One open camera, shared by everyone who uses it in the process (camera
    modulators and the editor's camera panels; getCameraDeviceAsync hands
    them out).

    Every 100 ms its timer asks the camera for a still picture, unless one is
    still on its way, and each picture that arrives is analysed into two
    published numbers: `brightness`, the mean HSB brightness (0..1), and
    `change`, how much the picture differs from the one before, normalised
    by the smallest and largest differences this device has seen (0 .. just
    below 1).

    Create, use and release it on the message thread; release the last handle
    there too (the camera closes then). The published numbers may be read on
    any thread. A picture delivered after the device is gone is not analysed. */
class CameraDevice : public juce::Timer
{
public:
    /** How often a still picture is asked for. */
    static constexpr int pictureIntervalMs = 100;
    /** Pictures are reduced to this many pixels across and down before analysis. */
    static constexpr int analysisSize = 10;

    /** Takes an opened camera (null: a device without a camera, which asks
        for nothing) and starts the timer. Only the opener makes devices in
        the plug-in; tests make their own. [message thread] */
    explicit CameraDevice (std::shared_ptr<SystemCamera> camera);

    /** Stops the timer, stops analysing and lets go of the camera, which
        closes unless a viewer still shows it. Waits for an analysis that is
        under way on another thread (a few hundred pixels). [message thread] */
    ~CameraDevice() override;

    /** Asks for one still picture when there is a camera and no picture is
        pending. [message thread] */
    void timerCallback() override;

    /** Analyses a still picture: reduces it to 10 x 10 pixels, publishes its
        mean brightness and, when there is a previous picture of that size,
        the change from it. An empty picture only clears the pending request.
        Pictures are analysed one at a time. [any thread] */
    void analysePicture (const juce::Image& picture);

    /** A new component showing what the camera sees, for the camera panel's
        preview; null without a camera or when the camera has no preview. The
        component keeps the camera open while it lives. [message thread] */
    std::unique_ptr<juce::Component> createViewerComponent();

    //==============================================================================
    /** Mean brightness of the last picture, 0..1. [any thread] */
    float getBrightness() const noexcept { return brightness.load(); }

    /** The change between the last two pictures, 0 .. just below 1. [any thread] */
    float getChange() const noexcept { return change.load(); }

    /** The smallest and largest picture differences seen so far. [any thread] */
    float getDifferenceMin() const noexcept { return differenceMin.load(); }
    float getDifferenceMax() const noexcept { return differenceMax.load(); }

    /** Whether a still picture has been asked for and not yet analysed. [any thread] */
    bool isPicturePending() const noexcept { return pending.load(); }

    /** Whether the device holds an open camera. [any thread] */
    bool hasCamera() const noexcept { return camera != nullptr; }

    /** The camera's name; empty without a camera. [message thread] */
    juce::String getName() const;

private:
    struct PictureDelivery;

    void analyse (const juce::Image& picture);

    // Held while a viewer is made from the camera.
    std::recursive_mutex lock;
    // Belongs to whoever analyses, under the delivery's lock.
    juce::Image previousPicture;
    std::shared_ptr<SystemCamera> camera;
    std::atomic<bool> pending { false };
    std::atomic<float> brightness { 0.0f };
    std::atomic<float> differenceMin { 3.4028235e38f };
    std::atomic<float> differenceMax { 1.0f };
    std::atomic<float> change { 0.0f };

    // What a picture callback reaches: the device, until it is gone.
    std::shared_ptr<PictureDelivery> delivery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CameraDevice)
};
} // namespace velqo::utilities
