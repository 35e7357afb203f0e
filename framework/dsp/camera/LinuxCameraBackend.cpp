/*
 * Returns an empty device list and answers an open on the calling thread, skipping a null
 * callback.
 */
#include "dsp/camera/LinuxCameraBackend.h"

namespace velqo::utilities
{
juce::StringArray LinuxCameraBackend::getAvailableDevices()
{
    return {};
}

void LinuxCameraBackend::openDeviceAsync (int, OpenCallback onOpened, int, int, int, int)
{
    if (onOpened != nullptr)
        onOpened (nullptr, openError);
}
} // namespace velqo::utilities
