#include "dsp/phasevocoder/SpectralAnalysis.h"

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
namespace functions = utilities::functions;

/** Partials closer than this, in synthesis-frame bins, make one peak of the
    short frame; the analysis frame, four times finer, still tells them apart. */
constexpr float resolvingReach = 1.5f;
/** A second partial counts from a hundredth of the strongest one's power (-20 dB). */
constexpr float resolvingShare = 0.01f;
constexpr int maxResolvingMaxima = 16;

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

/** std::ceil and std::floor as ints for |x| < 2^31, without the library
    calls (the baseline instruction set has no rounding instruction). */
int ceilingOf (float x) noexcept
{
    const auto whole = static_cast<int> (x);
    return whole + (x > static_cast<float> (whole) ? 1 : 0);
}

int floorOf (float x) noexcept
{
    const auto whole = static_cast<int> (x);
    return whole - (x < static_cast<float> (whole) ? 1 : 0);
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

/** computeMagnitudesAndPhases (or computeMagnitudes without phases) over the
    channels all blocks have, four bins at a time. */
void analyseSpectrum (const juce::dsp::AudioBlock<const float>& spectrum, juce::dsp::AudioBlock<float> magnitudes,
                      juce::dsp::AudioBlock<float>* phases) noexcept
{
    auto channels = juce::jmin (spectrum.getNumChannels(), magnitudes.getNumChannels());
    auto length = static_cast<int> (magnitudes.getNumSamples());

    if (phases != nullptr)
    {
        channels = juce::jmin (channels, phases->getNumChannels());
        length = juce::jmin (length, static_cast<int> (phases->getNumSamples()));
    }

    // Bin k needs elements 2k and 2k + 1.
    const auto bins = juce::jmax (0, juce::jmin (length, static_cast<int> (spectrum.getNumSamples()) / 2));

    for (size_t channel = 0; channel < channels; ++channel)
    {
        const auto* const packed = spectrum.getChannelPointer (channel);
        auto* const magnitude = magnitudes.getChannelPointer (channel);
        auto* const phase = phases != nullptr ? phases->getChannelPointer (channel) : nullptr;

        if (bins > 0)
        {
            magnitude[0] = packed[0];

            if (phase != nullptr)
                phase[0] = 0.0f;

            kernels::magnitudesAndPhases (packed, magnitude, phase, bins);
        }

        if (bins < length)
        {
            Vector::clear (magnitude + bins, length - bins);

            if (phase != nullptr)
                Vector::clear (phase + bins, length - bins);
        }
    }
}
} // namespace

double SpectralAnalysis::neighbourRatio (double offset) noexcept
{
    return hannResponse (-1.0 - offset) / hannResponse (1.0 - offset);
}

const juce::dsp::LookupTableTransform<float>& SpectralAnalysis::getOffsetTable() noexcept
{
    // The same for every instance and a few milliseconds of work: built once
    // per process, on first use (a function's static is made thread-safe).
    static const juce::dsp::LookupTableTransform<float> table (offsetForRatio, 0.2f, 5.0f, static_cast<size_t> (functions::tableSize));
    return table;
}

SpectralAnalysis::SpectralAnalysis (const SpectralProcessingSetup& setupToUse)
    : setup (&setupToUse)
{
    getOffsetTable();
}

SpectralAnalysis::~SpectralAnalysis()
{
    completePendingRows();
}

