#include "dsp/phasevocoder/SinusoidalSynthesis.h"

#include "dsp/functions/ShapingFunctions.h"
#include "dsp/spectral/SpectralFunctions.h"

#include <array>
#include <cmath>

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;
namespace functions = utilities::functions;

constexpr auto pi = juce::MathConstants<float>::pi;

bool isRenderable (float amplitude, float frequency) noexcept
{
    return amplitude > 0.0f && frequency > 0.0f && frequency <= 1.0f;
}
} // namespace

SinusoidalSynthesis::SinusoidalSynthesis (const SpectralProcessingSetup& setupToUse)
    : setup (&setupToUse)
{
}

void SinusoidalSynthesis::prepare()
{
    numChannels = PhaseVocoder::numChannels;

    previousAmplitude.setSize (numChannels, setup->maxFftBins);
    previousFrequency.setSize (numChannels, setup->maxFftBins);
    previousPhase.setSize (numChannels, setup->maxFftBins);

    reset();
}

void SinusoidalSynthesis::reset() noexcept
{
    for (auto* row : { &previousAmplitude, &previousFrequency, &previousPhase })
        for (int channel = 0; channel < row->getNumChannels(); ++channel)
            Vector::clear (row->getWritePointer (channel), row->getNumSamples());
}

void SinusoidalSynthesis::synthesize (PhaseVocoder& store) noexcept
{
    propagatePhases (store);
    renderPeaks (store);
    addResidual (store);
}

//==============================================================================
int SinusoidalSynthesis::findPartner (int slot, float frequency, const float* previousAmplitudes,
                                      const float* previousFrequencies) const noexcept
{
    if (previousAmplitudes[slot] > 0.0f)
        return slot;

    const auto lastSlot = previousAmplitude.getNumSamples() - 1;
    const auto left = slot > 0 && previousAmplitudes[slot - 1] > 0.0f;
    const auto right = slot < lastSlot && previousAmplitudes[slot + 1] > 0.0f;

    // Both neighbours held a partial: the one nearer in frequency continues.
    if (left && right)
        return std::abs (frequency - previousFrequencies[slot + 1]) <= std::abs (frequency - previousFrequencies[slot - 1])
                   ? slot + 1
                   : slot - 1;

    if (right)
        return slot + 1;

    if (left)
        return slot - 1;

    return -1;
}

void SinusoidalSynthesis::propagatePhases (PhaseVocoder& store) noexcept
{
    const auto slots = juce::jmin (store.getNumPeakSlots(), previousAmplitude.getNumSamples());
    const auto bins = static_cast<int> (store.getFrameOmega().getNumSamples());
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    if (bins < 1 || slots < 1)
        return;

    const auto hop = static_cast<float> (setup->hopSize);
    const auto binsFloat = setup->frameBinsFloat;
    const auto* const omega = store.getFrameOmega().getChannelPointer (0);
    const auto* const omegaHop = store.getFrameOmegaHop().getChannelPointer (0);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        const auto* const amplitudes = store.getPeakAmplitudes().getChannelPointer (index);
        const auto* const frequencies = store.getPeakFrequencies().getChannelPointer (index);
        auto* const phases = store.getPeakPhases().getChannelPointer (index);
        auto* const synthesisPhases = store.getPeakSynthesisPhases().getChannelPointer (index);

        const auto* const previousAmplitudes = previousAmplitude.getReadPointer (channel);
        const auto* const previousFrequencies = previousFrequency.getReadPointer (channel);
        const auto* const previousPhases = previousPhase.getReadPointer (channel);

        for (int s = 0; s < slots; ++s)
        {
            const auto f = frequencies[s];
            const auto partner = isRenderable (amplitudes[s], f) ? findPartner (s, f, previousAmplitudes, previousFrequencies) : -1;

            // A new partial starts from its analysis phase.
            if (partner < 0)
            {
                synthesisPhases[s] = phases[s];
                continue;
            }

            // One hop at the partial's own frequency; (c - cp) pi undoes the sign
            // alternation of the kernel between the two centre bins.
            const auto c = centreBin (f * binsFloat, bins);
            const auto cp = centreBin (previousFrequencies[partner] * binsFloat, bins);
            synthesisPhases[s] = (f * pi - omega[c]) * hop + omegaHop[c] + previousPhases[partner]
                                 + static_cast<float> (c - cp) * pi;
        }
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        auto* const phases = store.getPeakPhases().getChannelPointer (index);
        const auto* const synthesisPhases = store.getPeakSynthesisPhases().getChannelPointer (index);

        // Empty slots kept their phase as it was.
        const auto* const amplitudes = store.getPeakAmplitudes().getChannelPointer (index);

        for (int s = 0; s < slots; ++s)
            if (amplitudes[s] > 0.0f)
                phases[s] = wrapPhase (synthesisPhases[s]);

        Vector::copy (previousAmplitude.getWritePointer (channel), store.getPeakAmplitudes().getChannelPointer (index), slots);
        Vector::copy (previousFrequency.getWritePointer (channel), store.getPeakFrequencies().getChannelPointer (index), slots);
        Vector::copy (previousPhase.getWritePointer (channel), phases, slots);
    }
}

