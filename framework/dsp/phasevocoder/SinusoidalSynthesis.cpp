#include "dsp/phasevocoder/SinusoidalSynthesis.h"

#include "dsp/functions/ShapingFunctions.h"
#include "dsp/phasevocoder/VectorKernels.h"
#include "dsp/spectral/SpectralFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;

constexpr auto pi = juce::MathConstants<float>::pi;

bool isRenderable (float amplitude, float frequency) noexcept
{
    return amplitude > 0.0f && frequency > 0.0f && frequency <= 1.0f;
}

/** A position within [0, bins]; NaN gives 0. */
float limitedPosition (float position, float binsFloat) noexcept
{
    return position > 0.0f ? juce::jmin (position, binsFloat) : 0.0f;
}
} // namespace

SinusoidalSynthesis::SinusoidalSynthesis (const SpectralProcessingSetup& setupToUse)
    : setup (&setupToUse), random (defaultSeed)
{
}

void SinusoidalSynthesis::prepare()
{
    numChannels = PhaseVocoder::numChannels;

    previousAmplitude.setSize (numChannels, setup->maxFftBins);
    previousFrequency.setSize (numChannels, setup->maxFftBins);
    previousPhase.setSize (numChannels, setup->maxFftBins);

    slotStride = juce::jmax (1, setup->maxFftBins);
    previousSlots.assign (static_cast<size_t> (numChannels * slotStride), 0);

    const auto scratch = static_cast<size_t> (juce::jmax (slotStride, setup->maxFrameBins));
    amplitudeScratch.assign (scratch, 0.0f);
    positionScratch.assign (scratch, 0.0f);
    phaseScratch.assign (scratch, 0.0f);
    sineScratch.assign (scratch, 0.0f);
    cosineScratch.assign (scratch, 0.0f);

    reset();
}

void SinusoidalSynthesis::reset() noexcept
{
    for (auto* row : { &previousAmplitude, &previousFrequency, &previousPhase })
        for (int channel = 0; channel < row->getNumChannels(); ++channel)
            Vector::clear (row->getWritePointer (channel), row->getNumSamples());

    currentSlots.fill (nullptr);
    numCurrentSlots.fill (0);
    numPreviousSlots.fill (0);

    // The same phases after every reset, so that a render repeats.
    random.setSeed (seed);
}

float SinusoidalSynthesis::getIncoherentGain() const noexcept
{
    return std::sqrt (static_cast<float> (juce::jmax (1, setup->frameOverlap)));
}

void SinusoidalSynthesis::synthesize (PhaseVocoder& store) noexcept
{
    findOccupiedSlots (store);
    propagateOccupied (store, true);
    addResidual (store);
}

//==============================================================================
// Inlined into the per-partial loop, which it is most of.
forcedinline int SinusoidalSynthesis::findPartner (int slot, float frequency, const float* previousAmplitudes,
                                                   const float* previousFrequencies) const noexcept
{
    // Written as selections rather than branches: which case applies changes
    // from partial to partial and would be mispredicted.
    const auto lastSlot = previousAmplitude.getNumSamples() - 1;
    const auto leftSlot = slot > 0 ? slot - 1 : slot;
    const auto rightSlot = slot < lastSlot ? slot + 1 : slot;

    const auto own = previousAmplitudes[slot] > 0.0f;
    const auto left = (slot > 0) & (previousAmplitudes[leftSlot] > 0.0f);
    const auto right = (slot < lastSlot) & (previousAmplitudes[rightSlot] > 0.0f);

    // Both neighbours held a partial: the one nearer in frequency continues.
    const auto rightIsNearer = std::abs (frequency - previousFrequencies[rightSlot]) <= std::abs (frequency - previousFrequencies[leftSlot]);
    const auto neighbour = right ? ((left & ! rightIsNearer) ? leftSlot : rightSlot) : (left ? leftSlot : -1);

    return own ? slot : neighbour;
}

void SinusoidalSynthesis::findOccupiedSlots (PhaseVocoder& store) noexcept
{
    // Slots beyond the previous-frame rows cannot be continued or kept.
    const auto slots = juce::jmin (previousAmplitude.getNumSamples(), slotStride);
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        currentSlots[index] = store.getPartialSlots (channel, numCurrentSlots[index]);

        if (store.getNumPeakSlots() > slots)
            numCurrentSlots[index] = 0;
    }
}

void SinusoidalSynthesis::propagatePhases (PhaseVocoder& store) noexcept
{
    findOccupiedSlots (store);
    propagateOccupied (store, false);
}

