#include "dsp/phasevocoder/SpectralAnalysis.h"

#include "dsp/functions/ShapingFunctions.h"
#include "dsp/spectral/BlockOperations.h"
#include "dsp/spectral/SpectralFunctions.h"

#include <cmath>

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;
namespace functions = utilities::functions;

constexpr auto pi = juce::MathConstants<float>::pi;

double normalisedSinc (double u) noexcept
{
    if (std::abs (u) < 1.0e-12)
        return 1.0;

    const auto x = juce::MathConstants<double>::pi * u;
    return std::sin (x) / x;
}

/** The Hann window's response at u bins, 1 at the centre. */
double hannResponse (double u) noexcept
{
    return 0.5 * normalisedSinc (u - 1.0) + normalisedSinc (u) + 0.5 * normalisedSinc (u + 1.0);
}

float offsetForRatio (float ratio) noexcept
{
    const auto log5 = std::log (5.0);
    const auto target = std::log (static_cast<double> (ratio)) / log5;
    auto offset = std::sin (-juce::MathConstants<double>::pi * target / 6.0);

    for (int i = 0; i < 50; ++i)
    {
        // The ratio falls as the offset grows, so a ratio still too high moves the offset up.
        const auto error = std::log (SpectralAnalysis::neighbourRatio (offset)) / log5 - target;

        if (std::abs (error) <= 1.0e-6)
            break;

        offset = juce::jlimit (-0.5, 0.5, offset + 0.1 * error);
    }

    return static_cast<float> (offset);
}
} // namespace

double SpectralAnalysis::neighbourRatio (double offset) noexcept
{
    return hannResponse (-1.0 - offset) / hannResponse (1.0 - offset);
}

SpectralAnalysis::SpectralAnalysis (const SpectralProcessingSetup& setupToUse)
    : setup (&setupToUse),
      offsetTable (offsetForRatio, 0.2f, 5.0f, static_cast<size_t> (functions::tableSize))
{
}

void SpectralAnalysis::prepare (int newNumChannels)
{
    newNumChannels = juce::jlimit (0, PhaseVocoder::numChannels, newNumChannels);

    if (newNumChannels != numChannels || framePreviousPhase.getNumSamples() != setup->maxFrameBins
        || fftPreviousPhase.getNumSamples() != setup->maxFftBins)
    {
        framePreviousPhase.setSize (newNumChannels, setup->maxFrameBins);
        fftPreviousPhase.setSize (newNumChannels, setup->maxFftBins);
        numChannels = newNumChannels;
    }

    framePeakSlots.assign (static_cast<size_t> (PhaseVocoder::numChannels * setup->maxFrameBins), 0);
    numFramePeakSlots.assign (PhaseVocoder::numChannels, 0);

    reset();
}

void SpectralAnalysis::reset() noexcept
{
    frameBins = juce::jlimit (0, framePreviousPhase.getNumSamples(), setup->frameBins);
    fftBins = juce::jlimit (0, fftPreviousPhase.getNumSamples(), setup->fftBins);
    clearPhases();

    std::fill (numFramePeakSlots.begin(), numFramePeakSlots.end(), 0);
    fftAnalysedSinceLastFrame = false;
}

void SpectralAnalysis::clearPhases() noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        Vector::clear (framePreviousPhase.getWritePointer (channel), framePreviousPhase.getNumSamples());
        Vector::clear (fftPreviousPhase.getWritePointer (channel), fftPreviousPhase.getNumSamples());
    }
}

//==============================================================================
void SpectralAnalysis::computeFrequencies (const Bins& bins) const noexcept
{
    const auto hop = static_cast<float> (juce::jmax (1, setup->hopSize));

    for (int k = 0; k < bins.count; ++k)
    {
        auto delta = bins.phases[k] - bins.previousPhases[k];
        bins.previousPhases[k] = bins.phases[k];

        // What is left after a bin-centred sinusoid's advance is the deviation from the bin.
        delta = wrapPhase (delta - bins.omegaHop[k]);
        bins.frequencies[k] = juce::jlimit (0.0f, 1.0f, (delta / hop + bins.omega[k]) / pi);
    }
}

