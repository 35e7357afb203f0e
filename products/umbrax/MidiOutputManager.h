#pragma once

#include "MidiOutputBackend.h"

#include "dsp/curves/LockFreeExchange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velqo::utilities
{
/** Delivers the control changes that the processor builds per block on two
    roads: to the host, at sample 0 of the block's MIDI buffer, and to MIDI
    output devices, from its own timer thread every 20 ms. Both roads send a
    channel's message only when its value byte changed. It also makes the
    teach signal, a triangle on one channel's value that lets a receiving
    device learn the controller.

    Devices are opened lazily, the first time a channel is given one or the
    editor asks for the list, so that creating an instance (as a host's
    plug-in scan does) never touches the MIDI system. */
class MidiOutputManager : private juce::HighResolutionTimer
{
public:
    static constexpr int numChannels = 24;
    static constexpr int timerIntervalMs = 20;

    using MessageArray = std::array<std::optional<juce::MidiMessage>, numChannels>;
    /** Device identifiers per channel; an empty text is no device. */
    using DeviceArray = std::array<juce::String, numChannels>;

    /** Whether the 20 ms timer runs; tests drive the device road by hand. */
    enum class TimerMode
    {
        automatic,
        manual
    };

    /** Starts the timer (in automatic mode); opens no device. [message thread] */
    explicit MidiOutputManager (std::unique_ptr<MidiOutputBackend> backend = makeSystemMidiOutputBackend(),
                                TimerMode timerMode = TimerMode::automatic);

    /** Stops the timer, then closes the outputs. [message thread] */
    ~MidiOutputManager() override;

    //==============================================================================
    // Message thread.

    /** The device a channel sends to; an empty identifier or none means no
        device. A device not open yet is opened (with all others) now. */
    void setDevice (int channel, std::optional<juce::String> identifier);
    std::optional<juce::String> getDevice (int channel) const;

    /** Whether a channel's messages go to the host's MIDI output. [any thread] */
    void setSendToHost (int channel, bool shouldSend) noexcept;
    bool getSendToHost (int channel) const noexcept;

    /** Makes a channel (0..23) teach, -1 stops teaching. A change of channel
        restarts the triangle and calls the previous teacher's callback first;
        the given callback replaces the stored one in any case. The caller
        keeps the callback valid until it is replaced; TeachClient does that. */
    void setTeachChannel (int channel, std::function<void()> onTaken);
    /** [any thread] */
    int getTeachChannel() const noexcept { return teachChannel.load(); }
    bool isTeaching() const noexcept { return getTeachChannel() >= 0; }

    /** (display name, identifier) of every open output in system order; a
        name given out before is shown as "name (identifier)". */
    std::vector<std::pair<juce::String, juce::String>> getOutputDeviceNames();

    /** Reopens every available output, with the timer stopped: unplugged
        devices go, plugged ones come (back). */
    void refreshOutputs();

    /** Closes every output, then opens each available device; one that fails
        is left out. Only while the timer is stopped. */
    void openAllOutputs();

    /** Position of the first open output with that identifier, or -1. */
    int indexOfOutput (const juce::String& identifier);
    bool hasOutput (const juce::String& identifier) { return indexOfOutput (identifier) >= 0; }

    //==============================================================================
    /** The teach triangle's half period: the sample rate in whole samples.
        [the host's preparation thread] */
    void setTeachPeriod (float sampleRate) noexcept;
    int getTeachPeriod() const noexcept { return teachPeriod.load(); }

    /** Clears the MIDI buffer (incoming MIDI never reaches the output),
        applies the teach signal, hands the messages to the device road, drops
        those whose value byte did not change since the host last got them
        (from `messages` itself), and adds the rest of the channels that send
        to the host at sample 0, in channel order. [audio thread] */
    void processBlock (MessageArray& messages, juce::MidiBuffer& midi, int numSamples) noexcept;

    /** Per channel: no message empties the last-sent entry; a control change
        whose value byte equals the last-sent one is removed from `messages`
        (the entry takes it); any other message is kept and becomes the entry.
        [any thread, on arrays it owns] */
    static void removeUnchangedMessages (MessageArray& messages, MessageArray& lastSent) noexcept;

    /** One tick of the device road: takes the newest device assignments and,
        when a new block's messages came in, sends the changed ones to their
        devices. Ticks without a new block send nothing, so long host blocks
        never cause repeats. [timer thread; in manual mode, the test's] */
    void runDeviceTick();

    //==============================================================================
    /** The handle of one teaching control: it hands its callback to the engine
        and, when destroyed while it teaches, ends the teach without calling
        back, so the engine never calls into a control that is gone. The
        engine must outlive its clients. [message thread] */
    class TeachClient
    {
    public:
        explicit TeachClient (MidiOutputManager& manager) noexcept : engine (manager) {}
        ~TeachClient();

        TeachClient (const TeachClient&) = delete;
        TeachClient& operator= (const TeachClient&) = delete;

        /** Teaches on the channel; the callback runs when another channel (or
            nobody) takes over. */
        void startTeaching (int channel, std::function<void()> onTaken);
        /** Ends the teach when this client holds it. */
        void stopTeaching();
        /** Whether the engine's current teacher is this client. */
        bool isTeaching() const noexcept;

    private:
        MidiOutputManager& engine;
    };

private:
    struct Output
    {
        juce::String identifier;
        juce::String name;
        std::unique_ptr<MidiOutputPort> port;
    };

    /** A block's messages in plain bytes, for the exchange. */
    struct PackedMessage
    {
        bool present = false;
        std::array<juce::uint8, 3> bytes {};
    };

    using PackedMessages = std::array<PackedMessage, numChannels>;

    void hiResTimerCallback() override;
    void setTeachChannel (int channel, std::function<void()> onTaken, const TeachClient* owner);
    void releaseTeach (const TeachClient& client) noexcept;
    void ensureOutputsOpen();
    void startTimerIfAutomatic();
    void applyTeachSignal (std::optional<juce::MidiMessage>& message, int numSamples) noexcept;
    static bool isValidChannel (int channel) noexcept { return channel >= 0 && channel < numChannels; }

    std::unique_ptr<MidiOutputBackend> backend;
    const TimerMode timerMode;

    std::atomic<int> teachPeriod { 0 };
    std::atomic<int> teachChannel { -1 };
    std::atomic<int> teachPhase { 0 };
    std::function<void()> onTeachTaken;
    const TeachClient* teachOwner = nullptr;

    std::vector<Output> outputs;
    bool outputsOpened = false;

    DeviceArray devices;
    DeviceArray timerDevices;
    LockFreeExchange<DeviceArray> deviceExchange;

    PackedMessages packedForTimer {};
    PackedMessages timerPacked {};
    MessageArray timerMessages;
    MessageArray timerLastSent;
    MessageArray hostLastSent;
    LockFreeExchange<PackedMessages> messageExchange;

    std::array<std::atomic<bool>, numChannels> sendToHost {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputManager)
};
} // namespace velqo::utilities
