/*
 * Tests the engine that sends one controller message per channel along two roads: into the host's
 * MIDI buffer during processBlock, and to devices on a separate tick. Both roads leave out values
 * that have not changed, and a teach replaces one channel's value with a moving triangle. Most
 * tests tick the device road by hand so that the result does not depend on timing, and the last
 * one uses the real timer thread.
 */
#include "FakeMidiOutputBackend.h"
#include "MidiOutputManager.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using velqo::test::FakeMidiOutputBackend;
using velqo::utilities::MidiOutputManager;
using MessageArray = MidiOutputManager::MessageArray;

constexpr int numChannels = MidiOutputManager::numChannels;

juce::MidiMessage cc (int midiChannel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (midiChannel, controller, value);
}

/** Every channel sends controller n + 1 on MIDI channel 1 with the value. */
MessageArray allChannels (int value)
{
    MessageArray messages;
    for (int channel = 0; channel < numChannels; ++channel)
        messages[static_cast<size_t> (channel)] = cc (1, channel + 1, value);
    return messages;
}

// Copies the events out as bytes, because the metadata points into the buffer, which the next
// block overwrites. It also checks that each event sits at the start of the block.
std::vector<std::vector<juce::uint8>> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<std::vector<juce::uint8>> events;
    for (const auto metadata : midi)
    {
        EXPECT_EQ (metadata.samplePosition, 0);
        events.emplace_back (metadata.data, metadata.data + metadata.numBytes);
    }
    return events;
}

// Messages are compared by their raw bytes, which leaves their time stamps out.
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& message)
{
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}

/** An engine over a fake backend whose device road the test ticks by hand. */
class MidiOutputManagerTest : public ::testing::Test
{
protected:
    MidiOutputManagerTest()
    {
        // Reserved in advance, so that adding a message for each channel needs no memory inside
        // the allocation check.
        midi.ensureSize (4096);
        for (int channel = 0; channel < numChannels; ++channel)
            engine->setSendToHost (channel, true);
    }

    /** One audio block through the engine, checked allocation-free. */
    std::vector<std::vector<juce::uint8>> process (MessageArray messages, int numSamples = 480)
    {
        velqo::test::withoutAllocations ([&] { engine->processBlock (messages, midi, numSamples); });
        return eventsOf (midi);
    }

    // Declared before the engine, whose initialiser passes it to the backend. Swapping the two
    // would hand over an empty pointer.
    std::shared_ptr<FakeMidiOutputBackend::Record> record = std::make_shared<FakeMidiOutputBackend::Record>();
    std::unique_ptr<MidiOutputManager> engine = std::make_unique<MidiOutputManager> (
        std::make_unique<FakeMidiOutputBackend> (record), MidiOutputManager::TimerMode::manual);
    juce::MidiBuffer midi;
};
} // namespace

//==============================================================================
TEST (RemoveUnchangedMessages, KeepsOnlyChangedValueBytes)
{
    struct Case
    {
        const char* what;
        std::optional<juce::MidiMessage> message, lastSent;
        bool kept;
        std::optional<juce::MidiMessage> lastAfter;
    };

    // Only the value byte decides. In the fifth row controller 9 with 64 follows controller 7 with
    // 64: the message is dropped, yet the stored entry becomes controller 9.
    const Case cases[] = {
        { "nothing to send empties the entry", std::nullopt, cc (1, 7, 64), false, std::nullopt },
        { "nothing before: sent", cc (1, 7, 64), std::nullopt, true, cc (1, 7, 64) },
        { "same value: dropped", cc (1, 7, 64), cc (1, 7, 64), false, cc (1, 7, 64) },
        { "new value: sent", cc (1, 7, 65), cc (1, 7, 64), true, cc (1, 7, 65) },
        { "new controller, same value: dropped, entry follows", cc (1, 9, 64), cc (1, 7, 64), false, cc (1, 9, 64) },
        { "new MIDI channel, same value: dropped, entry follows", cc (3, 7, 64), cc (1, 7, 64), false, cc (3, 7, 64) },
        { "last one not a control change: sent", cc (1, 7, 64), juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (64)), true, cc (1, 7, 64) },
    };

    for (const auto& c : cases)
    {
        MessageArray messages, lastSent;
        // Entry 3 stands for any channel, and the others stay empty in both arrays.
        messages[3] = c.message;
        lastSent[3] = c.lastSent;

        MidiOutputManager::removeUnchangedMessages (messages, lastSent);

        EXPECT_EQ (messages[3].has_value(), c.kept) << c.what;
        // Stops the test on a mismatch, because the bytes of both entries are read next.
        ASSERT_EQ (lastSent[3].has_value(), c.lastAfter.has_value()) << c.what;
        if (c.lastAfter)
        {
            EXPECT_EQ (bytesOf (*lastSent[3]), bytesOf (*c.lastAfter)) << c.what;
        }
    }
}

