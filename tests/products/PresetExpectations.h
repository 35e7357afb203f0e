#pragma once

#include "presets/PresetTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace velqo::test
{
/** What the host tests must know of a product to check its factory presets
    against their source table. */
struct PresetProduct
{
    juce::String bundle;
    juce::File table;
    /** The choice parameters, with their choice names in order. */
    std::map<juce::String, juce::StringArray> choices;
    /** Settings a loaded preset never changes: the instance keeps its own. */
    juce::StringArray keptOnLoad;
    /** Curve heights are times or notes (the fraction products: false). */
    bool timeCurves = false;
    bool sideChain = false;
    /** The preset that holds the default state, and so sounds as it. */
    juce::String atDefault;
    /** Settings of `pluginConfiguration` for the instances that play the
        fixed input (Quillot: a shorter maximum delay, for less memory). */
    std::map<juce::String, juce::var> listening {};
};

/** The product the including test program checks: each defines it once. */
const PresetProduct& getPresetProduct();

/** The plug-in's own state (our XML) from a hosted instance. */
std::unique_ptr<juce::XmlElement> readPluginState (juce::AudioPluginInstance& plugin);

/** The `parameters` of the active patch of such a state. */
const juce::XmlElement* getActiveParameters (const juce::XmlElement& pluginState);

/** The hosted parameter of a parameter id: JUCE's VST3 wrapper numbers them
    by a hash of the id, the bypass apart. */
juce::AudioProcessorParameter* findParameterById (juce::AudioPluginInstance& plugin, const juce::String& id);

/** The state a row says: the default instance's `parameters` with every
    setting of the row applied the way the table means it, independently of
    the generator (hosted parameters convert the plain values). Settings the
    product keeps on loading stay at the default. */
std::unique_ptr<juce::XmlElement> makeExpectedParameters (juce::AudioPluginInstance& plugin, const presets::PresetRow& row,
                                                          const juce::XmlElement& defaultParameters, const PresetProduct& product);

/** The differences between the expected and the loaded `parameters`, one
    line each: parameter values as the host shows them (and to within 1e-6
    where continuous), every other number to within 1e-6, curves and routes
    point by point. The view settings (`showCurve`, `showModulation`) follow
    the instance, not the preset, and are not compared. */
juce::StringArray compareParameters (juce::AudioPluginInstance& plugin, const juce::XmlElement& expected, const juce::XmlElement& loaded);

/** Writes settings.global with the parameter locks off into the product's
    folder of the application-data base the test program set, so that a
    preset's levels and algorithm apply. */
void unlockParameters (const juce::String& productName);
} // namespace velqo::test
