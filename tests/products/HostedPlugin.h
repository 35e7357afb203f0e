#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqo::test
{
/** Loads a VST3 bundle the way a host does, through JUCE's own VST3 hosting.
    Fails the current test (and returns null) when it can't. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath,
                                                     double sampleRate = 48000.0,
                                                     int blockSize = 512);

/** Prepares the plug-in as a host does and then lets the message thread run
    briefly: JUCE's VST3 hosting learns of latency and other changes the
    plug-in makes while preparing only through messages. */
void prepareAndSettle (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

/** Runs the message loop for a while, so that the hosting takes in what the
    plug-in reported (latency, parameter changes). */
void settleMessages (int milliseconds = 30);

/** The hosted parameter with that name, or null. */
juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name);
} // namespace velqo::test
