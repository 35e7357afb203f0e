#pragma once

#include "PluginProcessor.h"

#include "common/ProductEditor.h"
#include "core/state/Identifiers.h"
#include "editor/curves/CurveBoard.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

#include <memory>
#include <optional>

namespace velqo::test
{
/** A curve board over Tarnelo's processor as its editor content will hold
    one: its "curveBoard" tree, solo and pad parameters and undo manager,
    edited curves pushed into the processor's curve road and the applied
    curve and spread pulled back from it. A detached tree keeps the curves
    out of the processor's state (and so out of its state checks). */
inline std::shared_ptr<gui::components::CurveBoard> makeTarneloCurveBoard (VELQOAudioProcessor& processor,
                                                                           std::optional<juce::ValueTree> detachedTree = std::nullopt)
{
    using velqo::gui::components::CurveBoard;
    const auto& manager = processor.getParameterManager();
    const auto find = [&manager] (Parameters id) { return manager.getParameter (static_cast<int> (id)); };
    auto tree = detachedTree.value_or (processor.getOrCreateStateChild (velqo::curveBoard));
    auto& bank = processor.getCurves().getBank();
    auto* padX = find (Parameters::CurveBoard_Position_X);
    auto* padY = find (Parameters::CurveBoard_Position_Y);

    return std::make_shared<CurveBoard> (
        &processor.getUndoManager(), tree,
        std::array { find (Parameters::CurveBoard_Solo_A), find (Parameters::CurveBoard_Solo_B), find (Parameters::CurveBoard_Solo_C),
                     find (Parameters::CurveBoard_Solo_D) },
        std::pair { padX, padY }, [&bank] (std::size_t index, const CurveBoard::Curve& curve) { bank.push (index, curve); },
        [&bank, padX, padY] (CurveBoard::Curve& curve, juce::Point<float>& point) {
            bank.getDisplayCurve().tryPull (curve);
            point = { std::clamp (padX->getCurrentValue() + padX->getModulationOffset(), 0.0f, 1.0f),
                      std::clamp (padY->getCurrentValue() + padY->getModulationOffset(), 0.0f, 1.0f) };
        },
        [&bank, padX, padY] (CurveBoard::Curve& curve, juce::Point<float>& point) {
            bank.getDisplaySpread().tryPull (curve);
            point = { padX->getCurrentValue(), padY->getCurrentValue() };
        },
        [] { return false; }, CurveBoard::Mapping {}, CurveBoard::Mapping {});
}

/** Editor content that holds the board at the skin's "curve_board" rectangle. */
class CurveBoardContent : public juce::Component
{
public:
    explicit CurveBoardContent (std::shared_ptr<gui::components::CurveBoard> boardToHold) : board (std::move (boardToHold))
    {
        addAndMakeVisible (*board);
    }

    void resized() override { board->setBounds (gui::scaleBounds (gui::getSkinBounds ("curve_board"))); }

    std::shared_ptr<gui::components::CurveBoard> board;
};

/** The framework editor with the board as its content. */
inline std::unique_ptr<juce::AudioProcessorEditor> makeTarneloBoardEditor (VELQOAudioProcessor& processor,
                                                                           std::shared_ptr<gui::components::CurveBoard> board)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (
        products::makeProductEditor (processor, std::make_shared<CurveBoardContent> (std::move (board))));
}
} // namespace velqo::test
