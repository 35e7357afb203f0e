#pragma once

#include "quillot/SpectralDelay.h"

#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <new>

namespace velqo::test
{
/** A spectral set-up and a frame store built on it. */
struct SpectralRig
{
    SpectralRig (double sampleRate, int resolution, bool zeroLatency)
    {
        manager.prepare (sampleRate, 512, resolution, zeroLatency);
        frame.prepare();
    }

    const dsp::fd::SpectralProcessingSetup& setup() const noexcept { return manager.getSetup(); }

    /** A new, empty analysis: no partials, no residual. */
    void emptyFrame() noexcept
    {
        frame.getPeakAmplitudes().clear();
        frame.getResidual().clear();
    }

    /** One partial (and the band's residual) in a channel. */
    void putPartial (int channel, int bin, float amplitude, float phase, float residual) noexcept
    {
        const auto c = static_cast<size_t> (channel);
        const auto bands = setup().frameBins;
        frame.getPeakAmplitudes().setSample (channel, bin, amplitude);
        frame.getPeakFrequencies().setSample (channel, bin, static_cast<float> (bin) / 4095.0f);
        frame.getPeakPhases().setSample (channel, bin, phase);
        frame.getResidual().getChannelPointer (c)[bin / (4096 / bands)] = residual;
    }

    float amplitude (int channel, int bin) noexcept { return frame.getPeakAmplitudes().getSample (channel, bin); }
    float residual (int channel, int band) noexcept { return frame.getResidual().getSample (channel, band); }

    dsp::fd::SpectralProcessingManager manager;
    dsp::fd::PhaseVocoder frame { manager.getSetup() };
};

/** Memory that counts, fails on request, can come filled with something
    other than zeros, and a clock that does not sleep unless asked to. */
class FakeMemoryServices final : public dsp::fd::fx::DelayMemoryServices
{
public:
    void* allocate (std::size_t numBytes) override
    {
        const auto count = ++allocations;
        largestRequest = juce::jmax (largestRequest.load(), numBytes);

        if (failAtAllocation > 0 && count >= failAtAllocation)
        {
            if (throwOnFailure)
                throw std::bad_alloc();

            return nullptr;
        }

        auto* const memory = DelayMemoryServices::allocate (numBytes);

        // 0x3f3f3f3f is 0.747 as a float: an amplitude that would be heard.
        if (memory != nullptr && fillWithGarbage)
            std::memset (memory, 0x3f, numBytes);

        return memory;
    }

    void free (void* memory, std::size_t numBytes) noexcept override
    {
        ++frees;
        DelayMemoryServices::free (memory, numBytes);
    }

    void wait (int milliseconds) override
    {
        ++waits;
        waitedMilliseconds += milliseconds;

        if (onWait)
            onWait();
    }

    std::atomic<int> allocations { 0 };
    std::atomic<int> frees { 0 };
    std::atomic<std::size_t> largestRequest { 0 };
    std::atomic<int> waits { 0 };
    std::atomic<int> waitedMilliseconds { 0 };

    /** From this allocation on (1 = the first), allocating fails. */
    int failAtAllocation = 0;
    bool throwOnFailure = false;
    /** Memory comes filled with 0.747 rather than zeros. */
    bool fillWithGarbage = false;
    std::function<void()> onWait;
};
} // namespace velqo::test
