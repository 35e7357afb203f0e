/*
 * Wraps juce::MidiOutput behind the port and backend interfaces. The backend turns failures,
 * exceptions included, into an empty list or a null port, so callers need no handling of their
 * own.
 */
#include "MidiOutputBackend.h"

namespace velqo::utilities
{
namespace
{
    class SystemMidiOutputPort final : public MidiOutputPort
    {
    public:
        // The output must not be null, as sendMessageNow dereferences it; openDevice checks that
        // before building a port.
        explicit SystemMidiOutputPort (std::unique_ptr<juce::MidiOutput> outputIn) : output (std::move (outputIn)) {}

        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    private:
        // Owned here, so destroying the port closes the device.
        std::unique_ptr<juce::MidiOutput> output;
    };

    class SystemMidiOutputBackend final : public MidiOutputBackend
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
        {
            try
            {
                return juce::MidiOutput::getAvailableDevices();
            }
            catch (...)
            {
                // A broken MIDI system leaves the plug-in working, host road only.
                return {};
            }
        }

        std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
        {
            try
            {
                if (auto output = juce::MidiOutput::openDevice (identifier))
                    return std::make_unique<SystemMidiOutputPort> (std::move (output));
            }
            catch (...)
            {
            }

            // Reached both when JUCE returns no output and when opening throws.
            return nullptr;
        }
    };
} // namespace

std::unique_ptr<MidiOutputBackend> makeSystemMidiOutputBackend()
{
    return std::make_unique<SystemMidiOutputBackend>();
}
} // namespace velqo::utilities
