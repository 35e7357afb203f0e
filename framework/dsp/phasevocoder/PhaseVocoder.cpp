#include "dsp/phasevocoder/PhaseVocoder.h"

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

void PhaseVocoder::prepare()
{
    const auto& s = *setup;

    frames.allocate (numChannels, 3, s.maxFrameSize);
    frameData.allocate (numChannels, 6, s.maxFrameBins);
    frameConstants.allocate (1, 4, s.maxFrameBins);
    fftFrames.allocate (numChannels, 2, s.maxFrameSize);
    fftData.allocate (numChannels, 4, s.maxFrameBins);
    fftConstants.allocate (1, 3, s.maxFrameBins);
    peaks.allocate (numChannels, 6, s.maxFftBins);

    totalPeakCount.assign (numChannels, 0);
    fftPeakCount.assign (numChannels, 0);

    reset();
}

void PhaseVocoder::reset() noexcept
{
    clear();

    const auto& s = *setup;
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
    peaks.setPartLength (peaks.getStride());

    if (frameConstants.getNumChannels() > 0)
        fillConstants (frameConstants, s.frameSize, frameBins, s.hopSize);

    if (fftConstants.getNumChannels() > 0)
        fillConstants (fftConstants, s.fftSize, fftBins, s.hopSize);
}

void PhaseVocoder::clear() noexcept
{
    frames.clear();
    frameData.clear();
    frameConstants.clear();
    fftFrames.clear();
    fftData.clear();
    fftConstants.clear();
    peaks.clear();

    std::fill (totalPeakCount.begin(), totalPeakCount.end(), 0);
    std::fill (fftPeakCount.begin(), fftPeakCount.end(), 0);
}

void PhaseVocoder::duplicateFirstChannel() noexcept
{
    if (peaks.getNumChannels() < 2)
        return;

    for (int part = 0; part < 3; ++part)
        juce::FloatVectorOperations::copy (peaks.getPointer (1, part), peaks.getPointer (0, part), peaks.getPartLength());

    juce::FloatVectorOperations::copy (frameData.getPointer (1, 3), frameData.getPointer (0, 3), frameData.getPartLength());

    totalPeakCount[1] = totalPeakCount[0];
    fftPeakCount[1] = fftPeakCount[0];
}

int PhaseVocoder::getTotalPeakCount (int channel) const noexcept
{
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
    if (isChannel (channel) && ! fftPeakCount.empty())
        fftPeakCount[static_cast<size_t> (channel)] = count;
}
} // namespace velqo::dsp::fd
