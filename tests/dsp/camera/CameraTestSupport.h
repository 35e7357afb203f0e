#pragma once

#include "dsp/camera/CameraBackend.h"
#include "dsp/camera/CameraDeviceOpener.h"
#include "dsp/camera/TestCameraBackend.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velqo::test
{
/** Delivers the messages posted so far and those they post in turn, up to
    `hops` deep (a tree change reaches an attachment's owner in two): the
    queue is first in, first out, so a chain of markers passes them all. */
inline bool flushMessages (int hops = 4)
{
    auto remaining = std::make_shared<int> (hops);
    auto step = std::make_shared<std::function<void()>>();
    *step = [remaining, weakStep = std::weak_ptr<std::function<void()>> (step)] {
        if (--*remaining > 0)
            if (auto next = weakStep.lock())
                juce::MessageManager::callAsync (*next);
    };
    juce::MessageManager::callAsync (*step);
    return waitFor ([remaining] { return *remaining <= 0; });
}

inline juce::Image blackPicture() { return utilities::TestCameraBackend::makeSolidPicture (juce::Colours::black); }
inline juce::Image whitePicture() { return utilities::TestCameraBackend::makeSolidPicture (juce::Colours::white); }

/** The picture a test camera shows, set by the test: every still taken is
    the one shown last (black at first), whoever asked for it. Share it with
    the camera through sourceOf. */
class PictureFeed
{
public:
    void show (const juce::Image& picture)
    {
        const std::scoped_lock guard (lock);
        current = picture;
    }

    juce::Image get()
    {
        const std::scoped_lock guard (lock);
        return current;
    }

    static utilities::TestCameraBackend::PictureSource sourceOf (std::shared_ptr<PictureFeed> feed)
    {
        return [feed] (int) { return feed->get(); };
    }

private:
    std::mutex lock;
    juce::Image current = blackPicture();
};

/** Stops a device's timer and waits for a picture it may have asked for, so
    that the test alone asks for pictures from then on. */
inline bool takeOverPictures (utilities::CameraDevice& device)
{
    device.stopTimer();
    return waitFor ([&device] { return ! device.isPicturePending(); });
}

/** Asks a device for one picture and waits until it has been analysed. */
inline bool takePicture (utilities::CameraDevice& device, utilities::TestCameraBackend& backend)
{
    const auto delivered = backend.getNumPicturesDelivered();
    device.timerCallback();
    return backend.waitForPicturesDelivered (delivered + 1);
}

/** A test camera backend with three named cameras, in place for one test.
    Each test ends with every answer delivered and every camera closed, so
    that nothing it opened reaches the next one. */
class CameraFixture : public ::testing::Test
{
protected:
    inline static const juce::StringArray cameraNames { "Test Camera A", "Test Camera B", "Test Camera C" };

    CameraFixture() : backend (std::make_shared<utilities::TestCameraBackend> (cameraNames)), scopedBackend (backend) {}

    void TearDown() override
    {
        backend->resume();
        EXPECT_TRUE (waitFor ([] { return ! utilities::CameraDeviceOpener::getInstance().isOpening(); })) << "an open was never answered";
        answers.clear();
        EXPECT_TRUE (waitFor ([this] { return backend->getNumOpenCameras() == 0; })) << "a camera stayed open";
        EXPECT_EQ (backend->getNumClosedOffMessageThread(), 0);
    }

    /** What getCameraDeviceAsync answered, in order. */
    struct Answer
    {
        std::shared_ptr<utilities::CameraDevice> device;
        juce::String error;
    };

    /** A callback that records its answers into `answers`. */
    utilities::CameraDeviceCallback recordAnswer()
    {
        return [this] (std::shared_ptr<utilities::CameraDevice> device, const juce::String& error) {
            answers.push_back ({ std::move (device), error });
        };
    }

    bool waitForAnswers (size_t count)
    {
        return waitFor ([this, count] { return answers.size() >= count; });
    }

    /** Waits until the opener is idle and the answers it posted have been
        delivered: an answer that has not come by then will not come. */
    static void flushAnswers()
    {
        ASSERT_TRUE (waitFor ([] { return ! utilities::CameraDeviceOpener::getInstance().isOpening(); }));
        ASSERT_TRUE (flushMessages());
    }

    std::shared_ptr<utilities::TestCameraBackend> backend;
    utilities::ScopedCameraBackend scopedBackend;
    std::vector<Answer> answers;
};
} // namespace velqo::test
