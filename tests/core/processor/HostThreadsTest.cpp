/*
 * Pins down which threads may talk to the host and when. The test body plays the message thread,
 * std::thread objects play the host's worker or the audio thread, and a listener records what was
 * told and from where. Changes made on other threads have to wait for the message thread, and a
 * released processor holds its notices until it is prepared again. Most checks therefore flush
 * earlier notices and zero the counter before the step under test.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace velqo::test;

namespace
{
using ChangeDetails = juce::AudioProcessor::ChangeDetails;

/** Counts what the host hears, and from which thread. */
struct HostEar final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changes;
        latencyChanges += details.latencyChanged ? 1 : 0;
        programChanges += details.programChanged ? 1 : 0;
        // Also counts a callback made when no message manager exists, as the check is false then
        // too.
        offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;

        // Runs inside the callback, which lets a test hold a notification open while another
        // thread acts.
        if (whileTelling)
            whileTelling();
    }

    // Atomic because a callback may come from whichever thread notifies, which is the very thing
    // under test.
    std::atomic<int> changes { 0 }, latencyChanges { 0 }, programChanges { 0 }, offMessageThread { 0 };
    std::function<void()> whileTelling;
};

class HostThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        velqo::utilities::StateManager::RefreshResult scanned;
        // Scanned before the listener is added, so that notices from the scan are not counted and
        // the program calls have presets to work with.
        product->getStateManager().refreshPresets (scanned, false);
        product->addListener (&ear);
    }

    void TearDown() override { product->removeListener (&ear); }

    // Order matters: the product is made after the folder and destroyed before it. The listener is
    // destroyed first of the three, which is why TearDown has to unhook it.
    ScopedAppDataFolder folder;
    std::unique_ptr<TestProduct> product = makeProduct();
    HostEar ear;
};

/** Runs the function on a thread of its own while this (the message) thread
    waits for it without running its loop, as a host's UI thread may wait for
    its worker; true when it finished in time. */
bool finishesWhileTheMessageThreadWaits (const std::function<void()>& hostWork)
{
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread host ([&] {
        hostWork();
        done.set_value();
    });

    // Blocks without dispatching messages, so host work that needs the message thread cannot
    // finish and the wait times out.
    const auto inTime = finished.wait_for (std::chrono::seconds (10)) == std::future_status::ready;

    // A call that waits for the message thread gets it now, so that the test ends.
    while (finished.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
        deliverMessages (10);

    host.join();
    return inTime;
}
} // namespace

TEST_F (HostThreadsTest, StateAndProgramCallsFromAHostThreadNeverWaitForTheMessageThread)
{
    // Differs from the program's 0.5, so the final value tells whether the program was really
    // loaded over the restored 0.3.
    setValue (*product, "Gain", 0.3f);
    juce::MemoryBlock saved, restoredAndSaved;
    juce::String programName;

    EXPECT_TRUE (finishesWhileTheMessageThreadWaits ([&] {
        product->getStateInformation (saved);
        product->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        product->getStateInformation (restoredAndSaved);

        product->setCurrentProgram (0);
        programName = product->getProgramName (0);
        // The results do not matter here, only that the calls return while the message thread is
        // blocked.
        juce::ignoreUnused (product->getCurrentProgram(), product->getNumPrograms());
    })) << "a state or program call waited for the message thread";

    EXPECT_GT (saved.getSize(), 0u);
    // Saving, restoring and saving again must give the same bytes.
    EXPECT_EQ (saved, restoredAndSaved);
    EXPECT_EQ (programName, "Default");
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.5f, 1.0e-6f) << "the program was loaded";
}

TEST_F (HostThreadsTest, WhatAHostCallChangedIsNotToldBackToTheHost)
{
    ScopedFakeClock clock (3'000'000);
    product->prepareToPlay (48000.0, 256);
    setValue (*product, "Gain", 0.3f);
    // Flushes what preparing and setting the parameter queued, so that the count below belongs to
    // the host's calls alone.
    deliverMessages();
    product->runMessageThreadTasksForTesting();
    ear.changes = 0;

    juce::MemoryBlock saved;
    product->getStateInformation (saved);
    std::thread host ([&] {
        product->setCurrentProgram (0);
        product->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    });
    host.join();

    // Gives a deferred notice the chance to arrive; checking straight after the join would miss
    // one that was merely late.
    deliverMessages();
    product->runMessageThreadTasksForTesting();
    EXPECT_EQ (ear.changes.load(), 0);

    // What the editor does on the message thread is told, from there.
    clock.now() += 5;
    product->getStateManager().loadPreset (product->getStateManager().getPresets().front());
    product->runMessageThreadTasksForTesting();
    EXPECT_EQ (ear.programChanges.load(), 1);
    EXPECT_EQ (ear.offMessageThread.load(), 0);
}

