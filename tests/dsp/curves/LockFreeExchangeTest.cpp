/*
 * Tests an exchange that hands the latest value from a writer thread to a reader thread, where
 * neither may wait for the other. Single-threaded checks come first, then a gate freezes one side
 * in the middle of its copy while the other must still finish. The last test lets both threads run
 * at full speed with curves that reveal torn, stale or repeated deliveries.
 */
#include "dsp/curves/Curve.h"
#include "dsp/curves/LockFreeExchange.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{
using velqo::utilities::Curve;
using velqo::utilities::LockFreeExchange;
using velqo::test::withoutAllocations;
using namespace std::chrono_literals;

TEST (LockFreeExchange, DeliversTheInitialValueThenOnlyNewOnes)
{
    LockFreeExchange<int> exchange (7);
    int value = 0;

    withoutAllocations ([&]
    {
        // The constructor's value counts as new, so the first pull succeeds without a push.
        EXPECT_TRUE (exchange.tryPull (value));
        EXPECT_EQ (value, 7);

        value = -1;
        EXPECT_FALSE (exchange.tryPull (value));
        EXPECT_EQ (value, -1) << "nothing new leaves the destination alone";

        exchange.push (1);
        exchange.push (2);
        exchange.push (3);
        EXPECT_TRUE (exchange.hasPendingValue());
        EXPECT_TRUE (exchange.tryPull (value));
        EXPECT_EQ (value, 3) << "the latest value wins";
        EXPECT_FALSE (exchange.tryPull (value));
    });
}

//==============================================================================
/** A value whose copy can be held up on one chosen thread, to catch one side
    of the exchange in the middle of its copy. */
struct Gate
{
    std::atomic<bool> entered { false };
    std::atomic<bool> open { false };
};

Gate gate;
// Being per thread, the flag holds up only the side under test, while the other thread copies the
// same type freely.
thread_local bool holdCopiesOnThisThread = false;

struct GatedValue
{
    int value = 0;

    GatedValue() = default;
    GatedValue (int v) : value (v) {}
    GatedValue (const GatedValue&) = default;

    // Only assignment is gated. Copy construction stays the default, so building a value never
    // blocks.
    GatedValue& operator= (const GatedValue& other) noexcept
    {
        if (holdCopiesOnThisThread)
        {
            // Set before the wait, so the test knows that the copy has begun and is still
            // unfinished.
            gate.entered = true;

            while (! gate.open)
                std::this_thread::yield();
        }

        value = other.value;
        return *this;
    }
};

class LockFreeExchangeGate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gate is global, so a test would otherwise start with the state left by the one
        // before.
        gate.entered = false;
        gate.open = false;
    }

    void TearDown() override { gate.open = true; }

    static void waitUntilHeld()
    {
        // The deadline turns a copy that never starts into a failure instead of a hang. A failed
        // ASSERT here leaves only this helper, so the test body still opens the gate and joins its
        // thread.
        const auto deadline = std::chrono::steady_clock::now() + 5s;

        while (! gate.entered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        ASSERT_TRUE (gate.entered.load());
    }
};

TEST_F (LockFreeExchangeGate, TheReaderDoesNotWaitForAWriterMidCopy)
{
    LockFreeExchange<GatedValue> exchange;
    GatedValue value;
    // Takes the initial value out of the way, so the pull made during the held copy can only
    // succeed through push (1).
    ASSERT_TRUE (exchange.tryPull (value));

    std::thread writer ([&]
    {
        exchange.push (1);
        // Raised only after the first push, which must complete so that there is a finished value
        // to deliver.
        holdCopiesOnThisThread = true;
        exchange.push (2); // held inside its copy
        holdCopiesOnThisThread = false;
    });

    waitUntilHeld();

    // The finished push is delivered while the next one is still being copied.
    auto pulled = std::async (std::launch::async, [&] { return exchange.tryPull (value); });
    // The pull runs on another thread with a time limit, because a tryPull that waited for the
    // writer would otherwise block the test for good.
    const auto finished = pulled.wait_for (2s) == std::future_status::ready;

    // The gate must open and the writer join before the ASSERT below: returning early with a
    // joinable std::thread ends the program, and the future's destructor would wait for the pull.
    gate.open = true;
    writer.join();

    ASSERT_TRUE (finished) << "tryPull waited for the writer";
    EXPECT_TRUE (pulled.get());
    EXPECT_EQ (value.value, 1);

    EXPECT_TRUE (exchange.tryPull (value));
    EXPECT_EQ (value.value, 2);
}

