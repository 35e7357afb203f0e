/*
 * Fills the rule set through which preset code handles Quillot's stored curve values, mostly as
 * small functions converting between notes, seconds and curve values.
 */
#include "PluginProcessor.h"

#include "core/update/Version.h"
#include "presets/ProductRules.h"

// Quillot's curves hold delay times; its releases up to 2022.5 stored curve
// values of a 2 s maximum, which its upgrade turns into times or notes.
velqo::presets::ProductRules velqo::presets::makeProductRules()
{
    // The upgrade and timeToCurveValue must share this maximum, or the same height would mean
    // different times. Being constexpr, it needs no capture in the lambdas.
    constexpr float legacyMaxDelay = 2.0f;

    ProductRules rules;
    rules.productName = "Quillot";
    rules.createProcessor = [] { return std::make_unique<VELQOAudioProcessor>(); };
    rules.timeCurves = true;
    rules.maxCurveTime = legacyMaxDelay;
    // Notes share one float with times and are told apart by sign: index 3 is stored as -3.
    rules.storeNote = [] (int index) { return -static_cast<float> (index); };
    rules.storeSeconds = [] (double seconds) { return velqo::dsp::fd::fx::roundToMicroseconds (static_cast<float> (seconds)); };
    rules.storesCurveValues = [] (const juce::String& release) {
        const auto parsed = velqo::utilities::parseVersion (release);
        return parsed.year <= 2022 && parsed.release < 6;
    };
    // The conversion works in place on a whole curve, so the value travels as the height of a
    // single point at x = 0.
    rules.upgradeCurveValue = [] (float value, bool regular, bool triplet, bool dotted) {
        velqo::utilities::Curve curve;
        curve.push_back ({ 0.0f, value });
        velqo::convertLegacyDelayCurve (curve, legacyMaxDelay, regular, triplet, dotted);
        return curve[0].y;
    };
    rules.timeToCurveValue = [] (double seconds) {
        return velqo::dsp::fd::fx::delayTimeToCurveValue (static_cast<float> (seconds), legacyMaxDelay);
    };
    rules.neverOn = { "Kill" };
    return rules;
}
