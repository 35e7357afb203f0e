/*
 * Drives the manager that grants, changes and takes back a delay's memory, with fake services that
 * count allocations and waits. A request suspends audio while it tries the full length in passes,
 * and reports the old and the new length to a change function. MemoryRig records both callbacks
 * under one lock, since some tests call from several threads. The change function is also where
 * curves get rescaled, so that their points keep their times in seconds when the maximum moves.
 * The last tests send a memory warning through a whole product and read the machine's memory size.
 */
#include "QuillotTestSupport.h"

#include "quillot/DelayMemory.h"
#include "quillot/PhysicalMemory.h"
#include "quillot/SpectralDelay.h"

#include "common/PassThroughProduct.h"
#include "core/files/ApplicationData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using velqo::DelayCurves;
using velqo::DelayCurveTimes;
using velqo::DelayMemory;
using velqo::dsp::fd::fx::curveValueToDelayTime;
using velqo::dsp::fd::fx::delayTimeToCurveValue;
using velqo::dsp::fd::fx::DelayMemoryServices;
using velqo::dsp::fd::fx::SpectralDelay;
using velqo::test::FakeMemoryServices;
using velqo::test::SpectralRig;

namespace
{
// A low sample rate keeps the real memory behind the fake small: 2 s is 33 rows.
constexpr double testSampleRate = 1000.0;
// Expected allocation counts are passes times this, so a delay split into more blocks needs a
// change here and not in the cases.
constexpr int buffersPerPass = 1;

// Sized for testSampleRate, so the result can be compared only with a rig that runs at that rate.
std::size_t bytesFor (float seconds)
{
    return SpectralDelay::getBytesFor (testSampleRate, seconds);
}

/** A delay with its memory manager and a record of what the manager did. */
class MemoryRig
{
public:
    // Gets the length before the change and the one granted, 0 standing for no memory. The lock is
    // needed because the change runs on the thread that made the request.
    MemoryRig()
    {
        memory.setChangeFunction ([this] (float previous, float granted) {
            const std::scoped_lock lock (recordMutex);
            changes.emplace_back (previous, granted);
        });
    }

    // Hands out a copy made under the lock, so a test can compare it while another thread still
    // appends.
    std::vector<bool> getSuspends()
    {
        const std::scoped_lock lock (recordMutex);
        return suspends;
    }

    std::vector<std::pair<float, float>> getChanges()
    {
        const std::scoped_lock lock (recordMutex);
        return changes;
    }

    // The order of these members matters. The delay is built from the rig and the services, and
    // the manager from the delay and a callback that uses the mutex and the record. Members are
    // destroyed in reverse, so the manager goes first, while all it refers to still exists.
    SpectralRig rig { testSampleRate, 1, false };
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };

    std::mutex recordMutex;
    std::vector<bool> suspends;
    std::vector<std::pair<float, float>> changes;

    DelayMemory memory { delay, [this] (bool suspend) {
                            const std::scoped_lock lock (recordMutex);
                            suspends.push_back (suspend);
                        } };
};

//==============================================================================
struct ProbeCase
{
    float request;
    // One pass for each half second begun: 1.5 / 0.5 = 3, and 0.3 s still takes 1.
    int passes;
};

void PrintTo (const ProbeCase& c, std::ostream* os) { *os << c.request << " s"; }

class ProbeLoop : public ::testing::TestWithParam<ProbeCase>
{
};

