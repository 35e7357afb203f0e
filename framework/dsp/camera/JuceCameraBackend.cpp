/*
 * Adapts JUCE's camera device to the SystemCamera interface. The raw pointer JUCE answers an open
 * with moves into a wrapper, which owns the device and forwards its calls to it.
 */
#include "dsp/camera/JuceCameraBackend.h"

#include <juce_video/juce_video.h>

#if JUCE_USE_CAMERA

namespace velqo::utilities
{
namespace
{
    class JuceSystemCamera final : public SystemCamera
    {
    public:
        explicit JuceSystemCamera (std::unique_ptr<juce::CameraDevice> cameraToUse) : camera (std::move (cameraToUse)) {}

        juce::String getName() const override { return camera->getName(); }

        void takeStillPicture (PictureCallback pictureTaken) override { camera->takeStillPicture (std::move (pictureTaken)); }

        std::unique_ptr<juce::Component> createViewerComponent() override
        {
            // JUCE hands over a raw pointer that the caller has to delete.
            return std::unique_ptr<juce::Component> (camera->createViewerComponent());
        }

    private:
        std::unique_ptr<juce::CameraDevice> camera;
    };
} // namespace

juce::StringArray JuceCameraBackend::getAvailableDevices()
{
    return juce::CameraDevice::getAvailableDevices();
}

void JuceCameraBackend::openDeviceAsync (int index, OpenCallback onOpened, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    juce::CameraDevice::openDeviceAsync (
        index,
        [onOpened = std::move (onOpened)] (juce::CameraDevice* opened, const juce::String& error) {
            // Ownership is taken before the callback is checked, so that the device is deleted
            // even when there is no callback to give it to.
            std::unique_ptr<juce::CameraDevice> owned (opened);

            if (onOpened == nullptr)
                return;

            // A null device is not wrapped, because the wrapper uses its camera unchecked.
            if (owned == nullptr)
                onOpened (nullptr, error);
            else
                onOpened (std::make_unique<JuceSystemCamera> (std::move (owned)), error);
        },
        minWidth, minHeight, maxWidth, maxHeight);
}
} // namespace velqo::utilities

#endif
