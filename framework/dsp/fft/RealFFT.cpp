#include "dsp/fft/RealFFT.h"

#include <cstring>

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace velqo::dsp::fd
{
struct RealFFT::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{
struct FftwDeleter
{
    void operator() (void* memory) const noexcept { fftwf_free (memory); }
};

template <typename Type>
using FftwArray = std::unique_ptr<Type[], FftwDeleter>;

template <typename Type>
FftwArray<Type> allocateFftw (int count)
{
    auto* memory = static_cast<Type*> (fftwf_malloc (sizeof (Type) * static_cast<size_t> (count)));

    if (memory == nullptr)
        throw std::bad_alloc();

    return FftwArray<Type> (memory);
}

/** The plans of every size used so far. They live until the process ends:
    any instance, anywhere, may still be executing them. */
class PlanRegistry
{
public:
    static PlanRegistry& getInstance()
    {
        // Never destroyed, so instances in other static objects stay valid at exit.
        static auto* const instance = new PlanRegistry();
        return *instance;
    }

    const RealFFT::Plans* getPlans (int size)
    {
        // FFTW's planner is not thread-safe: every planning call in the process goes through here.
        const std::scoped_lock lock (mutex);

        if (const auto found = plans.find (size); found != plans.end())
            return found->second.get();

        // FFTW_ESTIMATE neither measures nor touches the arrays; they only give the plans their alignment.
        auto real = allocateFftw<float> (size);
        auto complex = allocateFftw<fftwf_complex> (size / 2 + 1);

        auto newPlans = std::make_unique<RealFFT::Plans>();
        newPlans->forward = fftwf_plan_dft_r2c_1d (size, real.get(), complex.get(), FFTW_ESTIMATE);
        newPlans->inverse = fftwf_plan_dft_c2r_1d (size, complex.get(), real.get(), FFTW_ESTIMATE);

        if (newPlans->forward == nullptr || newPlans->inverse == nullptr)
        {
            if (newPlans->forward != nullptr)
                fftwf_destroy_plan (newPlans->forward);

            if (newPlans->inverse != nullptr)
                fftwf_destroy_plan (newPlans->inverse);

            throw std::runtime_error ("FFTW could not plan a real transform of " + std::to_string (size) + " points");
        }

        return plans.emplace (size, std::move (newPlans)).first->second.get();
    }

    int getNumPlans()
    {
        const std::scoped_lock lock (mutex);
        return static_cast<int> (plans.size());
    }

private:
    PlanRegistry() = default;

    std::mutex mutex;
    std::map<int, std::unique_ptr<RealFFT::Plans>> plans;
};

bool isAlignedForPlans (const float* data) noexcept
{
    // The plans were made on fftwf_malloc memory, whose alignment FFTW reports as 0.
    return fftwf_alignment_of (const_cast<float*> (data)) == 0;
}
} // namespace

struct RealFFT::Scratch
{
    explicit Scratch (int size)
        : real (allocateFftw<float> (size)),
          complex (allocateFftw<fftwf_complex> (size / 2 + 1))
    {
    }

    FftwArray<float> real;
    FftwArray<fftwf_complex> complex;
};

RealFFT::RealFFT (int numPoints)
    : size (numPoints)
{
    if (size < 2 || size % 2 != 0)
        throw std::invalid_argument ("RealFFT needs an even size of at least 2, not " + std::to_string (size));

    plans = PlanRegistry::getInstance().getPlans (size);
    scratch = std::make_unique<Scratch> (size);
}

RealFFT::~RealFFT() = default;

void RealFFT::forward (const float* input, float* output) noexcept
{
    auto* const complex = scratch->complex.get();
    const auto half = size / 2;

    // The out-of-place r2c keeps its input, so an aligned input array is used as it is.
    if (isAlignedForPlans (input))
    {
        fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (input), complex);
    }
    else
    {
        std::copy (input, input + size, scratch->real.get());
        fftwf_execute_dft_r2c (plans->forward, scratch->real.get(), complex);
    }

    // The input has been read in full, so writing may overwrite it.
    // Bins 1 .. N/2 - 1 are already interleaved as the layout wants them.
    output[0] = complex[0][0];
    output[1] = complex[half][0];
    std::memcpy (output + 2, complex[1], sizeof (float) * static_cast<size_t> (size - 2));
}

void RealFFT::inverse (const float* input, float* output) noexcept
{
    auto* const complex = scratch->complex.get();
    const auto half = size / 2;

    // c2r destroys its input, so the spectrum is unpacked into our own scratch.
    complex[0][0] = input[0];
    complex[0][1] = 0.0f;
    std::memcpy (complex[1], input + 2, sizeof (float) * static_cast<size_t> (size - 2));
    complex[half][0] = input[1];
    complex[half][1] = 0.0f;

    if (isAlignedForPlans (output))
    {
        fftwf_execute_dft_c2r (plans->inverse, complex, output);
    }
    else
    {
        fftwf_execute_dft_c2r (plans->inverse, complex, scratch->real.get());
        std::copy (scratch->real.get(), scratch->real.get() + size, output);
    }
}

int RealFFT::getNumPlans()
{
    return PlanRegistry::getInstance().getNumPlans();
}
} // namespace velqo::dsp::fd
