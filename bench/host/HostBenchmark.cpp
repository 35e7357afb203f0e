#include "BenchmarkInput.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

// The five built bundles through JUCE's VST3 hosting, as a host loads them.

namespace
{
using namespace velqo::bench;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;

struct Product
{
    const char* name;
    const char* binary;
};

constexpr Product products[] { { "Tarnelo", VELQO_BINARY_TARNELO },
                               { "Vismeran", VELQO_BINARY_VISMERAN },
                               { "Quillot", VELQO_BINARY_QUILLOT },
                               { "Ferrusk", VELQO_BINARY_FERRUSK },
                               { "Umbrax", VELQO_BINARY_UMBRAX } };
constexpr auto numProducts = std::size (products);

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

/** The CPU seconds of every thread of the process so far. */
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1.0e-6 * static_cast<double> (t.tv_usec); };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** What a host keeps of its scan: the description of each bundle's plug-in. */
const juce::PluginDescription& describe (size_t index)
{
    static std::array<juce::PluginDescription, numProducts> found;
    static std::array<bool, numProducts> scanned {};

    if (! scanned[index])
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        const auto bundle = juce::File (products[index].binary).getParentDirectory().getParentDirectory().getParentDirectory();
        format.findAllTypesForFile (descriptions, bundle.getFullPathName());

        if (descriptions.isEmpty())
        {
            std::fprintf (stderr, "no plug-in in %s\n", bundle.getFullPathName().toRawUTF8());
            std::abort();
        }

        found[index] = *descriptions[0];
        scanned[index] = true;
    }

    return found[index];
}

std::unique_ptr<juce::AudioPluginInstance> create (size_t index)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe (index), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::fprintf (stderr, "could not load %s: %s\n", products[index].name, error.toRawUTF8());
        std::abort();
    }

    return instance;
}

/** Making one instance (range 0: the product), as a host does for every
    track, scan and undone deletion: the time of createInstanceFromDescription,
    with the bundle already loaded by an instance that stays. Counters:
    firstMs, the first instance in the process, which also loads the library;
    cpuMs, the CPU time of all the process's threads per instance (JUCE's
    wrapper runs the plug-in's calls on a message thread of its own). */
void instantiate (benchmark::State& state)
{
    const auto index = static_cast<size_t> (state.range (0));
    state.SetLabel (products[index].name);

    const auto firstStarted = Clock::now();
    const auto keptLoaded = create (index);
    const auto first = secondsSince (firstStarted);

    double cpu = 0.0;
    for (auto _ : state)
    {
        const auto started = Clock::now();
        const auto cpuStarted = processCpuSeconds();
        auto instance = create (index);
        cpu += processCpuSeconds() - cpuStarted;
        state.SetIterationTime (secondsSince (started));
        instance.reset();
    }

    state.counters["firstMs"] = 1000.0 * first;
    state.counters["cpuMs"] = 1000.0 * cpu / static_cast<double> (state.iterations());
}

BENCHMARK (instantiate)->ArgName ("product")->DenseRange (0, static_cast<int> (numProducts) - 1)
    ->UseManualTime()->Iterations (10)->Unit (benchmark::kMillisecond);

/** One instance of each product with its default settings, prepared at
    48 kHz with 512-sample blocks, all processing the same stereo input block
    by block on the one thread. Counters: coreShare, the CPU seconds per
    second of audio of the five together (the share of one core they take),
    and each product's own share. */
void wholeSet (benchmark::State& state)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> set;
    for (size_t index = 0; index < numProducts; ++index)
    {
        set.push_back (create (index));
        set.back()->prepareToPlay (sampleRate, blockSize);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto input = makeInput (sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    std::array<double, numProducts> seconds {};
    int position = 0;

    const auto next = [&] (bool timed) {
        for (size_t index = 0; index < numProducts; ++index)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, 0, input, channel, position, blockSize);
            midi.clear();

            const auto started = Clock::now();
            set[index]->processBlock (buffer, midi);
            if (timed)
                seconds[index] += secondsSince (started);
        }

        position = (position + blockSize) % (input.getNumSamples() - blockSize);
    };

    // Past every fade-in and mute.
    for (int i = 0; i < static_cast<int> (sampleRate / blockSize); ++i)
        next (false);

    for (auto _ : state)
    {
        next (true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    double total = 0.0;
    for (size_t index = 0; index < numProducts; ++index)
    {
        state.counters[juce::String (products[index].name).toStdString()] = seconds[index] / audioSeconds;
        total += seconds[index];
    }
    state.counters["coreShare"] = total / audioSeconds;

    for (auto& instance : set)
        instance->releaseResources();
}

BENCHMARK (wholeSet)->Unit (benchmark::kMicrosecond)->MinTime (5.0);
} // namespace

int main (int argc, char** argv)
{
    // The plug-ins keep their settings and presets under this base: a fresh
    // folder, so that no run reads or writes the user's own.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velqo-benchmarks-app-data-" + juce::Uuid().toString());
    folder.createDirectory();
    ::setenv ("VELQO_APP_DATA_BASE", folder.getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    folder.deleteRecursively();
    return status;
}
