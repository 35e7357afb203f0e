#pragma once

#include <memory>

namespace velqo::dsp::fd
{
/** Forward and inverse real FFT of N points in the packed, ordered layout:

        [0] DC (real), [1] Nyquist (real), [2k] re(k), [2k + 1] im(k) for k = 1 .. N/2 - 1

    Neither direction scales, so inverse (forward (x)) = N * x. The forward
    transform uses exp (-2 pi i k n / N).

    The FFTW plans of a size are made once per process and shared by every
    instance; making them takes a process-wide lock, so construct instances on
    the message thread. forward and inverse are then lock-free and allocation-free.
    One instance must not be used by two threads at once (it owns scratch memory),
    but different instances of the same size may run concurrently. */
class RealFFT
{
public:
    /** Makes (or reuses) the plans for `size` points and allocates the scratch.
        The size must be even and at least 2; powers of two are the fast case.
        Throws std::invalid_argument for any other size. [message thread] */
    explicit RealFFT (int size);
    ~RealFFT();

    RealFFT (const RealFFT&) = delete;
    RealFFT& operator= (const RealFFT&) = delete;

    /** The number of points N. */
    int getSize() const noexcept { return size; }

    /** N real samples in, N packed values out. `input` and `output` may be the
        same array; `input` is left unchanged otherwise. [audio thread] */
    void forward (const float* input, float* output) noexcept;

    /** N packed values in, N real samples out (scaled by N). `input` and `output`
        may be the same array; `input` is left unchanged otherwise. [audio thread] */
    void inverse (const float* input, float* output) noexcept;

    /** In-place forward transform of N values. [audio thread] */
    void forward (float* data) noexcept { forward (data, data); }

    /** In-place inverse transform of N values. [audio thread] */
    void inverse (float* data) noexcept { inverse (data, data); }

    /** How many sizes have plans in this process (each a forward and inverse pair). [any thread] */
    static int getNumPlans();

    /** The shared plan pair of one size; opaque outside the implementation. */
    struct Plans;

private:
    struct Scratch;

    int size;
    const Plans* plans;
    std::unique_ptr<Scratch> scratch;
};
} // namespace velqo::dsp::fd