void SinusoidalSynthesis::propagateOccupied (PhaseVocoder& store, bool thenRender) noexcept
{
    const auto slots = juce::jmin (store.getNumPeakSlots(), previousAmplitude.getNumSamples());
    const auto bins = static_cast<int> (store.getFrameOmega().getNumSamples());
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    if (bins < 1 || slots < 1)
    {
        if (thenRender)
            renderOccupied (store);

        return;
    }

    const auto hop = static_cast<float> (setup->hopSize);
    const auto binsFloat = setup->frameBinsFloat;
    const auto* const omega = store.getFrameOmega().getChannelPointer (0);
    const auto* const omegaHop = store.getFrameOmegaHop().getChannelPointer (0);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        const auto* const amplitudes = store.getPartialAmplitudes (channel);
        const auto* const frequencies = store.getPartialFrequencies (channel);
        auto* const phases = store.getPeakPhases().getChannelPointer (index);
        auto* const synthesisPhases = store.getPeakSynthesisPhases().getChannelPointer (index);

        const auto* const analysedAmplitudes = store.getAnalysedAmplitudes (channel);
        const auto* const analysedFrequencies = store.getAnalysedFrequencies (channel);
        const auto keepAnalysed = store.isAsAnalysed();

        auto* const previousAmplitudes = previousAmplitude.getWritePointer (channel);
        auto* const previousFrequencies = previousFrequency.getWritePointer (channel);
        auto* const previousPhases = previousPhase.getWritePointer (channel);

        const auto* const occupied = currentSlots[index];
        const auto numOccupied = juce::jmin (numCurrentSlots[index], static_cast<int> (amplitudeScratch.size()));

        // The partials' values are kept side by side for the passes below,
        // which then need not look them up in the table again.
        auto* const keptAmplitudes = amplitudeScratch.data();
        auto* const keptFrequencies = positionScratch.data();
        auto* const keptPhases = phaseScratch.data();

        for (int i = 0; i < numOccupied; ++i)
        {
            const auto s = occupied[i];
            const auto f = frequencies[s];
            keptAmplitudes[i] = amplitudes[s];
            keptFrequencies[i] = f;
            const auto renderable = isRenderable (keptAmplitudes[i], f);
            const auto partner = renderable ? findPartner (s, f, previousAmplitudes, previousFrequencies) : -1;

            // One hop at the partial's own frequency; (c - cp) pi undoes the sign
            // alternation of the kernel between the two centre bins. Worked out
            // for every partial (on safe indices) and kept only for continued ones.
            const auto from = partner < 0 ? s : partner;
            const auto c = centreBin (renderable ? f * binsFloat : 0.0f, bins);
            const auto cp = centreBin (limitedPosition (previousFrequencies[from] * binsFloat, binsFloat), bins);
            const auto continued = (f * pi - omega[c]) * hop + omegaHop[c] + previousPhases[from] + static_cast<float> (c - cp) * pi;

            // A new partial starts from its analysis phase, and one that no
            // effect moved or changed keeps it, so that with the residual it
            // gives back the analysed frame.
            const auto unmoved = keepAnalysed & (keptAmplitudes[i] == analysedAmplitudes[s]) & (f == analysedFrequencies[s]);
            keptPhases[i] = (partner < 0) | unmoved ? phases[s] : continued;
            synthesisPhases[s] = keptPhases[i];
        }

        // Only once every partial of the channel has found its partner does this
        // frame become the previous one (each channel has rows of its own).
        // The previous rows only ever hold the partials of the previous frame:
        // its slots are emptied and this frame's written, the rest stays 0.
        const auto* const stale = previousSlots.data() + channel * slotStride;

        for (int i = 0; i < numPreviousSlots[index]; ++i)
            previousAmplitudes[stale[i]] = 0.0f;

        auto* const kept = previousSlots.data() + channel * slotStride;
        int numKept = 0;

        if (! thenRender)
        {
            // Empty slots keep their phase as it was.
            for (int i = 0; i < numOccupied; ++i)
            {
                const auto s = occupied[i];

                if (! (keptAmplitudes[i] > 0.0f))
                    continue;

                phases[s] = kernels::wrapPhase (keptPhases[i]);
                previousAmplitudes[s] = keptAmplitudes[i];
                previousFrequencies[s] = keptFrequencies[i];
                previousPhases[s] = phases[s];
                kept[numKept++] = s;
            }

            numPreviousSlots[index] = numKept;
            continue;
        }

        // The same pass, then the rendering's gathering of the partials (as
        // renderOccupied does it): amplitudes times the peak gain, positions
        // in bins and the wrapped phases, packed from the front of the scratch.
        auto* const amplitudesOut = store.getPartialAmplitudes (channel);
        int count = 0;

        for (int i = 0; i < numOccupied; ++i)
        {
            const auto s = occupied[i];
            auto a = keptAmplitudes[i];
            const auto f = keptFrequencies[i];
            float phase;

            if (a > 0.0f)
            {
                phase = kernels::wrapPhase (keptPhases[i]);
                phases[s] = phase;
                previousAmplitudes[s] = a;
                previousFrequencies[s] = f;
                previousPhases[s] = phase;
                kept[numKept++] = s;
            }
            else
            {
                phase = phases[s];
            }

            // Every other slot is empty, and stays so.
            if (peakGain != 1.0f)
            {
                a *= peakGain;
                amplitudesOut[s] = a;
            }

            if (! isRenderable (a, f))
                continue;

            // count <= i: the entries still to be read lie behind.
            keptAmplitudes[count] = a;
            keptFrequencies[count] = f * binsFloat;
            keptPhases[count] = phase;
            ++count;
        }

        numPreviousSlots[index] = numKept;
        drawGathered (store, channel, count);
    }

}

