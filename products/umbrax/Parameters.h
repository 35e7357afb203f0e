#pragma once

#include "core/parameters/AudioParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace velqo
{
/** Umbrax's 170 host parameters in host order: five families of 24, one
    entry per channel (the mute and solo ids carry the control key, the value
    families the channel number 1..24), then the modulation parameters of
    the 24 slots. */
enum Parameters : int
{
    Mute_VSliderLeft = 0,
    Mute_Knob1Row1,
    Mute_Knob2Row1,
    Mute_Knob3Row1,
    Mute_Knob4Row1,
    Mute_Knob5Row1,
    Mute_Knob6Row1,
    Mute_Knob1Row2,
    Mute_Knob2Row2,
    Mute_Knob3Row2,
    Mute_Knob4Row2,
    Mute_Knob5Row2,
    Mute_Knob6Row2,
    Mute_VSliderRight,
    Mute_Knob1Row3,
    Mute_Knob2Row3,
    Mute_Knob3Row3,
    Mute_Knob4Row3,
    Mute_HSliderUpper,
    Mute_HSliderLower,
    Mute_XYLeft_X,
    Mute_XYLeft_Y,
    Mute_XYRight_X,
    Mute_XYRight_Y,
    Solo_VSliderLeft,
    Solo_Knob1Row1,
    Solo_Knob2Row1,
    Solo_Knob3Row1,
    Solo_Knob4Row1,
    Solo_Knob5Row1,
    Solo_Knob6Row1,
    Solo_Knob1Row2,
    Solo_Knob2Row2,
    Solo_Knob3Row2,
    Solo_Knob4Row2,
    Solo_Knob5Row2,
    Solo_Knob6Row2,
    Solo_VSliderRight,
    Solo_Knob1Row3,
    Solo_Knob2Row3,
    Solo_Knob3Row3,
    Solo_Knob4Row3,
    Solo_HSliderUpper,
    Solo_HSliderLower,
    Solo_XYLeft_X,
    Solo_XYLeft_Y,
    Solo_XYRight_X,
    Solo_XYRight_Y,
    CCValue_1,
    CCValue_2,
    CCValue_3,
    CCValue_4,
    CCValue_5,
    CCValue_6,
    CCValue_7,
    CCValue_8,
    CCValue_9,
    CCValue_10,
    CCValue_11,
    CCValue_12,
    CCValue_13,
    CCValue_14,
    CCValue_15,
    CCValue_16,
    CCValue_17,
    CCValue_18,
    CCValue_19,
    CCValue_20,
    CCValue_21,
    CCValue_22,
    CCValue_23,
    CCValue_24,
    MidiChannel_1,
    MidiChannel_2,
    MidiChannel_3,
    MidiChannel_4,
    MidiChannel_5,
    MidiChannel_6,
    MidiChannel_7,
    MidiChannel_8,
    MidiChannel_9,
    MidiChannel_10,
    MidiChannel_11,
    MidiChannel_12,
    MidiChannel_13,
    MidiChannel_14,
    MidiChannel_15,
    MidiChannel_16,
    MidiChannel_17,
    MidiChannel_18,
    MidiChannel_19,
    MidiChannel_20,
    MidiChannel_21,
    MidiChannel_22,
    MidiChannel_23,
    MidiChannel_24,
    CCNumber_1,
    CCNumber_2,
    CCNumber_3,
    CCNumber_4,
    CCNumber_5,
    CCNumber_6,
    CCNumber_7,
    CCNumber_8,
    CCNumber_9,
    CCNumber_10,
    CCNumber_11,
    CCNumber_12,
    CCNumber_13,
    CCNumber_14,
    CCNumber_15,
    CCNumber_16,
    CCNumber_17,
    CCNumber_18,
    CCNumber_19,
    CCNumber_20,
    CCNumber_21,
    CCNumber_22,
    CCNumber_23,
    CCNumber_24,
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
    Modulator_Amount_9,
    Modulator_Amount_10,
    Modulator_Amount_11,
    Modulator_Amount_12,
    Modulator_Amount_13,
    Modulator_Amount_14,
    Modulator_Amount_15,
    Modulator_Amount_16,
    Modulator_Amount_17,
    Modulator_Amount_18,
    Modulator_Amount_19,
    Modulator_Amount_20,
    Modulator_Amount_21,
    Modulator_Amount_22,
    Modulator_Amount_23,
    Modulator_Amount_24,
    Macro_1,
    Macro_2,
    Macro_3,
    Macro_4,
    Macro_5,
    Macro_6,
    Macro_7,
    Macro_8,
    Macro_9,
    Macro_10,
    Macro_11,
    Macro_12,
    Macro_13,
    Macro_14,
    Macro_15,
    Macro_16,
    Macro_17,
    Macro_18,
    Macro_19,
    Macro_20,
    Macro_21,
    Macro_22,
    Macro_23,
    Macro_24,
    numParameters
};

/** The number of MIDI channels (one per on-screen control axis). */
inline constexpr int numMidiChannels = 24;

/** The number of modulation slots, each with an amount and a macro parameter. */
inline constexpr int numModulationSlots = 24;

/** The id of a parameter; empty outside 0..169. */
juce::String getParameterID (int index);
juce::String getParameterID (Parameters parameter);

/** The ids of `count` consecutive parameters from `first`. */
juce::StringArray makeParameterIdList (Parameters first, int count);

/** Every id, in index order. */
juce::StringArray getAllParameterIds();

/** One channel's parameter of a control family. */
struct ChannelParameter
{
    Parameters index;
    juce::String name;
};

using ChannelParameterTable = std::array<ChannelParameter, numMidiChannels>;

/** The five control families, in channel order. */
const ChannelParameterTable& getMuteParameters();
const ChannelParameterTable& getSoloParameters();
const ChannelParameterTable& getCCValueParameters();
const ChannelParameterTable& getMidiChannelParameters();
const ChannelParameterTable& getCCNumberParameters();

/** The 170 parameters, in index order. [message thread] */
utilities::AudioParameterLayout createParameterLayout();
} // namespace velqo
