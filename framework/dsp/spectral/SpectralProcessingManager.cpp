/*
 * Derives all frame, hop and bin sizes from a resolution or an explicit size, and swaps them
 * during playback behind a fade. A request only stores the wanted values and starts the fade-out,
 * which finishBlock applies to the output. Once the fader is muted, the next process call writes
 * the new set-up, lets the listener reset its members and starts the fade-in on the input. The
 * fader's state thus orders the whole change, so process and finishBlock must both run for every
 * block.
 */
#include "dsp/spectral/SpectralProcessingManager.h"

#include <cmath>

namespace velqo::dsp::fd
{
namespace
{
// Used for bin numbers, where a plain cast would round down to a bin below the wanted frequency.
int ceilToInt (float value) noexcept
{
    return static_cast<int> (std::ceil (value));
}
} // namespace

//==============================================================================
void SpectralProcessingManager::prepareFader (double sampleRate, int blockSize)
{
    fader.prepare (sampleRate, blockSize, fadeMilliseconds);
    // Requests are accepted only in the open state, so this also makes the manager ready for the
    // first one.
    fader.setState (utilities::Fader::open);
    fader.setPosition (0);

    // A change left pending by an interrupted fade is superseded by this
    // preparation; kept, it would hold the product muted with the fader open.
    pendingChange = false;
    preparedBlockSize = juce::jmax (0, blockSize);
}

void SpectralProcessingManager::prepare (double sampleRate, int blockSize, int resolution, bool flag)
{
    prepareFader (sampleRate, blockSize);
    // Must match the mode set up below, since the request functions compare against this flag and
    // not against setup.isResolutionMode.
    requestedResolutionMode = true;
    setupByResolution (sampleRate, resolution, flag);
}

void SpectralProcessingManager::prepareBySize (double sampleRate, int blockSize, int size, int overlap)
{
    prepareFader (sampleRate, blockSize);
    requestedResolutionMode = false;
    setupBySize (sampleRate, size, overlap);
}

//==============================================================================
int SpectralProcessingManager::limitResolution (int resolution) const noexcept
{
    return juce::jlimit (0, static_cast<int> (frameSizes.size()) - 1, resolution);
}

// Members hold buffers for maxFrameSize only, and a hop needs at least one sample.
int SpectralProcessingManager::limitSize (int size) const noexcept
{
    return juce::jlimit (setup.minFrameSize, setup.maxFrameSize, size);
}

int SpectralProcessingManager::limitOverlap (int overlap) const noexcept
{
    return juce::jlimit (1, setup.maxOverlap, overlap);
}

void SpectralProcessingManager::setupByResolution (double sampleRate, int resolution, bool flag) noexcept
{
    resolution = limitResolution (resolution);

    // Stores the resolution as asked for, before the step for high rates, so that
    // requestResolution compares like with like.
    setup.resolution = resolution;
    setup.resolutionFlag = flag;
    setup.sampleRate = sampleRate;
    setup.nyquist = sampleRate * 0.5;
    setup.isResolutionMode = true;

    // High rates move one step along the tables so that a frame keeps about the same duration.
    const auto index = limitResolution (resolution + (sampleRate > 48000.0 ? 1 : 0));
    // Resolution 1 at 96 kHz uses index 2: frame 1024, FFT 4096, hop 256. Resolution 3 is already
    // the last entry and keeps its sizes at any rate.
    const auto tableIndex = static_cast<size_t> (index);

    setup.frameSize = frameSizes[tableIndex];
    setup.fftSize = fftSizes[tableIndex];
    setup.frameOverlap = 4;
    // Each FFT size in the table is four times its frame size, so four hops per frame make sixteen
    // per FFT frame.
    setup.fftOverlap = 16;
    setup.hopSize = setup.frameSize / 4;
    setup.fftHopRatio = setup.fftSize / setup.hopSize;
    setup.frameBins = setup.frameSize / 2;
    setup.fftBins = setup.fftSize / 2;

    computeDerivedValues();
}

void SpectralProcessingManager::setupBySize (double sampleRate, int size, int overlap) noexcept
{
    // Both limits come before the division below: the smallest hop is 256 / 16 = 16, so hopSize
    // cannot be 0 when it becomes a divisor.
    size = limitSize (size);
    overlap = limitOverlap (overlap);

    setup.sampleRate = sampleRate;
    setup.nyquist = sampleRate * 0.5;
    setup.isResolutionMode = false;

    setup.frameSize = size;
    setup.fftSize = size;
    setup.frameOverlap = overlap;
    setup.fftOverlap = overlap;
    // Whole-number division drops the remainder: size 1000 at overlap 16 gives a hop of 62.
    setup.hopSize = size / overlap;
    setup.fftHopRatio = size / setup.hopSize;
    setup.frameBins = size / 2;
    setup.fftBins = size / 2;

    computeDerivedValues();
}

void SpectralProcessingManager::computeDerivedValues() noexcept
{
    auto& s = setup;
    s.frameBinsFloat = static_cast<float> (s.frameBins);
    s.fftBinsFloat = static_cast<float> (s.fftBins);
    s.minHop = s.minFrameSize / s.maxOverlap;

    // Written as a negation so that a NaN rate lands here too.
    if (! (s.sampleRate > 0.0))
    {
        // Not prepared: no time or rate can be derived.
        s.hopSeconds = s.hopMs = s.frameRate = s.maxFrameRate = s.minFrameRate = 0.0f;
        s.binWidth = s.binWidthNormalised = s.frameSeconds = 0.0f;
        s.frameBin1k = s.fftBin1k = s.frameBin20 = s.fftBin20 = 0;
        return;
    }

    const auto sampleRateFloat = static_cast<float> (s.sampleRate);

    s.hopSeconds = static_cast<float> (s.hopSize / s.sampleRate);
    s.hopMs = s.hopSeconds * 1000.0f;
    s.frameRate = static_cast<float> (s.sampleRate / s.hopSize);
    // The shortest possible hop gives the highest rate and the longest the lowest: at 48 kHz,
    // 48000 / 16 = 3000 and 48000 / 2048 = 23.4 frames per second.
    s.maxFrameRate = sampleRateFloat / static_cast<float> (s.minFrameSize / s.maxOverlap);
    s.minFrameRate = sampleRateFloat / static_cast<float> (s.maxFrameSize / s.minOverlap);
    s.binWidth = static_cast<float> (s.sampleRate / s.frameSize);
    s.binWidthNormalised = static_cast<float> (static_cast<double> (s.binWidth) / s.nyquist);
    s.frameSeconds = static_cast<float> (s.frameSize / s.sampleRate);

    const auto fftSeconds = static_cast<float> (s.fftSize / s.sampleRate);
    // Frame duration times frequency is the position in bins. A frame of 1024 at 48 kHz lasts
    // 21.33 ms, so 1 kHz lies at 21.33 and bin 22 is the first one above it.
    s.frameBin1k = ceilToInt (s.frameSeconds * 1000.0f);
    s.fftBin1k = ceilToInt (fftSeconds * 1000.0f);
    s.frameBin20 = ceilToInt (s.frameSeconds * 20.0f);
    s.fftBin20 = ceilToInt (fftSeconds * 20.0f);
}

//==============================================================================
void SpectralProcessingManager::requestResolution (int resolution, bool flag) noexcept
{
    if (fader.getState() != utilities::Fader::open)
        return;

    // Limited before the comparison; otherwise an out-of-range value repeated by the caller would
    // never equal the stored one and would start a fade each time.
    resolution = limitResolution (resolution);

    // The mode is compared as well, because setupBySize leaves the old resolution and flag in the
    // record.
    if (requestedResolutionMode && setup.resolution == resolution && setup.resolutionFlag == flag)
        return;

    pendingChange = true;
    requestedResolutionMode = true;
    pendingResolution = resolution;
    pendingFlag = flag;
    fader.setState (utilities::Fader::fadingOut);
}

void SpectralProcessingManager::requestSize (int size, int overlap) noexcept
{
    if (fader.getState() != utilities::Fader::open)
        return;

    size = limitSize (size);
    overlap = limitOverlap (overlap);

    // frameOverlap is also written by setupByResolution, so equal numbers alone do not prove that
    // size mode is in use.
    if (! requestedResolutionMode && setup.frameSize == size && setup.frameOverlap == overlap)
        return;

    pendingChange = true;
    requestedResolutionMode = false;
    pendingSize = size;
    pendingOverlap = overlap;
    fader.setState (utilities::Fader::fadingOut);
}

void SpectralProcessingManager::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (pendingChange && fader.getState() == utilities::Fader::muted)
    {
        if (requestedResolutionMode)
            setupByResolution (setup.sampleRate, pendingResolution, pendingFlag);
        else
            setupBySize (setup.sampleRate, pendingSize, pendingOverlap);

        // Runs after the new sizes are in place, because members read them while resetting, and
        // before the block is faded in and pushed.
        if (onSetupChanged)
            onSetupChanged();

        // Checked again after the listener, so that a fader state changed during the call is not
        // overwritten.
        if (fader.getState() == utilities::Fader::muted)
        {
            fader.setState (utilities::Fader::fadingIn);
            fader.setPosition (0);
        }

        // Cleared last, so isChangePending() still returns true inside the listener.
        pendingChange = false;
    }

    // Not an else branch: the block that applies the change is also the first one to be faded in.
    if (fader.getState() == utilities::Fader::fadingIn)
        fader.fadeIn (buffer);
}

void SpectralProcessingManager::finishBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    // The muted state lasts until the next process call, so the rest of the old set-up's output is
    // silenced here.
    if (fader.getState() == utilities::Fader::muted)
        buffer.clear();
    else if (fader.getState() == utilities::Fader::fadingOut)
        fader.fadeOut (buffer);
}
} // namespace velqo::dsp::fd
