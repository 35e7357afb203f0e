/*
 * Checks each product as a host sees it: the built VST3 is loaded from its bundle and driven
 * through JUCE's hosting API. The fixture loads a fresh instance per test, and helpers build bus
 * layouts, choose parameter values and feed a continuous sine. The state tests write values into
 * one instance, carry its saved chunk to another and compare there, sometimes editing the chunk's
 * XML on the way. Tests that process audio prepare the instance first and count allocations from
 * the second block on. The preset test also writes files into the product's folder, and these must
 * exist before the instance that lists them is loaded.
 */
#include "products/HostedProducts.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using velqo::test::HostChunk;

namespace
{
using Product = velqo::test::HostedProduct;
using velqo::test::productFolder;
const auto& products = velqo::test::hostedProducts;

using Layout = juce::AudioProcessor::BusesLayout;

// The order of each list is the bus index, so inputs read as main input, first side chain, second
// side chain.
Layout makeLayout (std::initializer_list<juce::AudioChannelSet> inputs, std::initializer_list<juce::AudioChannelSet> outputs)
{
    Layout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add (set);
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
// A disabled set still takes a place in the layout. The side chains must be given as off, not left
// out, or the layout would have fewer buses than the plug-in declares.
const auto off = juce::AudioChannelSet::disabled();

/** JUCE's VST3 wrapper offers the programs as one parameter with this id ('prst'). */
bool isProgramChange (const juce::AudioProcessorParameter& parameter)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    // The wrapper's parameter ids are strings, and juce::String writes this integer in decimal, so
    // the comparison is with "1886548852", not with the four letters.
    return hosted != nullptr && hosted->getParameterID() == juce::String (0x70727374);
}

/** The parameters a host would automate and find again in the state:
    everything but the hidden one and the program change, which loads presets. */
std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> found;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable() && ! isProgramChange (*parameter))
            found.push_back (parameter);
    return found;
}


/** A value the parameter can hold exactly: discrete ones on their steps. */
float legalValue (const juce::AudioProcessorParameter& parameter, float normalised)
{
    const auto steps = parameter.getNumSteps();
    // Continuous parameters, and those with more than 100000 steps, take any value. Fewer than two
    // steps also leaves here, which keeps the division by steps - 1 below from dividing by zero.
    if (! parameter.isDiscrete() || steps < 2 || steps > 100000)
        return normalised;

    // Rounds to the nearest step: with 5 steps, 0.6 becomes 2.4, then step 2, then 0.5. An
    // unrounded value could come back from a saved state as its step and miss the 1e-6 tolerance
    // of expectValues.
    return static_cast<float> (std::round (normalised * static_cast<float> (steps - 1))) / static_cast<float> (steps - 1);
}

/** A legal value other than the given one. */
float differentValue (const juce::AudioProcessorParameter& parameter, float normalised)
{
    const auto steps = parameter.getNumSteps();
    // Moving half the range and wrapping round always changes a continuous value: 0.7 becomes 0.2,
    // and 1.0 becomes 0.5.
    if (! parameter.isDiscrete() || steps < 2 || steps > 100000)
        return std::fmod (normalised + 0.5f, 1.0f);

    const auto step = static_cast<int> (std::round (normalised * static_cast<float> (steps - 1)));
    // Moves by half the steps and wraps, which never lands on the same step because the move is at
    // least 1 and less than the number of steps. With 2 steps, 1.0 goes to step (1 + 1) % 2 = 0;
    // with 5 steps, 0.5 goes from step 2 to step 4, which is 1.0.
    return static_cast<float> ((step + std::max (1, steps / 2)) % steps) / static_cast<float> (steps - 1);
}

/** Sets random legal values; `awayFrom`, when given, makes every value differ from it. */
std::vector<float> setRandomValues (juce::AudioPluginInstance& plugin, juce::Random& random, const std::vector<float>* awayFrom = nullptr)
{
    // These are the values that were asked for, not values read back, so a parameter that changes
    // what it is given shows up later as a mismatch.
    std::vector<float> values;
    const auto parameters = automatableParameters (plugin);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto value = legalValue (*parameters[i], random.nextFloat());

        // The random value is dropped here and the result depends on the earlier one alone. The
        // lists are matched by position, so `awayFrom` must come from a call on a plug-in with the
        // same parameters in the same order.
        if (awayFrom != nullptr)
            value = differentValue (*parameters[i], (*awayFrom)[i]);

        parameters[i]->setValueNotifyingHost (value);
        values.push_back (value);
    }

    return values;
}

