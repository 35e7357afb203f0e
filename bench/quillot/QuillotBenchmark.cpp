#include "ProductBenchmarkSupport.h"
#include "QuillotInstance.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace velqo::bench;
constexpr double mebibyte = 1024.0 * 1024.0;

using Instance = QuillotInstance;

/** Quillot's processBlock at 48 kHz stereo with a 2 s maximum delay and
    feedback on; range 0 is the Algorithm, range 1 the feedback type (0
    "Percent", 1 "RT24"), range 2 zero-latency mode. Counters: cpuPerSecond,
    the CPU seconds per second of audio; xFloor, that over the raw FFT work
    of the same hops; realtime, the real-time factor; partialsPerHop, the
    partials synthesised per channel and hop (counted after the timing);
    nsPerPartial, the time above the FFT floor per synthesised partial. */
void quillotProcessBlock (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    Instance instance;
    auto& processor = instance.processor;

    instance.setMaxDelay (2.0);
    instance.setSlopedCurves();
    setPlain (processor, velqo::Algorithm, static_cast<float> (state.range (0)));
    setPlain (processor, velqo::FeedbackType, static_cast<float> (state.range (1)));
    setPlain (processor, velqo::Feedback, 0.7f);
    setPlain (processor, velqo::XFeed, 1.0f);
    setPlain (processor, velqo::DryWet, 1.0f);
    processor.getOrCreateStateChild (velqo::zeroLatencyMode).setProperty (velqo::value, state.range (2) != 0 ? 1.0 : 0.0, nullptr);
    processor.prepareToPlay (sampleRate, blockSize);

    if (processor.getMaxDelayTime() < 2.0f)
    {
        state.SkipWithError ("the 2 s delay memory could not be had");
        return;
    }

    // Past the fade-in and two seconds of memory, so that every band reads
    // a filled ring and feeds back.
    timeProcessBlock (state, processor, sampleRate, 3.0);

    countPartials (state, processor, sampleRate);
}

BENCHMARK (quillotProcessBlock)
    ->ArgNames ({ "algorithm", "rt24", "zeroLatency" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

/** The memory one instance holds once prepared, by sample rate (range 0, in
    Hz) and maximum delay (range 1, in tenths of a second): the delay's rings
    and table, which outweigh everything else. The time is the preparation's,
    the probe loop's pauses included. */
void quillotMemoryPerInstance (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto maxDelay = static_cast<double> (state.range (1)) / 10.0;
    std::size_t bytes = 0;

    for (auto _ : state)
    {
        Instance instance;
        instance.setMaxDelay (maxDelay);
        instance.processor.prepareToPlay (sampleRate, blockSize);
        bytes = instance.processor.getDelay().getAllocatedBytes();
        benchmark::DoNotOptimize (bytes);
    }

    state.counters["delayMiB"] = static_cast<double> (bytes) / mebibyte;
    state.counters["MiBPerSecond"] = maxDelay > 0.0 ? static_cast<double> (bytes) / mebibyte / maxDelay : 0.0;
}

BENCHMARK (quillotMemoryPerInstance)
    ->ArgNames ({ "rate", "tenths" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 5, 20 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
/** The constructor with the whole factory set. */
void quillotConstructor (benchmark::State& state)
{
    timeConstruction (state, [] { return createPluginFilter(); });
}

BENCHMARK (quillotConstructor)->Unit (benchmark::kMillisecond);
} // namespace
