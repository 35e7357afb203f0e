#pragma once

// The factory presets of one product through its built bundle, one test per
// row of its source table. A product's test file defines getPresetProduct
// and includes this once.

#include "presets/FixedInput.h"
#include "presets/PresetHosting.h"
#include "presets/PresetTable.h"
#include "products/HostedPlugin.h"
#include "products/PresetExpectations.h"
#include "support/AllocationGuard.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace velqo::test
{
/** A preset's output must differ from the default state's on the fixed input
    by at least this much (bandDifference, -20 dB); the preset that holds the
    default state must lie within defaultLikeness of it (-24 dB; two runs of
    one state differ by about -28 dB, as noise is resynthesised with random
    phases). */
inline constexpr double presetMargin = 0.1;
inline constexpr double defaultLikeness = 0.063;

class FactoryPresets : public ::testing::TestWithParam<int>
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    static const presets::PresetTable& getTable()
    {
        static const auto table = presets::PresetTable::load (getPresetProduct().table);
        return table;
    }

    static std::string nameOf (const ::testing::TestParamInfo<int>& info)
    {
        const auto& row = getTable().presets[static_cast<size_t> (info.param)];
        return presets::makeDocumentFileName (info.param, row.name).upToLastOccurrenceOf (".xml", false, false).toStdString();
    }

protected:
    void SetUp() override { unlockParameters (getTable().product); }

    /** An instance as a host makes one; `forListening` configures it as the
        product asks (PresetProduct::listening) and prepares it. */
    static std::unique_ptr<juce::AudioPluginInstance> load (bool forListening = false)
    {
        const auto& product = getPresetProduct();
        juce::String error;
        auto plugin = presets::loadBundle (product.bundle, sampleRate, blockSize, product.sideChain,
                                           forListening && product.listening.empty(), error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }

        if (forListening && ! product.listening.empty())
        {
            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            HostChunk chunk (saved);
            for (const auto& [key, value] : product.listening)
                chunk.getPluginXml()->getChildByName ("pluginConfiguration")->setAttribute (key, value.toString());
            const auto edited = chunk.toHostData();
            plugin->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
            plugin->prepareToPlay (sampleRate, blockSize);
            presets::settle();
        }

        return plugin;
    }

    static juce::String programNameOf (const presets::PresetRow& row) { return row.category.name + " | " + row.name; }

    /** Loads a row's program; false (with a failure) when it is not listed. */
    static bool loadProgram (juce::AudioPluginInstance& plugin, const juce::String& programName)
    {
        const auto program = presets::findProgram (plugin, programName);
        if (! program.has_value())
        {
            ADD_FAILURE() << "no program \"" << programName << "\"";
            return false;
        }

        plugin.setCurrentProgram (*program);
        presets::settle();
        EXPECT_EQ (plugin.getCurrentProgram(), *program) << programName;
        return true;
    }

    /** The fixed input through the plug-in, every block after the first
        under the audio thread's rules (JUCE 7.0.5's VST3 wrapper allocates
        once per input bus in every block). */
    static juce::AudioBuffer<float> listen (juce::AudioPluginInstance& plugin)
    {
        static const auto input = presets::makeFixedInput (sampleRate);
        return listen (plugin, input);
    }

    static juce::AudioBuffer<float> listen (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
    {
        static const auto sideChain = getPresetProduct().sideChain ? presets::makeFixedSideChain (sampleRate) : juce::AudioBuffer<float>();
        const auto allowed = wrapperAllocationsPerBlock (plugin);

        return presets::renderThrough (plugin, input, getPresetProduct().sideChain ? &sideChain : nullptr, blockSize,
                                       [allowed] (const std::function<void()>& block) { withAtMostAllocations (allowed, block); });
    }

    /** A sine of amplitude 0.3 on both channels. */
    static juce::AudioBuffer<float> makeTone (double frequency, double seconds)
    {
        juce::AudioBuffer<float> tone (2, static_cast<int> (seconds * sampleRate));
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample (channel, i, 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));
        return tone;
    }

    /** The largest mean of a channel over the last second. */
    static double largestOffset (const juce::AudioBuffer<float>& audio)
    {
        const auto from = std::max (0, audio.getNumSamples() - static_cast<int> (sampleRate));
        auto largest = 0.0;

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto* samples = audio.getReadPointer (channel);
            const auto sum = std::accumulate (samples + from, samples + audio.getNumSamples(), 0.0);
            largest = std::max (largest, std::abs (sum) / std::max (1, audio.getNumSamples() - from));
        }

        return largest;
    }

    /** How far a's sound lies from b's, from 0.5 s on: both cut into frames
        of 4096 samples (half overlapping) and third-octave bands from 25 Hz,
        the bands' energies summed over stretches of eight frames (a third of
        a second); the level of the difference of the band magnitudes over
        b's level. Phases and the fine structure of noise do not count (the
        spectral products resynthesise noise with random phases), so two runs
        of one state measure close to 0. */
    static double bandDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        constexpr int order = 12, size = 1 << order, hop = size / 2, framesPerStretch = 8;
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
        std::vector<float> x (2 * size), y (2 * size);
        double difference = 0.0, reference = 0.0;
        const auto length = std::min (a.getNumSamples(), b.getNumSamples());

        const auto bandOf = [] (int bin) {
            const auto frequency = std::max (1.0, bin * sampleRate / size);
            return std::max (0, static_cast<int> (std::floor (3.0 * std::log2 (frequency / 25.0))));
        };

        for (int channel = 0; channel < std::min (a.getNumChannels(), b.getNumChannels()); ++channel)
        {
            std::map<int, std::pair<double, double>> bands;
            auto frames = 0;

            for (int start = static_cast<int> (0.5 * sampleRate); start + size <= length; start += hop)
            {
                std::fill (x.begin(), x.end(), 0.0f);
                std::fill (y.begin(), y.end(), 0.0f);
                std::copy_n (a.getReadPointer (channel, start), size, x.begin());
                std::copy_n (b.getReadPointer (channel, start), size, y.begin());
                window.multiplyWithWindowingTable (x.data(), size);
                window.multiplyWithWindowingTable (y.data(), size);
                fft.performFrequencyOnlyForwardTransform (x.data(), true);
                fft.performFrequencyOnlyForwardTransform (y.data(), true);

                for (int bin = 1; bin <= size / 2; ++bin)
                {
                    auto& [energyA, energyB] = bands[bandOf (bin)];
                    energyA += static_cast<double> (x[static_cast<size_t> (bin)]) * x[static_cast<size_t> (bin)];
                    energyB += static_cast<double> (y[static_cast<size_t> (bin)]) * y[static_cast<size_t> (bin)];
                }

                if (++frames < framesPerStretch)
                    continue;

                for (const auto& [band, energies] : bands)
                {
                    const auto d = std::sqrt (energies.first) - std::sqrt (energies.second);
                    difference += d * d;
                    reference += energies.second;
                }
                bands.clear();
                frames = 0;
            }
        }

        return reference > 0.0 ? std::sqrt (difference / reference) : 0.0;
    }

    static bool isFinite (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (channel, i)))
                    return false;
        return true;
    }
};

