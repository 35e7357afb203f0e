/*
 * Builds the default state tree and gives access to its parts. createDefaultState assembles the
 * branches from the make helpers, then overwrites the language default through getLanguageValue.
 * The tree getters look up a child by type and return a reference to shared data, so a change made
 * through one reference is seen through the others. The Value getters go through propertyValue and
 * write to the tree directly, with no undo history. None of these functions takes a lock, so
 * threads that share a tree must hold getStateLock around them.
 */
#include "core/state/StateTree.h"

#include "core/parameters/AudioParameterLayout.h"
#include "core/state/Identifiers.h"

namespace velqo::utilities
{
namespace
{
    // The state layout version that a new configuration starts at.
    constexpr int currentConfigurationVersion = 6;
    // UpdateStatus::UpToDate, so that a fresh install shows no update notice.
    constexpr int defaultUpdateStatus = 1;

    // The language set here is only a starting value; createDefaultState replaces it once the
    // branch is attached to the root.
    juce::ValueTree makeGlobalSettings()
    {
        juce::ValueTree settings { globalSettings };
        settings.setProperty (language, "en", nullptr);
        settings.setProperty (guiSize, -1, nullptr);
        settings.setProperty (skin, juce::String(), nullptr);
        settings.setProperty (tooltipsEnabled, false, nullptr);
        settings.setProperty (hintsEnabled, true, nullptr);
        settings.setProperty (lastUpdateCheck, 0, nullptr);
        settings.setProperty (automaticUpdateCheck, true, nullptr);
        settings.setProperty (lastUpdateStatus, defaultUpdateStatus, nullptr);
        settings.setProperty (openGLEnabledInCapableDAWs, true, nullptr);
        settings.setProperty (openGLEnabledInProblemDAWs, false, nullptr);
        settings.setProperty (cameraEnabled, false, nullptr);
        settings.setProperty (inputLevelLock, true, nullptr);
        settings.setProperty (outputLevelLock, true, nullptr);
        settings.setProperty (algorithmLock, true, nullptr);
        settings.setProperty (sideChainLevelLock, true, nullptr);
        return settings;
    }

    // guiSize and skin also exist in the global settings. They are separate properties, and
    // nothing here keeps the two copies in step; the getters with Global in their names reach the
    // other copy.
    juce::ValueTree makePluginConfiguration()
    {
        juce::ValueTree configuration { pluginConfiguration };
        // Mirrors the bypass parameter; carried with the state, read by nothing.
        configuration.setProperty (juce::Identifier (bypassParameterId), false, nullptr);
        configuration.setProperty (activePatch, 0, nullptr);
        configuration.setProperty (guiSize, -1, nullptr);
        configuration.setProperty (skin, juce::String(), nullptr);
        configuration.setProperty (mixLock, false, nullptr);
        // Here version is an integer layout number, while the same key in the product data and the
        // patch holds the product's version text.
        configuration.setProperty (version, currentConfigurationVersion, nullptr);
        configuration.setProperty (maxDelayTime, 2.0, nullptr);
        configuration.setProperty (fallbackBPM, 120.0, nullptr);
        configuration.setProperty (muteAudioOutput, false, nullptr);
        return configuration;
    }

    juce::ValueTree makeProductData (const juce::String& productName, const juce::String& productVersion)
    {
        juce::ValueTree data { productData };
        data.setProperty (name, productName, nullptr);
        data.setProperty (version, productVersion, nullptr);
        return data;
    }

    juce::ValueTree makePatch (const juce::String& productName, const juce::String& productVersion)
    {
        juce::ValueTree patch { velqoPatch };
        patch.setProperty (name, productName, nullptr);
        patch.setProperty (version, productVersion, nullptr);
        patch.setProperty (presetCategory, juce::String(), nullptr);
        patch.setProperty (subCategory, juce::String(), nullptr);
        patch.setProperty (subCatOrder, -1, nullptr);
        patch.setProperty (displayName, juce::String(), nullptr);
        // Attached even while empty, so that getPatchParameters finds a valid tree to fill in a
        // fresh state.
        patch.appendChild (juce::ValueTree { parameters }, nullptr);
        return patch;
    }

