/*
 * Stands in for the system's MIDI outputs in tests. The test, the backend and each open port share
 * one Record: the test plugs devices into it, the backend lists and opens from it, and the ports
 * append what they are sent. The Record outlives the backend as long as the test or a port holds
 * it, so results can still be read after the engine is gone.
 */
#pragma once

#include "MidiOutputBackend.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velqo::test
{
/** MIDI outputs that record what they are sent. Devices can be plugged,
    unplugged (an open port then stops delivering, as a vanished ALSA port
    does) and made to fail opening. Sends arrive on the timer thread, so the
    record is locked. */
class FakeMidiOutputBackend final : public utilities::MidiOutputBackend
{
public:
    struct Sent
    {
        juce::String identifier;
        std::vector<juce::uint8> bytes;
    };

    /** What the test keeps after handing the backend to an engine. */
    struct Record
    {
        mutable std::mutex mutex;
        juce::Array<juce::MidiDeviceInfo> available;
        // Tells whether a port delivers at this moment. It is kept apart from available, so a port
        // opened earlier goes quiet on unplug.
        std::map<juce::String, bool> connected;
        // Identifiers that are listed like the others but fail to open.
        juce::StringArray refused;
        std::vector<Sent> sent;
        int listings = 0;
        // Counts attempts, so a refused or unknown device adds to it too.
        int opens = 0;

        void plug (const juce::String& name, const juce::String& identifier)
        {
            const std::scoped_lock lock (mutex);
            available.add ({ name, identifier });
            connected[identifier] = true;
        }

        void unplug (const juce::String& identifier)
        {
            const std::scoped_lock lock (mutex);
            available.removeIf ([&] (const juce::MidiDeviceInfo& info) { return info.identifier == identifier; });
            connected[identifier] = false;
        }

        // Returns a copy made under the lock, so the caller can walk through it while the timer
        // thread adds more.
        std::vector<Sent> getSent() const
        {
            const std::scoped_lock lock (mutex);
            return sent;
        }

        void clearSent()
        {
            const std::scoped_lock lock (mutex);
            sent.clear();
        }
    };

    explicit FakeMidiOutputBackend (std::shared_ptr<Record> recordToUse) : record (std::move (recordToUse)) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        const std::scoped_lock lock (record->mutex);
        ++record->listings;
        return record->available;
    }

    std::unique_ptr<utilities::MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        const std::scoped_lock lock (record->mutex);
        ++record->opens;

        // An identifier never plugged gets a false entry from the lookup and fails to open. The
        // lookup may change the map, so it needs the lock.
        if (record->refused.contains (identifier) || ! record->connected[identifier])
            return nullptr;

        return std::make_unique<Port> (record, identifier);
    }

private:
    class Port final : public utilities::MidiOutputPort
    {
    public:
        Port (std::shared_ptr<Record> recordToUse, juce::String identifierIn)
            : record (std::move (recordToUse)), identifier (std::move (identifierIn)) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            const std::scoped_lock lock (record->mutex);

            // Asked on each send and not only on opening, because the device can vanish while the
            // port is open.
            if (! record->connected[identifier])
                return;

            const auto* data = message.getRawData();
            // Copies the bytes, since the message belongs to the caller.
            record->sent.push_back ({ identifier, { data, data + message.getRawDataSize() } });
        }

    private:
        std::shared_ptr<Record> record;
        juce::String identifier;
    };

    std::shared_ptr<Record> record;
};
} // namespace velqo::test
