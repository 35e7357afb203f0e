/*
 * Runs the update checker against a small HTTP server on the local machine and checks what it
 * reports, what it stores in the settings file and what it writes to the log. A test builds a
 * server with a prepared answer, points the global address override at it, makes a checker and
 * then posts a check or starts one directly. Results arrive through the message loop, so the tests
 * keep it running until the callback has filled the list of reports or the running flag has
 * dropped. Override, settings file and log outlive the single objects, so the fixture resets them
 * before a test begins.
 */
#include "core/files/ApplicationData.h"
#include "core/files/ErrorLog.h"
#include "core/processor/StateManager.h"
#include "core/update/UpdateChecker.h"
#include "core/update/UpdateServer.h"

#include "core/processor/TestProduct.h"
#include "core/update/LocalHttpServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velqo::utilities
{
namespace
{
using test::LocalHttpServer;

// Picks the data folder and the requested path, so it has to agree with the request line expected
// below.
constexpr const char* productName = "TestProduct";
// Remote versions are compared with this one: 2023.5 and 2024.0 count as newer, 2022.9 does not.
constexpr const char* runningVersion = "2023.4";
constexpr const char* problemPrefix = "A problem occurred when trying to connect to update.\nStatus Code: ";

// Only differences between two readings mean anything. Stored check times are wall-clock times and
// are compared with currentTimeMillis instead.
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// The condition is never met, so the wait lasts until the time is up. Tests use it to show that
// something does not happen: messages already posted get their chance to run before the counts are
// checked.
void runMessageLoopFor (int milliseconds)
{
    velqo::test::waitFor ([] { return false; }, milliseconds);
}

LocalHttpServer::Response answer (std::string body, int statusCode = 200, juce::String reason = "OK")
{
    LocalHttpServer::Response response;
    response.statusCode = statusCode;
    response.reason = std::move (reason);
    response.body = std::move (body);
    return response;
}

// Changes nothing but the behaviour, so an endless server can still be given a valid version as
// its body.
LocalHttpServer::Response behaving (LocalHttpServer::Behaviour behaviour, std::string body = {})
{
    auto response = answer (std::move (body));
    response.behaviour = behaviour;
    return response;
}

/** A port on 127.0.0.1 where nothing listens. */
juce::String deadAddress()
{
    // Port 0 lets the system choose a free port. Once the socket is closed, a connection to that
    // port is normally refused.
    juce::StreamingSocket socket;
    if (! socket.createListener (0, "127.0.0.1"))
        return "http://127.0.0.1:1/";

    // Has to be read before close, since a closed socket has no bound port.
    const auto port = socket.getBoundPort();
    socket.close();
    return "http://127.0.0.1:" + juce::String (port) + "/";
}

//==============================================================================
/** A product with fresh settings and logs, a checker that records what it
    reports, and the update server pointed at 127.0.0.1. */
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto appData = getApplicationDataFolder (productName);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on
        // folder being set.
        ASSERT_TRUE (appData.has_value());
        folder = *appData;

        // Nothing here may reach the internet, not even by mistake.
        setUpdateServerAddressOverride (deadAddress());
        // Comes after folder is set, because it deletes files in there.
        resetProduct();
    }

    void TearDown() override
    {
        // The checker was built on the product's state manager, so it has to go before the
        // product.
        checker.reset();
        product.reset();
        // The override belongs to the whole process and would otherwise carry over into later
        // tests.
        setUpdateServerAddressOverride (std::nullopt);
    }

    /** Drops checker and product, the settings file and the log, then makes a new product. */
    void resetProduct (const juce::StringPairArray& storedSettings = {})
    {
        // The order matters. Both objects go before the files are deleted, so nothing they write
        // on their way out survives, and stored settings are written before the new product is
        // made, so it can find them when it starts.
        checker.reset();
        product.reset();
        settingsFile().deleteFile();
        logFile().deleteFile();
        reported.clear();

        // Without stored settings there is no file at all, as on a first run.
        if (storedSettings.size() > 0)
            writeSettings (storedSettings);

        product = std::make_unique<test::TestProduct>();
    }

    // Replaces any earlier checker. The callback writes into the fixture, so the checker must not
    // outlive it; TearDown sees to that. Tests pass a short deadline such as 300 to make a request
    // end early, and false to leave onStatus unset.
    UpdateChecker& makeChecker (int deadline = UpdateChecker::defaultRequestDeadlineMilliseconds, bool withCallback = true)
    {
        checker = std::make_unique<UpdateChecker> (product->getStateManager(), productName, runningVersion, deadline);

        if (withCallback)
            checker->onStatus = [this] (UpdateStatus status)
            {
                reported.push_back (status);
                reportedAt = nowMs();
            };

        return *checker;
    }

    // A failed assertion leaves this helper but not the calling test, and the override then stays
    // as it was. The server has to live until the check is over.
    void serveFrom (const LocalHttpServer& server)
    {
        ASSERT_TRUE (server.isListening());
        setUpdateServerAddressOverride (server.getAddress());
    }

    /** Posts a check as an editor does and waits for its report. */
    bool runScheduledCheck (int timeoutMilliseconds = 8000)
    {
        // Counting, rather than testing for an empty list, makes a later check wait for its own
        // report: with one entry before, it waits for the second.
        const auto before = reported.size();
        checker->scheduleCheckForUpdate();
        return velqo::test::waitFor ([&] { return reported.size() > before; }, timeoutMilliseconds);
    }

    // Serves the tests in which no callback signals the end. It is true at once when nothing runs,
    // so it belongs after checkForUpdate, which starts the request directly, and not after a check
    // that is only posted.
    bool waitForRequestEnd (int timeoutMilliseconds = 8000)
    {
        return velqo::test::waitFor ([&] { return ! checker->isCheckRunning(); }, timeoutMilliseconds);
    }

    juce::File settingsFile() const { return folder.getChildFile (StateManager::settingsFileName); }
    juce::File logFile() const { return folder.getChildFile (updateErrorLogFileName); }

    void writeSettings (const juce::StringPairArray& attributes) const
    {
        juce::XmlElement settings ("globalSettings");
        for (int i = 0; i < attributes.size(); ++i)
            settings.setAttribute (attributes.getAllKeys()[i], attributes.getAllValues()[i]);

        // The file needs its folder, which may not exist yet; createDirectory also succeeds when
        // it does.
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (settings.writeTo (settingsFile()));
    }

    /** An attribute of the settings file as stored, or nothing. */
    std::optional<juce::String> stored (const char* name) const
    {
        // Parsed anew at each call, so it shows what has reached the disk and not what the product
        // holds in memory. A missing or malformed file gives null and counts as nothing stored.
        const auto xml = juce::parseXML (settingsFile());
        if (xml == nullptr || ! xml->hasAttribute (name))
            return std::nullopt;

        return xml->getStringAttribute (name);
    }

    // Keeps a missing status apart from a stored 0, which a plain int could not do.
    std::optional<int> storedStatus() const
    {
        if (const auto text = stored ("lastUpdateStatus"))
            return text->getIntValue();

        return std::nullopt;
    }

    // A missing time reads as 0, so tests take 0 as "never checked". Milliseconds since 1970 need
    // 64 bits.
    juce::int64 storedCheckTime() const { return stored ("lastUpdateCheck").value_or ("0").getLargeIntValue(); }

    /** The log holds exactly one entry: time digits, a line feed, the message, a line feed. */
    void expectSingleLogEntry (const juce::String& message) const
    {
        ASSERT_TRUE (logFile().existsAsFile());
        const auto content = logFile().loadFileAsString();
        const auto firstBreak = content.indexOfChar ('\n');
        // The index is -1 without a line feed and 0 when the first line is empty. Both must fail
        // here, because containsOnly accepts an empty string.
        ASSERT_GT (firstBreak, 0);
        EXPECT_TRUE (content.substring (0, firstBreak).containsOnly ("0123456789"));
        // Comparing the whole rest rules out a second entry. A message that itself ends in a line
        // feed is followed by another one, so "x\n" is expected as "x\n\n".
        EXPECT_EQ (content.substring (firstBreak + 1), message + "\n");
    }

    juce::File folder;
    // Declared before the checker, so it is destroyed after it even if TearDown has not run.
    std::unique_ptr<test::TestProduct> product;
    std::unique_ptr<UpdateChecker> checker;
    // Holds the statuses in the order of their arrival. Comparing the whole vector also shows that
    // nothing was reported twice.
    std::vector<UpdateStatus> reported;
    // Has a meaning only once reported has an entry; resetProduct does not set it back.
    double reportedAt = 0.0;
};