TEST_F (LockFreeExchangeGate, TheWriterDoesNotWaitForAReaderMidCopy)
{
    LockFreeExchange<GatedValue> exchange;
    exchange.push (1);

    std::thread reader ([&]
    {
        GatedValue value;
        holdCopiesOnThisThread = true;
        exchange.tryPull (value); // held inside its copy
        holdCopiesOnThisThread = false;
    });

    waitUntilHeld();

    auto pushes = std::async (std::launch::async, [&]
    {
        // Pushing 99 times, not once, shows that the writer keeps going however long the reader
        // holds its value.
        for (int i = 2; i <= 100; ++i)
            exchange.push (i);
    });
    const auto finished = pushes.wait_for (2s) == std::future_status::ready;

    gate.open = true;
    reader.join();

    ASSERT_TRUE (finished) << "push waited for the reader";

    GatedValue value;
    EXPECT_TRUE (exchange.tryPull (value));
    // Values pushed during the held copy replace one another, and only the last is left to pull.
    EXPECT_EQ (value.value, 100);
}

//==============================================================================
/** A curve that carries its sequence number in every point and in its size,
    so that a torn copy shows. */
Curve curveFor (int sequence)
{
    Curve curve;
    // The size runs from 1 to the capacity, so a curve is never empty and neighbouring sequences
    // differ in length. Sequences up to 200000 are exact in a float.
    const auto size = 1 + static_cast<std::size_t> (sequence) % Curve::capacity();

    for (std::size_t i = 0; i < size; ++i)
        curve.push_back ({ static_cast<float> (i), static_cast<float> (sequence) });

    return curve;
}

// Returns the sequence number, -1 when size and points disagree, or -2 for an empty curve, which
// means nothing has been received yet.
int sequenceOf (const Curve& curve)
{
    if (curve.empty())
        return -2;

    const auto sequence = static_cast<int> (curve.front().y);

    if (curve.size() != 1 + static_cast<std::size_t> (sequence) % Curve::capacity())
        return -1;

    for (const auto& point : curve)
        if (static_cast<int> (point.y) != sequence)
            return -1;

    return sequence;
}

TEST (LockFreeExchange, TwoThreadsHammeringLoseNoLatestValueAndTheReaderNeverWaits)
{
    constexpr int maxPushes = 200000;
    constexpr auto timeLimit = 300ms;

    auto exchange = std::make_unique<LockFreeExchange<Curve>> (curveFor (0));
    std::atomic<int> published { 0 };
    std::atomic<bool> writerDone { false };
    std::atomic<int> lastPushed { 0 };

    std::thread writer ([&]
    {
        withoutAllocations ([&]
        {
            const auto deadline = std::chrono::steady_clock::now() + timeLimit;
            Curve next;
            int sequence = 1;

            // Ends at whichever limit comes first, so a slow machine is not held up by the full
            // count.
            for (; sequence <= maxPushes && std::chrono::steady_clock::now() < deadline; ++sequence)
            {
                next = curveFor (sequence);
                exchange->push (next);
                // Stored after the push with release order, so a reader that loads this number
                // with acquire order knows that push is complete.
                published.store (sequence, std::memory_order_release);
            }

            // The loop leaves sequence one past the last value pushed.
            lastPushed = sequence - 1;
        });

        writerDone = true;
    });

    // Starting lastSeen at -1 lets the initial curve, sequence 0, count as a step forward.
    int torn = 0, backwards = 0, missed = 0, pulls = 0, lastSeen = -1;

    withoutAllocations ([&]
    {
        Curve received;

        auto pullOnce = [&]
        {
            // Must be read before the pull. Read afterwards, it could include a push made in
            // between, and a correct pull would count as missed.
            const auto known = published.load (std::memory_order_acquire);
            const auto before = sequenceOf (received);

            if (exchange->tryPull (received))
            {
                ++pulls;
                const auto sequence = sequenceOf (received);

                if (sequence < 0)
                    ++torn;
                else if (sequence <= lastSeen)
                    ++backwards;
                else
                    lastSeen = sequence;

                // Newer values than known are fine, as the writer may have moved on, but an older
                // one means a finished push was passed over.
                if (sequence < known)
                    ++missed;
            }
            else
            {
                // A value pushed in full before this pull may never be held back.
                if (known > lastSeen)
                    ++missed;

                // A pull that returns false must leave the destination as it was.
                if (sequenceOf (received) != before)
                    ++torn;
            }
        };

        while (! writerDone)
            pullOnce();

        // The writer may push its last value after a pull and set writerDone before the loop
        // checks it, so one more pull is needed.
        pullOnce();
    });

    writer.join();

    EXPECT_GT (pulls, 1);
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (missed, 0);
    EXPECT_EQ (lastSeen, lastPushed.load()) << "the last value pushed reaches the reader";

    Curve after;
    EXPECT_FALSE (exchange->tryPull (after));
}
} // namespace
