/*
 * Loads the built VST3 through JUCE's plug-in hosting and checks what a host gets back from it.
 * Each test changes parameters by name, programs by number or the saved state, then runs audio
 * blocks and sorts the MIDI that comes out. State edits and program changes are partly applied by
 * messages, so most tests let those settle before the next block. The first block of a new
 * instance carries all 24 channels; with modulation bypassed, later blocks carry only changes.
 */
#include "FactoryPresetTable.h"

#include "products/HostedPlugin.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The bundle holding the binary (Name.vst3/Contents/<arch>/Name.so). */
juce::String getBundle()
{
    return juce::File (VELQO_PRODUCT_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

/** What came out of one block: controller -> (status, value), and every other event. */
struct BlockOutput
{
    // Keyed by controller number, so two channels that share a controller leave one entry while
    // controlChangeCount counts both. The status byte includes the MIDI channel: 0xb0 is channel 1
    // and 0xbf is channel 16.
    std::map<int, std::pair<int, int>> controlChanges;
    int controlChangeCount = 0;
    int otherEvents = 0;
};

class UmbraxHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = velqo::test::loadVst3 (getBundle(), sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        velqo::test::prepareAndSettle (*plugin, sampleRate, blockSize);
        // Space is reserved up front because later blocks run under an allocation limit, and a
        // growing buffer would count against it.
        midi.ensureSize (8192);
    }

    /** One block of a sine through the hosted plug-in, with the given MIDI in. */
    BlockOutput process (const std::vector<juce::MidiMessage>& input = {})
    {
        // The buffer is both input and output, so the sine is written afresh for each block.
        // Counting samples from the first block keeps its phase continuous.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5f * std::sin (0.05f * static_cast<float> (i + blockSize * blocks)));

        // The same buffer brings the output back, so the last block's events must go or they would
        // be fed in as input.
        midi.clear();
        for (const auto& message : input)
            midi.addEvent (message, 0);

        // JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping
        // once per block; our code adds nothing to that.
        if (blocks == 0)
            plugin->processBlock (buffer, midi);
        else
            velqo::test::withAtMostAllocations (velqo::test::wrapperAllocationsPerBlock (*plugin),
                                                [&] { plugin->processBlock (buffer, midi); });
        // Drives the sine's phase and marks the first block, which runs without the allocation
        // limit. It must return to 0 when the plug-in is replaced.
        ++blocks;

        BlockOutput output;
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isController())
            {
                output.controlChanges[message.getControllerNumber()] = { metadata.data[0], message.getControllerValue() };
                ++output.controlChangeCount;
            }
            else
            {
                ++output.otherEvents;
            }
        }
        return output;
    }

    // The value is normalised, from 0 to 1, so a controller value of 100 is passed as 100 / 127.
    // If the name is not found, the assertion leaves this helper but the calling test goes on.
    void setPlain (const juce::String& name, float normalised)
    {
        auto* parameter = velqo::test::findParameterByName (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name.toStdString();
        parameter->setValueNotifyingHost (normalised);
    }

    /** Edits the plug-in's own state through the host chunk. */
    template <typename Edit>
    void editState (Edit&& edit)
    {
        // Makes a full round trip: save the chunk, decode it, let the caller change the XML,
        // encode it again and restore it. The wait at the end lets the restored state take effect
        // before the next block.
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        velqo::test::HostChunk chunk (saved);
        ASSERT_NE (chunk.getPluginXml(), nullptr);
        edit (*chunk.getPluginXml());
        const auto data = chunk.toHostData();
        plugin->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        velqo::test::settleMessages (50);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int blocks = 0;
};
} // namespace

TEST_F (UmbraxHostTest, DeclaresMidiInAndOut)
{
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (UmbraxHostTest, ChangedChannelsReachTheHostsMidiBuffer)
{
    // Modulation would change values from block to block, so it is bypassed wherever a test counts
    // exact messages.
    setPlain ("Bypass Modulation", 1.0f);

    const auto first = process();
    EXPECT_EQ (first.controlChangeCount, 24);
    EXPECT_EQ (first.controlChanges.at (7), (std::pair<int, int> { 0xb0, 64 }));

    EXPECT_EQ (process().controlChangeCount, 0) << "unchanged values are not repeated";

    // Value and MIDI channel change together but give one message: normalised 1.0 is channel 16,
    // hence status 0xbf, with value 100 on controller 7.
    setPlain ("CC Value 1", 100.0f / 127.0f);
    setPlain ("Midi Channel 1", 1.0f);
    const auto changed = process();
    EXPECT_EQ (changed.controlChangeCount, 1);
    EXPECT_EQ (changed.controlChanges.at (7), (std::pair<int, int> { 0xbf, 100 }));
}

TEST_F (UmbraxHostTest, IncomingMidiNeverReachesTheOutput)
{
    setPlain ("Bypass Modulation", 1.0f);
    const std::vector<juce::MidiMessage> incoming { juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)),
                                                    juce::MidiMessage::controllerEvent (2, 7, 11),
                                                    juce::MidiMessage::pitchWheel (1, 1000) };

    // The first block with MIDI in, unguarded: JUCE's hosting grows its own
    // event list there.
    process (incoming);

    // The plug-in's own first messages went out in the block before and nothing has changed since,
    // so an event here could only be an input passed through. The note and the pitch wheel would
    // show in otherEvents, the controller in controlChangeCount.
    const auto output = process (incoming);
    EXPECT_EQ (output.otherEvents, 0);
    EXPECT_EQ (output.controlChangeCount, 0);
}

