/*
 * Keeps the callback, the ticket counter and the pending index in a shared State, which an answer
 * reaches only through a weak pointer. A new request or a cancel raises the counter, so an answer
 * with an older ticket returns early.
 */
#include "dsp/camera/CameraDeviceRequest.h"

#include <optional>

namespace velqo::utilities
{
struct CameraDeviceRequest::State
{
    explicit State (CameraDeviceCallback callback) : onAnswer (std::move (callback)) {}

    CameraDeviceCallback onAnswer;
    unsigned latest = 0;
    std::optional<int> pendingIndex;
};

CameraDeviceRequest::CameraDeviceRequest (CameraDeviceCallback onAnswer) : state (std::make_shared<State> (std::move (onAnswer)))
{
}

CameraDeviceRequest::~CameraDeviceRequest() = default;

void CameraDeviceRequest::request (int cameraIndex)
{
    if (state->pendingIndex == cameraIndex)
        return;

    // Camera 0 asked first holds ticket 1; asking for camera 2 meanwhile takes ticket 2, and the
    // answer carrying 1 no longer matches.
    const auto ticket = ++state->latest;
    state->pendingIndex = cameraIndex;

    getCameraDeviceAsync (cameraIndex, [weakState = std::weak_ptr<State> (state), ticket] (std::shared_ptr<CameraDevice> device, const juce::String& error) {
        const auto current = weakState.lock();

        if (current == nullptr || current->latest != ticket || ! current->pendingIndex.has_value())
            return;

        // Cleared before the callback runs, so that the callback can ask for the same camera
        // again.
        current->pendingIndex.reset();

        // A copy, so that the function survives its owner being destroyed by it.
        if (const auto answer = current->onAnswer)
            answer (std::move (device), error);
    });
}

void CameraDeviceRequest::cancel()
{
    ++state->latest;
    state->pendingIndex.reset();
}

bool CameraDeviceRequest::isPending() const noexcept
{
    return state->pendingIndex.has_value();
}

std::optional<int> CameraDeviceRequest::getPendingIndex() const noexcept
{
    return state->pendingIndex;
}
} // namespace velqo::utilities