TEST_P (ProbeLoop, AllocatesTheWholeLengthOncePerHalfSecond)
{
    const auto& param = GetParam();
    MemoryRig rig;

    EXPECT_EQ (rig.memory.setMaxDelayTime (param.request), param.request);

    // Every pass allocates the whole length in one block and waits 100 ms.
    EXPECT_EQ (rig.services.allocations.load(), param.passes * buffersPerPass);
    // The fake adds up the waits, so four passes of 100 ms are seen as 400 ms in
    // waitedMilliseconds.
    EXPECT_EQ (rig.services.waits.load(), param.passes);
    EXPECT_EQ (rig.services.waitedMilliseconds.load(), param.passes * 100);
    EXPECT_EQ (rig.services.largestRequest.load(), bytesFor (param.request));
    EXPECT_TRUE (rig.memory.hasReleasableMemory());
    EXPECT_EQ (rig.memory.getMaxDelayTime(), param.request);
    // One pair spans all the passes; audio does not come back between them.
    EXPECT_EQ (rig.getSuspends(), (std::vector<bool> { true, false }));
    // The change is reported once with its final result, not once for each pass.
    EXPECT_EQ (rig.getChanges(), (std::vector<std::pair<float, float>> { { 0.0f, param.request } }));

    // The same length again is allocated anew.
    EXPECT_EQ (rig.memory.setMaxDelayTime (param.request), param.request);
    // The counter runs on from the first request, hence twice the passes. A shortcut for an
    // unchanged length would leave it where it was.
    EXPECT_EQ (rig.services.allocations.load(), 2 * param.passes * buffersPerPass);
}

// Test names have to differ, and two cases take one pass. The length in tenths separates them:
// Passes1For5Tenths and Passes1For3Tenths.
INSTANTIATE_TEST_SUITE_P (DelayMemory, ProbeLoop,
                          ::testing::Values (ProbeCase { 0.5f, 1 }, ProbeCase { 0.3f, 1 }, ProbeCase { 1.0f, 2 },
                                             ProbeCase { 1.5f, 3 }, ProbeCase { 2.0f, 4 }),
                          [] (const auto& testCase) { return "Passes" + std::to_string (testCase.param.passes) + "For"
                                                             + std::to_string (juce::roundToInt (testCase.param.request * 10.0f)) + "Tenths"; });

TEST (DelayMemoryServices, TheDefaultClockWaitsTheWholeTime)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    DelayMemoryServices::getDefault().wait (100);
    // This one uses the real services and truly waits; 1 ms of slack is left between the wait and
    // the clock that measures it.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 99.0);
}

//==============================================================================
struct LengthCase
{
    const char* name;
    float configured;
    float granted;
};

void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.name; }

// Finite lengths above the maximum are cut to 2 s, but an infinite one is refused like a negative
// one or NaN and gives 0.
class OutsideLengths : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (OutsideLengths, NeverReachAnAllocation)
{
    const auto& param = GetParam();
    MemoryRig rig;

    EXPECT_EQ (rig.memory.setMaxDelayTime (param.configured), param.granted);
    EXPECT_EQ (rig.memory.getMaxDelayTime(), param.granted);
    // Holds for 1.0e9 s too: the length is limited before it is turned into a size to ask for.
    EXPECT_LE (rig.services.largestRequest.load(), bytesFor (2.0f));

    if (param.granted == 0.0f)
    {
        EXPECT_EQ (rig.services.allocations.load(), 0);
    }

    // The host's preparation takes the same road.
    MemoryRig prepared;
    // A rig of its own, so that its counters and its record start empty. Unlike setMaxDelayTime,
    // prepare does not call the suspend callback.
    EXPECT_EQ (prepared.memory.prepare (param.configured), param.granted);
    EXPECT_TRUE (prepared.getSuspends().empty());
    EXPECT_LE (prepared.services.largestRequest.load(), bytesFor (2.0f));
}