//==============================================================================
struct RemoteVersionCase
{
    // Becomes part of the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    const char* body;
    UpdateStatus expected;
};

// googletest finds this function through the argument's type. Without it a failing case would be
// printed as raw bytes.
void PrintTo (const RemoteVersionCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the fixture, so each case runs with its own product, server and checker.
class RemoteVersion : public UpdateCheck,
                      public ::testing::WithParamInterface<RemoteVersionCase>
{
};

TEST_P (RemoteVersion, IsComparedWithTheRunningRelease)
{
    LocalHttpServer server (answer (GetParam().body));
    serveFrom (server);
    makeChecker();

    // The stored check time has to lie between the two wall-clock readings, which also pins its
    // unit to milliseconds.
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (runScheduledCheck());
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_EQ (reported, std::vector<UpdateStatus> { GetParam().expected });
    EXPECT_EQ (checker->getStatus(), GetParam().expected);
    EXPECT_EQ (storedStatus(), static_cast<int> (GetParam().expected));
    EXPECT_GE (storedCheckTime(), before);
    EXPECT_LE (storedCheckTime(), after);
    EXPECT_FALSE (logFile().exists()) << "a successful check logs nothing";
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (server.getLastRequestLine(), "GET /TestProduct.version HTTP/1.1");
}

// The part behind the dot is a whole number: 2023.10 is newer than 2023.4, though it would be
// smaller as a decimal fraction. An older version on the server counts as up to date, and text
// behind the number is ignored, so "2023.3 beta" reads as 2023.3.
INSTANTIATE_TEST_SUITE_P (NewerSameOlder,
                          RemoteVersion,
                          ::testing::Values (RemoteVersionCase { "Same", "2023.4", UpdateStatus::UpToDate },
                                             RemoteVersionCase { "NextRelease", "2023.5", UpdateStatus::UpdateAvailable },
                                             RemoteVersionCase { "NextYear", "2024.0", UpdateStatus::UpdateAvailable },
                                             RemoteVersionCase { "LastYear", "2022.9", UpdateStatus::UpToDate },
                                             RemoteVersionCase { "TwoDigitRelease", "2023.10\n", UpdateStatus::UpdateAvailable },
                                             RemoteVersionCase { "OlderWithTrailingText", "2023.3 beta\r\n", UpdateStatus::UpToDate }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (UpdateCheck, NotFoundLogsStatusAndHeaderNamesOnly)
{
    // JUCE's curl stream drops the first header of an answer, as real servers
    // send more than two, so does this one.
    auto response = answer ("missing", 404, "Not Found");
    response.headers = { { "Content-Type", "text/plain" }, { "X-First", "secret-value-one" }, { "X-Second", "secret-value-two" } };
    LocalHttpServer server (response);
    serveFrom (server);
    makeChecker();

    ASSERT_TRUE (runScheduledCheck());

    EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::CheckFailed });
    EXPECT_EQ (storedStatus(), static_cast<int> (UpdateStatus::CheckFailed));
    EXPECT_GT (storedCheckTime(), 0) << "a failed check counts as a check";
    const auto log = logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("\n" + juce::String (problemPrefix) + "404\n")) << log;
    // Only the end is compared, so this holds whether or not the first header's name is logged.
    EXPECT_TRUE (log.endsWith ("X-First, X-Second\n\n")) << log;
    EXPECT_FALSE (log.contains ("secret-value")) << "header values stay out of the log";
}

