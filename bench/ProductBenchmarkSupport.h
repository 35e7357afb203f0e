#pragma once

#include "BenchmarkInput.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "dsp/fft/RealFFT.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

/** What the products' benchmarks share: the raw FFT work their figures are
    measured against, and the timing of processBlock over both. */
namespace velqo::bench
{
/** Room for `count` floats from an address that FFTW's plans take as they are
    (the chain's own buffers would otherwise be copied into the transform's
    scratch first). */
struct AlignedFloats
{
    explicit AlignedFloats (int count) : storage (static_cast<size_t> (count) + 16u, 0.0f)
    {
        void* start = storage.data();
        auto space = storage.size() * sizeof (float);
        data = static_cast<float*> (std::align (64, static_cast<size_t> (count) * sizeof (float), start, space));
    }

    std::vector<float> storage;
    float* data = nullptr;
};

/** The raw FFT work of one hop, per channel: `forwardsPerHop` forward
    transforms and one inverse transform of the processing frame, and one
    analysis transform of `analysisSize` when the set-up has a long analysis
    window (0: none, as in a set-up by size). The transforms run as the
    chain's do: out of place, on signals and spectra of ordinary levels, with
    denormals flushed to zero. */
struct FftFloor
{
    FftFloor (int frameSize, int analysisSize, int forwardsPerHop = 1)
        : analysis (analysisSize > 0 ? analysisSize : frameSize), frame (frameSize),
          analysisInput (analysis.getSize()), analysisOutput (analysis.getSize()),
          frameInput (frameSize), frameOutput (frameSize), spectrum (frameSize),
          analyses (analysisSize > 0), forwards (forwardsPerHop)
    {
        juce::Random random (3);
        for (auto* buffer : { &analysisInput, &frameInput })
            for (auto& value : buffer->storage)
                value = 2.0f * random.nextFloat() - 1.0f;

        frame.forward (frameInput.data, spectrum.data);
    }

    void hop() noexcept
    {
        const juce::ScopedNoDenormals noDenormals;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (analyses)
                analysis.forward (analysisInput.data, analysisOutput.data);
            for (int i = 0; i < forwards; ++i)
                frame.forward (frameInput.data, frameOutput.data);
            frame.inverse (spectrum.data, frameOutput.data);
        }
    }

    velqo::dsp::fd::RealFFT analysis, frame;
    AlignedFloats analysisInput, analysisOutput, frameInput, frameOutput, spectrum;
    bool analyses;
    int forwards;
};

inline double secondsOf (const std::chrono::steady_clock::duration& duration)
{
    return std::chrono::duration<double> (duration).count();
}

/** The CPU time of the calling thread: what other processes on a loaded
    machine take from it is not counted. */
inline double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** Sets a parameter by its plain value, as a host's automation would. */
template <typename Processor, typename Which>
void setPlain (Processor& processor, Which which, float plain)
{
    auto& parameter = processor.getParameter (which);
    parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
}

/** Times a prepared processor's processBlock on `input` (looped, as many
    channels as the processor's buses take), block by block, after
    warmUpSeconds of audio, against `floor`: after every slice of blocks the
    floor runs the hops of that slice, so that both are measured under the
    same conditions of the machine. Counters: cpuPerSecond and
    floorPerSecond, the CPU seconds of the thread per second of stereo audio
    of each; xFloor, the one over the other; realtime, the real-time factor.
    The benchmark's own time is the chain's alone. `hopSize` is the set-up's. */
template <typename Processor>
void timeProcessBlock (benchmark::State& state, Processor& processor, double sampleRate, double warmUpSeconds,
                       const juce::AudioBuffer<float>& input, int hopSize, FftFloor& floor)
{
    constexpr int blocksPerSlice = 16;
    const auto channels = input.getNumChannels();
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    const auto next = [&] {
        for (int channel = 0; channel < channels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, position, blockSize);
        position = (position + blockSize) % (input.getNumSamples() - blockSize);
        processor.processBlock (buffer, midi);
    };

    for (int i = 0; i < static_cast<int> (warmUpSeconds * sampleRate / blockSize); ++i)
        next();

    const auto hopsPerBlock = static_cast<double> (blockSize) / hopSize;
    double chainSeconds = 0.0, floorSeconds = 0.0, hopsOwed = 0.0;
    int blocksInSlice = 0;

    const auto runFloor = [&] {
        const auto started = threadCpuSeconds();
        for (; hopsOwed >= 1.0; hopsOwed -= 1.0)
        {
            floor.hop();
            benchmark::ClobberMemory();
        }
        floorSeconds += threadCpuSeconds() - started;
    };

    auto sliceStarted = threadCpuSeconds();

    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        hopsOwed += hopsPerBlock;

        if (++blocksInSlice == blocksPerSlice)
        {
            chainSeconds += threadCpuSeconds() - sliceStarted;
            state.PauseTiming();
            runFloor();
            state.ResumeTiming();
            blocksInSlice = 0;
            sliceStarted = threadCpuSeconds();
        }
    }

    chainSeconds += threadCpuSeconds() - sliceStarted;
    runFloor();

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["cpuPerSecond"] = chainSeconds / audioSeconds;
    state.counters["floorPerSecond"] = floorSeconds / audioSeconds;
    state.counters["xFloor"] = floorSeconds > 0.0 ? chainSeconds / floorSeconds : 0.0;
    state.counters["realtime"] = audioSeconds / chainSeconds;
}

