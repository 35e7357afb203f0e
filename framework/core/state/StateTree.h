#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::utilities
{
/** Builds a processor's default state tree: root `velqoPluginData` with
    `globalSettings`, `pluginConfiguration`, `productData` and `patches`
    (one `velqoPatch` with an empty `parameters` child). The product name and
    version go into `productData` and the patch; the editor language is the
    user's system language. [message thread] */
juce::ValueTree createDefaultState (const juce::String& productName, const juce::String& productVersion);

/** The editor language for a system language text: the text lowercased when
    it is a two- or three-letter ISO 639 code, otherwise "en" (some systems
    give nothing, or a language name rather than a code). */
juce::String languageCodeOrDefault (const juce::String& systemLanguage);

/** The user's language as the system gives it (a code, or on some systems a name). */
juce::String getSystemLanguage();

//==============================================================================
// Children of the state tree. A missing child gives an invalid tree.

juce::ValueTree getGlobalSettings (const juce::ValueTree& state);
juce::ValueTree getPluginConfiguration (const juce::ValueTree& state);
juce::ValueTree getProductData (const juce::ValueTree& state);
juce::ValueTree getPatches (const juce::ValueTree& state);
/** Patch A is index 0, patch B index 1; an invalid tree outside 0 .. count - 1. */
juce::ValueTree getPatch (const juce::ValueTree& state, int index);
/** The `parameters` child of getPatch (state, index); invalid when that patch is. */
juce::ValueTree getPatchParameters (const juce::ValueTree& state, int index);
/** The `name` of `productData`, empty when missing. */
juce::String getProductName (const juce::ValueTree& state);
/** The `version` of `productData`, empty when missing. */
juce::String getProductVersion (const juce::ValueTree& state);
/** Another reference to the same shared tree, not a deep copy. */
juce::ValueTree getStateCopy (const juce::ValueTree& state);

//==============================================================================
// Values referring to single properties (no undo manager). [message thread]

juce::Value getMixLockValue (const juce::ValueTree& state);
juce::Value getSkinValue (const juce::ValueTree& state);
juce::Value getGuiSizeValue (const juce::ValueTree& state);
juce::Value getActivePatchValue (const juce::ValueTree& state);
juce::Value getSideChainLevelLockValue (const juce::ValueTree& state);
juce::Value getCameraEnabledValue (const juce::ValueTree& state);
juce::Value getTooltipsEnabledValue (const juce::ValueTree& state);
juce::Value getGlobalSkinValue (const juce::ValueTree& state);
juce::Value getLanguageValue (const juce::ValueTree& state);
juce::Value getGlobalGuiSizeValue (const juce::ValueTree& state);
juce::Value getAlgorithmLockValue (const juce::ValueTree& state);
juce::Value getOutputLevelLockValue (const juce::ValueTree& state);
juce::Value getInputLevelLockValue (const juce::ValueTree& state);
} // namespace velqo::utilities