TEST_F (UpdateCheck, AnswerThatIsNoVersionFails)
{
    // None of these starts with a number, though three contain 2024.1, so a search through the
    // text would wrongly find an update. The last literal is split because the hex escape would
    // otherwise swallow the digits of 2024.
    for (const auto* body : { "<html>2024.1</html>", "", "version 2024.1", "\xff\xfe" "2024.1" })
    {
        SCOPED_TRACE (body);
        // Needed in each round: the check before stored its time, so another one within a day
        // would be skipped and the wait would run out. The log would also keep the earlier entry.
        resetProduct();
        LocalHttpServer server (answer (body));
        serveFrom (server);
        makeChecker();

        ASSERT_TRUE (runScheduledCheck());

        EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::CheckFailed });
        EXPECT_EQ (storedStatus(), static_cast<int> (UpdateStatus::CheckFailed));
        expectSingleLogEntry ("The update server's answer does not start with a version number\n");
    }
}

TEST_F (UpdateCheck, OnlyTheFirstKilobyteOfTheAnswerIsRead)
{
    {
        // A version behind a kilobyte of blanks is never seen.
        LocalHttpServer server (answer (std::string (2000, ' ') + "2024.1"));
        serveFrom (server);
        makeChecker();
        ASSERT_TRUE (runScheduledCheck());
        // The parser skips leading blanks, so a full read would have found 2024.1. The failure
        // comes from the cut alone.
        EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::CheckFailed });
    }

    {
        // A server that never stops sending does not keep the check waiting.
        resetProduct();
        LocalHttpServer server (behaving (LocalHttpServer::Behaviour::endless, "2024.1\n"));
        serveFrom (server);
        makeChecker();

        const auto start = nowMs();
        ASSERT_TRUE (runScheduledCheck());
        EXPECT_LT (nowMs() - start, 2000.0);
        // Success without a log entry shows that reading stopped at its limit and was not cut off
        // as an error.
        EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::UpdateAvailable });
        EXPECT_FALSE (logFile().exists());
    }
}

