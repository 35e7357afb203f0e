#pragma once

#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"

#include <memory>

namespace velqo::bench
{
/** A Quillot made as the plug-in entry makes it. */
struct QuillotInstance
{
    QuillotInstance() : owner (createPluginFilter()), processor (*dynamic_cast<VELQOAudioProcessor*> (owner.get())) {}

    /** Delay curves spread over the maximum, left and right apart, so that
        every band reads another part of the memory. */
    void setSlopedCurves()
    {
        auto board = processor.getOrCreateStateChild (velqo::curveBoard);
        for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
            board.setProperty (key, "[0.0,0.05,0.5,1.2,1.0,1.9]", nullptr);
    }

    void setMaxDelay (double seconds)
    {
        velqo::utilities::getPluginConfiguration (processor.getStateTree()).setProperty (velqo::maxDelayTime, seconds, nullptr);
    }

    std::unique_ptr<juce::AudioProcessor> owner;
    VELQOAudioProcessor& processor;
};
} // namespace velqo::bench
