#pragma once

#include "dsp/camera/CameraDeviceOpener.h"

#include <memory>
#include <optional>

namespace velqo::utilities
{
/** How one user asks for camera devices (a camera modulator, a camera panel):
    only the answer to its latest request reaches it, and none once it is gone.

    request asks the process's opener for a camera; the answer comes later
    through the callback given at construction. An answer that arrives after
    cancel, after a newer request or after the destruction of this object is
    not delivered: the device it brings is released there and then, on the
    message thread, so that a camera nobody wants does not stay open.
    [message thread] */
class CameraDeviceRequest
{
public:
    explicit CameraDeviceRequest (CameraDeviceCallback onAnswer);
    ~CameraDeviceRequest();

    CameraDeviceRequest (const CameraDeviceRequest&) = delete;
    CameraDeviceRequest& operator= (const CameraDeviceRequest&) = delete;

    /** Asks for camera `cameraIndex`. A request for the camera already asked
        for and not yet answered stands; any other replaces it. */
    void request (int cameraIndex);

    /** Drops the request not yet answered, if any. */
    void cancel();

    /** Whether a request waits for its answer. */
    bool isPending() const noexcept;

    /** The camera index a pending request asks for; nothing when none is pending. */
    std::optional<int> getPendingIndex() const noexcept;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace velqo::utilities
