/*
 * Feeds a camera's published change or brightness into the Follower envelope. A change of the
 * camera choice or of the global switch runs selectDevice, which either starts a request or
 * cancels it and drops the device. A granted request comes back through deviceArrived, which puts
 * the device into the handle that extractFeature reads on the audio thread. The algorithm crosses
 * threads separately, as an atomic.
 */
#include "dsp/modulation/camera/Camera.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"

#include <cmath>

namespace velqo::dsp::modulation
{
namespace
{
    constexpr float maxCameraNumber = 100.0f;

    // A modulator element without a camera choice (a damaged state) gets a
    // detached default: no camera.
    juce::ValueTree cameraChoiceElement (const juce::ValueTree& modulatorTree)
    {
        if (auto child = velqo::utilities::getChild (modulatorTree, velqo::cameraDevice); child.isValid())
            return child;

        // The range must match the stored one, 0..100 in steps of 1, or the normalised choice
        // would decode to a different camera number.
        return velqo::utilities::writeRangedValue (velqo::cameraDevice, velqo::utilities::makeValueRange (0.0f, maxCameraNumber, 1.0f, 0.0f));
    }
} // namespace

Camera::Camera (juce::ValueTree modulatorTree, juce::ValueTree globalSettingsTree)
    : Follower (modulatorTree, true),
      globalSettings (std::move (globalSettingsTree)),
      cameraChoice (cameraChoiceElement (modulatorTree), nullptr),
      enableAttachment (velqo::utilities::getPropertyAsValue (globalSettings, velqo::cameraEnabled, nullptr)),
      algorithmAttachment (velqo::utilities::getChild (modulatorTree, velqo::cameraAlgorithm), nullptr),
      request ([this] (std::shared_ptr<velqo::utilities::CameraDevice> newDevice, const juce::String&) { deviceArrived (std::move (newDevice)); })
{
    if (const auto stored = algorithmAttachment.tryGetValue())
        algorithm.store (*stored);

    // Both callbacks ignore their argument and read the held choice again, so either change
    // repeats the whole decision in selectDevice with the current number and switch.
    cameraChoice.onValueChange = [this] (float) { selectDevice (cameraChoice.getCurrentValue()); };
    enableAttachment.callback = [this] (const juce::var&) { selectDevice (cameraChoice.getCurrentValue()); };
    algorithmAttachment.callback = [this] (Algorithm member) { algorithm.exchange (member); };
}

Camera::~Camera()
{
    // Cancelling comes first, so that a late answer cannot put a device back after the release.
    request.cancel();
    device.set (nullptr);
}

//==============================================================================
float Camera::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>&)
{
    const auto chosen = algorithm.load();

    // The result is returned as a plain float because the device is only guaranteed to live during
    // the read; no pointer to it may leave the lambda.
    return device.read ([chosen] (const velqo::utilities::CameraDevice* camera) noexcept {
        if (camera == nullptr)
            return 0.0f;

        switch (chosen)
        {
            case Algorithm::Change: return camera->getChange();
            case Algorithm::Brightness: return camera->getBrightness();
        }

        return 0.0f;
    });
}

//==============================================================================
int Camera::cameraNumberOf (float normalisedChoice) const noexcept
{
    if (! std::isfinite (normalisedChoice))
        return 0;

    // With the 0..100 range, a stored 0.03 gives camera number 3, which selectDevice requests as
    // index 2. Values outside 0..1 are clamped first.
    return juce::roundToInt (cameraChoice.convertFrom0To1Snapped (juce::jlimit (0.0f, 1.0f, normalisedChoice)));
}

bool Camera::isCameraEnabled() const
{
    return velqo::utilities::readBool (globalSettings, velqo::cameraEnabled, false);
}

void Camera::selectDevice (float normalisedChoice)
{
    const auto number = cameraNumberOf (normalisedChoice);

    if (number > 0 && isCameraEnabled())
    {
        request.request (number - 1);
        return;
    }

    request.cancel();
    device.set (nullptr);
}

void Camera::deviceArrived (std::shared_ptr<velqo::utilities::CameraDevice> newDevice)
{
    // A failed open leaves no device, as if none had been chosen.
    device.set (std::move (newDevice));
}
} // namespace velqo::dsp::modulation
