#include "PluginProcessor.h"

#include "common/tempo/BlurCurveValues.h"
#include "presets/ProductRules.h"
#include "vismeran/VismeranState.h"

// Vismeran's curves hold blur times; its releases up to 2022.5 stored curve
// values of 5 s, which its upgrade turns into times or notes.
velqo::presets::ProductRules velqo::presets::makeProductRules()
{
    constexpr auto maxTime = VELQOAudioProcessor::maxBlurTime;

    ProductRules rules;
    rules.productName = "Vismeran";
    rules.createProcessor = [] { return std::make_unique<VELQOAudioProcessor>(); };
    rules.timeCurves = true;
    rules.maxCurveTime = maxTime;
    rules.hasInfiniteTime = true;
    rules.storeNote = [] (int index) { return noteIndexToStored (index); };
    rules.storeSeconds = [] (double seconds) { return static_cast<float> (roundToMicroseconds (seconds)); };
    rules.storesCurveValues = [] (const juce::String& release) { return isLegacyCurveRelease (release); };
    rules.upgradeCurveValue = [] (float value, bool regular, bool triplet, bool dotted) {
        return convertLegacyCurveValue (value, regular, triplet, dotted);
    };
    rules.timeToCurveValue = [] (double seconds) { return blurTimeToCurveValue (seconds, maxTime); };
    return rules;
}