//==============================================================================
TEST_F (MidiOutputManagerTest, HostGetsEachValueOnceAndAgainAfterASilentBlock)
{
    const auto first = process (allChannels (64));
    ASSERT_EQ (first.size(), static_cast<size_t> (numChannels));
    for (int channel = 0; channel < numChannels; ++channel)
        EXPECT_EQ (first[static_cast<size_t> (channel)], bytesOf (cc (1, channel + 1, 64))) << "channel order";

    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE (process (allChannels (64)).empty()) << "unchanged block " << block;

    auto oneChanged = allChannels (64);
    // Index 5 carries controller 6, so a single event with 100 is expected while the other
    // channels are dropped as repeats.
    oneChanged[5] = cc (1, 6, 100);
    EXPECT_EQ (process (oneChanged), (std::vector<std::vector<juce::uint8>> { bytesOf (cc (1, 6, 100)) }));

    // Channel 2 silent for a block, then back with its old value.
    auto silent = oneChanged;
    // An empty entry also clears the stored last value. The 64 on controller 3 therefore counts as
    // new in the block after, although it was sent before.
    silent[2].reset();
    EXPECT_TRUE (process (silent).empty());
    EXPECT_EQ (process (oneChanged), (std::vector<std::vector<juce::uint8>> { bytesOf (cc (1, 3, 64)) }));
}

TEST_F (MidiOutputManagerTest, IncomingMidiAndChannelsNotSendingToTheHostStayOut)
{
    engine->setSendToHost (0, false);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 10);
    midi.addEvent (cc (2, 1, 5), 0);

    const auto events = process (allChannels (10));
    ASSERT_EQ (events.size(), static_cast<size_t> (numChannels - 1));
    EXPECT_EQ (events.front(), bytesOf (cc (1, 2, 10)));

    // The values repeat this time, so the engine has nothing to add. An empty result shows that
    // incoming events are removed even from such a block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 10);
    EXPECT_TRUE (process (allChannels (10)).empty());
}

TEST_F (MidiOutputManagerTest, WithoutDevicesTheHostRoadWorksAndNothingIsOpened)
{
    EXPECT_EQ (process (allChannels (1)).size(), static_cast<size_t> (numChannels));
    engine->runDeviceTick();
    // An empty string and no value both mean "no device", and the last check shows that the empty
    // string is not kept as an identifier.
    engine->setDevice (4, juce::String());
    engine->setDevice (5, std::nullopt);

    EXPECT_EQ (record->listings, 0) << "an instance that never uses a device never touches the MIDI system";
    // Asking for the names is what lists the devices for the first time.
    EXPECT_TRUE (engine->getOutputDeviceNames().empty());
    EXPECT_EQ (record->listings, 1);
    EXPECT_FALSE (engine->getDevice (4).has_value());
}

