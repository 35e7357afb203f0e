#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace velqo::test
{
/** The .vst3 bundle that holds a plug-in binary (Name.vst3/Contents/<arch>/Name.so). */
inline juce::String bundleOfBinary (const char* binaryPath)
{
    return juce::File (binaryPath).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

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

/** JUCE's VST3 hosting wraps the plug-in's own chunk (our XML, then JUCE's
    private trailer) in an XML element of its own, base64-encoded. This takes
    our XML out and puts an edited one back. */
class HostChunk
{
public:
    explicit HostChunk (const juce::MemoryBlock& hostData)
        : outer (juce::AudioProcessor::getXmlFromBinary (hostData.getData(), static_cast<int> (hostData.getSize())))
    {
        if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
        {
            ADD_FAILURE() << "no component state in the host chunk";
            return;
        }

        juce::MemoryBlock component;
        component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText());

        // Trailer: 8 zero bytes, the private data, its size (8 bytes), "JUCEPrivateData".
        const juce::String marker ("JUCEPrivateData");
        const auto markerSize = static_cast<size_t> (marker.length());
        const auto* bytes = static_cast<const char*> (component.getData());
        const auto total = component.getSize();

        if (total < markerSize + 16 || juce::String (juce::CharPointer_UTF8 (bytes + total - markerSize), juce::CharPointer_UTF8 (bytes + total)) != marker)
        {
            ADD_FAILURE() << "no JUCE trailer in the component state";
            return;
        }

        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, bytes + total - markerSize - 8, 8);
        const auto xmlSize = total - markerSize - 8 - static_cast<size_t> (privateSize) - 8;

        pluginXml = juce::parseXML (juce::String::fromUTF8 (bytes, static_cast<int> (xmlSize)));
        trailer.append (bytes + xmlSize, total - xmlSize);

        if (pluginXml == nullptr)
            ADD_FAILURE() << "the plug-in's chunk is not XML";
    }

    /** The plug-in's own state, to read or edit. */
    juce::XmlElement* getPluginXml() const { return pluginXml.get(); }

    juce::MemoryBlock toHostData() const
    {
        juce::MemoryOutputStream component;
        pluginXml->writeTo (component, {});
        component.write (trailer.getData(), trailer.getSize());

        auto wrapper = *outer;
        wrapper.getChildByName ("IComponent")->deleteAllTextElements();
        wrapper.getChildByName ("IComponent")->addTextElement (component.getMemoryBlock().toBase64Encoding());

        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (wrapper, data);
        return data;
    }

    juce::XmlElement* getPatch (int index) const { return pluginXml->getChildByName ("patches")->getChildElement (index); }

    void setActivePatch (int index) const { pluginXml->getChildByName ("pluginConfiguration")->setAttribute ("activePatch", index); }

private:
    std::unique_ptr<juce::XmlElement> outer, pluginXml;
    juce::MemoryBlock trailer;
};

/** What JUCE 7.0.5's VST3 wrapper takes from the heap in a block: it copies
    each input bus's channel mapping (a std::vector) once per block, one
    allocation and one release each. Nothing else may allocate there. */
inline std::size_t wrapperAllocationsPerBlock (const juce::AudioPluginInstance& plugin)
{
    return 2 * static_cast<std::size_t> (plugin.getBusCount (true));
}

/** The hosted parameter with that name, or null. */
juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name);
} // namespace velqo::test
