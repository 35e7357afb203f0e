#include "ProductBenchmarkSupport.h"
#include "QuillotInstance.h"

#include "SpectralDelay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <unistd.h>

namespace
{
using namespace velqo::bench;

// The host's small-block case: 32 samples at 44.1 kHz leave 0.73 ms per block.
constexpr double smallBlockRate = 44100.0;
constexpr int smallBlock = 32;

/** A prepared instance fed with makeInput's signal in 32-sample blocks, each
    block timed on its own. */
class SmallBlocks
{
public:
    SmallBlocks (float maxDelaySeconds, int algorithm) : input (makeInput (smallBlockRate)), buffer (numChannels, smallBlock)
    {
        auto& processor = instance.processor;
        instance.setMaxDelay (maxDelaySeconds);
        instance.setSlopedCurves();
        setPlain (processor, velqo::Algorithm, static_cast<float> (algorithm));
        setPlain (processor, velqo::Feedback, 0.7f);
        setPlain (processor, velqo::XFeed, 1.0f);
        setPlain (processor, velqo::DryWet, 1.0f);
        processor.prepareToPlay (smallBlockRate, smallBlock);
    }

    VELQOAudioProcessor& processor() noexcept { return instance.processor; }

    /** One block; returns its time in seconds. */
    double next()
    {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, position, smallBlock);
        position = (position + smallBlock) % (input.getNumSamples() - smallBlock);

        const auto started = std::chrono::steady_clock::now();
        instance.processor.processBlock (buffer, midi);
        const auto seconds = secondsOf (std::chrono::steady_clock::now() - started);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return seconds;
    }

    void run (double audioSeconds)
    {
        for (int i = 0; i < static_cast<int> (audioSeconds * smallBlockRate / smallBlock); ++i)
            next();
    }

private:
    QuillotInstance instance;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

enum class BlockEvent
{
    none,
    kill,
    algorithm,
    bypass
};

/** The worst 32-sample block around an event that once emptied the delay
    memory on the audio thread: range 0 the event (0 none, 1 Kill's rising
    edge, 2 an Algorithm change with its re-set-up, 3 bypass until the first
    fully bypassed block), range 1 the maximum delay in tenths of a second.
    Every iteration times each block of a window long enough for a re-set-up's
    fades (232 ms) and reports the slowest; with no event that is an
    ordinary block that runs a hop. "Mixed" (hop 128), feedback on. */
void quillotWorstBlock (benchmark::State& state)
{
    constexpr int windowBlocks = 320;
    constexpr int settleBlocks = 64;
    const auto event = static_cast<BlockEvent> (state.range (0));
    SmallBlocks blocks (static_cast<float> (state.range (1)) / 10.0f, 1);
    auto& processor = blocks.processor();

    if (processor.getMaxDelayTime() <= 0.0f)
    {
        state.SkipWithError ("the delay memory could not be had");
        return;
    }

    auto* const bypass = processor.getBypassParameter();
    auto algorithm = 1;

    // Past the fade-in and a full ring.
    blocks.run (2.5);

    for (auto _ : state)
    {
        setPlain (processor, velqo::Kill, 0.0f);
        bypass->setValueNotifyingHost (0.0f);
        for (int i = 0; i < settleBlocks; ++i)
            blocks.next();

        switch (event)
        {
            case BlockEvent::none:      break;
            case BlockEvent::kill:      setPlain (processor, velqo::Kill, 1.0f); break;
            case BlockEvent::algorithm: algorithm = 1 - algorithm; setPlain (processor, velqo::Algorithm, static_cast<float> (algorithm)); break;
            case BlockEvent::bypass:    bypass->setValueNotifyingHost (1.0f); break;
        }

        auto worst = 0.0;
        for (int i = 0; i < windowBlocks; ++i)
            worst = std::max (worst, blocks.next());

        state.SetIterationTime (worst);
    }

}

BENCHMARK (quillotWorstBlock)
    ->ArgNames ({ "event", "tenths" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 20 } })
    ->UseManualTime()
    ->Iterations (30)
    ->Unit (benchmark::kMicrosecond);

/** Every parameter but the bypass switch set to a new random value before
    each 32-sample block, as a host's parameter fuzzing does, 2 s maximum
    delay. The time is the average block; worstMs the slowest block,
    overBudget the blocks slower than their 0.73 ms of audio. */
