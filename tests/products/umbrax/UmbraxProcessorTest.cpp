/*
 * Tests the processor directly, without a plug-in wrapper, over a fake MIDI backend. The first
 * tests check the pure functions that build a message and decide whether a channel sends; the rest
 * run a live instance and compare the raw bytes that each block leaves in the MIDI buffer.
 * Parameter changes count from the next block, while edits of the state tree and preset loads are
 * followed by a message pump before they are checked. Messages for MIDI devices go out when a test
 * runs the device tick by hand. The last suite repeats one test for each entry of the factory
 * preset table.
 */
#include "FactoryPresetTable.h"
#include "FakeMidiOutputBackend.h"
#include "PluginProcessor.h"

#include "core/processor/LiveInstances.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using velqo::test::FakeMidiOutputBackend;
using velqo::utilities::MidiOutputManager;
using Processor = velqo::LiveProcessor<VELQOAudioProcessor>;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Copies the bytes out so that gtest can compare whole messages and print them when they differ.
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& message)
{
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}

/** A plug-in instance as the host creates it, over fake MIDI outputs. */
class UmbraxProcessorTest : public ::testing::Test
{
protected:
    UmbraxProcessorTest()
    {
        // Reserves room before the guarded blocks. A three-byte event takes nine bytes in a
        // juce::MidiBuffer, so all 24 channels need 216.
        midi.ensureSize (4096);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    /** Runs a block of a sine; returns the control changes by channel slot
        (index = the event's controller) as the host received them. */
    std::vector<std::vector<juce::uint8>> process (bool guarded = true)
    {
        // The processor works in place, so the input is rewritten for each block and the buffer
        // holds that block's output afterwards.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5f * std::sin (0.05f * static_cast<float> (i + blockSize * blocks)));

        // The first block is never guarded, whatever the argument says; from the second on, a
        // single allocation in processBlock counts as a failure.
        if (guarded && blocks > 0)
            velqo::test::withoutAllocations ([&] { processor->processBlock (buffer, midi); });
        else
            processor->processBlock (buffer, midi);

        ++blocks;

        // Events keep the buffer's order, so an index equals a channel only when all 24 send; one
        // silent channel moves the later ones up. The MIDI buffer is not cleared between blocks,
        // so the last output goes in again as input, and a test that expects an empty result
        // relies on the processor dropping it.
        std::vector<std::vector<juce::uint8>> events;
        for (const auto metadata : midi)
            events.emplace_back (metadata.data, metadata.data + metadata.numBytes);
        return events;
    }

    // Takes the value in the parameter's own units and converts it: 100 for a controller value
    // becomes 100 / 127, about 0.787.
    void setPlain (velqo::Parameters parameter, float plain)
    {
        auto& manager = processor->getParameterManager();
        auto* found = manager.getParameter (parameter);
        ASSERT_NE (found, nullptr);
        found->setValueNotifyingHost (found->getValueRangeRef().convertTo0To1 (plain));
    }

    // The returned handle shares its data with the plug-in's state, so setting a property on it
    // edits the live state. A type that is not there gives an invalid tree.
    juce::ValueTree liveChild (const juce::Identifier& type)
    {
        return processor->getAudioParameterValueTree().getState().getChildWithName (type);
    }

    std::shared_ptr<FakeMidiOutputBackend::Record> record = std::make_shared<FakeMidiOutputBackend::Record>();
    // With the manual timer, no device message is sent behind the test's back; runDeviceTick
    // decides when.
    std::unique_ptr<Processor> processor = std::make_unique<Processor> (std::make_unique<FakeMidiOutputBackend> (record),
                                                                         MidiOutputManager::TimerMode::manual);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int blocks = 0;
};
} // namespace

