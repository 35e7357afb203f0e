/*
 * Sends per-channel control changes to the host and to MIDI devices, and can replace one channel's
 * value with a teaching triangle. processBlock applies the triangle, passes a plain-byte copy to
 * the timer thread through messageExchange, then filters and writes the host's buffer.
 * runDeviceTick picks up that copy with the newest device assignments and filters it against a
 * last-sent array of its own. The list of open outputs has no lock, so it may change only while
 * the timer is stopped.
 */
#include "MidiOutputManager.h"

#include <algorithm>
#include <set>

namespace velqo::utilities
{
namespace
{
    bool isControlChange (const juce::MidiMessage& message) noexcept
    {
        // The low four bits hold the MIDI channel and are masked off, so 0xb3 counts as well as
        // 0xb0.
        return message.getRawDataSize() == 3 && (message.getRawData()[0] & 0xf0) == 0xb0;
    }

    // Needs a message of three bytes, so isControlChange has to be checked first.
    juce::uint8 valueByte (const juce::MidiMessage& message) noexcept { return message.getRawData()[2]; }
} // namespace

MidiOutputManager::MidiOutputManager (std::unique_ptr<MidiOutputBackend> backendToUse, TimerMode mode)
    : backend (std::move (backendToUse)),
      timerMode (mode)
{
    jassert (backend != nullptr);

    // Primed, so that the first tick starts from empty arrays.
    deviceExchange.push (devices);
    messageExchange.push (packedForTimer);

    startTimerIfAutomatic();
}

MidiOutputManager::~MidiOutputManager()
{
    // The timer thread walks the outputs, so it must have stopped before they are closed.
    stopTimer();
    outputs.clear();
    onTeachTaken = nullptr;
}

void MidiOutputManager::startTimerIfAutomatic()
{
    if (timerMode == TimerMode::automatic)
        startTimer (timerIntervalMs);
}

//==============================================================================
void MidiOutputManager::setDevice (int channel, std::optional<juce::String> identifier)
{
    if (! isValidChannel (channel))
        return;

    auto text = identifier.value_or (juce::String());

    // Opens before the assignment is published, so the timer can find the port at once. This scans
    // just the first time; a device plugged in later needs refreshOutputs. An identifier without
    // an open output is stored all the same, and its messages are skipped until one appears.
    if (text.isNotEmpty())
        ensureOutputsOpen();

    devices[static_cast<size_t> (channel)] = std::move (text);
    deviceExchange.push (devices);
}

std::optional<juce::String> MidiOutputManager::getDevice (int channel) const
{
    if (! isValidChannel (channel) || devices[static_cast<size_t> (channel)].isEmpty())
        return std::nullopt;

    return devices[static_cast<size_t> (channel)];
}

void MidiOutputManager::setSendToHost (int channel, bool shouldSend) noexcept
{
    if (isValidChannel (channel))
        sendToHost[static_cast<size_t> (channel)].store (shouldSend);
}

bool MidiOutputManager::getSendToHost (int channel) const noexcept
{
    return isValidChannel (channel) && sendToHost[static_cast<size_t> (channel)].load();
}

//==============================================================================
void MidiOutputManager::setTeachChannel (int channel, std::function<void()> onTaken)
{
    setTeachChannel (channel, std::move (onTaken), nullptr);
}

void MidiOutputManager::setTeachChannel (int channel, std::function<void()> onTaken, const TeachClient* owner)
{
    if (! isValidChannel (channel))
        channel = -1;

    if (channel != teachChannel.load())
    {
        teachPhase.store (0);

        // Taken out first: the previous teacher may set the teach channel itself.
        if (auto previous = std::exchange (onTeachTaken, nullptr))
            previous();
    }

    // Written after the callback, so this call wins over anything the callback set: a previous
    // teacher that stops itself there sets -1, and the new channel still follows.
    teachChannel.store (channel);
    onTeachTaken = std::move (onTaken);
    teachOwner = channel >= 0 ? owner : nullptr;
}

void MidiOutputManager::releaseTeach (const TeachClient& client) noexcept
{
    // Another teacher may have taken over since, and its teach must survive this client's end.
    if (teachOwner != &client)
        return;

    // The owner is going: its callback must not run any more.
    onTeachTaken = nullptr;
    teachOwner = nullptr;
    teachChannel.store (-1);
    teachPhase.store (0);
}

MidiOutputManager::TeachClient::~TeachClient()
{
    engine.releaseTeach (*this);
}

void MidiOutputManager::TeachClient::startTeaching (int channel, std::function<void()> onTaken)
{
    engine.setTeachChannel (channel, std::move (onTaken), this);
}

void MidiOutputManager::TeachClient::stopTeaching()
{
    // Does nothing when another teacher holds the channel. Otherwise the change to -1 runs this
    // client's own callback, unlike destruction.
    if (isTeaching())
        engine.setTeachChannel (-1, nullptr, nullptr);
}

bool MidiOutputManager::TeachClient::isTeaching() const noexcept
{
    return engine.teachOwner == this && engine.isTeaching();
}

//==============================================================================
std::vector<std::pair<juce::String, juce::String>> MidiOutputManager::getOutputDeviceNames()
{
    ensureOutputsOpen();

    std::vector<std::pair<juce::String, juce::String>> names;
    std::set<juce::String> given;

    for (const auto& output : outputs)
    {
        auto name = output.name;

        // Two devices named "Synth" with identifiers a and b are listed as "Synth" and "Synth
        // (b)".
        if (given.count (name) > 0)
            name = name + " (" + output.identifier + ")";

        given.insert (name);
        names.emplace_back (name, output.identifier);
    }

    return names;
}

void MidiOutputManager::refreshOutputs()
{
    stopTimer();
    openAllOutputs();
    startTimerIfAutomatic();
}

void MidiOutputManager::ensureOutputsOpen()
{
    if (! outputsOpened)
        refreshOutputs();
}

void MidiOutputManager::openAllOutputs()
{
    jassert (! isTimerRunning());

    outputs.clear();
    // Set even when no device is found, so that ensureOutputsOpen does not scan again on every
    // call.
    outputsOpened = true;

    for (const auto& device : backend->getAvailableDevices())
        if (auto port = backend->openDevice (device.identifier))
            outputs.push_back ({ device.identifier, device.name, std::move (port) });
}

int MidiOutputManager::indexOfOutput (const juce::String& identifier)
{
    // May open the devices as a side effect. The position returned holds until the next refresh.
    ensureOutputsOpen();

    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].identifier == identifier)
            return static_cast<int> (i);

    return -1;
}

