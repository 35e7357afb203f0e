#include <benchmark/benchmark.h>

#if VELQO_BENCH_PRODUCT

#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/modulation/ModulationBoard.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
velqo::gui::components::ModulationBoard* findBoard (juce::Component& component)
{
    if (auto* board = dynamic_cast<velqo::gui::components::ModulationBoard*> (&component))
        return board;
    for (auto* child : component.getChildren())
        if (auto* board = findBoard (*child))
            return board;
    return nullptr;
}

/** The first frame as a host shows it: the timer's work, then everything painted. */
void paintFrame (velqo::gui::VELQOAudioProcessorEditor& editor, juce::Image& frame)
{
    editor.runFrame();
    juce::Graphics g (frame);
    editor.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (frame.getPixelAt (0, 0));
}

/** The product's editor as a host opens it, at a GUI scale, its modulation
    board closed or open. */
struct OpenEditor
{
    OpenEditor (float scale, bool boardOpen)
        : processor (createPluginFilter()),
          editor (dynamic_cast<velqo::gui::VELQOAudioProcessorEditor*> (processor->createEditor()))
    {
        // As a user first sees it, whatever the global settings hold: no help bubble.
        editor->setLanguage (velqo::gui::Language::English, false);
        editor->setTooltipsEnabled (false, false);
        // The board first: opening it lays the content out anew at the current scale.
        if (auto* board = findBoard (*editor))
            board->setShown (boardOpen, true);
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
    the frame timer's work, then the whole editor painted. Arguments: the GUI
    scale in percent (100 Standard, 200 Huge) and the modulation board open. */
void BM_EditorFrame (benchmark::State& state)
{
    OpenEditor open (static_cast<float> (state.range (0)) / 100.0f, state.range (1) != 0);
    auto& editor = *open.editor;
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
        paintFrame (editor, frame);

    state.counters["pixels"] = static_cast<double> (editor.getWidth() * editor.getHeight());
}
BENCHMARK (BM_EditorFrame)->Args ({ 100, 0 })->Args ({ 200, 0 })->Args ({ 100, 1 })->Args ({ 200, 1 })->Unit (benchmark::kMillisecond);

/** The whole editor opened as the host opens it: content built, laid out
    and its first frame painted, then closed. The first iteration of a
    process is reported on its own (run with --benchmark_filter=EditorFirstOpen
    for a process in which nothing was opened before). */
void openPaintAndClose (juce::AudioProcessor& processor)
{
    std::unique_ptr<velqo::gui::VELQOAudioProcessorEditor> editor (
        dynamic_cast<velqo::gui::VELQOAudioProcessorEditor*> (processor.createEditor()));
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    paintFrame (*editor, frame);
}

void BM_EditorFirstOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    for (auto _ : state)
        openPaintAndClose (*processor);
}
BENCHMARK (BM_EditorFirstOpen)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_EditorOpenClose (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    openPaintAndClose (*processor);

    for (auto _ : state)
        openPaintAndClose (*processor);
}
BENCHMARK (BM_EditorOpenClose)->Unit (benchmark::kMillisecond);
} // namespace

#endif