//==============================================================================
TEST (UmbraxMessages, BytesComeFromRoundedAndLimitedValues)
{
    struct Case
    {
        float midiChannel, ccNumber, ccValue;
        std::vector<juce::uint8> bytes;
    };

    // The channel is limited to 1 to 16 and added to 0xb0 less one, so 10 gives 0xb9. Controller
    // and value are rounded and masked instead of limited, which is why 128 becomes 0 and not 127.
    // A controller that is not a number also ends as 0.
    const Case cases[] = {
        { 1.0f, 7.0f, 64.0f, { 0xb0, 7, 64 } },
        { 0.4f, 7.0f, 64.0f, { 0xb0, 7, 64 } },    // below 1: channel 1
        { -3.0f, 7.0f, 64.0f, { 0xb0, 7, 64 } },
        { 16.6f, 7.0f, 64.0f, { 0xbf, 7, 64 } },   // above 16: channel 16
        { 40.0f, 7.0f, 64.0f, { 0xbf, 7, 64 } },
        { 10.0f, 7.0f, 64.0f, { 0xb9, 7, 64 } },
        { 1.0f, 7.0f, 63.5f, { 0xb0, 7, 64 } },    // ties go to the even number
        { 1.0f, 7.0f, 64.5f, { 0xb0, 7, 64 } },
        { 1.0f, 7.0f, 62.5f, { 0xb0, 7, 62 } },
        { 1.0f, 7.0f, 63.51f, { 0xb0, 7, 64 } },
        { 1.0f, 2.5f, 127.0f, { 0xb0, 2, 127 } },
        { 1.0f, 128.0f, 128.0f, { 0xb0, 0, 0 } },  // masked to seven bits
        { 1.0f, std::nanf (""), 0.0f, { 0xb0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto message = VELQOAudioProcessor::makeControlChange (c.midiChannel, c.ccNumber, c.ccValue);
        EXPECT_EQ (bytesOf (message), c.bytes) << c.midiChannel << " " << c.ccNumber << " " << c.ccValue;
        EXPECT_EQ (message.getTimeStamp(), 0.0);
    }
}

TEST (UmbraxMessages, ShouldSendFollowsTeachThenSoloThenMute)
{
    struct Case
    {
        const char* what;
        int channel, teach;
        bool anySolo;
        float mute, solo;
        bool sends;
    };

    // A teach channel of -1 means that none is teaching. Otherwise that channel alone sends, even
    // when muted. Without teaching, a mute of 0.5 or more silences the channel, soloed or not, and
    // a solo anywhere silences the channels that are not soloed. Whether a solo exists is passed
    // in separately, so a solo value of 1 with anySolo false changes nothing.
    const Case cases[] = {
        { "plain", 3, -1, false, 0.0f, 0.0f, true },
        { "muted", 3, -1, false, 1.0f, 0.0f, false },
        { "mute just below half", 3, -1, false, 0.49f, 0.0f, true },
        { "mute at half", 3, -1, false, 0.5f, 0.0f, false },
        { "another channel soloed", 3, -1, true, 0.0f, 0.0f, false },
        { "soloed", 3, -1, true, 0.0f, 1.0f, true },
        { "soloed and muted", 3, -1, true, 1.0f, 1.0f, false },
        { "solo value without any solo counted", 3, -1, false, 0.0f, 1.0f, true },
        { "teaching channel, muted", 3, 3, false, 1.0f, 0.0f, true },
        { "teaching channel, others soloed", 3, 3, true, 0.0f, 0.0f, true },
        { "not teaching, soloed", 4, 3, true, 0.0f, 1.0f, false },
        { "not teaching, plain", 4, 3, false, 0.0f, 0.0f, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VELQOAudioProcessor::shouldSend (c.channel, c.teach, c.anySolo, c.mute, c.solo), c.sends) << c.what;
}

//==============================================================================
TEST_F (UmbraxProcessorTest, HasTheParametersInTableOrder)
{
    auto& manager = processor->getParameterManager();
    ASSERT_EQ (manager.getNumParameters(), velqo::numParameters + 1) << "the product's 170 and the framework's Off";

    struct Case
    {
        int index;
        const char* id;
        const char* name;
        float defaultNormalised;
    };

    // The parameters lie in runs of 24, one for each channel: mutes from 0, solos from 24, values
    // from 48, MIDI channels from 72 and controller numbers from 96. CC Value 10 is thus 48 + 9 =
    // 57. These samples catch a parameter added or moved within the table.
    const Case cases[] = {
        { 0, "Mute_VSliderLeft", "Mute Vertical Slider Left", 0.0f },
        { 31, "Solo_Knob1Row2", "Solo Knob 1 Row 2", 0.0f },
        { 47, "Solo_XYRight_Y", "Solo XY Right Y", 0.0f },
        { 57, "CCValue_10", "CC Value 10", 64.0f / 127.0f },
        { 95, "MidiChannel_24", "Midi Channel 24", 0.0f },
        { 97, "CCNumber_2", "CC Number 2", 2.0f / 127.0f },
        { 120, "BypassModulation", "Bypass Modulation", 0.0f },
        { 121, "GlobalModulationAmount", "Global Modulation Amount", 1.0f },
        { 128, "Modulator_Amount_7", "Modulator Amount 7", 1.0f },
        { 169, "Macro_24", "Macro 24", 0.5f },
    };

    for (const auto& c : cases)
    {
        auto* parameter = manager.getParameter (c.index);
        ASSERT_NE (parameter, nullptr) << c.id;
        EXPECT_EQ (parameter->paramID, juce::String (c.id));
        // The ID is looked up in two ways, through the parameter object and through the free
        // function, and both must agree at each index.
        EXPECT_EQ (velqo::getParameterID (c.index), juce::String (c.id));
        EXPECT_EQ (parameter->getName (100), juce::String (c.name));
        EXPECT_NEAR (parameter->getDefaultValue(), c.defaultNormalised, 1.0e-6f) << c.id;
    }

    // Equal names are added once, so a final size of 24 proves that the names all differ. The
    // defaults checked in the loop are the plain channel numbers 1 to 24; the starting preset
    // replaces them with its own controllers.
    juce::StringArray ccNumberNames;
    for (int channel = 0; channel < velqo::numMidiChannels; ++channel)
    {
        auto* number = manager.getParameter (velqo::CCNumber_1 + channel);
        ccNumberNames.addIfNotAlreadyThere (number->getName (100));
        EXPECT_NEAR (number->getValueRangeRef().convertFrom0To1 (number->getDefaultValue()), static_cast<float> (channel + 1), 1.0e-4f);
    }
    EXPECT_EQ (ccNumberNames.size(), velqo::numMidiChannels);

    // The product's indices run from 0 to 169; the neighbours on both sides give an empty ID.
    EXPECT_TRUE (velqo::getParameterID (-1).isEmpty());
    EXPECT_TRUE (velqo::getParameterID (170).isEmpty());

    auto* channel = manager.getParameter (velqo::MidiChannel_1);
    EXPECT_EQ (channel->getValueRangeRef().convertFrom0To1 (1.0f), 16.0f);
    EXPECT_EQ (channel->getValueRangeRef().convertFrom0To1 (0.0f), 1.0f);

    // Randomising may touch the 24 controller values and nothing else, since the range ends just
    // before the first MIDI channel.
    for (int index = 0; index < velqo::numParameters; ++index)
        EXPECT_EQ (manager.isRandomisable (velqo::getParameterID (index)), index >= velqo::CCValue_1 && index < velqo::MidiChannel_1)
            << velqo::getParameterID (index);
}

TEST_F (UmbraxProcessorTest, StartsFromStandardMidiWithoutTheEmptyDefault)
{
    // Lets the work posted by the constructor finish, such as clearing the undo history, which is
    // checked below.
    pumpMessages();
    auto& presets = processor->getStateManager();
    EXPECT_EQ (presets.getPresetInfo().name, "Standard MIDI");
    EXPECT_EQ (presets.getPresetInfo().subCategory, "Templates");

    const auto list = presets.getPresets();
    // An exact size, not a minimum: an extra empty default preset in the list would fail here.
    ASSERT_EQ (list.size(), velqo::test::expectedPresets.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].name, velqo::test::expectedPresets[i].displayName);
        EXPECT_EQ (list[i].subCategory, velqo::test::expectedPresets[i].subCategory);
        EXPECT_EQ (list[i].category, 0);
    }

    EXPECT_FALSE (processor->getUndoManager().canUndo());
    EXPECT_FALSE (processor->isAudioOutputMuted());
    EXPECT_EQ (record->listings, 0) << "creating an instance (a host's scan) never touches the MIDI system";
    EXPECT_EQ (liveChild (velqo::controllerLabels).getProperty ("controllerLabel_13").toString(), "Expression");
}

TEST_F (UmbraxProcessorTest, NewPatchesGetTheProductsDefaults)
{
    // Starts from a bare tree without an instance, so the values found below come from
    // addProductValues alone.
    juce::ValueTree parameters (velqo::parameters);
    VELQOAudioProcessor::addProductValues (parameters);

    const auto devices = parameters.getChildWithName (velqo::midiDevices);
    ASSERT_EQ (devices.getNumChildren(), velqo::numMidiChannels);
    for (int channel = 0; channel < velqo::numMidiChannels; ++channel)
    {
        const auto device = devices.getChild (channel);
        EXPECT_EQ (static_cast<int> (device.getProperty (velqo::index)), channel);
        EXPECT_EQ (device.getProperty (velqo::identifier).toString(), "");
        EXPECT_TRUE (static_cast<bool> (device.getProperty (velqo::sendToHost)));
        // A ValueTree keeps its properties in the order they were added, so these two lines also
        // fix that order, not just the values.
        EXPECT_EQ (device.getPropertyName (0), velqo::index);
        EXPECT_EQ (device.getPropertyName (2), velqo::sendToHost);
    }

    const auto labels = parameters.getChildWithName (velqo::controllerLabels);
    // Twenty controls have one label each and the two pads share one label for their x and y
    // channels: 20 + 2 labels for 20 + 4 channels.
    ASSERT_EQ (labels.getNumProperties(), 22);
    EXPECT_EQ (labels.getProperty ("controllerLabel_0").toString(), "Control 1");
    EXPECT_EQ (labels.getProperty ("controllerLabel_19").toString(), "Control 20");
    EXPECT_EQ (labels.getProperty ("controllerLabel_20").toString(), "Control 21:x 22:y");
    EXPECT_EQ (labels.getProperty ("controllerLabel_21").toString(), "Control 23:x 24:y");
}

//==============================================================================
TEST_F (UmbraxProcessorTest, SendsEveryChannelThenOnlyChanges)
{
    // With modulation bypassed the values stand still, so a block sends only what the test itself
    // changed.
    setPlain (velqo::BypassModulation, 1.0f);

    const auto first = process();
    ASSERT_EQ (first.size(), static_cast<size_t> (velqo::numMidiChannels));
    for (size_t channel = 0; channel < first.size(); ++channel)
        EXPECT_EQ (first[channel], (std::vector<juce::uint8> { 0xb0, static_cast<juce::uint8> (velqo::test::standardControllers[channel]), 64 }));

    EXPECT_TRUE (process().empty());

    // Two changes on one channel still make one message: MIDI channel 3 gives 0xb0 + 2 = 0xb2,
    // with the fifth channel's controller 13 and value 100.
    setPlain (velqo::CCValue_5, 100.0f);
    setPlain (velqo::MidiChannel_5, 3.0f);
    EXPECT_EQ (process(), (std::vector<std::vector<juce::uint8>> { { 0xb2, 13, 100 } }));

    // A new controller with an unchanged value waits for a value change.
    setPlain (velqo::CCNumber_5, 44.0f);
    EXPECT_TRUE (process().empty());
    // The value change releases the waiting controller: the message goes out on 44, and nothing
    // more is sent on 13.
    setPlain (velqo::CCValue_5, 101.0f);
    EXPECT_EQ (process(), (std::vector<std::vector<juce::uint8>> { { 0xb2, 44, 101 } }));
}

TEST_F (UmbraxProcessorTest, SoloMuteAndTeachChooseTheSendingChannels)
{
    setPlain (velqo::BypassModulation, 1.0f);
    // Uses up the first block, in which all channels send, so that the counts below reflect the
    // changes made by the lambda.
    process();

    // Each value changes every block, so every sending channel shows up.
    int value = 0;
    // Gives all channels the next value, runs one block and returns the controllers that sent.
    // Values count up from 1 and stay clear of the initial 64, so each call is a change. A set of
    // controllers can stand for the channels because each has its own here, as the first check of
    // 24 confirms.
    const auto sendingChannels = [&] {
        ++value;
        for (int channel = 0; channel < velqo::numMidiChannels; ++channel)
            setPlain (static_cast<velqo::Parameters> (velqo::CCValue_1 + channel), static_cast<float> (value));

        std::set<int> controllers;
        for (const auto& event : process())
            controllers.insert (event[1]);
        return controllers;
    };

    EXPECT_EQ (sendingChannels().size(), 24u);

    setPlain (velqo::Mute_Knob1Row1, 1.0f);     // channel 2, controller 1
    EXPECT_EQ (sendingChannels().count (1), 0u);
    EXPECT_EQ (sendingChannels().size(), 23u);

    // Two channels are now soloed, but the second is also muted. Only the third channel's
    // controller 2 is left.
    setPlain (velqo::Solo_Knob2Row1, 1.0f);     // channel 3, controller 2
    setPlain (velqo::Solo_Knob1Row1, 1.0f);     // soloed and muted
    EXPECT_EQ (sendingChannels(), (std::set<int> { 2 }));

    // The engine counts channels from 0, so this is the first channel, on controller 7. It is not
    // soloed, and it sends all the same.
    processor->getMidiOutputManager().setTeachChannel (0, [] {});
    EXPECT_EQ (sendingChannels(), (std::set<int> { 7 })) << "only the teaching channel, whatever mute and solo say";
    // Ends the teaching, so that mute and solo decide again.
    processor->getMidiOutputManager().setTeachChannel (-1, {});
}

TEST_F (UmbraxProcessorTest, MutedAudioIsSilentWhileMidiGoesOn)
{
    setPlain (velqo::BypassModulation, 1.0f);
    for (int block = 0; block < 8; ++block)
        process();
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.1f) << "audio passes";

    // A juce::Value tells its listeners by message, so the processor is asked only after the pump.
    processor->getMuteAudioOutputValue() = true;
    pumpMessages();
    ASSERT_TRUE (processor->isAudioOutputMuted());
    EXPECT_TRUE (static_cast<bool> (velqo::utilities::getPluginConfiguration (processor->getStateTree()).getProperty (velqo::muteAudioOutput)));

    // Eight blocks are 3840 samples, 80 ms. The silence is compared with exactly 0, so any fade
    // must be over by the last block.
    for (int block = 0; block < 8; ++block)
        process();
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f);

    setPlain (velqo::CCValue_1, 3.0f);
    EXPECT_EQ (process(), (std::vector<std::vector<juce::uint8>> { { 0xb0, 7, 3 } }));
}

