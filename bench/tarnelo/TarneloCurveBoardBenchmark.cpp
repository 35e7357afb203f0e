#include "TarneloCurveBoard.h"

#include "editor/VELQOAudioProcessorEditor.h"
#include "support/MouseEvents.h"

#include <benchmark/benchmark.h>

namespace
{
using velqo::gui::components::CurveBoard;

/** 64 points that thinning keeps: 31 vertical edges between the ends. */
CurveBoard::Curve makeCurveOf64()
{
    CurveBoard::Curve curve { { 0.0f, 0.4f } };
    for (int k = 1; k <= 31; ++k)
    {
        const auto x = static_cast<float> (k) / 32.0f;
        curve.push_back ({ x, k % 2 == 1 ? 0.4f : 0.6f });
        curve.push_back ({ x, k % 2 == 1 ? 0.6f : 0.4f });
    }
    curve.push_back ({ 1.0f, 0.6f });
    return curve;
}

/** Tarnelo's framework editor with the curve board as its content, after
    one processed block, so that both processor curves are there to draw. */
struct BoardEditor
{
    explicit BoardEditor (bool detached = false)
        : owner (createPluginFilter()),
          processor (*dynamic_cast<VELQOAudioProcessor*> (owner.get()))
    {
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
        board = velqo::test::makeTarneloCurveBoard (
            processor, detached ? std::optional<juce::ValueTree> (CurveBoard::makeState (CurveBoard::getDefaultCurve())) : std::nullopt);
        editor = velqo::test::makeTarneloBoardEditor (processor, board);
    }

    ~BoardEditor()
    {
        editor.reset();
        board.reset();
    }

    std::unique_ptr<juce::AudioProcessor> owner;
    VELQOAudioProcessor& processor;
    std::shared_ptr<CurveBoard> board;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** One drag step on a 64-point curve, from the mouse event until the
    board's listener has handed the curve to the processor's curve road,
    with the message-thread work the change brings on the way. Range 0: 1
    when the board's tree is detached from the processor's state, so that
    the state's own checks of every change are left out. */
void curveBoardDragStep (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BoardEditor fixture (state.range (0) != 0);
    auto& board = *fixture.board;
    auto& curveEditor = board.getEditor();
    board.setCurve (0, makeCurveOf64());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto& input = fixture.processor.getCurves().getBank().getInput (0);
    CurveBoard::Curve received;
    input.tryPull (received);

    // The grabbed point: the lower corner of the edge at 15/32.
    const juce::Point<float> grabbed { 15.0f / 32.0f, 0.4f };
    curveEditor.mouseDown (velqo::test::makeMouseEvent (curveEditor, curveEditor.toPixel (grabbed)));
    int step = 0;

    for (auto _ : state)
    {
        const auto y = (step++ % 2 == 0) ? 0.3f : 0.2f;
        curveEditor.mouseDrag (velqo::test::makeMouseEvent (curveEditor, curveEditor.toPixel ({ grabbed.x, y })));

        while (! input.tryPull (received))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);

        benchmark::DoNotOptimize (received);
    }

    curveEditor.mouseUp (velqo::test::makeMouseEvent (curveEditor, curveEditor.toPixel (grabbed)));
    state.counters["points"] = static_cast<double> (received.size());
}

/** One offscreen frame of the board, with the applied curve and the spread
    glowing behind the edited curve, at a GUI scale (range 0, in percent). */
void curveBoardFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BoardEditor fixture;
    auto& editor = dynamic_cast<velqo::gui::VELQOAudioProcessorEditor&> (*fixture.editor);
    editor.setGUIScale (static_cast<float> (state.range (0)) / 100.0f, true, false);
    auto& board = *fixture.board;
    board.setCurve (0, makeCurveOf64());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::Image frame (juce::Image::ARGB, std::max (1, board.getWidth()), std::max (1, board.getHeight()), true);

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        board.paintEntireComponent (g, false);
    }

    state.counters["width"] = board.getWidth();
    state.counters["spreadPoints"] = static_cast<double> (board.getEditor().getBackgroundCurveB().size());
}
} // namespace

BENCHMARK (curveBoardDragStep)->ArgName ("detached")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (curveBoardFrame)->ArgName ("scalePercent")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
