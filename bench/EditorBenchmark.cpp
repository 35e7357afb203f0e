#include <benchmark/benchmark.h>

#if VELQO_BENCH_PRODUCT

#include "editor/VELQOAudioProcessorEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** The product's editor as a host opens it, at a GUI scale. */
struct OpenEditor
{
    explicit OpenEditor (float scale)
        : processor (createPluginFilter()),
          editor (dynamic_cast<velqo::gui::VELQOAudioProcessorEditor*> (processor->createEditor()))
    {
        editor->setGUIScale (scale, true, false);
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<velqo::gui::VELQOAudioProcessorEditor> editor;
};

/** One frame of the open editor, drawn offscreen by the software renderer:
    the frame timer's work, then the whole editor painted. Argument: the GUI
    scale in percent (100 Standard, 200 Huge). */
void BM_EditorFrame (benchmark::State& state)
{
    OpenEditor open (static_cast<float> (state.range (0)) / 100.0f);
    auto& editor = *open.editor;
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        editor.runFrame();
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (0, 0));
    }
    state.counters["pixels"] = static_cast<double> (editor.getWidth() * editor.getHeight());
}
BENCHMARK (BM_EditorFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

/** Building the editor and tearing it down again, as a host opens and closes the window. */
void BM_EditorOpenClose (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (BM_EditorOpenClose)->Unit (benchmark::kMillisecond);
} // namespace

#endif