TEST_F (UpdateCheck, UnreachableServerFailsWithStatusZero)
{
    setUpdateServerAddressOverride (deadAddress());
    makeChecker();

    ASSERT_TRUE (runScheduledCheck());

    EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::CheckFailed });
    EXPECT_EQ (storedStatus(), static_cast<int> (UpdateStatus::CheckFailed));
    // Status 0 means that no HTTP answer arrived. With no headers to name, the line behind the
    // code is empty.
    expectSingleLogEntry (juce::String (problemPrefix) + "0\n\n");
}

//==============================================================================
struct TickCounter final : juce::Timer
{
    // Called on the message thread, so the count stands still while something blocks that thread.
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

TEST_F (UpdateCheck, ServerThatNeverAnswersEndsAtTheDeadlineWithoutBlockingTheMessageThread)
{
    LocalHttpServer server (behaving (LocalHttpServer::Behaviour::silent));
    serveFrom (server);
    makeChecker (300);

    TickCounter counter;
    // One tick in 10 ms makes about 30 before the deadline of 300 ms; asking for 10 leaves room on
    // a busy machine.
    counter.startTimer (10);

    const auto start = nowMs();
    // Called directly and not posted, so its own duration can be measured and the request is under
    // way when it returns.
    checker->checkForUpdate();
    EXPECT_LT (nowMs() - start, 200.0) << "the request must not run on the message thread";
    EXPECT_TRUE (checker->isCheckRunning());

    ASSERT_TRUE (velqo::test::waitFor ([&] { return ! reported.empty(); }, 5000));
    const auto elapsed = reportedAt - start;
    counter.stopTimer();

    // The connection's own time-out is a second; the deadline comes first.
    // Timed at the answer: the settings written after it go to the disk.
    EXPECT_LT (elapsed, 900.0);
    EXPECT_GE (counter.ticks, 10) << "the message thread kept running";
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::CheckFailed });
    EXPECT_EQ (storedStatus(), static_cast<int> (UpdateStatus::CheckFailed));
    expectSingleLogEntry (juce::String (problemPrefix) + "0\n\n");
}

