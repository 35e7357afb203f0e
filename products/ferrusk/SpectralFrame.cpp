/*
 * Sizes a frame's buffers for the set-up's maximum, so that a later change of FFT size only moves
 * two lengths and needs no allocation.
 */
#include "SpectralFrame.h"

namespace velqo::products
{
void SpectralFrame::prepare()
{
    for (auto* buffer : { &time, &spectrum, &monitorSpectrum })
        if (buffer->getNumChannels() != numChannels || buffer->getNumSamples() != setup.maxFrameSize)
            buffer->setSize (numChannels, setup.maxFrameSize);

    if (magnitudes.getNumChannels() != numChannels || magnitudes.getNumSamples() != setup.maxFftBins)
        magnitudes.setSize (numChannels, setup.maxFftBins);

    reset();
}

void SpectralFrame::reset() noexcept
{
    // Clamped to what prepare allocated: before it both lengths stay 0; afterwards an fftSize of
    // 2048 within the limits gives 2048 samples and 1024 bins.
    frameLength = juce::jlimit (0, time.getNumSamples(), setup.fftSize);
    binCount = juce::jlimit (0, magnitudes.getNumSamples(), setup.fftSize / 2);

    for (auto* buffer : { &time, &spectrum, &monitorSpectrum, &magnitudes })
        buffer->clear();
}

void SpectralFrame::duplicateFirstChannel() noexcept
{
    spectrum.copyFrom (1, 0, spectrum, 0, 0, frameLength);
}
} // namespace velqo::products
