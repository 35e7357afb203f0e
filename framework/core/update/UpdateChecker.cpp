#include "core/update/UpdateChecker.h"

#include "core/files/ErrorLog.h"
#include "core/processor/StateManager.h"
#include "core/update/UpdateServer.h"
#include "core/update/Version.h"

#include <array>
#include <mutex>

namespace velqo::utilities
{
namespace
{
constexpr int maxRedirects = 1;
constexpr int maxLoggedHeaders = 16;
constexpr int maxLoggedHeaderNameLength = 64;

/** Only the names: the values may carry cookies or other things that do not
    belong in a log file. */
juce::String joinHeaderNames (const juce::StringPairArray& headers)
{
    const auto& names = headers.getAllKeys();
    juce::StringArray logged;

    for (int i = 0; i < names.size() && i < maxLoggedHeaders; ++i)
        logged.add (names[i].trim().substring (0, maxLoggedHeaderNameLength));

    if (names.size() > maxLoggedHeaders)
        logged.add ("...");

    return logged.joinIntoString (", ");
}

juce::String makeProblemText (int statusCode, const juce::StringPairArray& headers)
{
    return "A problem occurred when trying to connect to update.\nStatus Code: " + juce::String (statusCode) + "\n"
           + joinHeaderNames (headers) + "\n";
}

/** The body as text; bytes that are not valid UTF-8 (a cut at the size limit,
    or no text at all) leave only the plain ASCII start, which is all a version
    needs. */
juce::String bodyToText (const char* data, int size)
{
    if (juce::CharPointer_UTF8::isValidString (data, size))
        return juce::String::fromUTF8 (data, size);

    int asciiLength = 0;
    while (asciiLength < size && static_cast<unsigned char> (data[asciiLength]) < 0x80 && data[asciiLength] != 0)
        ++asciiLength;

    return juce::String::fromUTF8 (data, asciiLength);
}

juce::String readCappedBody (juce::InputStream& stream)
{
    std::array<char, UpdateChecker::maxBodyBytes> buffer {};
    int total = 0;

    while (total < UpdateChecker::maxBodyBytes)
    {
        const auto read = stream.read (buffer.data() + total, UpdateChecker::maxBodyBytes - total);
        if (read <= 0)
            break;

        total += read;
    }

    return bodyToText (buffer.data(), total);
}
} // namespace

//==============================================================================
/** What the worker and the message thread share about one request: the stream
    while it exists, so that the message thread can cancel it. */
struct UpdateChecker::Request
{
    /** False when the request was cancelled before its stream existed. [worker] */
    bool attach (juce::WebInputStream& newStream)
    {
        const std::scoped_lock lock (mutex);
        if (cancelled)
            return false;

        stream = &newStream;
        return true;
    }

    /** [worker] */
    void detach()
    {
        const std::scoped_lock lock (mutex);
        stream = nullptr;
    }

    /** Makes a blocked connect or read return soon. [message thread] */
    void cancel()
    {
        const std::scoped_lock lock (mutex);
        cancelled = true;

        if (stream != nullptr)
            stream->cancel();
    }

    std::mutex mutex;
    juce::WebInputStream* stream = nullptr;
    bool cancelled = false;

    /** Set when the worker has nothing left to do but return. */
    std::atomic<bool> workerDone { false };
};

//==============================================================================
UpdateChecker::UpdateChecker (StateManager& manager,
                              juce::String product,
                              juce::String version,
                              int deadlineMilliseconds)
    : stateManager (manager),
      productName (std::move (product)),
      runningVersion (std::move (version)),
      requestDeadlineMilliseconds (std::max (1, deadlineMilliseconds))
{
}

UpdateChecker::~UpdateChecker()
{
    stopTimer();

    if (workerRequest != nullptr)
        workerRequest->cancel();

    if (worker.joinable())
        worker.join();
}

void UpdateChecker::scheduleCheckForUpdate()
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<UpdateChecker> (this)]
    {
        if (auto* checker = weakThis.get())
            checker->checkForUpdate();
    });
}

