/*
 * Stores the rows that describe one frame of the phase vocoder and keeps, per channel, a list of
 * the peak table's occupied slots so that readers need not scan the table. prepare allocates for
 * the set-up's limits and ends in reset, which chooses the lengths in use, clears them and fills
 * the constants. Peaks entered one by one extend the list; handing out a raw row drops it, the
 * next getPartialSlots rebuilds it by a scan, and clearPeaks makes it exact again. Rows that the
 * analysis put off are completed before storage is cleared or resized.
 */
#include "dsp/phasevocoder/PhaseVocoder.h"

#include "dsp/phasevocoder/SpectralAnalysis.h"
#include "dsp/phasevocoder/VectorKernels.h"

#include <utility>

namespace velqo::dsp::fd
{
namespace
{
/** omega_k = 2 pi k / size, omega_k x hop and k, for k < bins. */
void fillConstants (SplitBuffer& constants, int size, int bins, int hop) noexcept
{
    auto* const omega = constants.getPointer (0, 0);
    auto* const omegaHop = constants.getPointer (0, 1);
    auto* const index = constants.getPointer (0, 2);
    // Each value is computed from k in double and rounded once, so no error builds up along the
    // row. With size 1024, hop 256 and k = 4, omega x hop is 2 pi x 4 / 1024 x 256 = 2 pi, one
    // full turn per hop. A size of 0 gives zeros instead of a division by zero.
    const auto step = size > 0 ? juce::MathConstants<double>::twoPi / static_cast<double> (size) : 0.0;

    for (int k = 0; k < bins; ++k)
    {
        const auto w = step * static_cast<double> (k);
        omega[k] = static_cast<float> (w);
        omegaHop[k] = static_cast<float> (w * static_cast<double> (hop));
        index[k] = static_cast<float> (k);
    }
}

bool isChannel (int channel) noexcept
{
    return juce::isPositiveAndBelow (channel, PhaseVocoder::numChannels);
}
} // namespace

PhaseVocoder::~PhaseVocoder()
{
    // Calls into the pending analysis while the rows still exist, so that analysis must be alive
    // at this point.
    completeFftRows();
}

void PhaseVocoder::finishFftRows() noexcept
{
    // The pointer is cleared before the call, so a getter used during the completion finds nothing
    // pending and does not come back here. The caller must have checked that it is not null.
    std::exchange (fftRowsPending, nullptr)->completeFftRows (*this);
}

void PhaseVocoder::prepare()
{
    // The deferred rows belong to the old sizes, so they are finished before the buffers are
    // allocated again.
    completeFftRows();
    const auto& s = *setup;

    // The part counts must cover the indexes the getters use: frameData needs 7 because the
    // complex residual sits in parts 5 and 6, and peaks needs 6 because the analysed values sit in
    // parts 4 and 5.
    frames.allocate (numChannels, 3, s.maxFrameSize);
    frameData.allocate (numChannels, 7, s.maxFrameBins);
    frameConstants.allocate (1, 4, s.maxFrameBins);
    fftFrames.allocate (numChannels, 2, s.maxFrameSize);
    fftData.allocate (numChannels, 4, s.maxFrameBins);
    fftConstants.allocate (1, 3, s.maxFrameBins);
    peaks.allocate (numChannels, 6, s.maxFftBins);

    totalPeakCount.assign (numChannels, 0);
    fftPeakCount.assign (numChannels, 0);

    for (auto& list : partials)
    {
        // A slot is listed at most once, so one entry per slot lets setPeak append without a
        // bounds check or an allocation.
        list.slots.assign (static_cast<size_t> (peaks.getStride()), 0);
        list.listed.assign (static_cast<size_t> (peaks.getStride()), 0);
    }

    reset();
}

void PhaseVocoder::reset() noexcept
{
    const auto& s = *setup;
    // A set-up that has outgrown the last prepare is cut to the allocated rows, not written past
    // their end.
    const auto frameSize = juce::jlimit (0, frames.getStride(), s.frameSize);
    const auto fftSize = juce::jlimit (0, fftFrames.getStride(), s.fftSize);
    const auto frameBins = juce::jlimit (0, frameData.getStride(), s.frameBins);
    const auto fftBins = juce::jlimit (0, fftData.getStride(), s.fftBins);

    frames.setPartLength (frameSize);
    frameData.setPartLength (frameBins);
    frameConstants.setPartLength (frameBins);
    fftFrames.setPartLength (fftSize);
    fftData.setPartLength (fftBins);
    fftConstants.setPartLength (fftBins);
    // The peak table keeps its full width whatever the FFT size, so a slot stands for the same
    // normalised frequency until the next prepare.
    peaks.setPartLength (peaks.getStride());

    // Nothing reads a row past its length, so only the lengths of this set-up are cleared.
    clearRows (true);

    // Filled after clearRows, which zeroes the constant rows as well. A buffer without channels
    // has not been allocated yet.
    if (frameConstants.getNumChannels() > 0)
        fillConstants (frameConstants, s.frameSize, frameBins, s.hopSize);

    if (fftConstants.getNumChannels() > 0)
        fillConstants (fftConstants, s.fftSize, fftBins, s.hopSize);
}

void PhaseVocoder::clear() noexcept
{
    clearRows (false);
}

void PhaseVocoder::clearRows (bool withinLengths) noexcept
{
    // The analysis carries the deferred frame's phases on to its next frame.
    completeFftRows();

    for (auto* rows : { &frames, &frameData, &frameConstants, &fftFrames, &fftData, &fftConstants, &peaks })
    {
        if (withinLengths)
            rows->clearParts();
        else
            rows->clear();
    }

    frameMeans.fill (0.0f);
    asAnalysed = false;
    coherentResidual = false;
    std::fill (totalPeakCount.begin(), totalPeakCount.end(), 0);
    std::fill (fftPeakCount.begin(), fftPeakCount.end(), 0);

    for (auto& list : partials)
    {
        std::fill (list.listed.begin(), list.listed.end(), static_cast<unsigned char> (0));
        list.count = 0;
        // An empty list describes an all-zero table exactly, so both flags can be true.
        list.known = true;
        list.covering = true;
    }
}

void PhaseVocoder::duplicateFirstChannel() noexcept
{
    if (peaks.getNumChannels() < 2)
        return;

    // Part 3, the unwrapped synthesis phase, is not copied and stays channel 1's own. Parts 4 and
    // 5 go along so that a copied partial still compares as unchanged since the analysis.
    for (const auto part : { 0, 1, 2, 4, 5 })
        juce::FloatVectorOperations::copy (peaks.getPointer (1, part), peaks.getPointer (0, part), peaks.getPartLength());

    // The residual with what the analysis left of it.
    for (const auto part : { 3, 5, 6 })
        juce::FloatVectorOperations::copy (frameData.getPointer (1, part), frameData.getPointer (0, part), frameData.getPartLength());

    // Channel 1 now holds channel 0's partials.
    emptyPartialList (1);
    auto& from = partials[0];
    auto& to = partials[1];
    // This overwrites the slots through which emptyPartialList lowers channel 1's old flags, so it
    // has to come after that call. The new flags are then raised from the copied list.
    std::copy (from.slots.begin(), from.slots.begin() + from.count, to.slots.begin());
    to.count = from.count;
    to.known = from.known;
    to.covering = from.covering;

    for (int i = 0; i < to.count; ++i)
        to.listed[static_cast<size_t> (to.slots[static_cast<size_t> (i)])] = 1;

    totalPeakCount[1] = totalPeakCount[0];
    fftPeakCount[1] = fftPeakCount[0];
}

juce::dsp::AudioBlock<float> PhaseVocoder::getPeakAmplitudes() noexcept
{
    // The list is dropped when the view is handed out, not when it is written. A write through an
    // old view after the next getPartialSlots would go unnoticed.
    forgetPartials();
    return peaks.getPart (0);
}

juce::dsp::AudioBlock<float> PhaseVocoder::getPeakFrequencies() noexcept
{
    forgetPartials();
    return peaks.getPart (1);
}

void PhaseVocoder::forgetPartials() noexcept
{
    for (auto& list : partials)
    {
        // Slots, count and listed flags stay as they are, because emptyPartialList needs the old
        // list to find the flags that are up.
        list.known = false;
        list.covering = false;
    }
}

void PhaseVocoder::emptyPartialList (int channel) noexcept
{
    auto& list = partials[static_cast<size_t> (channel)];

    // Lowers only the flags the list names, which is enough as long as the two mirror each other,
    // and costs as much as there are partials, not slots.
    for (int i = 0; i < list.count; ++i)
        list.listed[static_cast<size_t> (list.slots[static_cast<size_t> (i)])] = 0;

    list.count = 0;
}

const int* PhaseVocoder::getPartialSlots (int channel, int& count) noexcept
{
    // Set first, so that a null result comes with a count of 0.
    count = 0;

    if (! isChannel (channel) || peaks.getNumChannels() <= channel)
        return nullptr;

    auto& list = partials[static_cast<size_t> (channel)];

    if (! list.known)
    {
        emptyPartialList (channel);
        list.count = kernels::findPositive (peaks.getPointer (channel, 0),
                                            juce::jmin (peaks.getPartLength(), static_cast<int> (list.slots.size())),
                                            list.slots.data());

        for (int i = 0; i < list.count; ++i)
            list.listed[static_cast<size_t> (list.slots[static_cast<size_t> (i)])] = 1;

        // covering stays false: the scan looks at amplitudes alone. A slot with amplitude 0 and
        // frequency 0.3 is not listed, so clearPeaks must still wipe the whole rows.
        list.known = true;
    }

    count = list.count;
    return list.slots.data();
}

void PhaseVocoder::clearPeaks() noexcept
{
    for (int channel = 0; channel < peaks.getNumChannels() && channel < numChannels; ++channel)
    {
        auto& list = partials[static_cast<size_t> (channel)];
        auto* const amplitudes = peaks.getPointer (channel, 0);
        auto* const frequencies = peaks.getPointer (channel, 1);

        if (list.known && list.covering)
        {
            // Everything other than 0 lies in a listed slot.
            for (int i = 0; i < list.count; ++i)
            {
                const auto s = static_cast<size_t> (list.slots[static_cast<size_t> (i)]);
                amplitudes[s] = 0.0f;
                frequencies[s] = 0.0f;
                list.listed[s] = 0;
            }
        }
        else
        {
            // The list cannot vouch for the rows here, so they and the flags are cleared in full.
            juce::FloatVectorOperations::clear (amplitudes, peaks.getPartLength());
            juce::FloatVectorOperations::clear (frequencies, peaks.getPartLength());
            std::fill (list.listed.begin(), list.listed.end(), static_cast<unsigned char> (0));
        }

        // Both branches leave the two rows at zero, so the empty list is exact and the next clear
        // can take the short way.
        list.count = 0;
        list.known = true;
        list.covering = true;
    }
}

void PhaseVocoder::enterPeaks (int channel, const int* slots, const float* amplitudes, const float* frequencies, int count) noexcept
{
    if (! isChannel (channel) || peaks.getNumChannels() <= channel)
    {
        jassertfalse;
        return;
    }

    auto* const amplitudeRow = peaks.getPointer (channel, 0);
    auto* const frequencyRow = peaks.getPointer (channel, 1);
    const auto numSlots = peaks.getPartLength();
    auto& list = partials[static_cast<size_t> (channel)];

    for (int i = 0; i < count; ++i)
    {
        const auto slot = slots[i];

        // A bad slot is skipped and the remaining peaks are still entered.
        if (! juce::isPositiveAndBelow (slot, numSlots))
        {
            jassertfalse;
            continue;
        }

        // While the list is unknown this writes the rows only, and the later scan picks the peak
        // up. The peak counts are not touched; they are set separately.
        setPeak (list, amplitudeRow, frequencyRow, slot, amplitudes[i], frequencies[i]);
    }
}

void PhaseVocoder::clearResidualBelow (int channel, int count) noexcept
{
    // Reaches the row directly, since getResidual would reset asAnalysed and coherentResidual. A
    // negative count clears nothing.
    if (isChannel (channel) && channel < frameData.getNumChannels())
        juce::FloatVectorOperations::clear (frameData.getPointer (channel, 3), juce::jlimit (0, frameData.getPartLength(), count));
}

void PhaseVocoder::removePeak (int channel, int slot) noexcept
{
    if (! isChannel (channel) || peaks.getNumChannels() <= channel || ! juce::isPositiveAndBelow (slot, peaks.getPartLength()))
        return;

    // The slot stays listed, empty.
    peaks.getPointer (channel, 0)[slot] = 0.0f;
    // As the slot's flag stays up, entering a peak here again reuses the existing entry and does
    // not list the slot twice.
    peaks.getPointer (channel, 1)[slot] = 0.0f;
}

int PhaseVocoder::getTotalPeakCount (int channel) const noexcept
{
    // The count vectors are empty until prepare has run; until then the answer is 0.
    return isChannel (channel) && ! totalPeakCount.empty() ? totalPeakCount[static_cast<size_t> (channel)] : 0;
}

int PhaseVocoder::getFftPeakCount (int channel) const noexcept
{
    return isChannel (channel) && ! fftPeakCount.empty() ? fftPeakCount[static_cast<size_t> (channel)] : 0;
}

void PhaseVocoder::setTotalPeakCount (int channel, int count) noexcept
{
    if (isChannel (channel) && ! totalPeakCount.empty())
        totalPeakCount[static_cast<size_t> (channel)] = count;
}

void PhaseVocoder::setFftPeakCount (int channel, int count) noexcept
{
    // Stored as given, without a check against the total; before prepare the value is dropped.
    if (isChannel (channel) && ! fftPeakCount.empty())
        fftPeakCount[static_cast<size_t> (channel)] = count;
}
} // namespace velqo::dsp::fd
