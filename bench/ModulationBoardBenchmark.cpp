#include <benchmark/benchmark.h>

#if VELQO_BENCH_PRODUCT

#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/modulation/ModulationBoard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>

namespace
{
using velqo::gui::components::ModulationBoard;

juce::ValueTree boardTreeOf (velqo::VELQOAudioProcessorBase& processor)
{
    return processor.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);
}

/** A framework editor whose content is a modulation board over the product's processor. */
struct BoardEditor
{
    explicit BoardEditor (velqo::VELQOAudioProcessorBase& processor)
        : board (std::make_shared<ModulationBoard> (processor.getParameterManager(), boardTreeOf (processor),
                                                     processor.getStateTree().getChildWithName ("globalSettings"), true,
                                                     processor.getUndoManager())),
          editor (std::make_unique<velqo::gui::VELQOAudioProcessorEditor> (
              processor, "plugin", "editor", board, [] (int, int extra) { return std::string (extra > 0 ? "editor_expanded" : "editor"); },
              [] (juce::PopupMenu&) {}))
    {
    }

    ~BoardEditor()
    {
        editor.reset();
        board.reset();
    }

    std::shared_ptr<ModulationBoard> board;
    std::unique_ptr<velqo::gui::VELQOAudioProcessorEditor> editor;
};

/** The first open of the board's editor in this process, once (later opens
    find the skins, fonts and pictures cached): the figure a user waits for. */
void BM_ModulationBoardFirstOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = dynamic_cast<velqo::VELQOAudioProcessorBase&> (*owner);
    std::unique_ptr<BoardEditor> open;
    static bool first = true;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        open = std::make_unique<BoardEditor> (processor);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        if (first)
            state.counters["first_open_ms"] = seconds * 1000.0;
        first = false;
        open.reset();
    }
    state.counters["slots"] = processor.getParameterManager().getNumSlots();
}
BENCHMARK (BM_ModulationBoardFirstOpen)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);

/** Opening and closing the board's editor again, caches warm. */
void BM_ModulationBoardOpenClose (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = dynamic_cast<velqo::VELQOAudioProcessorBase&> (*owner);

    for (auto _ : state)
    {
        BoardEditor open (processor);
        benchmark::DoNotOptimize (open.board.get());
    }
    state.counters["slots"] = processor.getParameterManager().getNumSlots();
}
BENCHMARK (BM_ModulationBoardOpenClose)->Unit (benchmark::kMillisecond);

/** One offscreen frame of the open board with eight slots on, each drawing
    its live trace: the frame timer's work, then the board painted as the
    editor's repaint paints it. Argument: the GUI scale in percent (100
    Standard, 200 Huge). */
void BM_ModulationBoardFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = dynamic_cast<velqo::VELQOAudioProcessorBase&> (*owner);
    auto tree = boardTreeOf (processor);
    for (int i = 0; i < 8; ++i)
        tree.getChildWithProperty (velqo::id, i).getChildWithName ("on").setProperty (velqo::value, 1.0, nullptr);

    BoardEditor open (processor);
    open.editor->setGUIScale (static_cast<float> (state.range (0)) / 100.0f, true, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    open.board->slotClicked (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    auto& board = *open.board;
    juce::Image frame (juce::Image::ARGB, board.getWidth(), board.getHeight(), true);

    for (auto _ : state)
    {
        open.editor->runFrame();
        juce::Graphics g (frame);
        board.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (0, 0));
    }
    state.counters["pixels"] = static_cast<double> (board.getWidth() * board.getHeight());
}
BENCHMARK (BM_ModulationBoardFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace

#endif