/** timeProcessBlock on the benchmarks' stereo input against the FFT work of
    the processor's own set-up: the processing frame forward and back and,
    set up by resolution, the analysis frame forward. */
template <typename Processor>
void timeProcessBlock (benchmark::State& state, Processor& processor, double sampleRate, double warmUpSeconds)
{
    const auto& setup = processor.getChain().getSetup();
    FftFloor floor (setup.frameSize, setup.isResolutionMode ? setup.fftSize : 0);
    timeProcessBlock (state, processor, sampleRate, warmUpSeconds, makeInput (sampleRate), setup.hopSize, floor);
}

/** The partials the synthesis drew per channel in the last hop of each of a
    second's blocks of makeInput's signal, on average. */
template <typename Processor>
double countPartialsPerHop (Processor& processor, double sampleRate)
{
    const auto input = makeInput (sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = static_cast<int> (sampleRate / blockSize);
    double partials = 0.0;

    for (int block = 0; block < blocks; ++block)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, block * blockSize, blockSize);

        processor.processBlock (buffer, midi);
        auto& frame = processor.getChain().getFrame();

        for (int channel = 0; channel < numChannels; ++channel)
        {
            int count = 0;
            const auto* const slots = frame.getPartialSlots (channel, count);
            const auto* const amplitudes = frame.getPartialAmplitudes (channel);

            for (int i = 0; i < count; ++i)
                partials += amplitudes[slots[i]] > 0.0f ? 1.0 : 0.0;
        }
    }

    return partials / blocks / numChannels;
}

/** Counters of a timed spectral chain (after timeProcessBlock): partialsPerHop
    (countPartialsPerHop) and nsPerPartial, the time above the FFT floor per
    synthesised partial. */
template <typename Processor>
void countPartials (benchmark::State& state, Processor& processor, double sampleRate)
{
    const auto partials = countPartialsPerHop (processor, sampleRate);
    const auto partialsPerSecond = partials * numChannels * sampleRate / processor.getChain().getSetup().hopSize;
    state.counters["partialsPerHop"] = partials;
    state.counters["nsPerPartial"] = partialsPerSecond > 0.0
                                       ? (state.counters["cpuPerSecond"] - state.counters["floorPerSecond"]) / partialsPerSecond * 1.0e9
                                       : 0.0;
}

/** A host's cost of one instance: the product's constructor as the plug-in
    client calls it (`create`), which also lists every factory preset; the
    instance's destruction is not timed. Counters: presets, what the preset
    library lists (Default included); firstMs, the process's first
    construction, which alone builds the process-wide tables (a host's scan,
    in a process of its own, pays this); parseMs, what parsing the whole
    factory set would add. */
template <typename Create>
void timeConstruction (benchmark::State& state, Create&& create)
{
    static const auto firstMilliseconds = [&create] {
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<juce::AudioProcessor> first (create());
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    }();
    state.counters["firstMs"] = firstMilliseconds;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> processor (create());
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }

    std::unique_ptr<juce::AudioProcessor> processor (create());
    if (auto* product = dynamic_cast<VELQOAudioProcessorBase*> (processor.get()))
    {
        state.counters["presets"] = static_cast<double> (product->getStateManager().getPresets().size());

        // What parsing every factory document costs: a verified set is listed
        // from its roots, so only a loaded preset pays its share.
        std::vector<std::pair<const void*, size_t>> documents;
        product->getFactoryPresets (documents);
        const auto started = std::chrono::steady_clock::now();
        for (const auto& [data, size] : documents)
            benchmark::DoNotOptimize (utilities::StateManager::parseXml (data, static_cast<int> (size)).succeeded());
        state.counters["parseMs"] = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    }
}
} // namespace velqo::bench
