#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

/** Presets heard as a host hears them: a built bundle loaded through JUCE's
    VST3 hosting, a program chosen by name, the fixed input played through.
    Shared by the spectrogram tool and the host tests; needs the hosting
    build of JUCE. [message thread] */
namespace velqo::presets
{
/** Loads a bundle with stereo main buses and side chain A on when asked,
    prepared for the rate and block size when asked; null (and the reason)
    when it can't. */
std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& bundlePath, double sampleRate, int blockSize,
                                                       bool sideChain, bool prepare, juce::String& error);

/** Lets the message loop run, so that the hosting takes in what the
    plug-in reported and the plug-in's own messages arrive. */
void settle (int milliseconds = 30);

/** The program whose name is `programName` ("<sub-category> | <name>"). */
std::optional<int> findProgram (juce::AudioPluginInstance& plugin, const juce::String& programName);

/** Plays a signal through, block by block (side chain A from `sideChain`
    when the bus is on), and returns the main output. `runBlock`, when set,
    is handed each block's processing to run (a test guards it). */
juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        const juce::AudioBuffer<float>* sideChain, int blockSize,
                                        const std::function<void (const std::function<void()>&)>& runBlock = {});
} // namespace velqo::presets
