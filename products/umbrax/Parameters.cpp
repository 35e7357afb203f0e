/*
 * Maps parameter indices to string ids and builds the layout of parameters with their names,
 * ranges and defaults. An id is found by position in one constant table, so the enum, that table
 * and the order in which the layout is filled have to agree. The five channel families become
 * tables of index and display name on first use; the layout builder walks those tables and then
 * adds the modulation parameters directly. Ids and display names are separate strings: the name is
 * put together from a prefix and either a control's words or a number.
 */
#include "Parameters.h"

#include <string_view>

namespace velqo
{
namespace
{
    // Indexed by the enum's value, so an entry must stand at the same position as its enumerator.
    // The families start at 0 (mute), 24 (solo), 48 (CC value), 72 (MIDI channel) and 96 (CC
    // number); 120 and 121 are the bypass and global amount, 122 is the first modulator amount and
    // 146 the first macro. One entry too many does not compile, but one too few does: the ids
    // after the gap shift by one and the last becomes empty.
    constexpr std::array<std::string_view, numParameters> parameterIds {
        "Mute_VSliderLeft",
        "Mute_Knob1Row1",
        "Mute_Knob2Row1",
        "Mute_Knob3Row1",
        "Mute_Knob4Row1",
        "Mute_Knob5Row1",
        "Mute_Knob6Row1",
        "Mute_Knob1Row2",
        "Mute_Knob2Row2",
        "Mute_Knob3Row2",
        "Mute_Knob4Row2",
        "Mute_Knob5Row2",
        "Mute_Knob6Row2",
        "Mute_VSliderRight",
        "Mute_Knob1Row3",
        "Mute_Knob2Row3",
        "Mute_Knob3Row3",
        "Mute_Knob4Row3",
        "Mute_HSliderUpper",
        "Mute_HSliderLower",
        "Mute_XYLeft_X",
        "Mute_XYLeft_Y",
        "Mute_XYRight_X",
        "Mute_XYRight_Y",
        "Solo_VSliderLeft",
        "Solo_Knob1Row1",
        "Solo_Knob2Row1",
        "Solo_Knob3Row1",
        "Solo_Knob4Row1",
        "Solo_Knob5Row1",
        "Solo_Knob6Row1",
        "Solo_Knob1Row2",
        "Solo_Knob2Row2",
        "Solo_Knob3Row2",
        "Solo_Knob4Row2",
        "Solo_Knob5Row2",
        "Solo_Knob6Row2",
        "Solo_VSliderRight",
        "Solo_Knob1Row3",
        "Solo_Knob2Row3",
        "Solo_Knob3Row3",
        "Solo_Knob4Row3",
        "Solo_HSliderUpper",
        "Solo_HSliderLower",
        "Solo_XYLeft_X",
        "Solo_XYLeft_Y",
        "Solo_XYRight_X",
        "Solo_XYRight_Y",
        "CCValue_1",
        "CCValue_2",
        "CCValue_3",
        "CCValue_4",
        "CCValue_5",
        "CCValue_6",
        "CCValue_7",
        "CCValue_8",
        "CCValue_9",
        "CCValue_10",
        "CCValue_11",
        "CCValue_12",
        "CCValue_13",
        "CCValue_14",
        "CCValue_15",
        "CCValue_16",
        "CCValue_17",
        "CCValue_18",
        "CCValue_19",
        "CCValue_20",
        "CCValue_21",
        "CCValue_22",
        "CCValue_23",
        "CCValue_24",
        "MidiChannel_1",
        "MidiChannel_2",
        "MidiChannel_3",
        "MidiChannel_4",
        "MidiChannel_5",
        "MidiChannel_6",
        "MidiChannel_7",
        "MidiChannel_8",
        "MidiChannel_9",
        "MidiChannel_10",
        "MidiChannel_11",
        "MidiChannel_12",
        "MidiChannel_13",
        "MidiChannel_14",
        "MidiChannel_15",
        "MidiChannel_16",
        "MidiChannel_17",
        "MidiChannel_18",
        "MidiChannel_19",
        "MidiChannel_20",
        "MidiChannel_21",
        "MidiChannel_22",
        "MidiChannel_23",
        "MidiChannel_24",
        "CCNumber_1",
        "CCNumber_2",
        "CCNumber_3",
        "CCNumber_4",
        "CCNumber_5",
        "CCNumber_6",
        "CCNumber_7",
        "CCNumber_8",
        "CCNumber_9",
        "CCNumber_10",
        "CCNumber_11",
        "CCNumber_12",
        "CCNumber_13",
        "CCNumber_14",
        "CCNumber_15",
        "CCNumber_16",
        "CCNumber_17",
        "CCNumber_18",
        "CCNumber_19",
        "CCNumber_20",
        "CCNumber_21",
        "CCNumber_22",
        "CCNumber_23",
        "CCNumber_24",
        "BypassModulation",
        "GlobalModulationAmount",
        "Modulator_Amount_1",
        "Modulator_Amount_2",
        "Modulator_Amount_3",
        "Modulator_Amount_4",
        "Modulator_Amount_5",
        "Modulator_Amount_6",
        "Modulator_Amount_7",
        "Modulator_Amount_8",
        "Modulator_Amount_9",
        "Modulator_Amount_10",
        "Modulator_Amount_11",
        "Modulator_Amount_12",
        "Modulator_Amount_13",
        "Modulator_Amount_14",
        "Modulator_Amount_15",
        "Modulator_Amount_16",
        "Modulator_Amount_17",
        "Modulator_Amount_18",
        "Modulator_Amount_19",
        "Modulator_Amount_20",
        "Modulator_Amount_21",
        "Modulator_Amount_22",
        "Modulator_Amount_23",
        "Modulator_Amount_24",
        "Macro_1",
        "Macro_2",
        "Macro_3",
        "Macro_4",
        "Macro_5",
        "Macro_6",
        "Macro_7",
        "Macro_8",
        "Macro_9",
        "Macro_10",
        "Macro_11",
        "Macro_12",
        "Macro_13",
        "Macro_14",
        "Macro_15",
        "Macro_16",
        "Macro_17",
        "Macro_18",
        "Macro_19",
        "Macro_20",
        "Macro_21",
        "Macro_22",
        "Macro_23",
        "Macro_24",
    };