//==============================================================================
void MidiOutputManager::setTeachPeriod (float sampleRate) noexcept
{
    teachPeriod.store (static_cast<int> (sampleRate));
}

void MidiOutputManager::applyTeachSignal (std::optional<juce::MidiMessage>& message, int numSamples) noexcept
{
    if (! message.has_value() || ! isControlChange (*message))
        return;

    const auto period = teachPeriod.load();

    // Not prepared yet: no triangle to sample.
    if (period < 1)
        return;

    // The phase is stored unwrapped and wrapped here. It rises for one period and falls for the
    // next: with period 48000, phases 24000 and 72000 both give 24000 * 127 / 48000 = 63, and the
    // peak at 48000 gives 127.
    const auto phase = teachPhase.load() % (2 * period + 1);
    const auto rising = phase <= period ? phase : 2 * period - phase;
    const auto value = static_cast<juce::uint8> (((static_cast<juce::int64> (rising) * 127) / period) & 0x7f);

    const auto* bytes = message->getRawData();
    message = juce::MidiMessage (bytes[0], bytes[1], value, 0.0);
    // Advancing two per sample makes a whole triangle last about one second, as the period is the
    // sample rate.
    teachPhase.store (phase + 2 * numSamples);
}

void MidiOutputManager::processBlock (MessageArray& messages, juce::MidiBuffer& midi, int numSamples) noexcept
{
    midi.clear();

    // Applied before the copy below, so that both roads carry the taught value.
    if (const auto teacher = teachChannel.load(); isValidChannel (teacher))
        applyTeachSignal (messages[static_cast<size_t> (teacher)], numSamples);

    for (size_t channel = 0; channel < messages.size(); ++channel)
    {
        auto& packed = packedForTimer[channel];
        // The exchange holds three bytes per channel; a message of another length goes to the host
        // road alone.
        packed.present = messages[channel].has_value() && messages[channel]->getRawDataSize() == 3;

        if (packed.present)
            std::copy_n (messages[channel]->getRawData(), 3, packed.bytes.begin());
    }

    // Pushed before the filter below, which removes messages by the host's history; the devices
    // need the full set to compare with theirs.
    messageExchange.push (packedForTimer);

    removeUnchangedMessages (messages, hostLastSent);

    for (size_t channel = 0; channel < messages.size(); ++channel)
        if (messages[channel].has_value() && sendToHost[channel].load (std::memory_order_relaxed))
            midi.addEvent (messages[channel]->getRawData(), messages[channel]->getRawDataSize(), 0);
}

void MidiOutputManager::removeUnchangedMessages (MessageArray& messages, MessageArray& lastSent) noexcept
{
    for (size_t channel = 0; channel < messages.size(); ++channel)
    {
        auto& message = messages[channel];
        auto& last = lastSent[channel];

        if (! message.has_value())
        {
            last.reset();
            continue;
        }

        const auto unchanged = last.has_value() && isControlChange (*message) && isControlChange (*last)
                               && valueByte (*message) == valueByte (*last);

        // Stored before the reset below, which would otherwise empty the entry. Values 64, 64, 65
        // are sent, dropped, sent, while 64, nothing, 64 sends both.
        last = message;

        if (unchanged)
            message.reset();
    }
}

//==============================================================================
void MidiOutputManager::hiResTimerCallback()
{
    runDeviceTick();
}

void MidiOutputManager::runDeviceTick()
{
    // Pulled before the early return, so a new assignment is taken up even while no blocks arrive.
    deviceExchange.tryPull (timerDevices);

    // No new block since the last tick: everything due was sent then.
    if (! messageExchange.tryPull (timerPacked))
        return;

    for (size_t channel = 0; channel < timerPacked.size(); ++channel)
    {
        const auto& packed = timerPacked[channel];

        if (packed.present)
            timerMessages[channel] = juce::MidiMessage (packed.bytes[0], packed.bytes[1], packed.bytes[2], 0.0);
        else
            timerMessages[channel].reset();
    }

    removeUnchangedMessages (timerMessages, timerLastSent);

    for (size_t channel = 0; channel < timerMessages.size(); ++channel)
    {
        const auto& device = timerDevices[channel];
        const auto& message = timerMessages[channel];

        if (device.isEmpty() || ! message.has_value())
            continue;

        // Searches the list directly because indexOfOutput may open devices, which stops the timer
        // and belongs to the message thread. An unplugged or unknown device is skipped.
        const auto found = std::find_if (outputs.begin(), outputs.end(),
                                         [&device] (const Output& output) { return output.identifier == device; });

        if (found != outputs.end() && found->port != nullptr)
            found->port->sendMessageNow (*message);
    }
}
} // namespace velqo::utilities