void SpectralAnalysis::prepare (int newNumChannels)
{
    completePendingRows();
    newNumChannels = juce::jlimit (0, PhaseVocoder::numChannels, newNumChannels);

    if (newNumChannels != numChannels || framePreviousPhase.getStride() != setup->maxFrameBins
        || fftPreviousPhase.getStride() != setup->maxFftBins)
    {
        framePreviousPhase.allocate (newNumChannels, 1, setup->maxFrameBins);
        fftPreviousPhase.allocate (newNumChannels, 1, setup->maxFftBins);
        numChannels = newNumChannels;
    }

    framePeakSlots.assign (static_cast<size_t> (PhaseVocoder::numChannels * setup->maxFrameBins), 0);
    numFramePeakSlots.assign (PhaseVocoder::numChannels, 0);

    const auto slots = static_cast<size_t> (juce::jmax (1, setup->maxFftBins));
    const auto peakRoom = static_cast<size_t> (juce::jmax (setup->maxFftBins, setup->maxFrameBins) + 8);
    copyStride = 2 * juce::jmax (1, setup->maxFftBins);
    spectrumCopies.assign (static_cast<size_t> (2 * PhaseVocoder::numChannels * copyStride), 0.0f);
    phaseScratch.assign (static_cast<size_t> (juce::jmax (1, setup->maxFftBins)), 0.0f);
    resolvingMaxima.prepare (setup->maxFftBins);
    previousPhasesInCopy = false;

    foundSlots.assign (peakRoom, 0);
    candidateBins.assign (peakRoom, 0);
    foundAmplitudes.assign (peakRoom, 0.0f);
    foundFrequencies.assign (peakRoom, 0.0f);
    modelAmplitudes.assign (slots, 0.0f);
    modelPositions.assign (slots, 0.0f);
    modelPhases.assign (slots, 0.0f);
    modelSines.assign (slots, 0.0f);
    modelCosines.assign (slots, 0.0f);
    shortFrameSlots.assign (slots, 0);

    reset();
}

void SpectralAnalysis::reset() noexcept
{
    frameBins = juce::jlimit (0, framePreviousPhase.getStride(), setup->frameBins);
    fftBins = juce::jlimit (0, fftPreviousPhase.getStride(), setup->fftBins);
    clearPhases();

    std::fill (numFramePeakSlots.begin(), numFramePeakSlots.end(), 0);
    fftAnalysedSinceLastFrame = false;
}

void SpectralAnalysis::clearPhases() noexcept
{
    // A deferred frame's rows are finished from the phases before the clearing.
    completePendingRows();
    previousPhasesInCopy = false;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        Vector::clear (framePreviousPhase.getPointer (channel, 0), framePreviousPhase.getStride());
        Vector::clear (fftPreviousPhase.getPointer (channel, 0), fftPreviousPhase.getStride());
    }
}

//==============================================================================
void SpectralAnalysis::computeFrequencies (const Bins& bins) const noexcept
{
    // What is left after a bin-centred sinusoid's advance is the deviation from the bin.
    kernels::instantaneousFrequencies (bins.phases, bins.previousPhases, bins.omega, bins.omegaHop, bins.frequencies,
                                       static_cast<float> (juce::jmax (1, setup->hopSize)), bins.count);
}

bool SpectralAnalysis::enterPeak (PhaseVocoder& store, int channel, int* slots, int& numSlots, bool recordSlots,
                                  float m, float f, float binsFloat, float lastSlot) const noexcept
{
    if (! (f >= 0.0f && f <= 1.0f))
        return false;

    // The distance to the nearest bin is at most half a bin, where the kernel
    // is still about 0.85: the amplitude stays finite whatever the frequency says.
    const auto position = f * binsFloat;
    const auto offset = juce::jlimit (-0.5f, 0.5f, static_cast<float> (nearestBin (position)) - position);
    const auto slot = nearestBin (lastSlot * f);

    store.enterPeak (channel, slot, m / functions::lookupHannKernel (offset), f);

    if (recordSlots && numSlots < setup->maxFrameBins)
        slots[numSlots++] = slot;

    return true;
}