    /** The suffix of each control's mute and solo names, in channel order. */
    constexpr std::array<const char*, numMidiChannels> controlWords {
        "Vertical Slider Left",
        "Knob 1 Row 1", "Knob 2 Row 1", "Knob 3 Row 1", "Knob 4 Row 1", "Knob 5 Row 1", "Knob 6 Row 1",
        "Knob 1 Row 2", "Knob 2 Row 2", "Knob 3 Row 2", "Knob 4 Row 2", "Knob 5 Row 2", "Knob 6 Row 2",
        "Vertical Slider Right",
        "Knob 1 Row 3", "Knob 2 Row 3", "Knob 3 Row 3", "Knob 4 Row 3",
        "Horizontal Slider Upper", "Horizontal Slider Lower",
        "XY Left X", "XY Left Y", "XY Right X", "XY Right Y",
    };

    // Relies on a family's enumerators being consecutive and in channel order. With first =
    // Solo_VSliderLeft (24), channel 13 gets index 37, which is Solo_VSliderRight.
    template <typename NameOf>
    ChannelParameterTable makeTable (Parameters first, NameOf&& nameOf)
    {
        ChannelParameterTable table {};

        // Adding an int to an enumerator yields an int, so the sum has to be cast back to the
        // enum.
        for (int channel = 0; channel < numMidiChannels; ++channel)
            table[static_cast<size_t> (channel)] = { static_cast<Parameters> (first + channel), nameOf (channel) };

        return table;
    }

    // The channel is not checked here and must be 0..23. Channel 20 with the prefix "Mute " gives
    // "Mute XY Left X"; the prefix brings its own space.
    juce::String withControlWords (const char* prefix, int channel)
    {
        return juce::String (prefix) + controlWords[static_cast<size_t> (channel)];
    }

    // Channels count from 0 but names from 1, so channel 0 gives "CC Value 1", in step with the id
    // CCValue_1.
    juce::String withNumber (const char* prefix, int channel)
    {
        return juce::String (prefix) + juce::String (channel + 1);
    }

    // Takes the id from the index, so a caller cannot pair an index with another parameter's id.
    // The default is in the range's own units, such as 64 in 0..127, not a 0..1 fraction.
    void addFloatParameter (utilities::AudioParameterLayout& layout, Parameters index,
                            const juce::String& name, float defaultValue, juce::NormalisableRange<float> range)
    {
        utilities::addFloatParameter (layout, getParameterID (index), name, std::move (range), defaultValue, {});
    }

    void addBoolParameter (utilities::AudioParameterLayout& layout, Parameters index, const juce::String& name)
    {
        utilities::addBoolParameter (layout, getParameterID (index), name, false, {});
    }

