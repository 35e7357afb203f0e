#pragma once

#include "dsp/camera/CameraBackend.h"

namespace velqo::utilities
{
/** The camera layer over JUCE's camera device, where JUCE has one (Windows
    and macOS; built only there, with JUCE_USE_CAMERA). JUCE answers an open
    before openDeviceAsync returns on these systems and delivers still
    pictures on the message thread. [message thread] */
class JuceCameraBackend final : public CameraBackend
{
public:
    juce::StringArray getAvailableDevices() override;
    void openDeviceAsync (int index, OpenCallback onOpened, int minWidth, int minHeight, int maxWidth, int maxHeight) override;
};
} // namespace velqo::utilities