int SpectralAnalysis::pickPeaks (PhaseVocoder& store, int channel, const float* magnitudes, const float* frequencies,
                                 int numBins, int first, int end, bool recordSlots, const float* resolving) noexcept
{
    const auto lastSlot = static_cast<float> (store.getNumPeakSlots() - 1);
    const auto binsFloat = static_cast<float> (numBins);

    auto* const slots = framePeakSlots.data() + channel * setup->maxFrameBins;
    auto& numSlots = numFramePeakSlots[static_cast<size_t> (channel)];

    if (recordSlots)
        numSlots = 0;

    if (resolving != nullptr)
        findResolvingMaxima (resolving);

    int found = 0;
    auto k = juce::jmax (0, first);
    const auto stop = juce::jmin (end, numBins);

    const auto isPeakAt = [&] (int bin) {
        const auto m = magnitudes[bin];
        const auto left = bin >= 1 ? magnitudes[bin - 1] : 0.0f;
        const auto right = bin + 1 < numBins ? magnitudes[bin + 1] : 0.0f;
        return m >= threshold && m > left && m > right && (resolving == nullptr || isResolved (frequencies[bin]));
    };

    // Bin 0 has no left neighbour.
    if (k == 0 && k < stop)
    {
        if (isPeakAt (0) && enterPeak (store, channel, slots, numSlots, recordSlots, magnitudes[0], frequencies[0], binsFloat, lastSlot))
            ++found;

        ++k;
    }

    // The bins whose neighbours both lie inside the frame, worked out side by
    // side and entered in ascending order, as one bin at a time would.
    if (const auto inner = juce::jmin (stop, numBins - 1); k < inner)
    {
        int numFound = 0;

        if (resolving != nullptr)
        {
            // Most peaks of a short frame over noise are not resolved: only
            // the bins are found first, and values worked out for those kept.
            auto* const bins = candidateBins.data();
            numFound = keepResolvedBins (frequencies, bins, kernels::findPeakBins (magnitudes, frequencies, k, inner, threshold, bins));
            kernels::describePeaks (magnitudes, frequencies, bins, numFound, binsFloat, lastSlot,
                                    foundSlots.data(), foundAmplitudes.data(), foundFrequencies.data());
        }
        else
        {
            numFound = kernels::findPeaks (magnitudes, frequencies, k, inner, threshold, binsFloat, lastSlot,
                                           foundSlots.data(), foundAmplitudes.data(), foundFrequencies.data());
        }

        store.enterPeaks (channel, foundSlots.data(), foundAmplitudes.data(), foundFrequencies.data(), numFound);

        if (recordSlots)
        {
            const auto recorded = juce::jmax (0, juce::jmin (numFound, setup->maxFrameBins - numSlots));
            std::copy (foundSlots.begin(), foundSlots.begin() + recorded, slots + numSlots);
            numSlots += recorded;
        }

        found += numFound;
        k = inner;
    }

    for (; k < stop; ++k)
        if (isPeakAt (k) && enterPeak (store, channel, slots, numSlots, recordSlots, magnitudes[k], frequencies[k], binsFloat, lastSlot))
            ++found;

    return found;
}

void SpectralAnalysis::findResolvingMaxima (const float* fftSpectrum) noexcept
{
    resolvingReachBins = resolvingReach * static_cast<float> (fftBins) / static_cast<float> (juce::jmax (1, frameBins));

    // Every window isResolved asks about lies above the split less the reach.
    const auto first = setup->fftBin1k - static_cast<int> (std::ceil (resolvingReachBins)) - 1;
    resolvingMaxima.find (fftSpectrum, juce::jmax (1, first), fftBins - 1, threshold * threshold);
}

bool SpectralAnalysis::isResolved (float frequency) const noexcept
{
    // The analysis frame's own search took the peaks of its bins below the
    // split: those partials are there already.
    const auto position = frequency * static_cast<float> (fftBins);
    if (! (position >= 0.0f) || nearestBin (position) < setup->fftBin1k)
        return false;

    // The analysis frame's local maxima within the reach of the short frame's
    // merging: each power of at least a hundredth of the strongest counts.
    const auto reach = resolvingReachBins;
    const auto low = juce::jmax (1, ceilingOf (position - reach));
    const auto high = juce::jmin (fftBins - 2, floorOf (position + reach));

    return resolvingMaxima.isSingle (low, high, resolvingShare, maxResolvingMaxima);
}

int SpectralAnalysis::keepResolvedBins (const float* frequencies, int* bins, int count) const noexcept
{
    int kept = 0;

    // Every bin is copied down and only a resolved one counted: whether a
    // peak is resolved varies too much from peak to peak for a branch.
    for (int i = 0; i < count; ++i)
    {
        const auto bin = bins[i];
        bins[kept] = bin;
        kept += isResolved (frequencies[bin]) ? 1 : 0;
    }

    return kept;
}

