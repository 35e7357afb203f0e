#pragma once

#include "WidgetFixture.h"

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "dsp/curves/CurveJson.h"
#include "editor/curves/CurveBoard.h"

#include <array>
#include <memory>
#include <vector>

namespace velqo::test
{
/** A curve board over four solo parameters and two pad parameters of their
    own, on a "curveBoard" tree, drawn at 420 x 152 (scale 1) with a skin
    whose "xy_gradient" is red, green, blue and yellow at the four corners.
    Records every curve handed to the product. */
class CurveBoardFixture : public WidgetFixture
{
protected:
    using Curve = utilities::Curve;
    using CurveBoard = gui::components::CurveBoard;

    struct Handed
    {
        std::size_t index;
        Curve curve;
    };

    void SetUp() override;
    void TearDown() override;

    /** Builds the board on `tree` (made by makeState unless a test changed it). */
    void build (CurveBoard::Mapping toStored = {}, CurveBoard::Mapping toDisplay = {}, CurveBoard::PullCallback pullA = {});

    void setCurveText (std::size_t index, const Curve& curve) { tree.setProperty (curveKey (index), utilities::curveToVar (curve), nullptr); }
    Curve storedCurve (std::size_t index) const { return utilities::varToCurve (tree[curveKey (index)]).getCurve(); }
    static juce::Identifier curveKey (std::size_t index) { return juce::String ("curve") + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index)); }

    utilities::NormalisedAudioParameter& solo (std::size_t index) const { return *parameters->getParameter ("solo" + juce::String (index)); }
    utilities::NormalisedAudioParameter& padX() const { return *parameters->getParameter ("padX"); }
    utilities::NormalisedAudioParameter& padY() const { return *parameters->getParameter ("padY"); }

    static Curve flat (float y) { return { { 0.0f, y }, { 1.0f, y } }; }

    utilities::AudioParameterValueTree::DummyAudioProcessor processor;
    juce::UndoManager undoManager;
    std::unique_ptr<utilities::AudioParameterValueTree> parameters;
    juce::ValueTree tree;
    std::unique_ptr<CurveBoard> board;
    std::vector<Handed> handed;
};
} // namespace velqo::test
