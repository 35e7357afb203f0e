#include "Gallery.h"

#include "core/processor/VELQOAudioProcessorBase.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using velqo::tools::gallery::Gallery;

std::unique_ptr<velqo::VELQOAudioProcessorBase> makeProcessor()
{
    return std::unique_ptr<velqo::VELQOAudioProcessorBase> (dynamic_cast<velqo::VELQOAudioProcessorBase*> (createPluginFilter()));
}

std::string getDefaultSkin() { return velqo::gui::getPublicSkinNames().front(); }

/** The first gallery of the process: nothing of its skin is decoded or
    resampled yet, as for the first editor a host opens. Only the first
    iteration of a process is that: run it on its own
    (--benchmark_filter=galleryFirstBuild). */
void galleryFirstBuild (benchmark::State& state)
{
    // JUCE's message manager and desktop, as a host has them; shut down
    // with the benchmark, not among the statics at exit.
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor();

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Gallery gallery (*processor, getDefaultSkin(), 1.0f);
        juce::Image frame (juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true);
        juce::Graphics g (frame);
        gallery.paintEntireComponent (g, false);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK (galleryFirstBuild)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);

/** A gallery built and destroyed again, its pictures cached. */
void galleryBuild (benchmark::State& state)
{
    // JUCE's message manager and desktop, as a host has them; shut down
    // with the benchmark, not among the statics at exit.
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor();
    const auto skin = getDefaultSkin();
    { Gallery warm (*processor, skin, 1.0f); }

    for (auto _ : state)
    {
        Gallery gallery (*processor, skin, 1.0f);
        benchmark::DoNotOptimize (gallery.getWidth());
    }
}

BENCHMARK (galleryBuild)->Unit (benchmark::kMillisecond);

/** One frame of the whole gallery painted offscreen, as the editor's frame
    timer repaints it, at a GUI scale given in hundredths (50: Tiny, 70:
    Small, 100: Standard, 150: Large, 200: Huge). At 30 frames per second a
    frame of t ms takes 3 t % of one core. */
void galleryFrame (benchmark::State& state)
{
    // JUCE's message manager and desktop, as a host has them; shut down
    // with the benchmark, not among the statics at exit.
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor();
    const auto scale = static_cast<float> (state.range (0)) / 100.0f;
    Gallery gallery (*processor, getDefaultSkin(), scale);
    gallery.showModulation (true);
    juce::Image frame (juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true);

    // Pictures resampled for this size once, before the frames are timed.
    {
        juce::Graphics g (frame);
        gallery.paintEntireComponent (g, false);
    }

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        gallery.paintEntireComponent (g, false);
    }

    velqo::gui::storeGUIScale (1.0f);
}

BENCHMARK (galleryFrame)->Unit (benchmark::kMillisecond)->Arg (50)->Arg (70)->Arg (100)->Arg (150)->Arg (200);
} // namespace