void SpectralAnalysis::removeStaleFramePeaks (PhaseVocoder& store) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const slots = framePeakSlots.data() + channel * setup->maxFrameBins;
        auto& numSlots = numFramePeakSlots[static_cast<size_t> (channel)];

        for (int i = 0; i < numSlots; ++i)
            store.removePeak (channel, slots[i]);

        numSlots = 0;
    }
}

//==============================================================================
void SpectralAnalysis::analyseFftFrame (PhaseVocoder& store) noexcept
{
    if (numFramePeakSlots.empty())
        return; // not prepared

    if (pendingStore != &store)
        completePendingRows();

    // The last frame's deferred rows were never asked for: the phases this
    // frame's frequencies start from are still in that frame's spectrum.
    const auto carried = pendingStore == &store;

    if (carried)
    {
        store.fftRowsPending = nullptr;
        pendingStore = nullptr;
    }

    const auto channels = static_cast<size_t> (numChannels);
    auto magnitudes = store.fftData.getPart (0).getSubsetChannelBlock (0, channels);
    auto phases = store.fftData.getPart (1).getSubsetChannelBlock (0, channels);
    const auto spectrum = store.getFftSpectrum().getSubsetChannelBlock (0, channels);

    const auto length = juce::jmin (static_cast<int> (magnitudes.getNumSamples()), static_cast<int> (phases.getNumSamples()));
    const auto spectrumBins = juce::jmax (0, juce::jmin (length, static_cast<int> (spectrum.getNumSamples()) / 2));
    const auto bins = juce::jmin (fftBins, length);

    // The peaks need the bins up to fftBin1k (its magnitude as the last one's
    // neighbour); the rest waits until someone reads the rows.
    const auto eager = juce::jlimit (1, juce::jmax (1, spectrumBins), setup->fftBin1k + 1);
    const auto defer = numChannels > 0 && spectrumBins == length && bins == length && eager < spectrumBins
                       && spectrumBins <= copyStride / 2;

    if (carried && ! defer)
        takePreviousPhasesFromCopy (currentCopy);

    if (defer)
    {
        const auto next = 1 - currentCopy;

        for (size_t channel = 0; channel < channels; ++channel)
        {
            const auto* const packed = spectrum.getChannelPointer (channel);
            auto* const magnitude = magnitudes.getChannelPointer (channel);
            auto* const phase = phases.getChannelPointer (channel);

            magnitude[0] = packed[0];
            phase[0] = 0.0f;
            kernels::magnitudesAndPhases (packed, magnitude, phase, eager);

            auto* const copy = getSpectrumCopy (next, static_cast<int> (channel));
            std::copy (packed + 2 * eager, packed + 2 * spectrumBins, copy + 2 * eager);
        }

        currentCopy = next;
        previousPhasesInCopy = carried;
        deferredFrom = eager;
        deferredEnd = spectrumBins;
    }
    else
    {
        analyseSpectrum (spectrum, magnitudes, &phases);
        previousPhasesInCopy = false;
    }

    store.clearPeaks();

    for (int channel = 0; channel < PhaseVocoder::numChannels; ++channel)
    {
        store.setFftPeakCount (channel, 0);
        store.setTotalPeakCount (channel, 0);
        numFramePeakSlots[static_cast<size_t> (channel)] = 0;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        auto* const frequencies = store.fftData.getPointer (channel, 2);

        computeFrequencies ({ phases.getChannelPointer (index),
                              fftPreviousPhase.getPointer (channel, 0),
                              store.getFftOmega().getChannelPointer (0),
                              store.getFftOmegaHop().getChannelPointer (0),
                              frequencies,
                              defer ? eager : bins });

        const auto found = pickPeaks (store, channel, magnitudes.getChannelPointer (index), frequencies,
                                      bins, setup->fftBin20, setup->fftBin1k, false, nullptr);
        store.setFftPeakCount (channel, found);
        store.setTotalPeakCount (channel, found);
    }

    if (defer)
    {
        pendingStore = &store;
        store.fftRowsPending = this;
    }

    fftAnalysedSinceLastFrame = true;
}

