/*
 * Checks a queue that holds back parameter writes posted while a listener runs. Outside a
 * ListenerScope a post runs at once; inside one it waits for a flush after the scope has ended or
 * for the next turn of the message loop. Writes are identified by owner and key, and a later write
 * replaces a waiting one with the same pair. The queue is reached through static calls and shared
 * by the tests, so each test has to leave it without writes of its own.
 */
#include "gui/utilities/ParameterWriteQueue.h"

#include <gtest/gtest.h>

#include <string>

using velqo::gui::utilities::ParameterWriteQueue;

namespace
{
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

class ParameterWriteQueueTest : public ::testing::Test
{
protected:
    // Waiting writes capture the fixture, so one left behind could run in a later test on a
    // destroyed object.
    void TearDown() override
    {
        ParameterWriteQueue::cancel (&owner);
        ParameterWriteQueue::cancel (&other);
    }

    // Only the addresses matter, as the identities of two owners; the values are not read.
    int owner = 0, other = 0;
    std::string ran;
};

TEST_F (ParameterWriteQueueTest, AWriteOutsideAListenerRunsAtOnce)
{
    ParameterWriteQueue::post (&owner, 0, [this] { ran += "a"; });
    EXPECT_EQ (ran, "a");
    EXPECT_FALSE (ParameterWriteQueue::isPending());
}

TEST_F (ParameterWriteQueueTest, InsideAListenerWritesWaitForTheFlushAndTheLatestOfAKeyWins)
{
    {
        const ParameterWriteQueue::ListenerScope outer;
        {
            // The end of this inner scope must not release the queue, because the outer listener
            // is still running.
            const ParameterWriteQueue::ListenerScope nested;
            ParameterWriteQueue::post (&owner, 0, [this] { ran += "a"; });
        }
        ParameterWriteQueue::post (&other, 0, [this] { ran += "b"; });
        ParameterWriteQueue::post (&owner, 1, [this] { ran += "c"; });
        // Has the same owner and key as "a", so it takes that place at the front: the result is
        // "Abc", not "bcA".
        ParameterWriteQueue::post (&owner, 0, [this] { ran += "A"; });

        ParameterWriteQueue::flush();
        EXPECT_EQ (ran, "") << "no write while a listener runs";
    }

    ParameterWriteQueue::flush();
    EXPECT_EQ (ran, "Abc") << "in the order first posted, the replaced write in its place";
    EXPECT_FALSE (ParameterWriteQueue::isPending());
}

TEST_F (ParameterWriteQueueTest, WhatNoGestureFlushesRunsOnTheNextTurnOfTheMessageLoop)
{
    {
        const ParameterWriteQueue::ListenerScope inListener;
        ParameterWriteQueue::post (&owner, 0, [this] { ran += "a"; });
    }

    EXPECT_TRUE (ParameterWriteQueue::isPending());
    deliverMessages();
    EXPECT_EQ (ran, "a");
}

TEST_F (ParameterWriteQueueTest, AnOwnersWritesAreDroppedWhenItCancels)
{
    {
        const ParameterWriteQueue::ListenerScope inListener;
        ParameterWriteQueue::post (&owner, 0, [this] { ran += "a"; });
        ParameterWriteQueue::post (&other, 0, [this] { ran += "b"; });
    }

    ParameterWriteQueue::cancel (&owner);
    deliverMessages();
    EXPECT_EQ (ran, "b");
}

// Two writes whose listeners post each other again must not hang the
// message thread: each run stops after a bounded number of writes.
TEST_F (ParameterWriteQueueTest, WritesThatKeepPostingEachOtherAreCutOffPerRun)
{
    int count = 0;
    std::function<void()> write = [&]
    {
        ++count;
        const ParameterWriteQueue::ListenerScope inListener;
        // The key alternates between 1 and 0, so each write posts under the other key, like two
        // parameters whose listeners set each other.
        ParameterWriteQueue::post (&owner, count % 2, write);
    };

    {
        // Without this scope the first write would run at once, inside post, and not in the flush
        // being tested.
        const ParameterWriteQueue::ListenerScope inListener;
        ParameterWriteQueue::post (&owner, 0, write);
    }

    ParameterWriteQueue::flush();
    EXPECT_GT (count, 1);
    EXPECT_LE (count, 1000);
    // The cut-off leaves the next write waiting instead of dropping it.
    EXPECT_TRUE (ParameterWriteQueue::isPending());
    // That write refers to the locals count and write, so it must be gone before they are.
    ParameterWriteQueue::cancel (&owner);
}
} // namespace
