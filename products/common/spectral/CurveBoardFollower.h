#pragma once

#include "common/spectral/SpectralCurves.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace velqo::products
{
/** Keeps the audio side's curves and step mode with the state: whenever the
    live parameters' `curveBoard` curves or `curveStepEnabled` change (a
    loaded preset or host state, an undo), the four stored curves are handed
    over again. Without it a preset loaded while no editor is open would be
    heard with the curves of before until the next preparation.

    The hand-over runs on the message thread, after the change, as the
    editor's own does. */
class CurveBoardFollower final : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    /** `fromStored` turns a stored curve height into a curve value; empty
        when they are the same. The tree and the curves must outlive this. */
    CurveBoardFollower (juce::ValueTree liveParameters, SpectralCurves& curves, std::function<float (float)> fromStored = {});
    ~CurveBoardFollower() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override;

    juce::ValueTree parameters;
    SpectralCurves& curves;
    std::function<float (float)> fromStored;
};
} // namespace velqo::products