void expectValues (juce::AudioPluginInstance& plugin, const std::vector<float>& expected, const std::string& what)
{
    const auto parameters = automatableParameters (plugin);
    // A fatal assertion leaves only this function, and the calling test goes on. It is needed
    // before the loop, which indexes `expected` by the plug-in's own parameter count.
    ASSERT_EQ (parameters.size(), expected.size()) << what;

    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), expected[i], 1.0e-6f) << what << ": " << parameters[i]->getName (100);
}

// Loading and preparing are separate steps, so that a test can change the bus layout or use
// another block size before audio starts.
class ProductHostTest : public ::testing::TestWithParam<Product>
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        plugin = velqo::test::loadVst3 (GetParam().getBundle(), sampleRate, blockSize);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `plugin` without checking it again.
        ASSERT_NE (plugin, nullptr);
    }

    void prepare()
    {
        velqo::test::prepareAndSettle (*plugin, sampleRate, blockSize);
    }

    /** Processes blocks of a sine into the plug-in and returns the last output block. */
    juce::AudioBuffer<float> runSine (int numBlocks, int numChannels)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            // The buffer is processed in place, so it holds the previous output and must be
            // refilled. Counting samples from the first block keeps the sine's phase continuous
            // across block borders.
            fillSine (buffer, block * blockSize);

            // JUCE's VST3 hosting sizes its own channel lists in the first
            // block. From then on the only allocations allowed are those of
            // JUCE 7.0.5's VST3 wrapper, which copies each input bus's channel
            // mapping once per block; our own code is checked allocation-free
            // by the unit tests.
            if (block == 0)
                plugin->processBlock (buffer, midi);
            else
                velqo::test::withAtMostAllocations (velqo::test::wrapperAllocationsPerBlock (*plugin),
                                                    [&] { plugin->processBlock (buffer, midi); });
        }

        return buffer;
    }

    static void fillSine (juce::AudioBuffer<float>& buffer, int startSample)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, sineAt (startSample + i));
    }

    static float sineAt (int sample)
    {
        return 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * sample / sampleRate));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (ProductHostTest, ReportsItsIdentity)
{
    EXPECT_EQ (plugin->getName(), GetParam().name);
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Velqo");
    // One literal serves all products, so it has to change together with the version they are
    // built with.
    EXPECT_EQ (plugin->getPluginDescription().version, "2023.4");
    EXPECT_EQ (plugin->acceptsMidi(), GetParam().midi);
    EXPECT_EQ (plugin->producesMidi(), GetParam().midi);
}

TEST_P (ProductHostTest, DeclaresTheFourBuses)
{
    ASSERT_EQ (plugin->getBusCount (true), 3);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "SideChainA");
    EXPECT_EQ (plugin->getBus (true, 2)->getName(), "SideChainB");
    EXPECT_TRUE (plugin->getBus (true, 0)->isEnabled());
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());
    EXPECT_FALSE (plugin->getBus (true, 2)->isEnabled());
}

TEST_P (ProductHostTest, AcceptsAndRefusesLayouts)
{
    const auto five1 = juce::AudioChannelSet::create5point1();
    const auto three = juce::AudioChannelSet::createLCR();

    struct Case
    {
        const char* what;
        Layout layout;
        bool accepted;
    };

    const Case cases[] = {
        { "stereo with side chains off", makeLayout ({ stereo, off, off }, { stereo }), true },
        { "mono in, stereo out", makeLayout ({ mono, off, off }, { stereo }), true },
        { "both side chains on", makeLayout ({ stereo, stereo, mono }, { stereo }), true },
        { "5.1 out", makeLayout ({ stereo, off, off }, { five1 }), false },
        { "three-channel side chain", makeLayout ({ stereo, three, off }, { stereo }), false },
        { "four input buses", makeLayout ({ stereo, off, off, off }, { stereo }), false },
    };

    // This only asks whether a layout would do and applies nothing, so the cases don't affect each
    // other.
    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST_P (ProductHostTest, OffIsTheBypassAndTheInternalParameterIsHidden)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (1024), "Off");

    auto* internal = velqo::test::findParameterByName (*plugin, "velqo_internal");
    ASSERT_NE (internal, nullptr);
    EXPECT_FALSE (internal->isAutomatable());
}