TEST_F (HostThreadsTest, TheHostHearsOfALatencyChangeFromTheMessageThreadOnly)
{
    product->prepareToPlay (48000.0, 256);
    product->runMessageThreadTasksForTesting();
    ear.changes = 0;

    // As a set-up change on the audio thread does.
    std::thread audio ([&] { product->setLatency (128); });
    audio.join();
    // The new latency is only pending: until the message thread takes it over, neither the
    // listener nor getLatencySamples shows it.
    EXPECT_EQ (ear.changes.load(), 0);
    EXPECT_EQ (product->getLatencySamples(), 0);

    // Runs the real message loop for 90 ms instead of calling the tasks by hand, so the processor
    // must pick up the change unprompted.
    deliverMessages (3 * 20 + 30);
    EXPECT_EQ (ear.latencyChanges.load(), 1);
    EXPECT_EQ (ear.offMessageThread.load(), 0);
    EXPECT_EQ (product->getLatencySamples(), 128);
}

TEST_F (HostThreadsTest, NothingReachesTheHostBetweenAReleaseAndTheNextPreparation)
{
    ScopedFakeClock clock (4'000'000);
    product->prepareToPlay (48000.0, 256);
    product->runMessageThreadTasksForTesting();
    ear.changes = 0;

    product->releaseResources();
    // Two different notices are left pending while released, and both must survive until the next
    // preparation.
    product->setLatency (64);
    product->requestHostNotification (ChangeDetails().withNonParameterStateChanged (true));
    deliverMessages();
    product->runMessageThreadTasksForTesting();
    EXPECT_EQ (ear.changes.load(), 0);

    // Told once it is prepared again.
    clock.now() += 5;
    product->prepareToPlay (48000.0, 256);
    // Checked without running the message loop, so prepareToPlay itself must deliver what was held
    // back, in two separate callbacks.
    EXPECT_EQ (ear.latencyChanges.load(), 1);
    EXPECT_EQ (ear.changes.load(), 2) << "the latency, then the state";
}

TEST_F (HostThreadsTest, AReleaseReturnsOnlyOnceNothingIsTellingTheHost)
{
    product->prepareToPlay (48000.0, 256);
    product->runMessageThreadTasksForTesting();

    std::atomic<bool> telling { false }, releaseCalled { false }, told { false };
    ear.whileTelling = [&] {
        telling = true;
        while (! releaseCalled)
            std::this_thread::yield();
        // Gives a release that does not wait the time to return too early. It would then read told
        // as false, and the final check would fail.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        told = true;
    };

    std::atomic<bool> toldWhenReleased { false };
    std::thread host ([&] {
        while (! telling)
            std::this_thread::yield();
        // Set before the call, because releaseResources should block until the callback ends and
        // the callback waits for this flag. Setting it afterwards would leave both threads
        // waiting.
        releaseCalled = true;
        product->releaseResources();
        toldWhenReleased = told.load();
    });

    // Whichever of these two calls tells the host, the hook runs inside it on this thread and
    // returns only after the other thread has started its release.
    product->setLatency (32);
    product->runMessageThreadTasksForTesting();
    host.join();
    // The hook refers to locals of this test, while the listener lives on in the fixture.
    ear.whileTelling = nullptr;

    EXPECT_TRUE (toldWhenReleased) << "the host was still being told when the release returned";
}

TEST_F (HostThreadsTest, HostThreadsAndTheMessageThreadShareTheTrees)
{
    product->prepareToPlay (48000.0, 256);

    // A host saving and restoring from its thread, automation from another,
    // and the message thread flushing parameters, running the attachments and
    // the modification test, all at once: the race detector's case.
    std::atomic<bool> stop { false };
    std::thread host ([&] {
        juce::MemoryBlock state;
        for (int i = 0; i < 40; ++i)
        {
            product->getStateInformation (state);
            product->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            product->setCurrentProgram (0);
        }
        // Ends both other loops after 40 rounds, so the amount of host work is fixed and the
        // automation simply fills that time.
        stop = true;
    });
    std::thread automation ([&] {
        // A fixed seed repeats the same values on each run; only the interleaving of the threads
        // varies.
        juce::Random random (17);
        while (! stop)
            for (const auto* id : { "Gain", "Mode", "Switch" })
                setValue (*product, id, random.nextFloat());
    });

    while (! stop)
        deliverMessages (5);

    host.join();
    automation.join();

    juce::MemoryBlock state;
    product->getStateInformation (state);
    // After the contention, a freshly saved state must still load, which a damaged tree could
    // fail.
    EXPECT_TRUE (product->getStateManager().loadState (state.getData(), static_cast<int> (state.getSize())));
}
