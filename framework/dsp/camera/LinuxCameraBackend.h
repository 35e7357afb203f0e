#pragma once

#include "dsp/camera/CameraBackend.h"

namespace velqo::utilities
{
/** The camera layer where JUCE has no camera (Linux): no device is listed,
    and every open fails with the text the camera panel shows after
    "Camera open failed!". [message thread] */
class LinuxCameraBackend final : public CameraBackend
{
public:
    /** The error text of every open. */
    static constexpr const char* openError = ": DAW could not open camera. ";

    juce::StringArray getAvailableDevices() override;

    /** Answers at once, before returning, with no camera and openError. */
    void openDeviceAsync (int index, OpenCallback onOpened, int minWidth, int minHeight, int maxWidth, int maxHeight) override;
};
} // namespace velqo::utilities
