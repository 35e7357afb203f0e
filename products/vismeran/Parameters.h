#pragma once

#include "core/parameters/AudioParameterLayout.h"

namespace velqo
{
/** Vismeran's host parameters, in enumerator order: the common head, the
    blur's own, then `OutputLevel` and the common tail. */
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
    LushMode,
    Direction,
    Freeze,
    Envelope,
    PitchShift,
    Gain,
    LowPass,
    HighPass,
    DryWet,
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

/** Vismeran's 42 host parameters in their order of declaration. */
utilities::AudioParameterLayout createParameterLayout();

/** The range of `Gain`, the level of the blurred signal: -60..+24 dB in
    hundredths, 0 dB at normalised 0.5. */
juce::NormalisableRange<float> makeWetGainRange();
} // namespace velqo