void SinusoidalSynthesis::drawGathered (PhaseVocoder& store, int channel, int count) noexcept
{
    const auto index = static_cast<size_t> (channel);
    const auto bins = static_cast<int> (store.getMagnitudes().getNumSamples());
    auto frameSpectrum = store.getFrameSpectrum().getSingleChannelBlock (index);
    frameSpectrum.clear();

    if (bins < 1 || frameSpectrum.getNumSamples() < 2)
        return;

    auto* const spectrum = frameSpectrum.getChannelPointer (0);
    kernels::drawPartialsWithPhases (spectrum, bins, amplitudeScratch.data(), positionScratch.data(), phaseScratch.data(),
                                     sineScratch.data(), cosineScratch.data(), count);

    // Bin 0 also wrote onto the packed Nyquist element.
    spectrum[1] = 0.0f;
}

void SinusoidalSynthesis::renderPeaks (PhaseVocoder& store) noexcept
{
    findOccupiedSlots (store);
    renderOccupied (store);
}

void SinusoidalSynthesis::renderOccupied (PhaseVocoder& store) noexcept
{
    const auto bins = static_cast<int> (store.getMagnitudes().getNumSamples());
    const auto binsFloat = setup->frameBinsFloat;
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    // Without room to draw, the amplitudes keep their values and drawGathered only clears.
    const auto drawable = bins >= 1 && store.getFrameSpectrum().getNumSamples() >= 2;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        int count = 0;

        if (drawable)
        {
            auto* const amplitudes = store.getPartialAmplitudes (channel);
            const auto* const frequencies = store.getPartialFrequencies (channel);
            const auto* const phases = store.getPeakPhases().getChannelPointer (index);
            const auto* const occupied = currentSlots[index];

            for (int i = 0; i < numCurrentSlots[index]; ++i)
            {
                const auto s = occupied[i];

                // Every other slot is empty, and stays so.
                if (peakGain != 1.0f)
                    amplitudes[s] *= peakGain;

                if (! isRenderable (amplitudes[s], frequencies[s]))
                    continue;

                // Gathered once, so drawing runs over contiguous values.
                const auto n = static_cast<size_t> (count++);
                amplitudeScratch[n] = amplitudes[s];
                positionScratch[n] = frequencies[s] * binsFloat;
                phaseScratch[n] = phases[s];
            }
        }

        drawGathered (store, channel, count);
    }
}

void SinusoidalSynthesis::addResidual (PhaseVocoder& store) noexcept
{
    const auto asGiven = store.isAsAnalysed() || store.hasCoherentResidual();
    auto residualRows = store.getResidual();
    const auto bins = juce::jmin (static_cast<int> (residualRows.getNumSamples()), static_cast<int> (phaseScratch.size()));
    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    if (bins < 1 || channels < 1)
        return;

    // One set of random phases for both channels, drawn in every frame so that
    // the sequence does not depend on which frames were as analysed.
    auto* const randomPhases = store.getScratch().getChannelPointer (0);
    kernels::fillRandomPhases (random, randomPhases, bins);

    const auto first = juce::jlimit (0, bins, setup->frameBin20);

    if (asGiven)
    {
        // Nothing changed the frame: what the analysis left of each bin goes
        // back as it was, phase and all, so that with the partials (which keep
        // their analysis phases) the frame is the analysed one. Below 20 Hz
        // the residual has no magnitude of its own; this puts back what the
        // frame shows there under the lowest partials. An effect that wrote
        // the complex residual itself has its values added the same way.
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto index = static_cast<size_t> (channel);
            auto* const residual = residualRows.getChannelPointer (index);

            if (residualGain != 1.0f)
                Vector::multiply (residual, residualGain, bins);

            kernels::addComplex (store.getFrameSpectrum().getChannelPointer (index), store.getResidualReal().getChannelPointer (index),
                                 store.getResidualImag().getChannelPointer (index), residualGain, bins);
        }

        return;
    }

    kernels::sinCos (randomPhases + first, sineScratch.data() + first, cosineScratch.data() + first, bins - first);

    // Frames of random phases add up by power, not by amplitude as the
    // overlap-add's gain assumes.
    if (const auto gain = getIncoherentGain(); gain != 1.0f)
    {
        Vector::multiply (sineScratch.data() + first, gain, bins - first);
        Vector::multiply (cosineScratch.data() + first, gain, bins - first);
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        auto* const residual = residualRows.getChannelPointer (index);

        if (residualGain != 1.0f)
            Vector::multiply (residual, residualGain, bins);

        kernels::addPolar (store.getFrameSpectrum().getChannelPointer (index), residual, cosineScratch.data(), sineScratch.data(), first, bins);
    }
}
} // namespace velqo::dsp::fd
