/*
 * Times one forward and one inverse real transform of the same noise in three implementations: the
 * project's RealFFT, FFTW called directly and JUCE's FFT. Each benchmark takes the length N from
 * its argument, fills its buffer with makeNoise and reports through finish, so results for equal N
 * compare directly. The output of one iteration is the input of the next, so a round trip has to
 * restore the amplitude or the values would grow by N each time.
 */
#include "dsp/fft/RealFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <random>

namespace
{
// Memory from fftwf_malloc has to go back through fftwf_free; the default delete[] of unique_ptr
// would not match it.
struct FftwFree
{
    void operator() (void* memory) const noexcept { fftwf_free (memory); }
};

template <typename T>
using AlignedArray = std::unique_ptr<T[], FftwFree>;

// The count is in elements, not bytes. No constructors run, so T must be a plain type whose values
// are written before they are read.
template <typename T>
AlignedArray<T> allocateAligned (size_t count)
{
    return AlignedArray<T> (static_cast<T*> (fftwf_malloc (sizeof (T) * count)));
}

// The fixed seed gives every run the same samples. Only the first size values are noise, the extra
// ones are zero: size 256 with extra 256 gives 512 floats, the upper half silent.
AlignedArray<float> makeNoise (int size, int extra = 0)
{
    auto data = allocateAligned<float> (static_cast<size_t> (size + extra));
    std::mt19937 generator (1u);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);

    for (int i = 0; i < size + extra; ++i)
        data[static_cast<size_t> (i)] = i < size ? distribution (generator) : 0.0f;

    return data;
}

// An item is one round trip, whatever its length, so items per second is not a sample rate.
void finish (benchmark::State& state, int size)
{
    state.SetItemsProcessed (state.iterations());
    state.counters["points"] = static_cast<double> (size);
}

/** One forward and one inverse transform in place, as a spectral frame does;
    the factor of N is undone so that the values stay bounded. */
void forwardAndInverse (benchmark::State& state)
{
    const auto size = static_cast<int> (state.range (0));
    velqo::dsp::fd::RealFFT fft (size);
    auto data = makeNoise (size);
    const auto scale = 1.0f / static_cast<float> (size);

    for (auto _ : state)
    {
        fft.forward (data.get());
        fft.inverse (data.get());
        juce::FloatVectorOperations::multiply (data.get(), scale, size);
        benchmark::ClobberMemory();
    }

    finish (state, size);
}

/** The same work with FFTW called directly: the floor our class adds to. */
void fftwDirect (benchmark::State& state)
{
    const auto size = static_cast<int> (state.range (0));
    auto data = makeNoise (size);
    // A real signal of N points has N / 2 + 1 distinct bins: 129 for N = 256.
    auto spectrum = allocateAligned<fftwf_complex> (static_cast<size_t> (size / 2 + 1));

    // FFTW_ESTIMATE plans without touching the arrays; a measuring flag would overwrite the noise
    // already in data. Both plans keep these pointers, so the arrays must outlive them.
    auto* forwardPlan = fftwf_plan_dft_r2c_1d (size, data.get(), spectrum.get(), FFTW_ESTIMATE);
    auto* inversePlan = fftwf_plan_dft_c2r_1d (size, spectrum.get(), data.get(), FFTW_ESTIMATE);
    const auto scale = 1.0f / static_cast<float> (size);

    for (auto _ : state)
    {
        fftwf_execute (forwardPlan);
        fftwf_execute (inversePlan);
        juce::FloatVectorOperations::multiply (data.get(), scale, size);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (forwardPlan);
    fftwf_destroy_plan (inversePlan);
    finish (state, size);
}

/** JUCE's own FFT (its fallback engine on Linux), for comparison only. */
void juceFft (benchmark::State& state)
{
    const auto size = static_cast<int> (state.range (0));
    // JUCE takes the order, not the length: 1024 gives 10. Sizes must therefore be powers of two.
    juce::dsp::FFT fft (juce::roundToInt (std::log2 (size)));
    auto data = makeNoise (size, size); // JUCE's real transform works in 2N floats

    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform (data.get(), true);
        // No scaling follows, since JUCE's inverse already divides by N.
        fft.performRealOnlyInverseTransform (data.get());
        benchmark::ClobberMemory();
    }

    finish (state, size);
}
} // namespace

BENCHMARK (forwardAndInverse)->Arg (256)->Arg (1024)->Arg (4096)->Arg (8192);
BENCHMARK (fftwDirect)->Arg (256)->Arg (1024)->Arg (4096)->Arg (8192);
BENCHMARK (juceFft)->Arg (256)->Arg (1024)->Arg (4096)->Arg (8192);
