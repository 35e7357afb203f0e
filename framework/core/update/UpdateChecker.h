#pragma once

#include "core/update/UpdateStatus.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velqo::utilities
{
class StateManager;

/** Asks the maker's update server, at most once a day and only while the user
    allows it, whether a newer release than the running one exists. The result
    is stored in the global settings, so that every instance shares one
    schedule, and handed to the open editor through onStatus. Problems are
    appended to the update log.

    The request runs on a worker thread of its own; the message thread only
    reads and writes the settings, and it gets the result posted back. A request
    that has not ended within the overall deadline counts as failed. One per
    processor instance; the state manager must outlive it. */
class UpdateChecker final : private juce::Timer
{
public:
    /** How long the server may take to accept the connection. */
    static constexpr int connectionTimeoutMilliseconds = 1000;
    /** How long a whole request may take, from the connection to the end of the body. */
    static constexpr int defaultRequestDeadlineMilliseconds = 5000;
    /** Only this much of the server's answer is read; a version text is a few bytes. */
    static constexpr int maxBodyBytes = 1024;

    /** @param productName     names the version text on the server and the log's folder
        @param runningVersion  the running release, such as "2023.4"
        [message thread] */
    UpdateChecker (StateManager& stateManager,
                   juce::String productName,
                   juce::String runningVersion,
                   int requestDeadlineMilliseconds = defaultRequestDeadlineMilliseconds);

    /** Cancels a running request and waits for its worker to end (about a
        second at most); a result still on its way is dropped. [message thread] */
    ~UpdateChecker() override;

    /** Called with the result of each completed check. The editor installs its
        own when it opens and must clear it (clearOnStatus) before it goes, so
        that no result reaches an editor that is gone. [message thread] */
    std::function<void (UpdateStatus)> onStatus;

    /** Removes the editor's callback. [message thread] */
    void clearOnStatus() noexcept { onStatus = nullptr; }

    /** Posts checkForUpdate to the message thread and returns at once. A posted
        check does nothing once this checker is gone. [message thread] */
    void scheduleCheckForUpdate();

    /** Takes the stored status, then, when the user allows checks, one is due
        and no request is running, starts the request and returns without
        waiting for it. The result arrives later on the message thread: it is
        stored as the status, written to the settings with the time of the
        check, handed to onStatus, and any problem is logged. [message thread] */
    void checkForUpdate();

    /** The stored status once a check has started, then the new result.
        [any thread] */
    UpdateStatus getStatus() const noexcept { return static_cast<UpdateStatus> (lastStatus.load()); }

    /** Whether a request is waiting for its answer. [message thread] */
    bool isCheckRunning() const noexcept { return activeRequest != nullptr; }

private:
    struct Request;

    struct Outcome
    {
        UpdateStatus status = UpdateStatus::CheckFailed;
        juce::String errorText;
    };

    void startRequest (const juce::URL& address);
    void finishCheck (const std::shared_ptr<Request>& request, const Outcome& outcome);
    void timerCallback() override;

    static Outcome performRequest (Request& request, const juce::URL& address, const juce::String& runningVersion);

    StateManager& stateManager;
    const juce::String productName;
    const juce::String runningVersion;
    const int requestDeadlineMilliseconds;

    std::atomic<int> lastStatus { static_cast<int> (UpdateStatus::NotChecked) };

    // The request whose result is awaited; the worker's own may still be
    // winding down after a deadline.
    std::shared_ptr<Request> activeRequest;
    std::shared_ptr<Request> workerRequest;
    std::thread worker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace velqo::utilities
