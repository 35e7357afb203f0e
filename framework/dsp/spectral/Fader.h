#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::utilities
{
/** A raised-cosine fade of a fixed length, stepped one block at a time.

    The state says what the next block gets: nothing (open), silence (muted),
    the rising ramp (fading in) or the falling ramp (fading out). A fade runs
    over any number of blocks; the samples of a block past the end of the ramp
    stay as they are after a fade-in and become 0 after a fade-out, so a block of
    any length is safe.

    prepare allocates; everything else is allocation-free. */
class Fader
{
public:
    /** What the fader does to the next block. */
    enum State : int
    {
        open = 0,
        muted = 1,
        fadingIn = 2,
        fadingOut = 3
    };

    /** The ramp's curve. */
    enum Shape : int
    {
        raisedCosine = 0
    };

    Fader() = default;

    /** Sets the ramps for `fadeMilliseconds` at `sampleRate`: length =
        ceil (ms x sampleRate / 1000) samples, at least 1. The block size is
        kept for reference only: blocks of any length are faded correctly.
        Leaves the state and position as they are. [message thread] */
    void prepare (double sampleRate, int blockSize, double fadeMilliseconds);

    /** Multiplies every channel by the rising ramp from the current position,
        then advances; at the end of the ramp the fader becomes open and the
        position 0. [audio thread] */
    void fadeIn (juce::dsp::AudioBlock<float> block) noexcept;

    /** Multiplies every channel by the falling ramp from the current position,
        then advances; at the end of the ramp the fader becomes muted and the
        position 0. [audio thread] */
    void fadeOut (juce::dsp::AudioBlock<float> block) noexcept;

    /** The same for a whole buffer. [audio thread] */
    void fadeIn (juce::AudioBuffer<float>& buffer) noexcept { fadeIn (juce::dsp::AudioBlock<float> (buffer)); }

    /** The same for a whole buffer. [audio thread] */
    void fadeOut (juce::AudioBuffer<float>& buffer) noexcept { fadeOut (juce::dsp::AudioBlock<float> (buffer)); }

    State getState() const noexcept { return state; }
    void setState (State newState) noexcept { state = newState; }

    /** Samples of the current fade already applied. */
    int getPosition() const noexcept { return position; }
    void setPosition (int newPosition) noexcept { position = juce::jmax (0, newPosition); }

    Shape getShape() const noexcept { return shape; }

    /** The fade length in samples (0 before prepare). */
    int getLength() const noexcept { return length; }

    /** The block size given to prepare. */
    int getBlockSize() const noexcept { return blockSize; }

    /** The rising and falling ramps, `getLength()` samples each. */
    juce::dsp::AudioBlock<const float> getFadeInRamp() const noexcept { return fadeInView; }
    juce::dsp::AudioBlock<const float> getFadeOutRamp() const noexcept { return fadeOutView; }

private:
    /** Applies `ramp` from the position, `tail` past its end; returns true when the ramp has run out. */
    bool step (juce::dsp::AudioBlock<float> block, const float* ramp, bool tailIsSilence) noexcept;

    State state = open;
    Shape shape = raisedCosine;
    int length = 0;
    int position = 0;
    int blockSize = 0;

    juce::AudioBuffer<float> fadeInRamp;
    juce::AudioBuffer<float> fadeOutRamp;
    juce::dsp::AudioBlock<const float> fadeInView;
    juce::dsp::AudioBlock<const float> fadeOutView;
};
} // namespace velqo::dsp::utilities
