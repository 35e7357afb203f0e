#pragma once

#include "core/parameters/AudioParameterLayout.h"

namespace velqo
{
/** Tarnelo's host parameters, in host order. The common head comes first,
    then Tarnelo's own, then `OutputLevel` and the common tail. */
enum Parameters : int
{
    InputLevel = 0,
    Algorithm,
    InvertCurve,
    ShiftCurve,
    SkewCurve,
    InvertSpread,
    ShiftSpread,
    SkewSpread,
    PitchRange,
    PitchOffset,
    Balance,
    FrequencyOffset,
    FrequencyRange,
    EqualLoudness,
    LowShelf,
    HighShelf,
    FXAmount,
    OutputLevel,
    CurveBoard_Solo_A,
    CurveBoard_Solo_B,
    CurveBoard_Solo_C,
    CurveBoard_Solo_D,
    CurveBoard_Position_X,
    CurveBoard_Position_Y,
    BypassModulation,
    GlobalModulationAmount,
    Modulator_Amount_1,
    Modulator_Amount_2,
    Modulator_Amount_3,
    Modulator_Amount_4,
    Modulator_Amount_5,
    Modulator_Amount_6,
    Modulator_Amount_7,
    Modulator_Amount_8,
    Macro_1,
    Macro_2,
    Macro_3,
    Macro_4,
    Macro_5,
    Macro_6,
    Macro_7,
    Macro_8,
    numParameters
};

/** The id of a parameter; empty outside 0..41. */
juce::String getParameterID (Parameters parameter);

/** Tarnelo's 42 host parameters in their order of declaration. */
utilities::AudioParameterLayout createParameterLayout();

/** The range of `FrequencyOffset`: -1000..1000 Hz, half of the travel per
    sign and most of it on small offsets. */
juce::NormalisableRange<float> makeFrequencyOffsetRange();
} // namespace velqo