void SpectralAnalysis::takePreviousPhasesFromCopy (int copy) noexcept
{
    // The phases of the deferred bins of the frame whose spectrum is that copy.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const packed = getSpectrumCopy (copy, channel);
        const auto from = deferredFrom - 1;
        kernels::magnitudesAndPhases (packed + 2 * from, phaseScratch.data() + from, fftPreviousPhase.getPointer (channel, 0) + from,
                                      deferredEnd - from);
    }
}

void SpectralAnalysis::completeFftRows (PhaseVocoder& store) noexcept
{
    if (pendingStore != &store)
        return;

    pendingStore = nullptr;

    // The same kernels over the same values as one pass over every bin would be.
    const auto from = deferredFrom - 1;
    const auto count = deferredEnd - deferredFrom;
    const auto hop = static_cast<float> (juce::jmax (1, setup->hopSize));

    if (previousPhasesInCopy)
        takePreviousPhasesFromCopy (1 - currentCopy);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const magnitude = store.fftData.getPointer (channel, 0);
        auto* const phase = store.fftData.getPointer (channel, 1);
        auto* const previous = fftPreviousPhase.getPointer (channel, 0);
        const auto* const packed = getSpectrumCopy (currentCopy, channel);

        kernels::magnitudesAndPhases (packed + 2 * from, magnitude + from, phase + from, count + 1);
        kernels::instantaneousFrequencies (phase + deferredFrom, previous + deferredFrom, store.getFftOmega().getChannelPointer (0) + deferredFrom,
                                           store.getFftOmegaHop().getChannelPointer (0) + deferredFrom, store.fftData.getPointer (channel, 2) + deferredFrom,
                                           hop, count);
    }

    previousPhasesInCopy = false;
}

void SpectralAnalysis::completePendingRows() noexcept
{
    if (pendingStore != nullptr)
        pendingStore->completeFftRows();

    pendingStore = nullptr;
}

