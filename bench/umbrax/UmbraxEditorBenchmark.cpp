#include "PluginProcessor.h"

#include "core/processor/LiveInstances.h"
#include "editor/VELQOAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

/** No MIDI devices: opening the editor lists none. */
class NoOutputs final : public velqo::utilities::MidiOutputBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return {}; }
    std::unique_ptr<velqo::utilities::MidiOutputPort> openDevice (const juce::String&) override { return nullptr; }
};

std::unique_ptr<VELQOAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<velqo::LiveProcessor<VELQOAudioProcessor>> (std::make_unique<NoOutputs>(),
                                                                                 velqo::utilities::MidiOutputManager::TimerMode::manual);
    processor->getStateManager().setHintsEnabled (false);
    return processor;
}

/** Content built, laid out and the first frame painted, as a host window shows it. */
double openAndPaintMilliseconds (VELQOAudioProcessor& processor)
{
    const auto start = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
    }
    const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    editor.reset();
    return elapsed;
}

/** The first opening in the process (skins read, pictures scaled and tinted
    for the first time) and the openings after it, with the 24-slot board. */
void BM_UmbraxEditorOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor();
    static const auto first = openAndPaintMilliseconds (*processor);

    for (auto _ : state)
    {
        const auto elapsed = openAndPaintMilliseconds (*processor);
        state.SetIterationTime (elapsed / 1000.0);
    }
    state.counters["first_ms"] = first;
}
BENCHMARK (BM_UmbraxEditorOpen)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

/** One offscreen frame of the whole editor, board closed: the frame timer's
    work and the paint. Argument: the GUI scale in percent (100 Standard, 200 " Huge"). */
void BM_UmbraxEditorFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor();
    std::unique_ptr<velqo::gui::VELQOAudioProcessorEditor> editor (
        dynamic_cast<velqo::gui::VELQOAudioProcessorEditor*> (processor->createEditor()));
    editor->setGUIScale (static_cast<float> (state.range (0)) / 100.0f, true, false);
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        editor->runFrame();
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (0, 0));
    }
    state.counters["pixels"] = static_cast<double> (editor->getWidth() * editor->getHeight());
}
BENCHMARK (BM_UmbraxEditorFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