int SpectralAnalysis::pickPeaks (PhaseVocoder& store, int channel, const float* magnitudes, const float* frequencies,
                                 int numBins, int first, int end, bool recordSlots) noexcept
{
    auto* const amplitudes = store.getPeakAmplitudes().getChannelPointer (static_cast<size_t> (channel));
    auto* const peakFrequencies = store.getPeakFrequencies().getChannelPointer (static_cast<size_t> (channel));
    const auto lastSlot = static_cast<float> (store.getNumPeakSlots() - 1);
    const auto binsFloat = static_cast<float> (numBins);

    auto* const slots = framePeakSlots.data() + channel * setup->maxFrameBins;
    auto& numSlots = numFramePeakSlots[static_cast<size_t> (channel)];

    if (recordSlots)
        numSlots = 0;

    int found = 0;

    for (int k = juce::jmax (0, first); k < juce::jmin (end, numBins); ++k)
    {
        const auto m = magnitudes[k];
        const auto left = k >= 1 ? magnitudes[k - 1] : 0.0f;
        const auto right = k + 1 < numBins ? magnitudes[k + 1] : 0.0f;

        if (! (m >= threshold && m > left && m > right))
            continue;

        const auto f = frequencies[k];

        if (! (f >= 0.0f && f <= 1.0f))
            continue;

        // The distance to the nearest bin is at most half a bin, where the kernel
        // is still about 0.85: the amplitude stays finite whatever the frequency says.
        const auto position = f * binsFloat;
        const auto offset = juce::jlimit (-0.5f, 0.5f, static_cast<float> (nearestBin (position)) - position);
        const auto slot = nearestBin (lastSlot * f);

        amplitudes[slot] = m / functions::lookupHannKernel (offset);
        peakFrequencies[slot] = f;
        ++found;

        if (recordSlots && numSlots < setup->maxFrameBins)
            slots[numSlots++] = slot;
    }

    return found;
}

void SpectralAnalysis::removeStaleFramePeaks (PhaseVocoder& store) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const amplitudes = store.getPeakAmplitudes().getChannelPointer (static_cast<size_t> (channel));
        auto* const peakFrequencies = store.getPeakFrequencies().getChannelPointer (static_cast<size_t> (channel));
        const auto* const slots = framePeakSlots.data() + channel * setup->maxFrameBins;
        auto& numSlots = numFramePeakSlots[static_cast<size_t> (channel)];

        for (int i = 0; i < numSlots; ++i)
        {
            amplitudes[slots[i]] = 0.0f;
            peakFrequencies[slots[i]] = 0.0f;
        }

        numSlots = 0;
    }
}

//==============================================================================
void SpectralAnalysis::analyseFftFrame (PhaseVocoder& store) noexcept
{
    if (numFramePeakSlots.empty())
        return; // not prepared

    const auto channels = static_cast<size_t> (numChannels);

    computeMagnitudesAndPhases (store.getFftSpectrum().getSubsetChannelBlock (0, channels),
                                store.getFftMagnitudes().getSubsetChannelBlock (0, channels),
                                store.getFftPhases().getSubsetChannelBlock (0, channels));

    store.getPeakAmplitudes().clear();
    store.getPeakFrequencies().clear();

    for (int channel = 0; channel < PhaseVocoder::numChannels; ++channel)
    {
        store.setFftPeakCount (channel, 0);
        store.setTotalPeakCount (channel, 0);
        numFramePeakSlots[static_cast<size_t> (channel)] = 0;
    }

    const auto bins = juce::jmin (fftBins, static_cast<int> (store.getFftMagnitudes().getNumSamples()));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        auto* const frequencies = store.getFftFrequencies().getChannelPointer (index);

        computeFrequencies ({ store.getFftPhases().getChannelPointer (index),
                              fftPreviousPhase.getWritePointer (channel),
                              store.getFftOmega().getChannelPointer (0),
                              store.getFftOmegaHop().getChannelPointer (0),
                              frequencies,
                              bins });

        const auto found = pickPeaks (store, channel, store.getFftMagnitudes().getChannelPointer (index), frequencies,
                                      bins, setup->fftBin20, setup->fftBin1k, false);
        store.setFftPeakCount (channel, found);
        store.setTotalPeakCount (channel, found);
    }

    fftAnalysedSinceLastFrame = true;
}

