/*
 * Prepares and runs the hop-by-hop steps of a short-time Fourier chain: read a frame, transform
 * and analyse it, then, after the caller's spectral work, transform it back and overlap-add it.
 * Both ways to prepare let the manager settle the set-up first, as the buffers are sized and reset
 * for it. The header's process() calls the frame steps in order, once per hop.
 */
#include "vismeran/BlurSpectralChain.h"

namespace velqo::products
{
void BlurSpectralChain::prepareByResolution (const Format& format, int resolution, bool flag)
{
    manager.prepare (format.sampleRate, format.blockSize, resolution, flag);
    resizeBuffers (format);
}

void BlurSpectralChain::prepareBySize (const Format& format, int size, int overlap)
{
    manager.prepareBySize (format.sampleRate, format.blockSize, size, overlap);
    resizeBuffers (format);
}

void BlurSpectralChain::resizeBuffers (const Format& format)
{
    // Only mono and stereo are handled: 0 channels count as 1, and 6 as 2.
    numInputChannels = juce::jlimit (1, 2, format.numInputs);
    numOutputChannels = juce::jlimit (1, 2, format.numOutputs);

    // Both FIFOs hold 2 x (largest frame + block), enough for every set-up.
    input.resize (format.blockSize, numInputChannels);
    output.resize (format.blockSize, numOutputChannels);
    store.prepare();
    stft.setNumChannels (numInputChannels, numOutputChannels);
    analysis.prepare (numInputChannels);
    synthesis.prepare();
    // Comes last, as it clears what was just sized and takes the gain for the new overlap.
    reset();
}

void BlurSpectralChain::reset() noexcept
{
    input.reset();
    // The overlap-add gain depends on the overlap, which differs by size.
    output.resetWithGain();
    store.reset();
    analysis.reset();
    synthesis.reset();
}

void BlurSpectralChain::analyseNextFrame() noexcept
{
    const auto& setup = manager.getSetup();

    // The long analysis window only exists when the set-up is by resolution.
    if (setup.isResolutionMode && input.readFftFrame (store.getFftFrame()))
    {
        stft.forward (store.getFftFrame(), store.getFftSpectrum(), setup.fftSize);
        analysis.analyseFftFrame (store);
    }

    input.readFrame (store.getFrame());
    stft.forward (store.getFrame(), store.getFrameSpectrum(), setup.frameSize);
    analysis.analyseFrame (store);

    // Mono input fills only the first channel, so it is copied for the stereo steps that follow.
    // Doing it after the analysis saves analysing the same signal twice.
    if (numInputChannels == 1)
        store.duplicateFirstChannel();
}

void BlurSpectralChain::averageSpectraIntoFirstChannel() noexcept
{
    auto spectrum = store.getFrameSpectrum();
    if (spectrum.getNumChannels() < 2)
        return;

    const auto length = static_cast<int> (manager.getSetup().frameSize);
    auto* first = spectrum.getChannelPointer (0);
    // The transform is linear, so 0.5 * (first + second) here equals averaging the two signals
    // after the inverse.
    juce::FloatVectorOperations::add (first, spectrum.getChannelPointer (1), length);
    juce::FloatVectorOperations::multiply (first, 0.5f, length);
}

void BlurSpectralChain::synthesiseNextFrame() noexcept
{
    const auto frameSize = manager.getSetup().frameSize;
    stft.inverse (store.getFrameSpectrum(), store.getFrame(), frameSize);
    output.addFrame (store.getFrame());
}
} // namespace velqo::products