TEST_F (UmbraxProcessorTest, DeviceChoicesFollowTheStateAndPresetsResetThem)
{
    record->plug ("Synth", "hw:9");
    // Children count from 0: child 3 is the fourth channel, which gets a device, and child 4 the
    // fifth, which stops sending to the host.
    auto device = liveChild (velqo::midiDevices).getChild (3);
    device.setProperty (velqo::identifier, "hw:9", &processor->getUndoManager());
    liveChild (velqo::midiDevices).getChild (4).setProperty (velqo::sendToHost, false, nullptr);
    pumpMessages();

    auto& engine = processor->getMidiOutputManager();
    EXPECT_EQ (engine.getDevice (3), std::optional<juce::String> ("hw:9"));
    EXPECT_FALSE (engine.getSendToHost (4));

    setPlain (velqo::BypassModulation, 1.0f);
    // The fourth channel is among the 23, since choosing a device does not take it away from the
    // host.
    EXPECT_EQ (process().size(), 23u) << "channel 5 does not go to the host";
    // The block only queued the device message; this tick delivers it. One message is expected,
    // from the one channel with a device, on controller 12.
    engine.runDeviceTick();
    const auto sent = record->getSent();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes, (std::vector<juce::uint8> { 0xb0, 12, 64 }));

    // Loading a preset must drop the device and restore sending to the host, though both were set
    // outside the preset.
    ASSERT_TRUE (processor->getStateManager().loadPreset ({ "Blank", 0, "Templates", -1 }));
    pumpMessages();
    EXPECT_FALSE (engine.getDevice (3).has_value());
    EXPECT_TRUE (engine.getSendToHost (4));
    EXPECT_EQ (liveChild (velqo::controllerLabels).getProperty ("controllerLabel_0").toString(), "");
}