    // The child is a counted reference to shared data, so the returned Value stays tied to the
    // property after this local goes away. When the child is missing, the Value is not tied to any
    // property of the state.
    juce::Value propertyValue (const juce::ValueTree& state, const juce::Identifier& childType, const juce::Identifier& key)
    {
        auto child = state.getChildWithName (childType);
        return child.getPropertyAsValue (key, nullptr);
    }
} // namespace

juce::ValueTree createDefaultState (const juce::String& productName, const juce::String& productVersion)
{
    juce::ValueTree patchList { patches };
    patchList.appendChild (makePatch (productName, productVersion), nullptr);

    juce::ValueTree root { velqoPluginData };
    root.appendChild (makeGlobalSettings(), nullptr);
    root.appendChild (makePluginConfiguration(), nullptr);
    root.appendChild (makeProductData (productName, productVersion), nullptr);
    root.appendChild (patchList, nullptr);

    // Must follow the appending of the global settings, since the accessor finds that branch
    // through the root. System text "DE" is stored as "de", and "English" as "en".
    getLanguageValue (root).setValue (languageCodeOrDefault (getSystemLanguage()));
    return root;
}

// The variables are tried in the order of precedence for message locales, and the first usable one
// wins. When none is usable, and on other platforms, JUCE's own answer is returned. The result may
// not be a code, so createDefaultState passes it through languageCodeOrDefault.
juce::String getSystemLanguage()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE gives a language name here; the locale variables carry the code
    // ("de_DE.UTF-8").
    for (const auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const auto locale = juce::SystemStats::getEnvironmentVariable (variable, {});
        // Text without either mark is left whole, so "de_DE.UTF-8", "de.UTF-8" and "de" all give
        // "de". "C.UTF-8" passes the test above and gives "C", which languageCodeOrDefault turns
        // into "en".
        if (locale.isNotEmpty() && locale != "C" && locale != "POSIX")
            return locale.upToFirstOccurrenceOf ("_", false, false).upToFirstOccurrenceOf (".", false, false);
    }
   #endif

    return juce::SystemStats::getUserLanguage();
}

juce::String languageCodeOrDefault (const juce::String& systemLanguage)
{
    const auto code = systemLanguage.trim();
    // Checks only the shape, not whether such a language exists: "xyz" passes, while empty text,
    // "d1" and "English" do not.
    const auto isCode = (code.length() == 2 || code.length() == 3) && code.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return isCode ? code.toLowerCase() : juce::String ("en");
}

//==============================================================================
juce::ValueTree getGlobalSettings (const juce::ValueTree& state) { return state.getChildWithName (globalSettings); }
juce::ValueTree getPluginConfiguration (const juce::ValueTree& state) { return state.getChildWithName (pluginConfiguration); }
juce::ValueTree getProductData (const juce::ValueTree& state) { return state.getChildWithName (productData); }
juce::ValueTree getPatches (const juce::ValueTree& state) { return state.getChildWithName (patches); }

// A state without a patches branch gives an invalid list, whose children are invalid too, so
// callers need to test only the final result.
juce::ValueTree getPatch (const juce::ValueTree& state, int index)
{
    // getChild already answers an invalid tree outside the range, negative indices included.
    return getPatches (state).getChild (index);
}

juce::ValueTree getPatchParameters (const juce::ValueTree& state, int index) { return getPatch (state, index).getChildWithName (parameters); }
juce::String getProductName (const juce::ValueTree& state) { return getProductData (state).getProperty (name).toString(); }
juce::String getProductVersion (const juce::ValueTree& state) { return getProductData (state).getProperty (version).toString(); }
juce::ValueTree getStateCopy (const juce::ValueTree& state) { return state; }

//==============================================================================
juce::Value getMixLockValue (const juce::ValueTree& state) { return propertyValue (state, pluginConfiguration, mixLock); }
juce::Value getSkinValue (const juce::ValueTree& state) { return propertyValue (state, pluginConfiguration, skin); }
juce::Value getGuiSizeValue (const juce::ValueTree& state) { return propertyValue (state, pluginConfiguration, guiSize); }
juce::Value getActivePatchValue (const juce::ValueTree& state) { return propertyValue (state, pluginConfiguration, activePatch); }
juce::Value getSideChainLevelLockValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, sideChainLevelLock); }
juce::Value getCameraEnabledValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, cameraEnabled); }
juce::Value getTooltipsEnabledValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, tooltipsEnabled); }
juce::Value getGlobalSkinValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, skin); }
// createDefaultState writes through this one, so it must stay tied to the tree and not become a
// detached copy.
juce::Value getLanguageValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, language); }
juce::Value getGlobalGuiSizeValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, guiSize); }
juce::Value getAlgorithmLockValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, algorithmLock); }
juce::Value getOutputLevelLockValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, outputLevelLock); }
juce::Value getInputLevelLockValue (const juce::ValueTree& state) { return propertyValue (state, globalSettings, inputLevelLock); }
} // namespace velqo::utilities