TEST_P (ProductHostTest, PassesAudioUnchangedOnceFadedIn)
{
    prepare();
    // The comparison below matches output and input at the same sample index, which holds only
    // without delay. The latency is read after preparing, when the plug-in has had its sample rate
    // and block size.
    if (plugin->getLatencySamples() > 0)
        GTEST_SKIP() << "a product with a wet path tests its audio in its own host tests";

    // 50 ms of fade-in at 48 kHz is under 5 blocks of 512.
    constexpr int numBlocks = 8;
    // The fade takes 2400 samples, about 4.7 blocks. The returned eighth block starts at sample 7
    // * 512 = 3584, well after its end.
    const auto output = runSine (numBlocks, 2);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output.getSample (channel, i), sineAt ((numBlocks - 1) * blockSize + i), 1.0e-6f)
                << "channel " << channel << " sample " << i;
}

TEST_P (ProductHostTest, StartsSilentAndFadesIn)
{
    prepare();
    const auto first = runSine (1, 2);
    EXPECT_NEAR (first.getSample (0, 0), 0.0f, 1.0e-6f);
    // Sample 100 of the sine is about -0.25, hence the absolute values. It is far enough from zero
    // for a gain below one to show.
    EXPECT_LT (std::abs (first.getSample (0, 100)), std::abs (sineAt (100)));
}

TEST_P (ProductHostTest, MonoInStereoOutCarriesTheInputOnBothSides)
{
    // JUCE expects the bus layout to change only while the plug-in is not prepared, so resources
    // are released first and prepare() comes after the change.
    plugin->releaseResources();
    ASSERT_TRUE (plugin->setBusesLayout (makeLayout ({ mono, off, off }, { stereo })));
    prepare();
    if (plugin->getLatencySamples() > 0)
        GTEST_SKIP() << "a product with a wet path tests its audio in its own host tests";

    // The host buffer carries as many channels as the larger side needs.
    const auto output = runSine (8, 2);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (output.getSample (1, i), output.getSample (0, i), 1.0e-6f);
    // Two silent channels would also be equal, so the level is checked too. A block holds about
    // 4.7 periods of the sine, whose peak is 0.5.
    EXPECT_GT (output.getMagnitude (1, 0, blockSize), 0.4f);
}

TEST_P (ProductHostTest, MovingEveryParameterBeforeEachBlockAllocatesNothing)
{
    // As a validator's fuzzing does, at its small block size: the host hands
    // every change to the plug-in inside the next block, on the audio thread,
    // so resolution and mode changes happen there too.
    constexpr int smallBlock = 32;
    plugin->prepareToPlay (sampleRate, smallBlock);
    velqo::test::settleMessages();

    auto parameters = automatableParameters (*plugin);
    // Without this the random values would also switch the bypass on and off, and bypassed blocks
    // would not exercise the processing.
    std::erase (parameters, plugin->getBypassParameter());

    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), smallBlock);
    juce::MidiBuffer midi;
    juce::Random random (15);

    for (int block = 0; block < 64; ++block)
    {
        // Raw random values will do, without legalValue, because nothing here reads them back. The
        // first block runs with the loaded values and is not counted.
        if (block > 0)
            for (auto* parameter : parameters)
                parameter->setValue (random.nextFloat());

        fillSine (buffer, block * smallBlock);
        // processBlock also returns MIDI in this buffer, so events left by one block would
        // otherwise be fed into the next.
        midi.clear();

        if (block == 0)
            plugin->processBlock (buffer, midi);
        else
            velqo::test::withAtMostAllocations (velqo::test::wrapperAllocationsPerBlock (*plugin),
                                                [&] { plugin->processBlock (buffer, midi); });
    }
}

TEST_P (ProductHostTest, StateSavesAndRestores)
{
    prepare();
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto other = velqo::test::loadVst3 (GetParam().getBundle(), sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    juce::MemoryBlock again;
    other->getStateInformation (again);
    // Compares byte for byte, so loading and saving again must reproduce the attributes, their
    // order and the number formatting, not just equal values.
    EXPECT_EQ (saved, again);
}

TEST_P (ProductHostTest, RandomParameterValuesSurviveANewInstance)
{
    ASSERT_FALSE (automatableParameters (*plugin).empty());
    juce::Random random (42);

    for (int round = 0; round < 3; ++round)
    {
        const auto values = setRandomValues (*plugin, random);
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);

        auto other = velqo::test::loadVst3 (GetParam().getBundle(), sampleRate, blockSize);
        ASSERT_NE (other, nullptr);
        other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        expectValues (*other, values, "round " + std::to_string (round));
    }
}