INSTANTIATE_TEST_SUITE_P (
    DelayMemory, OutsideLengths,
    ::testing::Values (LengthCase { "Negative", -1.0f, 0.0f },
                       LengthCase { "NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f },
                       LengthCase { "Infinite", std::numeric_limits<float>::infinity(), 0.0f },
                       LengthCase { "MinusInfinite", -std::numeric_limits<float>::infinity(), 0.0f },
                       LengthCase { "Huge", 1.0e9f, 2.0f },
                       LengthCase { "AboveTwoSeconds", 3.0f, 2.0f },
                       LengthCase { "Zero", 0.0f, 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct FailureCase
{
    const char* name;
    // Counted from the request under test, starting at 1, and not from the start of the rig.
    int failAtAllocation;
    bool throws;
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedAllocation : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P (FailedAllocation, IsReportedAsNoMemory)
{
    const auto& param = GetParam();
    MemoryRig rig;
    ASSERT_EQ (rig.memory.setMaxDelayTime (0.5f), 0.5f);

    // The fake counts over its whole life, and the 0.5 s request above has used one allocation.
    // For "LastPassThrows" this gives 1 + 4 = 5, the fourth pass of the 2 s request.
    rig.services.failAtAllocation = rig.services.allocations.load() + param.failAtAllocation;
    rig.services.throwOnFailure = param.throws;

    // One failed pass fails the request, even if the passes before it succeeded, and the 0.5 s
    // held before do not come back.
    EXPECT_EQ (rig.memory.setMaxDelayTime (2.0f), 0.0f);
    EXPECT_EQ (rig.memory.getMaxDelayTime(), 0.0f);
    EXPECT_FALSE (rig.memory.hasReleasableMemory());
    EXPECT_EQ (rig.delay.getAllocatedBytes(), 0u);
    EXPECT_EQ (rig.delay.getRingLength(), 0);
    // The old length reported is the last one granted, so curves can still be read against 0.5 s.
    EXPECT_EQ (rig.getChanges().back(), (std::pair<float, float> { 0.5f, 0.0f }));
    // A failure, thrown or not, must still resume audio, or the product would stay silent.
    EXPECT_EQ (rig.getSuspends(), (std::vector<bool> { true, false, true, false }));

    // Nothing to give back to a memory warning now.
    EXPECT_FALSE (rig.memory.releaseMemory());
}

INSTANTIATE_TEST_SUITE_P (DelayMemory, FailedAllocation,
                          ::testing::Values (FailureCase { "FirstPassRefused", 1, false },
                                             FailureCase { "FirstPassThrows", 1, true },
                                             FailureCase { "SecondPassRefused", 2, false },
                                             FailureCase { "LastPassThrows", 4, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (DelayMemory, ReleaseGivesTheMemoryBackAndLetsItBeTakenAgain)
{
    MemoryRig rig;
    ASSERT_EQ (rig.memory.setMaxDelayTime (1.0f), 1.0f);

    EXPECT_TRUE (rig.memory.releaseMemory());
    EXPECT_FALSE (rig.memory.hasReleasableMemory());
    EXPECT_EQ (rig.memory.getMaxDelayTime(), 0.0f);
    EXPECT_EQ (rig.delay.getAllocatedBytes(), 0u);
    // The flag that stops an allocation is cleared again by the time the release returns.
    EXPECT_FALSE (rig.memory.getAbortFlag().load());
    EXPECT_EQ (rig.getChanges().back(), (std::pair<float, float> { 1.0f, 0.0f }));

    // The result tells whether there was something to give back.
    EXPECT_FALSE (rig.memory.releaseMemory());

    // The warning's flag does not stop the next request.
    EXPECT_EQ (rig.memory.setMaxDelayTime (0.5f), 0.5f);
    EXPECT_TRUE (rig.memory.hasReleasableMemory());
    // Four pairs for four calls: the second release suspends and resumes too, although it frees
    // nothing.
    EXPECT_EQ (rig.getSuspends(), (std::vector<bool> { true, false, true, false, true, false, true, false }));
}

//==============================================================================
/** An allocator whose passes take real time, so that a warning can come in mid-way. */
class SlowAllocation : public ::testing::Test
{
protected:
    // Each pass now lasts at least 40 ms, so a request for 2 s with its four passes leaves some
    // 160 ms in which to interrupt it.
    SlowAllocation()
    {
        rig.services.onWait = [] { std::this_thread::sleep_for (std::chrono::milliseconds (40)); };
    }

    // Polls once a millisecond and gives up after 10 s, so that a condition that never comes fails
    // the test and does not hang it. The assertion leaves just this helper; the calling test runs
    // on.
    void waitUntil (const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ASSERT_TRUE (condition());
    }

    MemoryRig rig;
};

TEST_F (SlowAllocation, AWarningStopsAnAllocationInProgressForGood)
{
    // A future from std::async waits in its destructor, so the thread cannot outlive the fixture's
    // rig, even when an assertion ends the test early.
    auto allocation = std::async (std::launch::async, [this] { return rig.memory.setMaxDelayTime (2.0f); });
    // Memory being there shows that the first pass has allocated, so the warning meets a request
    // in progress and not one still to start.
    waitUntil ([this] { return rig.delay.hasMemory(); });

    auto warning = std::async (std::launch::async, [this] { return rig.memory.releaseMemory(); });

    EXPECT_EQ (allocation.get(), 0.0f);
    // Memory that belongs to an unfinished request counts as given back.
    EXPECT_TRUE (warning.get());

    // Stopped after the pass it was in, not after four.
    EXPECT_LE (rig.services.waits.load(), 2);
    EXPECT_FALSE (rig.delay.hasMemory());
    EXPECT_EQ (rig.memory.getMaxDelayTime(), 0.0f);
    EXPECT_FALSE (rig.memory.getAbortFlag().load());

    // Audio stayed suspended from the first change to the end of the last.
    EXPECT_EQ (rig.getSuspends(), (std::vector<bool> { true, false }));
    // The count rises with each change that is under way or waiting. The callback runs when it
    // leaves 0 and when it returns to 0, which is why two overlapping calls leave a single pair.
    EXPECT_EQ (rig.memory.getSuspendCount(), 0);
    EXPECT_EQ (rig.getChanges().back().second, 0.0f);

    // The hook can be replaced because both futures have been collected, so no other thread is in
    // a wait. The request that follows is new, and the earlier warning has no hold on it.
    rig.services.onWait = nullptr;
    EXPECT_EQ (rig.memory.setMaxDelayTime (0.5f), 0.5f);
}

TEST_F (SlowAllocation, ARequestMadeBeforeTheWarningCannotTakeTheMemoryBack)
{
    auto first = std::async (std::launch::async, [this] { return rig.memory.setMaxDelayTime (2.0f); });
    waitUntil ([this] { return rig.delay.hasMemory(); });

    // Made before the warning, it waits for the first change to finish.
    auto second = std::async (std::launch::async, [this] { return rig.memory.setMaxDelayTime (1.5f); });
    // A count of 2 shows that the second request is registered. Without this wait the warning
    // could come first, and the second request would then be a new one that may be granted.
    waitUntil ([this] { return rig.memory.getSuspendCount() == 2; });

    EXPECT_TRUE (rig.memory.releaseMemory());
    // Waits for the first request to end and leaves its result open.
    first.get();
    // Its turn comes after the first change, with the warning already made; a grant here would
    // undo the release.
    EXPECT_EQ (second.get(), 0.0f);

    EXPECT_FALSE (rig.delay.hasMemory());
    EXPECT_EQ (rig.memory.getMaxDelayTime(), 0.0f);
    // Three overlapping calls, yet one pair: the count does not touch 0 between them.
    EXPECT_EQ (rig.getSuspends(), (std::vector<bool> { true, false }));
    EXPECT_EQ (rig.getChanges().back().second, 0.0f);
}

//==============================================================================
velqo::utilities::Curve makeCurve (std::initializer_list<juce::Point<float>> points)
{
    velqo::utilities::Curve curve;
    for (const auto& point : points)
        curve.push_back (point);
    return curve;
}

// Four curves that cover the top, the bottom, values between them and a flat line. Tests call this
// again to get an untouched copy to compare with.
DelayCurves makeCurves()
{
    return { makeCurve ({ { 0.0f, 0.5f }, { 0.4f, 0.9f }, { 1.0f, 0.1f } }), makeCurve ({ { 0.0f, 1.0f }, { 1.0f, 0.0f } }),
             makeCurve ({ { 0.0f, 0.25f }, { 1.0f, 0.25f } }), makeCurve ({ { 0.0f, 0.0f }, { 1.0f, 0.75f } }) };
}

// Compares in seconds, because the same y stands for another time under another maximum. Positions
// must match exactly, while times may differ by the rounding of a conversion there and back.
void expectSameTimes (const DelayCurves& actual, const DelayCurves& expected, float maxDelay)
{
    for (size_t i = 0; i < actual.size(); ++i)
    {
        ASSERT_EQ (actual[i].size(), expected[i].size());

        for (size_t p = 0; p < actual[i].size(); ++p)
        {
            EXPECT_EQ (actual[i][p].x, expected[i][p].x);
            EXPECT_NEAR (curveValueToDelayTime (actual[i][p].y, maxDelay), curveValueToDelayTime (expected[i][p].y, maxDelay), 2.0e-6f)
                << "curve " << i << " point " << p;
        }
    }
}

TEST (DelayCurveTimes, KeepTheTimesAcrossAChangeOfMaximum)
{
    DelayCurveTimes times;
    auto curves = makeCurves();

    EXPECT_TRUE (times.rescale (curves, 2.0f, 1.0f));

    // 0.5 at 2 s is 0.27305 s, the same time at 1 s.
    EXPECT_NEAR (curveValueToDelayTime (curves[0][0].y, 1.0f), 0.273054f, 1.0e-6f);
    EXPECT_EQ (curves[1][0].y, 1.0f); // 2 s does not fit into 1 s: the top

    // A time that fitted under the smaller maximum survives the way back, here to within 1.0e-5.
    EXPECT_TRUE (times.rescale (curves, 1.0f, 2.0f));
    EXPECT_NEAR (curves[0][0].y, 0.5f, 1.0e-5f);
}

TEST (DelayCurveTimes, NoMemoryLeavesTheCurvesAndMemoryBringsTheTimesBack)
{
    DelayCurveTimes times;
    auto curves = makeCurves();
    const auto original = curves;

    // With a new maximum of 0 there is no scale to convert to. The curves stay as drawn, false
    // says so, and their times are kept inside the object.
    EXPECT_FALSE (times.rescale (curves, 2.0f, 0.0f));
    EXPECT_EQ (curves, original);
    EXPECT_TRUE (times.isHoldingTimes());

    // A second change while there is nothing stays as it is.
    EXPECT_FALSE (times.rescale (curves, 0.0f, 0.0f));

    // The reference is the same change made in one step, 2 s to 1.5 s, by an object that has
    // nothing held.
    auto direct = original;
    DelayCurveTimes().rescale (direct, 2.0f, 1.5f);

    times.rescale (curves, 0.0f, 1.5f);
    // Exact equality: the detour through 0 works from the held times and adds no rounding of its
    // own.
    EXPECT_EQ (curves, direct);
    EXPECT_FALSE (times.isHoldingTimes());
}

TEST (DelayCurveTimes, ACurveChangedWithoutMemoryIsTakenAsItIs)
{
    DelayCurveTimes times;
    auto curves = makeCurves();
    times.rescale (curves, 2.0f, 0.0f);

    // Replaced while there is no maximum, so the time held for this curve no longer belongs to it.
    curves[2] = makeCurve ({ { 0.0f, 0.6f }, { 1.0f, 0.6f } });
    const auto edited = curves[2];
    times.rescale (curves, 0.0f, 2.0f);

    EXPECT_EQ (curves[2], edited);
    // Curve 2 is left out because it was edited. Curve 3 stands in twice, as DelayCurves needs
    // four entries.
    expectSameTimes (DelayCurves { curves[0], curves[1], curves[3], curves[3] },
                     DelayCurves { makeCurves()[0], makeCurves()[1], makeCurves()[3], makeCurves()[3] }, 2.0f);
}

TEST (DelayCurveTimes, SurviveAMemoryWarningThroughTheMemoryManager)
{
    MemoryRig rig;
    DelayCurveTimes times;
    auto curves = makeCurves();

    // Replaces the recording function set by MemoryRig, so getChanges stays empty in this test.
    rig.memory.setChangeFunction ([&] (float previous, float granted) { times.rescale (curves, previous, granted); });

    ASSERT_EQ (rig.memory.prepare (2.0f), 2.0f);
    // The change from 0 to 2 s finds no held times, so the curves are taken as already drawn for 2
    // s.
    expectSameTimes (curves, makeCurves(), 2.0f);
    const auto prepared = curves;

    ASSERT_TRUE (rig.memory.releaseMemory());
    EXPECT_EQ (curves, prepared);

    ASSERT_EQ (rig.memory.setMaxDelayTime (2.0f), 2.0f);
    expectSameTimes (curves, makeCurves(), 2.0f);
}

//==============================================================================
/** A product by the name the framework's memory warning knows, with the memory hooks wired. */
class WarnedProduct final : public velqo::products::PassThroughProduct
{
public:
    WarnedProduct() : PassThroughProduct ({ "Quillot", "2023.4" }) {}

    bool hasReleasableMemory() override { return memory.hasReleasableMemory(); }
    // Counts the calls, so the test can tell a release that was not asked for from one that found
    // nothing.
    bool releaseMemory() override
    {
        ++releaseCalls;
        return memory.releaseMemory();
    }

    // Declared in the order of use, as in MemoryRig: the manager last, so that it is destroyed
    // first.
    SpectralRig rig { testSampleRate, 1, false };
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };
    // Suspending goes to the product itself, so isSuspended shows whether the manager has let
    // audio go on.
    DelayMemory memory { delay, [this] (bool suspend) { suspendProcessing (suspend); } };
    int releaseCalls = 0;
};

// Points the application data at a temporary folder with a unique name for as long as it lives, so
// that a test neither reads nor changes the user's own files.
class ScopedApplicationData
{
public:
    ScopedApplicationData() : previous (velqo::utilities::getApplicationDataBaseOverride())
    {
        folder.createDirectory();
        velqo::utilities::setApplicationDataBaseOverride (folder);
    }

    ~ScopedApplicationData()
    {
        // The old setting comes back before the folder is deleted, so the override does not point
        // at a folder that is gone.
        velqo::utilities::setApplicationDataBaseOverride (previous);
        folder.deleteRecursively();
    }

private:
    // Read before the constructor's body sets the new override; read later, it would hold the
    // temporary folder.
    std::optional<juce::File> previous;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velqo-quillot-tests-" + juce::Uuid().toString());
};

TEST (MemoryWarning, ReleasesTheDelayAndTellsTheUser)
{
    // Compared in full, so wording, spelling and line breaks must match the product's message to
    // the letter.
    const juce::String expected =
        "Memory Warning Recieved From Host\n\nThe plugin has recieved a memory warning from the host and must free up memory or the host may unload the plugin."
        "\n\nFor Quillot this means the maximum delay length has been set to 0 seconds. Check any other instances of the plugin as they may also have recieved a memory warning too. To free up some memory unload some plugins and you can try and set the maximum delay length again.\n\nDelays need memory to remember the past and Quillot is no exception :)";

    // Declared before the product, so the temporary folder is there for the product's whole life.
    ScopedApplicationData data;
    WarnedProduct product;
    ASSERT_EQ (product.memory.setMaxDelayTime (1.5f), 1.5f);
    EXPECT_FALSE (product.isSuspended());

    // The warning comes in on a thread other than the test's. Joining it first makes its effects
    // visible to the checks below.
    std::thread ([&product] { product.memoryWarningReceived(); }).join();

    EXPECT_EQ (product.popUserMessage(), expected);
    EXPECT_EQ (product.releaseCalls, 1);
    EXPECT_FALSE (product.memory.hasReleasableMemory());
    EXPECT_EQ (product.memory.getMaxDelayTime(), 0.0f);
    EXPECT_EQ (product.delay.getAllocatedBytes(), 0u);
    EXPECT_FALSE (product.isSuspended());

    // Without memory the message still comes, but nothing is released.
    std::thread ([&product] { product.memoryWarningReceived(); }).join();
    EXPECT_EQ (product.popUserMessage(), expected);
    // Still 1: the product is asked hasReleasableMemory first, and releaseMemory is not called
    // when that says no.
    EXPECT_EQ (product.releaseCalls, 1);
}

//==============================================================================
TEST (PhysicalMemory, ComesFromTheMachineUnlessOverridden)
{
    EXPECT_GT (velqo::getPhysicalMemoryMegabytes(), 0);

    velqo::overridePhysicalMemoryMegabytes (2048);
    EXPECT_EQ (velqo::getPhysicalMemoryMegabytes(), 2048);
    // A negative size reads as 0, the value for which the memory budget falls back to its smallest
    // tier.
    velqo::overridePhysicalMemoryMegabytes (-5);
    EXPECT_EQ (velqo::getPhysicalMemoryMegabytes(), 0);

    // The override outlives this test, so it has to be taken off before other code asks for the
    // size.
    velqo::overridePhysicalMemoryMegabytes (std::nullopt);
    EXPECT_EQ (velqo::getPhysicalMemoryMegabytes(), juce::SystemStats::getMemorySizeInMegabytes());
}
} // namespace
