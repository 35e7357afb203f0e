#include "PluginProcessor.h"
#include "editor/StreamIndicator.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** One paint of the stream indicator at its skin size, its levels updated on
    every paint (the worst case: the frame timer is slower than 25 ms).
    Argument: the GUI scale in percent. */
void BM_StreamIndicatorPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter()); // loads the skins
    const auto scale = static_cast<float> (state.range (0)) / 100.0f;
    velqo::gui::storeGUIScale (scale);

    velqo::gui::components::StreamIndicator indicator ("ferrusk");
    indicator.setBounds (velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("stream_indicator")));
    float level = 0.0f;
    indicator.levelSource = [&level] {
        level = level > 1.0f ? 0.0f : level + 0.1f;
        return velqo::gui::components::StreamIndicator::Levels { level, 1.0f - level, level };
    };

    juce::Image frame (juce::Image::ARGB, indicator.getWidth(), indicator.getHeight(), true);
    juce::uint32 now = 0;
    for (auto _ : state)
    {
        indicator.updateHistories (now += 26);
        juce::Graphics g (frame);
        indicator.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (frame.getPixelAt (0, 0));
    }
    velqo::gui::storeGUIScale (1.0f);
}
BENCHMARK (BM_StreamIndicatorPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
} // namespace
