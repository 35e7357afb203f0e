#include "core/upgrade/LiveSettingsInPatch.h"

#include "core/state/Identifiers.h"

namespace velqo::utilities
{
namespace
{
    /** Copies one property when the source has it and the target exists. */
    void copyProperty (const juce::ValueTree& source, juce::ValueTree target, const juce::Identifier& key)
    {
        if (target.isValid() && source.hasProperty (key))
            target.setProperty (key, source.getProperty (key), nullptr);
    }
} // namespace

void keepLiveSettingsInPatch (const juce::ValueTree& liveParameters,
                              juce::ValueTree& patch,
                              bool keepViewSettings,
                              const std::vector<juce::var>& lockedParameterIds)
{
    const auto patchParameters = patch.getChildWithName (velqo::parameters);
    if (! patchParameters.isValid())
        return;

    const auto liveCurveBoard = liveParameters.getChildWithName (velqo::curveBoard);
    const auto liveBoard = liveParameters.getChildWithName (velqo::modulationBoard);
    auto patchCurveBoard = patchParameters.getChildWithName (velqo::curveBoard);
    const auto patchBoard = patchParameters.getChildWithName (velqo::modulationBoard);

    if (keepViewSettings)
    {
        copyProperty (liveCurveBoard, patchCurveBoard, velqo::showCurve);
        copyProperty (liveBoard.getChildWithName (velqo::activeModulator),
                      patchBoard.getChildWithName (velqo::activeModulator),
                      velqo::value);
    }
    else if (patchCurveBoard.isValid())
    {
        // A loaded preset brings no curve choice of its own: -1 is none.
        patchCurveBoard.setProperty (velqo::showCurve, -1, nullptr);
    }

    copyProperty (liveBoard.getChildWithName (velqo::showModulation),
                  patchBoard.getChildWithName (velqo::showModulation),
                  velqo::value);

    for (const auto& lockedId : lockedParameterIds)
    {
        // A void value would wipe the patch's value rather than keep the live one.
        const auto liveParameter = liveParameters.getChildWithProperty (velqo::id, lockedId);
        copyProperty (liveParameter, patchParameters.getChildWithProperty (velqo::id, lockedId), velqo::value);
    }
}
} // namespace velqo::utilities