TEST_F (UmbraxHostTest, MutingTheAudioOutputLeavesTheMidiAlone)
{
    setPlain ("Bypass Modulation", 1.0f);
    // Eight blocks are 4096 samples, about 85 ms, which gives the level time to settle. The check
    // reads the last block only, since each call overwrites the buffer.
    for (int block = 0; block < 8; ++block)
        process();
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.1f);

    editState ([] (juce::XmlElement& state) { state.getChildByName ("pluginConfiguration")->setAttribute ("muteAudioOutput", 1); });

    for (int block = 0; block < 8; ++block)
        process();
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f);

    // The third channel sends on controller 2. A count of exactly 1 shows that muting neither
    // stops the MIDI nor makes other channels send again.
    setPlain ("CC Value 3", 5.0f / 127.0f);
    const auto output = process();
    EXPECT_EQ (output.controlChangeCount, 1);
    EXPECT_EQ (output.controlChanges.at (2), (std::pair<int, int> { 0xb0, 5 }));

    editState ([] (juce::XmlElement& state) { state.getChildByName ("pluginConfiguration")->setAttribute ("muteAudioOutput", 0); });
    for (int block = 0; block < 8; ++block)
        process();
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.1f);
}

TEST_F (UmbraxHostTest, EveryFactoryPresetIsAProgramThatSendsWhatItSays)
{
    ASSERT_GE (plugin->getNumPrograms(), static_cast<int> (velqo::test::expectedPresets.size()));

    for (size_t program = 0; program < velqo::test::expectedPresets.size(); ++program)
    {
        const auto& expected = velqo::test::expectedPresets[program];
        EXPECT_EQ (plugin->getProgramName (static_cast<int> (program)), expected.programName);

        // A fresh instance per preset: the first block then carries every channel.
        auto instance = velqo::test::loadVst3 (getBundle(), sampleRate, blockSize);
        ASSERT_NE (instance, nullptr);
        // The previous plug-in moves into the local pointer and is deleted at the end of this
        // pass, after the new one has taken over its place in the fixture.
        std::swap (plugin, instance);
        blocks = 0;
        velqo::test::prepareAndSettle (*plugin, sampleRate, blockSize);
        // The program has to be fully applied before the first block, because that block is the
        // one compared with the table.
        plugin->setCurrentProgram (static_cast<int> (program));
        velqo::test::settleMessages (50);
        EXPECT_EQ (plugin->getCurrentProgram(), static_cast<int> (program));

        const auto output = process();
        ASSERT_EQ (output.controlChangeCount, 24) << expected.displayName;

        for (size_t channel = 0; channel < 24; ++channel)
        {
            const auto found = output.controlChanges.find (expected.controllers[channel]);
            ASSERT_NE (found, output.controlChanges.end()) << expected.displayName << " channel " << channel + 1;
            EXPECT_EQ (found->second.first, 0xb0);

            // Two channels may share a controller; the later one wins in the map.
            const auto shared = std::count (expected.controllers.begin(), expected.controllers.end(), expected.controllers[channel]) > 1;
            // The table numbers modulated channels from 1, hence the + 1. Their values move with
            // the modulation, so for them only the controller and status are checked.
            if (! shared && expected.modulatedChannels.count (static_cast<int> (channel) + 1) == 0)
            {
                EXPECT_EQ (found->second.second, expected.values[channel]) << expected.displayName << " channel " << channel + 1;
            }
        }

        // These blocks check no output; they run the preset under the allocation limit.
        for (int block = 0; block < 20; ++block)
            process();
    }
}

// Until an editor opens, the plug-in's messages run on a thread of its own,
// while hosts change programs from theirs: the two must never touch the state
// at once (this crashed about one run in eight before).
TEST_F (UmbraxHostTest, ProgramChangesFromTheHostsThreadRaceNothing)
{
    const auto programs = static_cast<int> (velqo::test::expectedPresets.size());
    ASSERT_GE (plugin->getNumPrograms(), programs);

    for (int change = 0; change < 200; ++change)
    {
        // Nothing is settled inside the loop on purpose, so that work posted by one change can
        // still be running when the next change or block comes.
        plugin->setCurrentProgram (change % programs);
        EXPECT_FALSE (plugin->getProgramName (change % programs).isEmpty());
        process();
    }

    velqo::test::settleMessages (20);
    // The last of the 200 changes has index 199, so its program must be the one that remains.
    EXPECT_EQ (plugin->getCurrentProgram(), 199 % programs);
}
