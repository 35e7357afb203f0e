#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo::utilities
{
/** The host position of one block, with the fields of JUCE's legacy
    CurrentPositionInfo. The member initialisers are the values of a reset:
    nothing known yet. */
struct PositionRecord
{
    double bpm = 0.0;
    int timeSigNumerator = -1;
    int timeSigDenominator = -1;
    juce::int64 timeInSamples = -1;
    double timeInSeconds = -1.0;     ///< 0 in every record taken from the host
    double editOriginTime = -1.0;
    double ppqPosition = -1.0;
    double ppqPositionOfLastBarStart = -1.0;
    juce::AudioPlayHead::FrameRate frameRate {};
    bool isPlaying = false;
    bool isRecording = false;
    double ppqLoopStart = -1.0;
    double ppqLoopEnd = -1.0;
    bool isLooping = false;

    /** Back to the values of a reset. */
    void reset() noexcept { *this = PositionRecord {}; }
};
} // namespace velqo::utilities