TEST_F (UpdateCheck, ServerThatNeverAnswersEndsWithinTheDefaultDeadline)
{
    LocalHttpServer server (behaving (LocalHttpServer::Behaviour::silent));
    serveFrom (server);
    makeChecker();

    const auto start = nowMs();
    // The wait outlasts the limit checked next, so a report that comes 1000 ms late still arrives
    // and fails on its time.
    ASSERT_TRUE (runScheduledCheck (UpdateChecker::defaultRequestDeadlineMilliseconds + 2000));
    EXPECT_LT (nowMs() - start, UpdateChecker::defaultRequestDeadlineMilliseconds + 500.0);
    EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::CheckFailed });
    EXPECT_TRUE (logFile().loadFileAsString().contains (juce::String (problemPrefix) + "0\n"));
}

//==============================================================================
TEST_F (UpdateCheck, SwitchedOffMakesNoRequestAndStoresNothing)
{
    juce::StringPairArray settings;
    settings.set ("automaticUpdateCheck", "0");
    // UpdateAvailable is stored as 2.
    settings.set ("lastUpdateStatus", "2");
    resetProduct (settings);

    LocalHttpServer server (answer ("2024.1"));
    serveFrom (server);
    makeChecker();
    // Read after the checker is made, so anything written while product and checker start is not
    // blamed on the check.
    const auto storedBefore = settingsFile().loadFileAsString();

    checker->scheduleCheckForUpdate();
    runMessageLoopFor (300);

    EXPECT_EQ (server.getNumRequests(), 0);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (checker->getStatus(), UpdateStatus::UpdateAvailable) << "the stored status is still taken";
    EXPECT_EQ (settingsFile().loadFileAsString(), storedBefore);
    EXPECT_FALSE (logFile().exists());
}

TEST_F (UpdateCheck, SecondCheckWithinADayMakesNoRequestInAnyInstance)
{
    LocalHttpServer server (answer ("2024.1"));
    serveFrom (server);
    makeChecker();
    ASSERT_TRUE (runScheduledCheck());
    // Skipped checks must not move this time forward, or the next real check would be put off
    // again and again.
    const auto checkedAt = storedCheckTime();

    checker->scheduleCheckForUpdate();
    runMessageLoopFor (300);

    // Another instance shares the schedule through the settings file.
    test::TestProduct otherProduct;
    UpdateChecker otherChecker (otherProduct.getStateManager(), productName, runningVersion);
    std::vector<UpdateStatus> otherReported;
    otherChecker.onStatus = [&] (UpdateStatus status) { otherReported.push_back (status); };
    otherChecker.scheduleCheckForUpdate();
    runMessageLoopFor (300);

    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (reported.size(), 1u);
    EXPECT_TRUE (otherReported.empty());
    // Comes from the shared settings, as this checker made no request of its own.
    EXPECT_EQ (otherChecker.getStatus(), UpdateStatus::UpdateAvailable);
    EXPECT_EQ (storedCheckTime(), checkedAt);
}

TEST_F (UpdateCheck, ChecksPostedTogetherMakeOneRequest)
{
    LocalHttpServer server (answer ("2024.1"));
    serveFrom (server);
    makeChecker();

    // Both are posted before the message loop runs, so the second may be handled while the first
    // request is still open and no check time is stored yet. The running check itself then has to
    // hold it back.
    checker->scheduleCheckForUpdate();
    checker->scheduleCheckForUpdate();
    ASSERT_TRUE (velqo::test::waitFor ([&] { return ! reported.empty(); }, 8000));
    // A second request could come late, so the loop runs on after the first report.
    runMessageLoopFor (200);

    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (reported, std::vector<UpdateStatus> { UpdateStatus::UpdateAvailable });
}

