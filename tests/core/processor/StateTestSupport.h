#pragma once

#include "TestProduct.h"
#include "core/files/ApplicationData.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <optional>

namespace velqo::test
{
/** Points the application-data base at a fresh, empty folder for as long as
    it lives, so that settings files of one test never reach another. */
class ScopedAppDataFolder
{
public:
    ScopedAppDataFolder()
        : previous (utilities::getApplicationDataBaseOverride()),
          base (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("velqo-state-tests-" + juce::Uuid().toString()))
    {
        EXPECT_TRUE (base.createDirectory().wasOk());
        utilities::setApplicationDataBaseOverride (base);
    }

    ~ScopedAppDataFolder()
    {
        utilities::setApplicationDataBaseOverride (previous);
        base.deleteRecursively();
    }

    const juce::File& getBase() const noexcept { return base; }
    juce::File getProductFolder (const juce::String& product) const { return base.getChildFile ("Velqo").getChildFile (product); }
    juce::File getSettingsFile (const juce::String& product) const { return getProductFolder (product).getChildFile ("settings.global"); }

    /** Writes a file into the product folder, creating the folder. */
    juce::File writeProductFile (const juce::String& product, const juce::String& fileName, const juce::String& text) const
    {
        const auto file = getProductFolder (product).getChildFile (fileName);
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

private:
    std::optional<juce::File> previous;
    juce::File base;

    JUCE_DECLARE_NON_COPYABLE (ScopedAppDataFolder)
};

/** Replaces the processor base's clock with a hand-set time while it lives. */
class ScopedFakeClock
{
public:
    explicit ScopedFakeClock (juce::int64 start) { now() = start; VELQOAudioProcessorBase::setClockForTesting (&read); }
    ~ScopedFakeClock() { VELQOAudioProcessorBase::setClockForTesting (nullptr); }

    static juce::int64& now()
    {
        static juce::int64 time = 0;
        return time;
    }

private:
    static juce::int64 read() { return now(); }

    JUCE_DECLARE_NON_COPYABLE (ScopedFakeClock)
};

inline std::unique_ptr<TestProduct> makeProduct (const juce::String& name = "TestProduct")
{
    TestProductSetup setup;
    setup.name = name;
    setup.withParameters = true;
    return std::make_unique<TestProduct> (std::move (setup));
}

/** The host chunk as text. */
inline juce::String saveChunk (VELQOAudioProcessorBase& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}

inline bool loadChunk (VELQOAudioProcessorBase& processor, const juce::String& text)
{
    return processor.getStateManager().loadState (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
}

inline juce::String toChunkText (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    utilities::StateManager::writeStateXml (element, block);
    return block.toString();
}

inline utilities::NormalisedAudioParameter& parameter (VELQOAudioProcessorBase& processor, const juce::String& parameterId)
{
    auto* found = processor.getAudioParameterValueTree().getParameter (parameterId);
    EXPECT_NE (found, nullptr) << parameterId;
    return *found;
}

inline float valueOf (VELQOAudioProcessorBase& processor, const juce::String& parameterId)
{
    return parameter (processor, parameterId).getValue();
}

/** Sets a parameter as the host or the editor would. */
inline void setValue (VELQOAudioProcessorBase& processor, const juce::String& parameterId, float normalised)
{
    parameter (processor, parameterId).setValueNotifyingHost (normalised);
}

/** The ids of the parameters the tests' product has, internal one included. */
inline const juce::StringArray& testParameterIds()
{
    static const juce::StringArray ids { "Gain", "Mode", "Switch", "Off", "Depth" };
    return ids;
}

inline std::map<juce::String, float> liveValues (VELQOAudioProcessorBase& processor)
{
    std::map<juce::String, float> values;
    for (const auto& parameterId : testParameterIds())
        values[parameterId] = valueOf (processor, parameterId);
    return values;
}

/** The PARAM element of a patch's parameters (or of the live tree) with that id. */
inline juce::ValueTree findParam (const juce::ValueTree& parametersTree, const juce::String& parameterId)
{
    if (auto direct = parametersTree.getChildWithProperty (velqo::id, parameterId); direct.isValid())
        return direct;

    return parametersTree.getChildWithName (velqo::internalParameters).getChildWithProperty (velqo::id, parameterId);
}

inline double storedValue (const juce::ValueTree& parametersTree, const juce::String& parameterId)
{
    return static_cast<double> (findParam (parametersTree, parameterId).getProperty (velqo::value));
}

/** Everything a refused chunk must leave alone: the whole state tree, the
    live parameter tree and every parameter's value. */
struct Snapshot
{
    juce::String stateXml, liveXml;
    std::map<juce::String, float> values;

    static Snapshot of (VELQOAudioProcessorBase& processor)
    {
        // Pending parameter values reach the tree first, so that only a real
        // change shows.
        processor.getAudioParameterValueTree().copyState();
        return { processor.getStateTree().toXmlString(),
                 processor.getAudioParameterValueTree().getState().toXmlString(),
                 liveValues (processor) };
    }

    bool operator== (const Snapshot& other) const { return stateXml == other.stateXml && liveXml == other.liveXml && values == other.values; }
};

/** Runs the message loop for a while, so that asynchronous calls arrive. */
inline void deliverMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace velqo::test
