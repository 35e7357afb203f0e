#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace velqo
{
class VELQOAudioProcessorBase;
}

namespace velqo::presets
{
/** What the preset generator needs to know of one product beyond its
    processor: how its curves store their heights, now and in older releases.
    Each product fills one from its own conversions. */
struct ProductRules
{
    juce::String productName;

    /** A fresh processor at its defaults, without its preset scan. */
    std::function<std::unique_ptr<VELQOAudioProcessorBase>()> createProcessor;

    /** Curve heights are times up to `maxCurveTime` seconds (blur, delay)
        rather than fractions. */
    bool timeCurves = false;
    float maxCurveTime = 0.0f;
    /** A curve's top holds forever ("infinite"). */
    bool hasInfiniteTime = false;

    /** The stored height of a tempo note (type + 3 x division) and of a time. */
    std::function<float (int noteIndex)> storeNote;
    std::function<float (double seconds)> storeSeconds;

    /** Releases that stored curve values (0..1 of `maxCurveTime`) instead;
        empty when none did. */
    std::function<bool (const juce::String& release)> storesCurveValues;
    /** The product's own conversion of such a curve value to today's stored
        height, as its upgrade runs it, given the three grid switches. */
    std::function<float (float curveValue, bool regular, bool triplet, bool dotted)> upgradeCurveValue;
    /** The curve value of a time, as the product computes it. */
    std::function<float (double seconds)> timeToCurveValue;

    /** Switches no factory preset may store on, beyond the bypass and the solos. */
    juce::StringArray neverOn;
};

/** The rules of the product a generator or test is built for: defined by
    that product's presets/FactoryPresetRules.cpp. */
ProductRules makeProductRules();
} // namespace velqo::presets
