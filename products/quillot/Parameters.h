#pragma once

#include "core/parameters/AudioParameterLayout.h"

namespace velqo
{
/** Quillot's host parameters by enumerator. The common head comes first,
    then Quillot's own, then `OutputLevel` and the common tail. The host sees
    them in the order of declaration (`OutputLevel` second). */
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
    DryWet,
    Feedback,
    FeedbackType,
    FeedbackLP,
    FeedbackHP,
    FeedbackOver,
    Kill,
    XFeed,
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

/** The id of a parameter; empty outside 0..40. */
juce::String getParameterID (Parameters parameter);

/** Quillot's 41 host parameters in their order of declaration. */
utilities::AudioParameterLayout createParameterLayout();

/** The range of `FeedbackLP` and `FeedbackHP`: 0..1 with normalised = x^0.25,
    so most of the travel lies on the lowest bands. */
juce::NormalisableRange<float> makeFeedbackBandRange();
} // namespace velqo
