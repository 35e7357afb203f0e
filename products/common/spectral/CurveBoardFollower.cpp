/*
 * Listens to the live parameter tree and passes curve changes on in two steps. The listener
 * callback only marks an update as due, and the later message-thread callback reads step mode and
 * curves afresh from the tree.
 */
#include "common/spectral/CurveBoardFollower.h"

#include "common/parameters/CurveBoardState.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"

namespace velqo::products
{
CurveBoardFollower::CurveBoardFollower (juce::ValueTree liveParameters, SpectralCurves& curvesToFeed, std::function<float (float)> convert)
    : parameters (std::move (liveParameters)), curves (curvesToFeed), fromStored (std::move (convert))
{
    parameters.addListener (this);
}

CurveBoardFollower::~CurveBoardFollower()
{
    // Drops an update still waiting, which would otherwise call into a destroyed object.
    cancelPendingUpdate();
    parameters.removeListener (this);
}

void CurveBoardFollower::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto isCurve = property == velqo::curveA || property == velqo::curveB || property == velqo::curveC || property == velqo::curveD;

    // Changes in child trees arrive here too, so the type is checked with the property. Several
    // changes before the callback lead to one hand-over.
    if ((tree.hasType (velqo::curveBoard) && isCurve) || (tree.hasType (velqo::curveStepEnabled) && property == velqo::value))
        triggerAsyncUpdate();
}

void CurveBoardFollower::handleAsyncUpdate()
{
    curves.setStepMode (utilities::isSwitchOn (parameters.getChildWithName (velqo::curveStepEnabled)));
    curves.pushCurves (readCurveBoardCurves (parameters.getChildWithName (velqo::curveBoard), fromStored));
}
} // namespace velqo::products