//==============================================================================
TEST_F (MidiOutputManagerTest, TeachRunsATriangleOnTheTeachingChannel)
{
    // The triangle climbs for 48000 units and a block adds 960, so it rises 127 / 50 = 2.54 per
    // block. Cut to whole numbers this gives 0, 2, 5, 7.
    engine->setTeachPeriod (48000.0f);
    engine->setTeachChannel (3, [] {});

    std::vector<int> values;
    for (int block = 0; block <= 100; ++block)
    {
        auto messages = allChannels (64);
        // Controller 33 is used by no other channel, since allChannels stops at 24, so the events
        // can be picked out by it. Status 0xb4 is a control change on MIDI channel 5.
        messages[3] = cc (5, 33, 64);
        for (const auto& event : process (messages))
        {
            if (event[1] == 33)
            {
                EXPECT_EQ (event[0], 0xb4) << "the MIDI channel stays";
                values.push_back (event[2]);
            }
        }
    }

    // The host road drops repeats, so the first values are all different.
    ASSERT_GE (values.size(), 51u);
    EXPECT_EQ ((std::vector<int> (values.begin(), values.begin() + 4)), (std::vector<int> { 0, 2, 5, 7 }));
    EXPECT_EQ (values[50], 127) << "top after 50 blocks of 960 phase units";
    EXPECT_LT (values[51], 127) << "then falling";
}

TEST_F (MidiOutputManagerTest, ANewTeacherTellsThePreviousOneOnceAndRestarts)
{
    engine->setTeachPeriod (48000.0f);
    int firstCalls = 0, secondCalls = 0, replacedCalls = 0;

    engine->setTeachChannel (1, [&] { ++firstCalls; });
    // Moves the triangle off its start, so that a restart for the next teacher can be told from a
    // continued run.
    for (int block = 0; block < 10; ++block)
        process (allChannels (64));

    // Only swaps the callback, because the channel does not change hands.
    engine->setTeachChannel (1, [&] { ++replacedCalls; });
    EXPECT_EQ (firstCalls, 0) << "the same channel again calls nothing";

    engine->setTeachChannel (2, [&] { ++secondCalls; });
    EXPECT_EQ (firstCalls, 0) << "the replaced callback is gone";
    EXPECT_EQ (replacedCalls, 1);
    EXPECT_EQ (engine->getTeachChannel(), 2);

    // Channel 1 is back at its own value; channel 2's triangle restarts at 0.
    const auto events = process (allChannels (64));
    // The other channels repeat their 64 and are dropped. Channel 1 last sent a triangle value, so
    // its own 64 counts as changed, and channel 2 goes from 64 to the triangle's 0.
    EXPECT_EQ (events, (std::vector<std::vector<juce::uint8>> { bytesOf (cc (1, 2, 64)), bytesOf (cc (1, 3, 0)) }));

    engine->setTeachChannel (-1, {});
    EXPECT_EQ (secondCalls, 1);
    EXPECT_FALSE (engine->isTeaching());
}

TEST_F (MidiOutputManagerTest, ATeachClientGoneWhileTeachingEndsTheTeachWithoutACall)
{
    int calls = 0;
    {
        MidiOutputManager::TeachClient client (*engine);
        client.startTeaching (7, [&] { ++calls; });
        EXPECT_TRUE (client.isTeaching());
    }

    EXPECT_FALSE (engine->isTeaching());
    // A callback still stored would be called by this takeover, so the count below would show it.
    engine->setTeachChannel (3, [] {});
    EXPECT_EQ (calls, 0) << "the callback of a destroyed owner must never run";

    // A client whose teach another channel took over leaves the new teach alone.
    int takenOver = 0;
    {
        MidiOutputManager::TeachClient client (*engine);
        client.startTeaching (4, [&] { ++takenOver; });
        // The takeover calls the client's callback once. When the client is destroyed afterwards
        // it must not end the teach, which now belongs to channel 5.
        engine->setTeachChannel (5, [] {});
        EXPECT_FALSE (client.isTeaching());
    }
    EXPECT_EQ (takenOver, 1);
    EXPECT_EQ (engine->getTeachChannel(), 5);
}