TEST_F (UmbraxProcessorTest, ProcessingWithModulationAndTeachNeverAllocates)
{
    ASSERT_TRUE (processor->getStateManager().loadPreset ({ "Umbraxphonic", 0, "Templates", -1 }));
    pumpMessages();
    // Set between blocks, outside the guard, so what the call itself allocates is not counted.
    processor->getMidiOutputManager().setTeachChannel (5, [] {});

    process (false);
    // At 480 samples a block lasts 10 ms, so this covers two seconds with one channel teaching.
    // The later loop adds half a second in which teaching no longer holds the other channels back.
    for (int block = 0; block < 200; ++block)
        process();

    processor->getMidiOutputManager().setTeachChannel (-1, {});
    for (int block = 0; block < 50; ++block)
        process();
}

//==============================================================================
class UmbraxFactoryPresetTest : public UmbraxProcessorTest, public ::testing::WithParamInterface<velqo::test::ExpectedPreset>
{
};

TEST_P (UmbraxFactoryPresetTest, LoadsAndSendsWhatItSays)
{
    const auto& expected = GetParam();

    // From another preset with a device and a mute set, so the load has something to reset.
    liveChild (velqo::midiDevices).getChild (0).setProperty (velqo::identifier, "hw:1", nullptr);
    liveChild (velqo::midiDevices).getChild (1).setProperty (velqo::sendToHost, false, nullptr);
    // The load comes before the first block, so that block sends the full set of the new preset.
    ASSERT_TRUE (processor->getStateManager().loadPreset ({ expected.displayName, 0, expected.subCategory, -1 }));
    pumpMessages();

    auto& engine = processor->getMidiOutputManager();
    for (int channel = 0; channel < velqo::numMidiChannels; ++channel)
    {
        EXPECT_FALSE (engine.getDevice (channel).has_value()) << channel;
        EXPECT_TRUE (engine.getSendToHost (channel)) << channel;
    }

    EXPECT_EQ (processor->getParameterManager().getParameter (velqo::BypassModulation)->getValue() >= 0.5f, expected.bypassModulation);
    const auto labels = liveChild (velqo::controllerLabels);
    EXPECT_EQ (labels.getProperty ("controllerLabel_0").toString(), expected.firstLabel);
    EXPECT_EQ (labels.getProperty ("controllerLabel_20").toString(), expected.leftPadLabel);

    // All 24 channels are present, which lets the loop below use an event's index as its channel.
    const auto events = process (false);
    ASSERT_EQ (events.size(), static_cast<size_t> (velqo::numMidiChannels));
    for (size_t channel = 0; channel < events.size(); ++channel)
    {
        EXPECT_EQ (events[channel][0], 0xb0) << "MIDI channel 1";
        EXPECT_EQ (events[channel][1], expected.controllers[channel]) << "channel " << channel + 1;
        // Modulation may already have moved these values in the first block, so they are checked
        // by their movement further down.
        if (expected.modulatedChannels.count (static_cast<int> (channel) + 1) == 0)
        {
            EXPECT_EQ (events[channel][2], expected.values[channel]) << "channel " << channel + 1;
        }
    }

    // Its modulation moves the routed channels, and only those.
    std::set<int> routedControllers, moved;
    // The table numbers channels from 1 and the controllers are indexed from 0.
    for (const auto channel : expected.modulatedChannels)
        routedControllers.insert (expected.controllers[static_cast<size_t> (channel - 1)]);

    // A hundred blocks are one second of audio. The first block has already sent all channels, so
    // each event here means that a value changed.
    for (int block = 0; block < 100; ++block)
        for (const auto& event : process())
            moved.insert (event[1]);

    // A preset with routes must move something within that second, and one without routes must
    // stay still. Not every routed controller has to move.
    EXPECT_EQ (moved.empty(), routedControllers.empty());
    // Movement is matched by controller number, because an event carries no channel slot.
    for (const auto controller : moved)
        EXPECT_EQ (routedControllers.count (controller), 1u) << "controller " << controller << " moved";
}

// The names become part of the gtest test names, which may not contain spaces and must be unique.
// They must therefore still differ once the spaces are gone.
INSTANTIATE_TEST_SUITE_P (Presets, UmbraxFactoryPresetTest, ::testing::ValuesIn (velqo::test::expectedPresets),
                          [] (const auto& testInfo) {
                              auto name = std::string (testInfo.param.displayName);
                              // std::remove shifts the kept characters to the front and returns
                              // their new end; erase then cuts off the rest, so "Standard MIDI"
                              // becomes "StandardMIDI".
                              name.erase (std::remove (name.begin(), name.end(), ' '), name.end());
                              return name;
                          });