TEST_P (FactoryPresets, LoadsAsItsRowSurvivesRoundTripsAndSoundsOfItsOwn)
{
    const auto& row = getTable().presets[static_cast<size_t> (GetParam())];
    const auto& product = getPresetProduct();

    auto plugin = load (true);
    auto reference = load (true);
    ASSERT_TRUE (plugin != nullptr && reference != nullptr);
    ASSERT_TRUE (loadProgram (*plugin, programNameOf (row)));

    // The live state, upgrade included, is what the row says.
    const auto defaults = readPluginState (*reference);
    const auto state = readPluginState (*plugin);
    ASSERT_TRUE (defaults != nullptr && state != nullptr);
    const auto* loaded = getActiveParameters (*state);
    ASSERT_NE (loaded, nullptr);
    const auto expected = makeExpectedParameters (*plugin, row, *getActiveParameters (*defaults), product);

    for (const auto& difference : compareParameters (*plugin, *expected, *loaded))
        ADD_FAILURE() << "\"" << row.name << "\" (line " << row.line << "): " << difference;

    for (const auto* id : { "Off", "CurveBoard_Solo_A", "CurveBoard_Solo_B", "CurveBoard_Solo_C", "CurveBoard_Solo_D", "Kill" })
    {
        if (const auto* parameter = loaded->getChildByAttribute ("id", id))
        {
            EXPECT_EQ (parameter->getDoubleAttribute ("value"), 0.0) << id << " is on";
        }
    }

    // Host state out, into a fresh instance, out again: the same.
    {
        juce::MemoryBlock chunk;
        plugin->getStateInformation (chunk);
        auto copy = load();
        ASSERT_NE (copy, nullptr);
        copy->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        presets::settle();
        const auto restored = readPluginState (*copy);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->isEquivalentTo (state.get(), false)) << "the host state changed on its way through a new instance";
    }

    // Saved as a user preset and loaded back: the same parameters.
    {
        auto patch = std::make_unique<juce::XmlElement> (*state->getChildByName ("patches")->getChildElement (0));
        *patch->getChildByName ("parameters") = *loaded;
        patch->setAttribute ("displayName", "Modified " + row.name);
        patch->setAttribute ("presetCategory", "user");
        const auto file = juce::File (juce::SystemStats::getEnvironmentVariable ("VELQO_APP_DATA_BASE", {}))
                              .getChildFile ("Velqo").getChildFile (getTable().product)
                              .getChildFile (juce::File::createLegalFileName ("Modified " + row.name) + ".velqo");
        ASSERT_TRUE (patch->writeTo (file));

        auto listing = load();
        ASSERT_NE (listing, nullptr);
        ASSERT_TRUE (loadProgram (*listing, row.category.name + " | Modified " + row.name));
        const auto saved = readPluginState (*listing);
        ASSERT_NE (saved, nullptr);
        EXPECT_TRUE (getActiveParameters (*saved)->isEquivalentTo (loaded, false)) << "the user preset loads otherwise";
        file.deleteFile();
    }

    // On the fixed input it sounds of its own, or as the default where it is the default.
    const auto heard = listen (*plugin);
    const auto standard = listen (*reference);
    ASSERT_TRUE (isFinite (heard));
    EXPECT_LT (largestOffset (heard), 0.02) << "a constant offset in the output (the output stage clips a NaN to +-1)";
    const auto difference = bandDifference (heard, standard);
    RecordProperty ("bandDifference", juce::String (difference, 4).toStdString());

    if (row.name == product.atDefault)
    {
        EXPECT_LT (difference, defaultLikeness) << "sounds otherwise than the default state";
    }
    else
    {
        EXPECT_GE (difference, presetMargin) << "sounds too much like the default state";
        EXPECT_GT (heard.getRMSLevel (0, static_cast<int> (0.5 * sampleRate), static_cast<int> (2.5 * sampleRate)), 0.003f) << "silent";
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FactoryPresets, ::testing::Range (0, static_cast<int> (FactoryPresets::getTable().presets.size())),
                          FactoryPresets::nameOf);

/** All presets at once: each listed once, as a program and with its
    category, and no two holding the same state. */
class FactoryPresetSet : public FactoryPresets
{
};

TEST_F (FactoryPresetSet, EveryPresetIsAProgramOnceAndNoTwoAreAlike)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // The preset library drops a document it can't take without a word: count them.
    juce::StringArray listed;
    for (int program = 0; program < plugin->getNumPrograms(); ++program)
        if (const auto name = plugin->getProgramName (program); name != "Empty")
            listed.add (name);

    EXPECT_EQ (listed.size(), static_cast<int> (getTable().presets.size()) + 1) << "Default and every factory preset";

    std::map<juce::String, juce::String> states;
    for (const auto& row : getTable().presets)
    {
        EXPECT_EQ (std::count (listed.begin(), listed.end(), programNameOf (row)), 1) << row.name;
        if (! loadProgram (*plugin, programNameOf (row)))
            continue;

        const auto state = readPluginState (*plugin);
        const auto text = getActiveParameters (*state)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        const auto [existing, added] = states.emplace (text, row.name);
        EXPECT_TRUE (added) << "\"" << row.name << "\" holds the same state as \"" << existing->second << "\"";
    }
}
} // namespace velqo::test