void quillotEveryParameterMoved (benchmark::State& state)
{
    SmallBlocks blocks (2.0f, 1);
    auto& processor = blocks.processor();
    const auto& parameters = processor.getParameters();
    const auto* const bypass = processor.getBypassParameter();
    juce::Random random (11);
    auto worst = 0.0;
    auto overBudget = 0;

    blocks.run (2.5);

    for (auto _ : state)
    {
        for (auto* parameter : parameters)
            if (parameter != bypass)
                parameter->setValue (random.nextFloat());

        const auto seconds = blocks.next();
        worst = std::max (worst, seconds);
        overBudget += seconds > smallBlock / smallBlockRate ? 1 : 0;
        state.SetIterationTime (seconds);
    }

    state.counters["worstMs"] = worst * 1000.0;
    state.counters["overBudget"] = overBudget;
}

BENCHMARK (quillotEveryParameterMoved)->UseManualTime()->Iterations (5000)->Unit (benchmark::kMicrosecond);

//==============================================================================
double residentMebibytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/** One instance's life at 48 kHz with a maximum delay of range 0 tenths of
    a second: prepareToPlay (the probe loop's 100 ms pauses included), 2.2 s
    of "Percussive" (hop 64, the most rows) with "RT24" feedback, so that
    every row of the ring has been written, and its destruction. Counters in milliseconds and
    mebibytes; residentMiB is what the process holds more once the ring is
    full. */
void quillotInstanceLife (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto maxDelay = static_cast<double> (state.range (0)) / 10.0;
    const auto input = makeInput (sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    double prepare = 0.0, destroy = 0.0, resident = 0.0, held = 0.0;

    for (auto _ : state)
    {
        const auto before = residentMebibytes();
        auto instance = std::make_unique<QuillotInstance>();
        instance->setMaxDelay (maxDelay);
        instance->setSlopedCurves();
        setPlain (instance->processor, velqo::Algorithm, 0.0f);
        setPlain (instance->processor, velqo::FeedbackType, 1.0f);
        setPlain (instance->processor, velqo::Feedback, 0.7f);
        setPlain (instance->processor, velqo::XFeed, 1.0f);

        auto started = std::chrono::steady_clock::now();
        instance->processor.prepareToPlay (sampleRate, blockSize);
        prepare += secondsOf (std::chrono::steady_clock::now() - started);

        for (int position = 0; position + blockSize <= input.getNumSamples(); position += blockSize)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, 0, input, channel, position, blockSize);
            instance->processor.processBlock (buffer, midi);
        }
        for (int i = 0; i < static_cast<int> (0.2 * sampleRate / blockSize); ++i)
            instance->processor.processBlock (buffer, midi);

        resident += residentMebibytes() - before;
        held += static_cast<double> (instance->processor.getDelay().getAllocatedBytes()) / (1024.0 * 1024.0);

        started = std::chrono::steady_clock::now();
        instance.reset();
        destroy += secondsOf (std::chrono::steady_clock::now() - started);
    }

    const auto n = static_cast<double> (state.iterations());
    state.counters["prepareMs"] = prepare / n * 1000.0;
    state.counters["destroyMs"] = destroy / n * 1000.0;
    state.counters["residentMiB"] = resident / n;
    state.counters["delayMiB"] = held / n;
}

BENCHMARK (quillotInstanceLife)->ArgName ("tenths")->Arg (20)->Arg (0)->Iterations (3)->Unit (benchmark::kMillisecond);

/** The most a delay's memory can cost to give back: 2 s at 48 kHz with
    every row written full, a partial in every slot of both channels. The
    time is the release's. */
void quillotFullDelayRelease (benchmark::State& state)
{
    velqo::dsp::fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, blockSize, 0, false);
    velqo::dsp::fd::PhaseVocoder frame { manager.getSetup() };
    frame.prepare();
    std::atomic<bool> abort { false };

    for (int channel = 0; channel < numChannels; ++channel)
        for (int slot = 0; slot < frame.getNumPeakSlots(); ++slot)
            frame.enterPeak (channel, slot, 0.5f, static_cast<float> (slot) / 4095.0f);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto delay = std::make_unique<velqo::dsp::fd::fx::SpectralDelay> (manager.getSetup());
        delay->setLength (2.0f, abort);

        for (int row = 0; row < delay->getRingLength(); ++row)
        {
            delay->process (frame);

            // The delay emptied the frame: fill it again.
            for (int channel = 0; channel < numChannels; ++channel)
                for (int slot = 0; slot < frame.getNumPeakSlots(); ++slot)
                    frame.enterPeak (channel, slot, 0.5f, static_cast<float> (slot) / 4095.0f);
        }

        state.counters["residentMiB"] = residentMebibytes();
        state.ResumeTiming();

        delay.reset();
    }
}

BENCHMARK (quillotFullDelayRelease)->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace
