#pragma once

#include "core/parameters/AudioParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <string_view>

/** What the spectral products' parameter layouts have in common: the range
    kinds, the three add operations over a product's own enumeration, the
    common head (levels, Algorithm, curve and spread controls) and the common
    tail of 24 (solos, pad, modulation amounts, macros).

    The add operations find the product's `getParameterID (Parameters)` by
    argument-dependent lookup, so each product only declares its enumeration
    and its id table. */
namespace velqo
{
namespace products::ranges
{
    /** 0..1, continuous. */
    juce::NormalisableRange<float> unit();
    /** -1..1, continuous. */
    juce::NormalisableRange<float> bipolar();
    /** -60..+12 dB in hundredths, 0 dB at normalised 0.5. */
    juce::NormalisableRange<float> level();
    /** -24..+12 dB in hundredths, 0 dB at normalised 0.5. */
    juce::NormalisableRange<float> shelf();
    /** -24..+24 semitones in hundredths. */
    juce::NormalisableRange<float> semitone();

    /** The skew that puts `zero` (start < zero < end) at normalised 0.5, in
        single precision as the stored layouts were made with. */
    float skewForCentre (float start, float zero, float end) noexcept;
} // namespace products::ranges

namespace products
{
    /** The level below which input and output are silence. */
    inline constexpr float silenceLevelDb = -60.0f;

    /** 10^(dB/20), or 0 at and below -60 dB. [any thread] */
    float levelToGain (float levelDb) noexcept;

    /** The resolution an `Algorithm` choice stands for. The range keeps the
        choice within 0..2; were it ever outside, an exception would reach the
        host from its audio thread, so it is held inside. [any thread] */
    int algorithmToResolution (int algorithmChoice) noexcept;

    /** The id at `index` of a product's id table; empty outside it. */
    template <std::size_t size>
    juce::String lookUpParameterId (const std::array<std::string_view, size>& table, int index)
    {
        if (index < 0 || static_cast<std::size_t> (index) >= size)
            return {};
        const auto id = table[static_cast<std::size_t> (index)];
        return juce::String (id.data(), id.size());
    }

    /** Every id of the enumeration 0 .. count - 1, in order. */
    template <typename Enum>
    juce::StringArray getParameterIds (int count)
    {
        juce::StringArray ids;
        for (int i = 0; i < count; ++i)
            ids.add (getParameterID (static_cast<Enum> (i)));
        return ids;
    }

    /** "Macro_1" .. "Macro_8". */
    juce::StringArray getMacroIds();
    /** "Modulator_Amount_1" .. "Modulator_Amount_8". */
    juce::StringArray getModulatorAmountIds();

    inline constexpr const char* bypassModulationId = "BypassModulation";
    inline constexpr const char* globalModulationAmountId = "GlobalModulationAmount";
} // namespace products

//==============================================================================
template <typename Enum>
utilities::NormalisedAudioParameter& addFloatParameter (utilities::AudioParameterLayout& layout, Enum which,
                                                        const juce::String& parameterName, const juce::String& unitLabel,
                                                        float defaultInRange, juce::NormalisableRange<float> range)
{
    return utilities::addFloatParameter (layout, getParameterID (which), parameterName, std::move (range), defaultInRange, unitLabel);
}

template <typename Enum>
utilities::NormalisedAudioParameter& addChoiceParameter (utilities::AudioParameterLayout& layout, Enum which,
                                                         const juce::String& parameterName, const juce::String& unitLabel,
                                                         int defaultIndex, juce::StringArray choices)
{
    return utilities::addChoiceParameter (layout, getParameterID (which), parameterName, std::move (choices), defaultIndex, unitLabel);
}

template <typename Enum>
utilities::NormalisedAudioParameter& addBoolParameter (utilities::AudioParameterLayout& layout, Enum which,
                                                       const juce::String& parameterName, const juce::String& unitLabel,
                                                       bool defaultOn)
{
    return utilities::addBoolParameter (layout, getParameterID (which), parameterName, defaultOn, unitLabel);
}

namespace products
{
    /** `InputLevel` or `OutputLevel`: the level range, default 0 dB. */
    template <typename Enum>
    void addLevelParameter (utilities::AudioParameterLayout& layout, Enum which, const juce::String& parameterName)
    {
        addFloatParameter (layout, which, parameterName, " dB", 0.0f, ranges::level());
    }

    /** `Algorithm`: "Percussive", "Mixed", "Tonal", default "Mixed". */
    template <typename Enum>
    void addAlgorithmParameter (utilities::AudioParameterLayout& layout)
    {
        addChoiceParameter (layout, Enum::Algorithm, "Algorithm", {}, 1, { "Percussive", "Mixed", "Tonal" });
    }

    /** The three curve and the three spread controls, in that order. */
    template <typename Enum>
    void addCurveControls (utilities::AudioParameterLayout& layout)
    {
        addFloatParameter (layout, Enum::InvertCurve, "Invert Curve", {}, 0.0f, ranges::unit());
        addFloatParameter (layout, Enum::ShiftCurve, "Shift Curve", {}, 0.5f, ranges::unit());
        addFloatParameter (layout, Enum::SkewCurve, "Skew Curve", {}, 0.5f, ranges::unit());
        addFloatParameter (layout, Enum::InvertSpread, "Spread Invert", {}, 0.0f, ranges::unit());
        addFloatParameter (layout, Enum::ShiftSpread, "Spread Shift", {}, 0.0f, ranges::bipolar());
        addFloatParameter (layout, Enum::SkewSpread, "Spread Skew", {}, 0.0f, ranges::bipolar());
    }

    /** The 24 parameters every spectral product ends with, in enumerator order
        from `CurveBoard_Solo_A`. */
    template <typename Enum>
    void addCommonTail (utilities::AudioParameterLayout& layout)
    {
        const auto first = static_cast<int> (Enum::CurveBoard_Solo_A);
        const auto at = [first] (int offset) { return static_cast<Enum> (first + offset); };

        for (int i = 0; i < 4; ++i)
            addBoolParameter (layout, at (i), juce::String ("Curve Solo ") + static_cast<char> ('A' + i), {}, false);

        addFloatParameter (layout, Enum::CurveBoard_Position_X, "Curve Mixing Pad Position X", {}, 0.0f, ranges::unit());
        addFloatParameter (layout, Enum::CurveBoard_Position_Y, "Curve Mixing Pad Position Y", {}, 1.0f, ranges::unit());
        addBoolParameter (layout, Enum::BypassModulation, "Bypass Modulation", {}, false);
        addFloatParameter (layout, Enum::GlobalModulationAmount, "Global Modulation Amount", {}, 1.0f, ranges::unit());

        const auto firstAmount = static_cast<int> (Enum::Modulator_Amount_1);
        for (int i = 0; i < 8; ++i)
            addFloatParameter (layout, static_cast<Enum> (firstAmount + i), "Modulator Amount " + juce::String (i + 1), {}, 1.0f, ranges::unit());

        const auto firstMacro = static_cast<int> (Enum::Macro_1);
        for (int i = 0; i < 8; ++i)
            addFloatParameter (layout, static_cast<Enum> (firstMacro + i), "Macro " + juce::String (i + 1), {}, 0.0f, ranges::bipolar());
    }
} // namespace products
} // namespace velqo
