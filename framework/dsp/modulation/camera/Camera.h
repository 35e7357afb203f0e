#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "dsp/camera/CameraDevice.h"
#include "dsp/camera/CameraDeviceRequest.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/camera/AudioReadableHandle.h"
#include "dsp/modulation/followers/Follower.h"

#include <array>
#include <atomic>
#include <memory>

namespace velqo::dsp::modulation
{
/** What the camera modulator follows (Camera::Algorithm), in stored order.
    Declared outside the class so that the class can hold an attachment over it. */
enum class CameraAlgorithm
{
    Change = 0,
    Brightness
};
} // namespace velqo::dsp::modulation

namespace velqo::utilities
{
template <> struct EnumTraits<dsp::modulation::CameraAlgorithm>
{
    static constexpr int count = static_cast<int> (dsp::modulation::CameraAlgorithm::Brightness) + 1;
};

static_assert (EnumTraits<dsp::modulation::CameraAlgorithm>::count == dsp::modulation::numCameraAlgorithms);
} // namespace velqo::utilities

namespace velqo::dsp::modulation
{
/** A follower of what a camera sees: how much the picture changes from one
    still to the next, or how bright it is, as its device publishes them.

    The camera is chosen by `cameraDevice` (0 = none, k = camera index k - 1)
    and used only while the global setting `cameraEnabled` allows it; the
    first change of either opens it (the modulator opens nothing when it is
    built). Choosing no camera or switching cameras off releases the device
    at once, and the envelope falls to 0 at the release rate; an answer that
    arrives after that, or after another camera was chosen, is not taken.
    The device of another camera replaces the old one when it arrives. A
    failed open leaves no device (the feature is 0).

    The modulator keeps its device while another kind is selected in its
    slot. It runs without an analysis frame. */
class Camera : public Follower
{
public:
    using Algorithm = CameraAlgorithm;

    /** The display text of each algorithm, in the order of Algorithm. */
    static constexpr std::array<const char*, numCameraAlgorithms> algorithmNames { "Change", "Brightness" };

    /** Binds `cameraDevice`, `cameraAlgorithm` and the follower's keys of the
        `modulator` element and `cameraEnabled` of the global settings. A
        stored algorithm that selects no member leaves Change. [message thread] */
    Camera (juce::ValueTree modulatorTree, juce::ValueTree globalSettings);

    /** Drops a pending request and releases the device. The audio thread
        must be done with the modulator. [message thread] */
    ~Camera() override;

    /** The device's change or brightness, by the algorithm; 0 without a
        device. Reads the device without locking or waiting. [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;

    /** Asks for the camera a stored `cameraDevice` value chooses when cameras
        are allowed; otherwise releases the device. [message thread] */
    void selectDevice (float normalisedChoice);

    //==============================================================================
    /** The camera number a stored `cameraDevice` value chooses: 0 for none. */
    int cameraNumberOf (float normalisedChoice) const noexcept;

    /** Whether the global settings allow cameras. [message thread] */
    bool isCameraEnabled() const;

    Algorithm getAlgorithm() const noexcept { return algorithm.load(); }

    /** The device in use; empty when there is none. [message thread] */
    std::shared_ptr<velqo::utilities::CameraDevice> getDevice() const { return device.get(); }

    /** Whether a camera has been asked for and not yet answered. [message thread] */
    bool isRequestPending() const noexcept { return request.isPending(); }

private:
    void deviceArrived (std::shared_ptr<velqo::utilities::CameraDevice> newDevice);

    juce::ValueTree globalSettings;
    velqo::utilities::InternalAudioParameter cameraChoice;
    velqo::utilities::ValueAttachment enableAttachment;
    velqo::utilities::EnumClassAttachment<Algorithm> algorithmAttachment;
    std::atomic<Algorithm> algorithm { Algorithm::Change };

    AudioReadableHandle<velqo::utilities::CameraDevice> device;
    velqo::utilities::CameraDeviceRequest request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Camera)
};
} // namespace velqo::dsp::modulation