void SpectralAnalysis::analyseFrame (PhaseVocoder& store) noexcept
{
    if (numFramePeakSlots.empty())
        return; // not prepared

    const auto channels = static_cast<size_t> (numChannels);

    computeMagnitudesAndPhases (store.getFrameSpectrum().getSubsetChannelBlock (0, channels),
                                store.getMagnitudes().getSubsetChannelBlock (0, channels),
                                store.getPhases().getSubsetChannelBlock (0, channels));

    const auto resolutionMode = setup->isResolutionMode;

    if (resolutionMode)
    {
        // Without a new analysis frame the table still holds the last synthesis
        // frame's partials, which may be gone by now.
        if (! fftAnalysedSinceLastFrame)
            removeStaleFramePeaks (store);
    }
    else
    {
        store.getPeakAmplitudes().clear();
        store.getPeakFrequencies().clear();

        for (int channel = 0; channel < PhaseVocoder::numChannels; ++channel)
        {
            store.setFftPeakCount (channel, 0);
            store.setTotalPeakCount (channel, 0);
        }
    }

    const auto bins = juce::jmin (frameBins, static_cast<int> (store.getMagnitudes().getNumSamples()));
    const auto first = resolutionMode ? setup->frameBin1k : setup->frameBin20;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        auto* const frequencies = store.getFrequencies().getChannelPointer (index);

        computeFrequencies ({ store.getPhases().getChannelPointer (index),
                              framePreviousPhase.getWritePointer (channel),
                              store.getFrameOmega().getChannelPointer (0),
                              store.getFrameOmegaHop().getChannelPointer (0),
                              frequencies,
                              bins });

        const auto found = pickPeaks (store, channel, store.getMagnitudes().getChannelPointer (index), frequencies,
                                      bins, first, bins, resolutionMode);
        store.setTotalPeakCount (channel, (resolutionMode ? store.getFftPeakCount (channel) : 0) + found);

        computeResidual (store, channel);
    }

    fftAnalysedSinceLastFrame = false;
}

void SpectralAnalysis::computeResidual (PhaseVocoder& store, int channel) noexcept
{
    const auto index = static_cast<size_t> (channel);
    const auto bins = juce::jmin (frameBins, static_cast<int> (store.getMagnitudes().getNumSamples()));
    const auto binsFloat = setup->frameBinsFloat;

    auto model = store.getModelSpectrum().getSingleChannelBlock (index);
    model.clear();

    if (bins < 1)
        return;

    auto* const spectrum = model.getChannelPointer (0);
    const auto* const amplitudes = store.getPeakAmplitudes().getChannelPointer (index);
    const auto* const peakFrequencies = store.getPeakFrequencies().getChannelPointer (index);
    auto* const peakPhases = store.getPeakPhases().getChannelPointer (index);
    const auto* const phases = store.getPhases().getChannelPointer (index);
    const auto slots = store.getNumPeakSlots();

    for (int s = 0; s < slots; ++s)
    {
        const auto a = amplitudes[s];
        const auto f = peakFrequencies[s];

        // The same partials the synthesis draws: none at 0 or past Nyquist.
        if (! (a > 0.0f && f > 0.0f && f <= 1.0f))
            continue;

        const auto position = f * binsFloat;
        const auto c = centreBin (position, bins);
        const auto phase = phases[c];
        peakPhases[s] = phase;

        const auto re = std::cos (phase);
        const auto im = std::sin (phase);

        // Neighbouring bins of a Hann-windowed sinusoid alternate in sign.
        for (int j = juce::jmax (c - 2, 0); j < juce::jmin (bins, c + 3); ++j)
        {
            const auto sign = ((j - c) & 1) != 0 ? -1.0f : 1.0f;
            const auto value = sign * a * functions::lookupHannKernel (static_cast<float> (j) - position);
            spectrum[2 * j] += value * re;
            spectrum[2 * j + 1] += value * im;
        }
    }

    spectrum[0] *= 2.0f;

    auto modelMagnitudes = store.getScratch().getSingleChannelBlock (index);
    computeMagnitudes (model, modelMagnitudes);

    auto residual = store.getResidual().getSingleChannelBlock (index);
    Vector::subtract (residual.getChannelPointer (0), store.getMagnitudes().getChannelPointer (index),
                      modelMagnitudes.getChannelPointer (0), static_cast<int> (residual.getNumSamples()));
    applyThreshold (residual, 0.0f);
}
} // namespace velqo::dsp::fd