//==============================================================================
TEST_F (MidiOutputManagerTest, DevicesGetChangedValuesOnlyAlsoOverLongBlocks)
{
    record->plug ("Synth", "alsa:1");
    engine->setDevice (2, juce::String ("alsa:1"));
    // Ticks before any block has run, so there is no value to send yet.
    engine->runDeviceTick();

    process (allChannels (64));
    engine->runDeviceTick();
    auto sent = record->getSent();
    ASSERT_EQ (sent.size(), 1u) << "only the assigned channel";
    EXPECT_EQ (sent[0].identifier, "alsa:1");
    EXPECT_EQ (sent[0].bytes, bytesOf (cc (1, 3, 64)));

    // A host block of 100 ms: five ticks without a new block, then the same values.
    for (int tick = 0; tick < 5; ++tick)
        engine->runDeviceTick();
    process (allChannels (64), 4800);
    engine->runDeviceTick();
    EXPECT_EQ (record->getSent().size(), 1u) << "no repeats after ticks without a block";

    auto changed = allChannels (64);
    changed[2] = cc (1, 3, 70);
    process (changed);
    engine->runDeviceTick();
    // The second tick finds the same block again and must add nothing.
    engine->runDeviceTick();
    sent = record->getSent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[1].bytes, bytesOf (cc (1, 3, 70)));
}

TEST_F (MidiOutputManagerTest, DevicesAreListedApartWhenTheirNamesRepeat)
{
    record->plug ("USB MIDI", "hw:1");
    record->plug ("Synth", "hw:2");
    record->plug ("USB MIDI", "hw:3");
    record->plug ("USB MIDI", "hw:4");
    record->plug ("Broken", "hw:5");
    record->refused.add ("hw:5");

    // The first device with a name keeps it plain and later ones get their identifier added. The
    // order is that of plugging, which the index checked below relies on.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "USB MIDI", "hw:1" }, { "Synth", "hw:2" }, { "USB MIDI (hw:3)", "hw:3" }, { "USB MIDI (hw:4)", "hw:4" }
    };
    EXPECT_EQ (engine->getOutputDeviceNames(), expected) << "a device that fails to open is left out";
    EXPECT_EQ (engine->indexOfOutput ("hw:3"), 2);
    EXPECT_FALSE (engine->hasOutput ("hw:5"));
    EXPECT_FALSE (engine->hasOutput ("HW:1")) << "identifiers compare exactly";
}

//==============================================================================
namespace
{
/** Waits up to two seconds for the timer thread to deliver `count` sends. */
bool waitForSends (const FakeMidiOutputBackend::Record& record, size_t count)
{
    // Polls every 10 ms, 200 times at most, and returns as soon as enough has arrived. More sends
    // than asked for also pass, so a caller that needs an exact number checks it separately.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        if (record.getSent().size() >= count)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}
} // namespace

TEST (MidiOutputManagerTimer, AnUnpluggedDeviceGetsNothingUntilARefreshFindsItAgain)
{
    auto record = std::make_shared<FakeMidiOutputBackend::Record>();
    record->plug ("Synth", "alsa:7");
    // No timer mode is given here, so the engine's own thread serves the devices and the test has
    // to wait for results.
    MidiOutputManager engine (std::make_unique<FakeMidiOutputBackend> (record));
    engine.setDevice (0, juce::String ("alsa:7"));
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    auto send = [&] (int value) {
        auto messages = allChannels (value);
        engine.processBlock (messages, midi, 960);
    };

    send (10);
    ASSERT_TRUE (waitForSends (*record, 1)) << "the timer thread serves the device";

    record->unplug ("alsa:7");
    // Without the refresh the engine would still list the device, although its port no longer
    // delivers.
    engine.refreshOutputs();
    EXPECT_FALSE (engine.hasOutput ("alsa:7"));
    send (11);
    // That nothing arrives can only be shown by giving the timer thread time to send, so this
    // waits a fixed while instead of polling.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (record->getSent().size(), 1u) << "nothing for a device that is gone";
    EXPECT_EQ (eventsOf (midi).size(), static_cast<size_t> (0)) << "send-to-host is off here";

    record->plug ("Synth", "alsa:7");
    // The device is not assigned again: the assignment made at the start outlasts the time it was
    // gone.
    engine.refreshOutputs();
    // A value not used before, so the check of the last bytes can tell it from a late delivery of
    // 11.
    send (12);
    ASSERT_TRUE (waitForSends (*record, 2)) << "sending resumes after a refresh";
    EXPECT_EQ (record->getSent().back().bytes, bytesOf (cc (1, 1, 12)));
}