TEST_P (ProductHostTest, AValueChangedJustBeforeSavingIsInTheChunk)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    for (const auto value : { 1.0f, 0.0f, 1.0f })
    {
        // The chunk is taken straight after this call, with no block processed and no messages run
        // in between, so the state must not wait for either.
        bypass->setValueNotifyingHost (value);
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);

        const HostChunk chunk (saved);
        ASSERT_NE (chunk.getPluginXml(), nullptr);
        // The value is looked up in the first patch, the active one in a newly loaded instance.
        // The fallback of -1.0 below matches none of the tested values, so a missing attribute
        // fails.
        const auto* param = chunk.getPatch (0)->getChildByName ("parameters")->getChildByAttribute ("id", "Off");
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getDoubleAttribute ("value", -1.0), value);
    }
}

TEST_P (ProductHostTest, PatchesSwitchThroughTheChunk)
{
    juce::Random random (7);
    const auto valuesA = setRandomValues (*plugin, random);
    juce::MemoryBlock savedA;
    plugin->getStateInformation (savedA);

    // Every value differs from the first set, so loading the wrong patch fails on each parameter
    // and not just on some.
    const auto valuesB = setRandomValues (*plugin, random, &valuesA);
    juce::MemoryBlock savedB;
    plugin->getStateInformation (savedB);

    // A chunk whose patch A holds the first values and patch B the second,
    // with B active.
    HostChunk both (savedA);
    ASSERT_NE (both.getPluginXml(), nullptr);
    const HostChunk second (savedB);
    ASSERT_NE (second.getPluginXml(), nullptr);
    auto* patches = both.getPluginXml()->getChildByName ("patches");
    // The second chunk was also saved with its first patch active, so its values are in patch 0.
    // replaceChildElement deletes the old element and takes ownership of the new one, which
    // therefore has to be a copy.
    patches->replaceChildElement (both.getPatch (1), new juce::XmlElement (*second.getPatch (0)));
    both.setActivePatch (1);

    auto other = velqo::test::loadVst3 (GetParam().getBundle(), sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    const auto toB = both.toHostData();
    other->setStateInformation (toB.getData(), static_cast<int> (toB.getSize()));
    expectValues (*other, valuesB, "patch B");

    // Saved with B active, switched back to A in the chunk.
    juce::MemoryBlock savedWithB;
    other->getStateInformation (savedWithB);
    HostChunk back (savedWithB);
    ASSERT_NE (back.getPluginXml(), nullptr);
    EXPECT_EQ (back.getPluginXml()->getChildByName ("pluginConfiguration")->getIntAttribute ("activePatch"), 1);
    back.setActivePatch (0);
    const auto toA = back.toHostData();
    // Loads into the same instance, so the state must replace live values. The first values must
    // also have survived a load and a save in the patch that was not active.
    other->setStateInformation (toA.getData(), static_cast<int> (toA.getSize()));
    expectValues (*other, valuesA, "patch A again");
}

TEST_P (ProductHostTest, ThePresetsAreTheHostsPrograms)
{
    // Two user presets made from the plug-in's own patch, one of them bypassed,
    // written before the instance that lists them is loaded.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const HostChunk chunk (saved);
    ASSERT_NE (chunk.getPluginXml(), nullptr);

    const auto folder = productFolder (GetParam().name);
    const struct
    {
        const char* file;
        const char* subCategory;
        const char* name;
        double off;
    } presets[] = { { "Calm.velqo", "", "Calm", 0.0 }, { "sub/Bass_Deep.velqo", "Bass", "Deep", 1.0 } };

    // The destructor runs when an assertion leaves the test early too. It removes every .velqo
    // file under the folder, not only the two written here. Being declared before `listing`, it
    // runs after that instance is gone.
    struct Cleanup
    {
        juce::File folder;
        ~Cleanup()
        {
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.velqo"))
                file.deleteFile();
            folder.getChildFile ("sub").deleteRecursively();
        }
    } cleanup { folder };

    for (const auto& preset : presets)
    {
        // A deep copy for each preset, so the edits of one don't reach the next or the chunk. The
        // differing `Off` values let activePatch tell the presets apart by a parameter as well as
        // by name.
        juce::XmlElement patch (*chunk.getPatch (0));
        patch.setAttribute ("displayName", preset.name);
        patch.setAttribute ("subCategory", preset.subCategory);
        patch.setAttribute ("presetCategory", "user");
        auto* off = patch.getChildByName ("parameters")->getChildByAttribute ("id", "Off");
        ASSERT_NE (off, nullptr);
        off->setAttribute ("value", preset.off);

        const auto file = folder.getChildFile (preset.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (patch.writeTo (file));
    }

    auto listing = velqo::test::loadVst3 (GetParam().getBundle(), sampleRate, blockSize);
    ASSERT_NE (listing, nullptr);

    // The built-in programs come first: the framework's Default and the
    // product's factory presets, or in Umbrax its six templates, which replace
    // Default. The user's presets follow them.
    const auto umbrax = juce::String (GetParam().name) == "Umbrax";
    // Each pair holds the name in the program list, then the display name of the patch once
    // loaded.
    const std::vector<std::pair<juce::String, juce::String>> firstBuiltIns =
        umbrax ? std::vector<std::pair<juce::String, juce::String>> { { "LennarDigital | Sylenth1", "Sylenth1" },
                                                                      { "MOOG | Minitaur", "Minitaur" },
                                                                      { "Templates | Blank", "Blank" },
                                                                      { "Templates | Standard MIDI", "Standard MIDI" },
                                                                      { "Templates | Umbraxphonic", "Umbraxphonic" },
                                                                      { "Yamaha | Reface CS", "Reface CS" } }
               : std::vector<std::pair<juce::String, juce::String>> { { "Default", "Default" } };
    // The index of the first user preset. Umbrax's templates are part of its factory count, while
    // the other products have Default in front: with 10 factory presets, Calm is at 11 there and
    // at 10 in Umbrax.
    const auto calm = GetParam().factoryPresets + (umbrax ? 0 : 1);
    const auto deep = calm + 1;

    // The built-ins and the two presets, with room for 63 more, rounded up to a power of two.
    const auto programs = listing->getNumPrograms();
    // Without factory presets `deep` is 2, which makes 3 entries and 66 with the spare room. The
    // count must then be 128: above 65, while its half, 64, is not.
    EXPECT_TRUE (juce::isPowerOfTwo (programs) && programs > deep + 63 && programs / 2 <= deep + 63) << programs;
    for (size_t i = 0; i < firstBuiltIns.size(); ++i)
        EXPECT_EQ (listing->getProgramName (static_cast<int> (i)), firstBuiltIns[i].first);
    EXPECT_EQ (listing->getProgramName (calm), "Calm");
    EXPECT_EQ (listing->getProgramName (deep), "Bass | Deep");
    EXPECT_EQ (listing->getProgramName (deep + 1), "Empty");
    EXPECT_EQ (listing->getProgramName (programs - 1), "Empty");

    // Reads the result from a freshly saved state, so it shows what a host would store after the
    // program change.
    const auto activePatch = [&listing] {
        juce::MemoryBlock state;
        listing->getStateInformation (state);
        const HostChunk loaded (state);
        const auto* configuration = loaded.getPluginXml()->getChildByName ("pluginConfiguration");
        const auto* patch = loaded.getPatch (configuration->getIntAttribute ("activePatch"));
        const auto* off = patch->getChildByName ("parameters")->getChildByAttribute ("id", "Off");
        // The pair holds its own copy of the name, which must outlive the local chunk.
        return std::pair { patch->getStringAttribute ("displayName"), off->getDoubleAttribute ("value", -1.0) };
    };

    listing->setCurrentProgram (deep);
    EXPECT_EQ (activePatch(), (std::pair<juce::String, double> { "Deep", 1.0 }));
    listing->setCurrentProgram (calm);
    EXPECT_EQ (activePatch(), (std::pair<juce::String, double> { "Calm", 0.0 }));

    // Past the list: the first entry.
    listing->setCurrentProgram (deep);
    // Deep was loaded just before with `Off` at 1.0, so the expected 0.0 can't be left over. With
    // 128 programs, index 100 is within the count but past the named entries.
    listing->setCurrentProgram (100);
    EXPECT_EQ (activePatch(), (std::pair<juce::String, double> { firstBuiltIns.front().second, 0.0 }));
}

// The product's name becomes part of the test name, so GoogleTest needs it to be unique and made
// of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P (Products, ProductHostTest, ::testing::ValuesIn (products),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
