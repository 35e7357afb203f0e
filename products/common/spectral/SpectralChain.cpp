#include "common/spectral/SpectralChain.h"

namespace velqo::products
{
SpectralChain::SpectralChain() = default;

void SpectralChain::prepare (double sampleRate, int blockSize, int resolution, bool flag, int numInputs, int numOutputs)
{
    manager.prepare (sampleRate, blockSize, resolution, flag);
    resizeBuffers (blockSize, numInputs, numOutputs);
}

void SpectralChain::prepareBySize (double sampleRate, int blockSize, int size, int overlap, int numInputs, int numOutputs)
{
    manager.prepareBySize (sampleRate, blockSize, size, overlap);
    resizeBuffers (blockSize, numInputs, numOutputs);
}

void SpectralChain::resizeBuffers (int blockSize, int numInputs, int numOutputs)
{
    numInputChannels = juce::jlimit (1, 2, numInputs);
    numOutputChannels = juce::jlimit (1, 2, numOutputs);

    // The FIFOs size themselves for the largest set-up, so a later change of
    // set-up on the audio thread needs no new memory.
    input.resize (blockSize, numInputChannels);
    output.resize (blockSize, numOutputChannels);
    store.prepare();
    stft.setNumChannels (numInputChannels, numOutputChannels);
    analysis.prepare (numInputChannels);
    synthesis.prepare();
    reset();
}

void SpectralChain::reset() noexcept
{
    input.reset();
    // The overlap-add gain depends on the overlap, which a set-up by size changes.
    output.resetWithGain();
    store.reset();
    analysis.reset();
    synthesis.reset();
}

void SpectralChain::analyseNextFrame() noexcept
{
    const auto& setup = manager.getSetup();

    // The long analysis window only exists when the set-up is by resolution;
    // it is transformed where the FIFO holds it.
    if (setup.isResolutionMode)
    {
        if (const auto fftFrame = input.takeFftFrame(); fftFrame.getNumSamples() > 0)
        {
            stft.forward (fftFrame, store.getFftSpectrum(), setup.fftSize);
            analysis.analyseFftFrame (store);
        }
    }

    input.readFrame (store.getFrame());
    stft.forward (store.getFrame(), store.getFrameSpectrum(), setup.frameSize);

    // The residual puts back into bins 0 and 1 what taking out the mean removed.
    for (int channel = 0; channel < dsp::fd::PhaseVocoder::numChannels; ++channel)
        store.setFrameMean (channel, stft.getLastMean (channel));

    analysis.analyseFrame (store);

    if (numInputChannels == 1)
        store.duplicateFirstChannel();
}

void SpectralChain::averageSpectraIntoFirstChannel() noexcept
{
    auto spectrum = store.getFrameSpectrum();
    if (spectrum.getNumChannels() < 2)
        return;

    const auto length = static_cast<int> (manager.getSetup().frameSize);
    auto* first = spectrum.getChannelPointer (0);
    juce::FloatVectorOperations::add (first, spectrum.getChannelPointer (1), length);
    juce::FloatVectorOperations::multiply (first, 0.5f, length);
}

void SpectralChain::synthesiseNextFrame() noexcept
{
    const auto frameSize = manager.getSetup().frameSize;
    stft.inverse (store.getFrameSpectrum(), store.getFrame(), frameSize);
    output.addFrame (store.getFrame());
}
} // namespace velqo::products
