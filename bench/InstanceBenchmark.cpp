#include <benchmark/benchmark.h>

#if VELQO_BENCH_PRODUCT

#include "core/files/ApplicationData.h"
#include "core/processor/StateManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** A fresh application-data base with `count` user presets of the product,
    each its own patch under its own name, in a few sub-folders. */
class PresetFolderWith final
{
public:
    explicit PresetFolderWith (int count)
        : base (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velqo-bench-" + juce::Uuid().toString()))
    {
        velqo::utilities::setApplicationDataBaseOverride (base);

        const std::unique_ptr<juce::AudioProcessor> prototype (createPluginFilter());
        auto& product = dynamic_cast<velqo::VELQOAudioProcessorBase&> (*prototype);
        auto patch = velqo::utilities::getPatch (product.getStateTree(), 0).createCopy();
        const auto folder = *velqo::utilities::getApplicationDataFolder (product.getName());

        for (int i = 0; i < count; ++i)
        {
            const auto subCategory = "Group " + juce::String (i % 20);
            patch.setProperty (velqo::displayName, "Preset " + juce::String (i), nullptr);
            patch.setProperty (velqo::subCategory, subCategory, nullptr);
            patch.setProperty (velqo::presetCategory, "user", nullptr);
            const auto file = folder.getChildFile (subCategory).getChildFile ("Preset " + juce::String (i) + ".velqo");
            file.getParentDirectory().createDirectory();
            velqo::utilities::StateManager::writeStateFile (patch, file);
        }
    }

    ~PresetFolderWith()
    {
        velqo::utilities::setApplicationDataBaseOverride (std::nullopt);
        base.deleteRecursively();
    }

private:
    juce::File base;
};

// Arguments: user presets in the folder. The product's own construction
// (its tables, its first preset scan) with them, as a host instantiates it.
void constructInstance (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const PresetFolderWith presets (static_cast<int> (state.range (0)));

    for (auto _ : state)
    {
        const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        benchmark::DoNotOptimize (processor.get());
    }
}
} // namespace

BENCHMARK (constructInstance)->Arg (0)->Arg (2000)->Unit (benchmark::kMillisecond)->MinTime (2.0);

#endif