void SpectralAnalysis::analyseFrame (PhaseVocoder& store) noexcept
{
    if (numFramePeakSlots.empty())
        return; // not prepared

    const auto channels = static_cast<size_t> (numChannels);

    auto framePhases = store.getPhases().getSubsetChannelBlock (0, channels);
    analyseSpectrum (store.getFrameSpectrum().getSubsetChannelBlock (0, channels),
                     store.getMagnitudes().getSubsetChannelBlock (0, channels),
                     &framePhases);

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
        store.clearPeaks();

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
                              framePreviousPhase.getPointer (channel, 0),
                              store.getFrameOmega().getChannelPointer (0),
                              store.getFrameOmegaHop().getChannelPointer (0),
                              frequencies,
                              bins });

        // In resolution mode the analysis frame of the same pass tells
        // whether a peak of the short frame is one partial or several.
        const auto* const resolving = resolutionMode && fftAnalysedSinceLastFrame
                                          ? store.getFftSpectrum().getChannelPointer (index)
                                          : nullptr;
        const auto found = pickPeaks (store, channel, store.getMagnitudes().getChannelPointer (index), frequencies,
                                      bins, first, bins, resolutionMode, resolving);
        store.setTotalPeakCount (channel, (resolutionMode ? store.getFftPeakCount (channel) : 0) + found);

        computeResidual (store, channel);
    }

    store.asAnalysed = true;
    store.coherentResidual = false;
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
    const auto* const amplitudes = store.getPartialAmplitudes (channel);
    const auto* const peakFrequencies = store.getPartialFrequencies (channel);
    auto* const peakPhases = store.getPeakPhases().getChannelPointer (index);
    const auto* const phases = store.getPhases().getChannelPointer (index);

    int occupied = 0;
    const auto* const partialSlots = store.getPartialSlots (channel, occupied);
    occupied = juce::jmin (occupied, static_cast<int> (modelPhases.size()));
    int count = 0;

    // Every partial of this analysis is written; the other slots keep older
    // values, which the synthesis only compares while the frame is as analysed.
    auto* const analysedAmplitudes = store.getAnalysedAmplitudes (channel);
    auto* const analysedFrequencies = store.getAnalysedFrequencies (channel);

    // In resolution mode the partials the long frame found take their phase
    // from it: the short frame's bins below the split mix several of them.
    // Both frames end on the same sample, so the long one's centre lies
    // (fftSize - frameSize) / 2 samples earlier; a sinusoid's phase at a
    // frame's centre is its bin's phase plus pi x bin.
    const auto longPhases = setup->isResolutionMode && fftAnalysedSinceLastFrame && setup->fftSize > setup->frameSize;
    const auto* const fftPhases = longPhases ? store.fftData.getPointer (channel, 1) : nullptr;
    const auto longBins = juce::jmin (fftBins, setup->fftBin1k + 1);
    const auto centreShift = 0.5f * static_cast<float> (setup->fftSize - setup->frameSize);
    auto* const fromShortFrame = shortFrameSlots.data();

    if (longPhases)
    {
        const auto* const slots = framePeakSlots.data() + channel * setup->maxFrameBins;

        for (int i = 0; i < numFramePeakSlots[index]; ++i)
            fromShortFrame[slots[i]] = 1;
    }

    for (int i = 0; i < occupied; ++i)
    {
        const auto s = partialSlots[i];
        const auto f = peakFrequencies[s];

        // The same partials the synthesis draws: none at 0 or past Nyquist.
        if (! (amplitudes[s] > 0.0f && f > 0.0f && f <= 1.0f))
            continue;

        const auto position = f * binsFloat;
        const auto centre = centreBin (position, bins);
        auto phase = phases[centre];

        if (longPhases && fromShortFrame[s] == 0)
        {
            const auto longBin = centreBin (f * setup->fftBinsFloat, longBins);
            phase = kernels::wrapPhase (fftPhases[longBin] + pi * static_cast<float> (longBin - centre) + pi * f * centreShift);
        }

        peakPhases[s] = phase;

        analysedAmplitudes[s] = amplitudes[s];
        analysedFrequencies[s] = f;

        // Gathered once, so drawing runs over contiguous values.
        const auto n = static_cast<size_t> (count++);
        modelAmplitudes[n] = amplitudes[s];
        modelPositions[n] = position;
        modelPhases[n] = phase;
    }

    if (longPhases)
    {
        const auto* const slots = framePeakSlots.data() + channel * setup->maxFrameBins;

        for (int i = 0; i < numFramePeakSlots[index]; ++i)
            fromShortFrame[slots[i]] = 0;
    }

    kernels::drawPartialsWithPhases (spectrum, bins, modelAmplitudes.data(), modelPositions.data(), modelPhases.data(),
                                     modelSines.data(), modelCosines.data(), count);

    auto modelMagnitudes = store.getScratch().getSingleChannelBlock (index);
    analyseSpectrum (model, modelMagnitudes, nullptr);

    auto residual = store.getResidual().getSingleChannelBlock (index);
    // What the partials leave of each bin: energy they do not explain (noise,
    // partials the peak picking could not resolve) goes on.
    kernels::residualMagnitudes (residual.getChannelPointer (0), store.getMagnitudes().getChannelPointer (index),
                              modelMagnitudes.getChannelPointer (0), static_cast<int> (residual.getNumSamples()));

    // The residual as a complex value too: where nothing moves a bin, the
    // synthesis adds it as it is and the frame comes back whole.
    const auto length = static_cast<int> (residual.getNumSamples());
    const auto spectrumBins = juce::jmin (length, static_cast<int> (model.getNumSamples()) / 2);
    auto* const real = store.getResidualReal().getChannelPointer (index);
    auto* const imag = store.getResidualImag().getChannelPointer (index);
    kernels::complexDifference (store.getFrameSpectrum().getChannelPointer (index), spectrum, real, imag, spectrumBins);

    // Taking the frame's mean m out before the transform left -m in the DC
    // element and +m in bin 1 (the constant under a Hann window), where the
    // partials below them still sound. The DC element is doubled for the
    // inverse, as the model's is.
    const auto mean = store.getFrameMean (channel);

    if (spectrumBins > 0)
        real[0] = 2.0f * (store.getFrameSpectrum().getChannelPointer (index)[0] + mean) - spectrum[0];

    if (spectrumBins > 1)
        real[1] -= mean;

}
} // namespace velqo::dsp::fd
