#include "dsp/fft/RealFFT.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
/** One forward and one inverse transform in place, as a spectral frame does. */
void forwardAndInverse (benchmark::State& state)
{
    const auto size = static_cast<int> (state.range (0));
    velqo::dsp::fd::RealFFT fft (size);

    std::mt19937 generator (1u);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);

    std::vector<float> data (static_cast<size_t> (size));
    for (auto& sample : data)
        sample = distribution (generator);

    // Undo the inverse's factor of N so that the values stay bounded over the run.
    const auto scale = 1.0f / static_cast<float> (size);

    for (auto _ : state)
    {
        fft.forward (data.data());
        fft.inverse (data.data());

        for (auto& sample : data)
            sample *= scale;

        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations());
    state.counters["points"] = static_cast<double> (size);
}
} // namespace

BENCHMARK (forwardAndInverse)->Arg (256)->Arg (1024)->Arg (4096)->Arg (8192);
