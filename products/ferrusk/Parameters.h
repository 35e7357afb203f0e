#pragma once

#include "core/parameters/AudioParameterLayout.h"

namespace velqo
{
/** Ferrusk's host parameters. The common head without `Algorithm` comes
    first, then Ferrusk's own, then `OutputLevel` and the common tail. */
enum Parameters : int
{
    InputLevel = 0,
    InvertCurve,
    ShiftCurve,
    SkewCurve,
    InvertSpread,
    ShiftSpread,
    SkewSpread,
    FXAmount,
    Smooth,
    Detail,
    SidechainLevel,
    FormantShift,
    Swap,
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

/** The id of a parameter; empty outside 0..37. */
juce::String getParameterID (Parameters parameter);

/** Ferrusk's 38 host parameters in their order of declaration. */
utilities::AudioParameterLayout createParameterLayout();

/** 0..3000 ms in whole milliseconds, most of the travel on short times. */
juce::NormalisableRange<float> makeSmoothRange();
} // namespace velqo