void SinusoidalSynthesis::renderPeaks (PhaseVocoder& store) noexcept
{
    const auto slots = store.getNumPeakSlots();
    const auto bins = static_cast<int> (store.getMagnitudes().getNumSamples());
    const auto binsFloat = setup->frameBinsFloat;
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        auto frameSpectrum = store.getFrameSpectrum().getSingleChannelBlock (index);
        frameSpectrum.clear();

        if (bins < 1 || frameSpectrum.getNumSamples() < 2)
            continue;

        auto* const amplitudes = store.getPeakAmplitudes().getChannelPointer (index);
        const auto* const frequencies = store.getPeakFrequencies().getChannelPointer (index);
        const auto* const phases = store.getPeakPhases().getChannelPointer (index);
        auto* const spectrum = frameSpectrum.getChannelPointer (0);

        if (peakGain != 1.0f)
            Vector::multiply (amplitudes, peakGain, slots);

        for (int s = 0; s < slots; ++s)
        {
            const auto a = amplitudes[s];
            const auto f = frequencies[s];

            if (! isRenderable (a, f))
                continue;

            const auto position = f * binsFloat;
            const auto c = centreBin (position, bins);
            const auto re = std::cos (phases[s]);
            const auto im = std::sin (phases[s]);

            // Bin 0 writes onto the DC and the packed Nyquist element; the latter is cleared below.
            for (int j = juce::jmax (c - 2, 0); j < juce::jmin (bins, c + 3); ++j)
            {
                const auto sign = ((j - c) & 1) != 0 ? -1.0f : 1.0f;
                const auto value = sign * a * functions::lookupHannKernel (static_cast<float> (j) - position);
                spectrum[2 * j] += value * re;
                spectrum[2 * j + 1] += value * im;
            }
        }

        // The analysis halved DC, which has no negative-frequency twin.
        spectrum[0] *= 2.0f;
        spectrum[1] = 0.0f;
    }
}

void SinusoidalSynthesis::addResidual (PhaseVocoder& store) noexcept
{
    const auto bins = static_cast<int> (store.getResidual().getNumSamples());
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    if (bins < 1 || channels < 1)
        return;

    std::array<float*, PhaseVocoder::numChannels> residuals {};
    std::array<float*, PhaseVocoder::numChannels> spectra {};

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        residuals[index] = store.getResidual().getChannelPointer (index);
        spectra[index] = store.getFrameSpectrum().getChannelPointer (index);

        if (residualGain != 1.0f)
            Vector::multiply (residuals[index], residualGain, bins);
    }

    // One set of random phases for both channels.
    auto* const randomPhases = store.getScratch().getChannelPointer (0);

    for (int k = 0; k < bins; ++k)
        randomPhases[k] = random.nextFloat() * juce::MathConstants<float>::twoPi - pi;

    for (int k = juce::jmax (0, setup->frameBin20); k < bins; ++k)
    {
        const auto re = std::cos (randomPhases[k]);
        const auto im = std::sin (randomPhases[k]);

        for (size_t channel = 0; channel < static_cast<size_t> (channels); ++channel)
        {
            spectra[channel][2 * k] += residuals[channel][k] * re;
            spectra[channel][2 * k + 1] += residuals[channel][k] * im;
        }
    }
}
} // namespace velqo::dsp::fd
