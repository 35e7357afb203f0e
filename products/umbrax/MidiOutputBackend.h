#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace velqo::utilities
{
/** One open MIDI output device. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends at once, unscheduled; failures are not reported. [timer thread] */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** Where MIDI output devices come from: the system's (JUCE's MidiOutput) in
    the plug-in, a recording fake in tests. Device lists and identifiers may
    change between calls: a device can be unplugged at any time. */
class MidiOutputBackend
{
public:
    virtual ~MidiOutputBackend() = default;

    /** The devices available now, in the system's order. [message thread] */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens a device by identifier; null when it cannot be opened. Never
        throws. [message thread] */
    virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;
};

/** The system's MIDI outputs through juce::MidiOutput (ALSA on Linux). */
std::unique_ptr<MidiOutputBackend> makeSystemMidiOutputBackend();
} // namespace velqo::utilities