    // A whole-number parameter is a float parameter with a step of 1 and a skew of 1, which keeps
    // the range linear. Readers therefore get a float, and the processor rounds it before building
    // a MIDI message.
    void addIntParameter (utilities::AudioParameterLayout& layout, Parameters index,
                          const juce::String& name, int defaultValue, int minimum, int maximum)
    {
        addFloatParameter (layout, index, name, static_cast<float> (defaultValue),
                           juce::NormalisableRange<float> (static_cast<float> (minimum), static_cast<float> (maximum), 1.0f, 1.0f));
    }
} // namespace

juce::String getParameterID (int index)
{
    // numParameters is itself out of range: 169 is the last valid index. The check also keeps a
    // negative index from turning into a huge size_t below.
    if (index < 0 || index >= numParameters)
        return {};

    const auto id = parameterIds[static_cast<size_t> (index)];
    // The length is passed along because a string_view does not promise a terminating zero.
    return juce::String (id.data(), id.size());
}

juce::String getParameterID (Parameters parameter)
{
    // The cast selects the int overload; without it this function would call itself without end.
    return getParameterID (static_cast<int> (parameter));
}

juce::StringArray makeParameterIdList (Parameters first, int count)
{
    juce::StringArray ids;

    // A count of zero or less gives an empty list. Running past index 169 adds empty strings, so
    // the list still has count entries. Macro_1 (146) with a count of 24 covers 146..169.
    for (int index = first; index < first + count; ++index)
        ids.add (getParameterID (index));

    return ids;
}

juce::StringArray getAllParameterIds()
{
    // Works because Mute_VSliderLeft is 0; a parameter placed ahead of it in the enum would need a
    // new start here.
    return makeParameterIdList (Mute_VSliderLeft, numParameters);
}

const ChannelParameterTable& getMuteParameters()
{
    // Built once, on the first call, which C++ makes thread-safe; the returned reference stays
    // valid until static destruction. The same holds for the other four tables.
    // createParameterLayout asks for all five, so they exist once a layout has been made.
    static const auto table = makeTable (Mute_VSliderLeft, [] (int channel) { return withControlWords ("Mute ", channel); });
    return table;
}

const ChannelParameterTable& getSoloParameters()
{
    static const auto table = makeTable (Solo_VSliderLeft, [] (int channel) { return withControlWords ("Solo ", channel); });
    return table;
}

const ChannelParameterTable& getCCValueParameters()
{
    // Channel 23 becomes index 71 with the name "CC Value 24".
    static const auto table = makeTable (CCValue_1, [] (int channel) { return withNumber ("CC Value ", channel); });
    return table;
}

const ChannelParameterTable& getMidiChannelParameters()
{
    static const auto table = makeTable (MidiChannel_1, [] (int channel) { return withNumber ("Midi Channel ", channel); });
    return table;
}

const ChannelParameterTable& getCCNumberParameters()
{
    // The number in the name is the channel's, not the controller's: "CC Number 5" belongs to
    // channel 4 and can hold any controller from 0 to 127.
    static const auto table = makeTable (CCNumber_1, [] (int channel) { return withNumber ("CC Number ", channel); });
    return table;
}

utilities::AudioParameterLayout createParameterLayout()
{
    utilities::AudioParameterLayout layout;

    // The families are added in enum order, and the modulation parameters follow in the same
    // order; a new parameter has to keep this sequence.
    for (const auto& entry : getMuteParameters())
        addBoolParameter (layout, entry.index, entry.name);

    for (const auto& entry : getSoloParameters())
        addBoolParameter (layout, entry.index, entry.name);

    for (const auto& entry : getCCValueParameters())
        addIntParameter (layout, entry.index, entry.name, 64, 0, 127);

    // Holds the channel as 1..16; makeControlChange subtracts 1 for the status byte.
    for (const auto& entry : getMidiChannelParameters())
        addIntParameter (layout, entry.index, entry.name, 1, 1, 16);

    // Loops by channel because the default depends on it: channel 0 starts on controller 1,
    // channel 23 on controller 24.
    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        const auto& entry = getCCNumberParameters()[static_cast<size_t> (channel)];
        addIntParameter (layout, entry.index, entry.name, channel + 1, 0, 127);
    }

    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    addBoolParameter (layout, BypassModulation, "Bypass Modulation");
    addFloatParameter (layout, GlobalModulationAmount, "Global Modulation Amount", 1.0f, unit);

    // Amounts start at 1, the top of their range, so slot 0 is index 122 and slot 23 is index 145.
    for (int slot = 0; slot < numModulationSlots; ++slot)
        addFloatParameter (layout, static_cast<Parameters> (Modulator_Amount_1 + slot),
                           "Modulator Amount " + juce::String (slot + 1), 1.0f, unit);

    // Macros run both ways around a default of 0, unlike the amounts, which cannot go negative.
    for (int slot = 0; slot < numModulationSlots; ++slot)
        addFloatParameter (layout, static_cast<Parameters> (Macro_1 + slot),
                           "Macro " + juce::String (slot + 1), 0.0f, juce::NormalisableRange<float> (-1.0f, 1.0f));

    return layout;
}
} // namespace velqo