void UpdateChecker::checkForUpdate()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::String errorText;

    try
    {
        // A stored value that is no status must not stop every later check:
        // it counts as never checked, and this check overwrites it.
        try
        {
            lastStatus.exchange (static_cast<int> (stateManager.getLastUpdateStatus()));
        }
        catch (const std::runtime_error&)
        {
            lastStatus.exchange (static_cast<int> (UpdateStatus::NotChecked));
        }

        if (! stateManager.getAutomaticUpdateCheck())
            return;

        // A request already on its way reports to whichever callback is
        // installed when it ends.
        if (activeRequest != nullptr)
            return;

        if (! stateManager.isUpdateCheckDue())
            return;

        startRequest (juce::URL (makeVersionFileAddress (productName)));
    }
    catch (...)
    {
        errorText << "An unknown exception occurred when trying to update\n";
    }

    appendToLog (productName, updateErrorLogFileName, errorText);
}

void UpdateChecker::startRequest (const juce::URL& address)
{
    if (worker.joinable())
    {
        // The worker of a request that ran out of time is still winding down;
        // waiting for it here could stall the message thread.
        if (! workerRequest->workerDone.load())
            return;

        worker.join();
    }

    auto request = std::make_shared<Request>();

    worker = std::thread ([request, address, version = runningVersion, weakThis = juce::WeakReference<UpdateChecker> (this)]
    {
        const auto outcome = performRequest (*request, address, version);

        juce::MessageManager::callAsync ([weakThis, request, outcome]
        {
            if (auto* checker = weakThis.get())
                checker->finishCheck (request, outcome);
        });

        request->workerDone = true;
    });

    workerRequest = request;
    activeRequest = std::move (request);
    startTimer (requestDeadlineMilliseconds);
}

UpdateChecker::Outcome UpdateChecker::performRequest (Request& request, const juce::URL& address, const juce::String& version)
{
    Outcome outcome;

    try
    {
        juce::WebInputStream stream (address, false);
        stream.withConnectionTimeout (connectionTimeoutMilliseconds)
              .withNumRedirectsToFollow (maxRedirects);

        if (! request.attach (stream))
            return { UpdateStatus::CheckFailed, makeProblemText (0, {}) };

        const juce::ScopeGuard detach { [&request] { request.detach(); } };

        const auto connected = stream.connect (nullptr);
        const auto statusCode = stream.getStatusCode();

        if (connected && ! stream.isError() && statusCode == 200)
        {
            if (const auto remote = tryParseVersion (readCappedBody (stream)))
            {
                outcome.status = parseVersion (version) >= *remote ? UpdateStatus::UpToDate
                                                                   : UpdateStatus::UpdateAvailable;
            }
            else
            {
                outcome.status = UpdateStatus::CheckFailed;
                outcome.errorText << "The update server's answer does not start with a version number\n";
            }
        }
        else
        {
            outcome.status = UpdateStatus::CheckFailed;
            outcome.errorText << makeProblemText (statusCode, stream.getResponseHeaders());
        }
    }
    catch (const std::exception& e)
    {
        outcome.status = UpdateStatus::CheckFailed;
        outcome.errorText << "An exception occurred when trying to check for update\n" << e.what() << "\n";
    }
    catch (...)
    {
        outcome.status = UpdateStatus::CheckFailed;
        outcome.errorText << "An unknown exception occurred when trying to connect to update\n";
    }

    return outcome;
}

void UpdateChecker::timerCallback()
{
    stopTimer();

    if (activeRequest == nullptr)
        return;

    // The request counts as unanswered; its worker ends on its own and its
    // result, should one still come, is dropped.
    const auto request = activeRequest;
    request->cancel();
    finishCheck (request, { UpdateStatus::CheckFailed, makeProblemText (0, {}) });
}

void UpdateChecker::finishCheck (const std::shared_ptr<Request>& request, const Outcome& outcome)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (request == nullptr || request != activeRequest)
        return;

    activeRequest.reset();
    stopTimer();
    lastStatus.exchange (static_cast<int> (outcome.status));

    // The callback may take this checker with it, so nothing of it is used afterwards.
    const auto product = productName;
    auto errorText = outcome.errorText;

    // Shown before the settings file is written: each synced write can take
    // most of a second on a busy disk, and the deadline is about the answer.
    const juce::WeakReference<UpdateChecker> weakThis (this);
    try
    {
        if (onStatus)
        {
            const auto callback = onStatus;
            callback (outcome.status);
        }

        if (weakThis != nullptr)
        {
            stateManager.setLastUpdateStatus (outcome.status);
            stateManager.setLastUpdateCheck();
        }
    }
    catch (...)
    {
        errorText << "An unknown exception occurred when trying to update\n";
    }

    appendToLog (product, updateErrorLogFileName, errorText);
}
} // namespace velqo::utilities