TEST_F (UpdateCheck, StoresItsResultWithoutACallback)
{
    LocalHttpServer server (answer ("2024.1"));
    serveFrom (server);
    makeChecker (UpdateChecker::defaultRequestDeadlineMilliseconds, false);

    checker->checkForUpdate();
    ASSERT_TRUE (waitForRequestEnd());

    // Nothing is waited for in between: status and file must be up to date by the time the running
    // flag drops.
    EXPECT_EQ (checker->getStatus(), UpdateStatus::UpdateAvailable);
    EXPECT_EQ (storedStatus(), static_cast<int> (UpdateStatus::UpdateAvailable));
    EXPECT_GT (storedCheckTime(), 0);
}

TEST_F (UpdateCheck, ClearedCallbackIsNotCalled)
{
    // The silent server keeps the request open until the deadline of 300 ms, which leaves time to
    // clear the callback.
    LocalHttpServer server (behaving (LocalHttpServer::Behaviour::silent));
    serveFrom (server);
    makeChecker (300);

    checker->checkForUpdate();
    ASSERT_TRUE (checker->isCheckRunning());
    checker->clearOnStatus(); // the editor closes while the request runs
    ASSERT_TRUE (waitForRequestEnd());

    EXPECT_TRUE (reported.empty());
    // Clearing the callback silences the report, not the check, so the failure is still stored.
    EXPECT_EQ (storedStatus(), static_cast<int> (UpdateStatus::CheckFailed));
}

//==============================================================================
TEST_F (UpdateCheck, CheckerGoneBeforeItsPostedCheckRunsDoesNothing)
{
    LocalHttpServer server (answer ("2024.1"));
    serveFrom (server);
    makeChecker();

    checker->scheduleCheckForUpdate();
    // The posted check is still in the queue here. When its turn comes it must notice that the
    // checker is gone and not touch it.
    checker.reset();
    runMessageLoopFor (300);

    EXPECT_EQ (server.getNumRequests(), 0);
    EXPECT_TRUE (reported.empty());
    // A settings file may exist for other reasons, so a missing attribute and a stored 0 both pass
    // as "no check".
    EXPECT_FALSE (stored ("lastUpdateCheck").has_value() && storedCheckTime() > 0);
    EXPECT_FALSE (logFile().exists());
}

TEST_F (UpdateCheck, CheckerGoneWhileItsRequestRunsEndsPromptlyAndReportsNothing)
{
    LocalHttpServer server (behaving (LocalHttpServer::Behaviour::silent));
    serveFrom (server);
    makeChecker();

    checker->checkForUpdate();
    // Waits until the server has seen the request, so the destructor meets one that is really open
    // and not one still starting.
    ASSERT_TRUE (velqo::test::waitFor ([&] { return server.getNumRequests() == 1; }, 3000));

    const auto start = nowMs();
    checker.reset();
    EXPECT_LT (nowMs() - start, 2000.0);

    // Gives a result posted just before the end its chance to arrive; none may reach the fixture.
    runMessageLoopFor (300);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (storedCheckTime(), 0);
    EXPECT_FALSE (logFile().exists());
}

TEST_F (UpdateCheck, StoredStatusThatIsNoStatusIsReplacedByTheNextCheck)
{
    juce::StringPairArray settings;
    // No check time is stored beside it, so the next check is due at once.
    settings.set ("lastUpdateStatus", "7");
    resetProduct (settings);

    LocalHttpServer server (answer ("2024.1"));
    serveFrom (server);
    makeChecker();

    checker->scheduleCheckForUpdate();
    ASSERT_TRUE (velqo::test::waitFor ([&] { return ! reported.empty(); }, 3000));

    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (checker->getStatus(), UpdateStatus::UpdateAvailable);
    // Written as a plain number to pin the value used in the file, which the enum's name would
    // hide.
    EXPECT_EQ (storedStatus(), 2);
    EXPECT_FALSE (logFile().exists());
}
} // namespace
} // namespace velqo::utilities
