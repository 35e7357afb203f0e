/*
 * Loads a VST3 bundle into the test process and drives it from there: load first, then prepare,
 * which ends by pumping the message loop on the calling thread.
 */
#include "products/HostedPlugin.h"

#include <gtest/gtest.h>

namespace velqo::test
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundlePath);

    if (descriptions.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundlePath;
        return nullptr;
    }

    juce::String error;
    // Only the first type found in the bundle is instantiated, whatever else it holds.
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

    // ADD_FAILURE doesn't end the test, so callers must check for null themselves.
    if (instance == nullptr)
        ADD_FAILURE() << "could not load " << bundlePath << ": " << error;

    return instance;
}

void settleMessages (int milliseconds)
{
    // Blocks the caller for the whole time given, and must run on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void prepareAndSettle (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    settleMessages();
}

juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The match is exact and case-sensitive; where names repeat, the first in host order wins.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}
} // namespace velqo::test
