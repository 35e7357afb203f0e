/*
 * Moves saved patches on to the current settings and carries locked live settings into an incoming
 * patch. An upgrade edits the patch tree in place: for a legacy release it mends two details of
 * the parameters, runs the shared state upgrade, then rewrites the four blur curves, in that
 * order. Legacy curves hold positions on an exponential time scale; converted ones hold seconds
 * or, when a note grid is on, stored note values. The functions share no state beyond the trees
 * passed in, and edits here bypass undo.
 */
#include "vismeran/VismeranState.h"

#include "common/tempo/BlurCurveValues.h"
#include "common/tempo/NoteValue.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "core/update/Version.h"
#include "core/upgrade/LiveSettingsInPatch.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/curves/CurveJson.h"

#include <algorithm>
#include <cmath>

namespace velqo
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::String offId { "Off" };
    const juce::String lushModeId { "LushMode" };
    const juce::String algorithmId { "Algorithm" };

    constexpr float legacyMaxTime = 5.0f;
    constexpr double legacyTempo = 100.0;
    // The triplet sixty-fourth was never a candidate.
    constexpr int numLegacyCandidates = utilities::numNoteValues - 1;

    // Maps 0 to 0 s and 1 to exactly 5 s, exponentially between: 0.5 gives (6.325 - 1) / 39 x 5,
    // about 0.683 s.
    double legacyCurveValueToSeconds (float curveValue) noexcept
    {
        return (std::pow (40.0, static_cast<double> (curveValue)) - 1.0) / 39.0 * static_cast<double> (legacyMaxTime);
    }

    // Only the last two entries are compared, and one is dropped when both are Off. A missing list
    // counts as empty and is left alone.
    void removeDoubledOff (juce::ValueTree patchParameters)
    {
        auto randomisable = patchParameters.getChildWithName (velqo::randomisable);
        const auto count = randomisable.getNumChildren();

        if (count >= 2 && randomisable.getChild (count - 1).getProperty (velqo::id).toString() == offId
            && randomisable.getChild (count - 2).getProperty (velqo::id).toString() == offId)
            randomisable.removeChild (count - 1, nullptr);
    }

    void mendLearnTexts (juce::ValueTree patchParameters)
    {
        const auto board = patchParameters.getChildWithName (velqo::modulationBoard);

        for (const auto& modulator : board)
        {
            if (! modulator.hasType (velqo::modulator))
                continue;

            // A ValueTree is a handle to a shared node, so writing through this copy changes the
            // patch itself.
            auto learn = modulator.getChildWithName (velqo::learn);
            const auto text = learn.getProperty (velqo::value).toString();

            if (learn.isValid() && (text == "0" || text == "1"))
                learn.setProperty (velqo::value, text + ".0", nullptr);
        }
    }

    // Must run once per patch: a second pass would read seconds as curve positions, turning 0.683
    // s into about 1.46 s.
    void convertLegacyCurves (juce::ValueTree patchParameters)
    {
        const auto regular = utilities::isSwitchOn (patchParameters.getChildWithName (velqo::curveGridRegular));
        const auto triplet = utilities::isSwitchOn (patchParameters.getChildWithName (velqo::curveGridTriplet));
        const auto dotted = utilities::isSwitchOn (patchParameters.getChildWithName (velqo::curveGridDotted));
        auto board = patchParameters.getChildWithName (velqo::curveBoard);

        for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
        {
            const auto result = utilities::varToCurve (board.getProperty (key));
            // A curve that can't be parsed keeps its stored value; the others are still converted.
            if (result.failed())
                continue;

            auto curve = result.getCurve();
            for (auto& point : curve)
                point.y = convertLegacyCurveValue (point.y, regular, triplet, dotted);

            board.setProperty (key, utilities::curveToVar (curve), nullptr);
        }
    }
} // namespace

// Appends without looking for existing nodes, so a second call on the same tree would leave
// duplicates. Of the three grids only the regular one starts switched on.
void addVismeranSettings (juce::ValueTree& patchParameters)
{
    patchParameters.appendChild (utilities::createRangedValueNode (velqo::curveStepEnabled, true), nullptr);
    patchParameters.appendChild (utilities::createRangedValueNode (velqo::curveGridRegular, true), nullptr);
    patchParameters.appendChild (utilities::createRangedValueNode (velqo::curveGridTriplet, false), nullptr);
    patchParameters.appendChild (utilities::createRangedValueNode (velqo::curveGridDotted, false), nullptr);
    patchParameters.appendChild (utilities::createRangedValueNode (velqo::pitchStepping, false), nullptr);
}

bool isLegacyCurveRelease (const juce::String& releaseText)
{
    const auto parsed = utilities::parseVersion (releaseText);
    return parsed.year <= 2022 && parsed.release <= 5;
}

float convertLegacyCurveValue (float curveValue, bool regular, bool triplet, bool dotted) noexcept
{
    const auto seconds = legacyCurveValueToSeconds (curveValue);

    if (! (regular || triplet || dotted))
        return static_cast<float> (roundToMicroseconds (seconds));

    // Exact comparison works because a curve value of 1 gives 39 / 39 x 5 without rounding. It has
    // to come before the search, which would otherwise pick a finite note.
    if (seconds == static_cast<double> (legacyMaxTime))
        return -static_cast<float> (utilities::infiniteNoteIndex);

    // Written as a negation so that NaN ends up here too, along with zero and negative times.
    if (! (seconds > 0.0))
        return 0.0f;

    // The order follows the note indices, which the search takes modulo 3: 0 is dotted, 1 regular,
    // 2 triplet.
    const bool enabled[] { dotted, regular, triplet };
    auto best = -1;
    auto bestDistance = 10.0 * static_cast<double> (legacyMaxTime);

    for (int candidate = 0; candidate < numLegacyCandidates; ++candidate)
    {
        if (! enabled[candidate % 3])
            continue;

        const auto length = utilities::getNoteSeconds (*utilities::findNoteValue (candidate), legacyTempo);
        const auto distance = std::abs (seconds - length);

        // Strictly less, so on a tie the lower index wins. With only the regular grid on, 0.683 s
        // lands on the quarter note, 0.6 s at tempo 100.
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    return best >= 0 ? noteIndexToStored (best) : static_cast<float> (seconds);
}

bool upgradeVismeranState (juce::ValueTree& patch, const juce::String& releaseText)
{
    const auto legacy = isLegacyCurveRelease (releaseText);

    if (legacy)
    {
        removeDoubledOff (patch.getChildWithName (velqo::parameters));
        mendLearnTexts (patch.getChildWithName (velqo::parameters));
    }

    // On failure the curves stay unconverted, but a legacy patch keeps the mends already made
    // above, so false doesn't mean an untouched patch.
    if (! utilities::upgradeState (patch, "Vismeran", releaseText))
        return false;

    if (legacy)
        convertLegacyCurves (patch.getChildWithName (velqo::parameters));

    return true;
}

// A lock on Algorithm also covers LushMode, whose live value is then copied over the incoming one.
void keepVismeranLiveSettings (const juce::ValueTree& liveParameters, juce::ValueTree& patch,
                               bool keepViewSettings, const std::vector<juce::var>& lockedIds)
{
    utilities::keepLiveSettingsInPatch (liveParameters, patch, keepViewSettings, lockedIds);

    const auto algorithmLocked = std::any_of (lockedIds.begin(), lockedIds.end(),
                                              [] (const juce::var& locked) { return locked.toString() == algorithmId; });
    if (! algorithmLocked)
        return;

    const auto live = liveParameters.getChildWithProperty (velqo::id, lushModeId);
    auto incoming = patch.getChildWithName (velqo::parameters).getChildWithProperty (velqo::id, lushModeId);

    // Unless both nodes are parameters and the live one has a value, the incoming setting stays as
    // it is.
    if (live.isValid() && incoming.isValid() && live.hasType (paramType) && incoming.hasType (paramType)
        && live.hasProperty (velqo::value))
        incoming.setProperty (velqo::value, live.getProperty (velqo::value), nullptr);
}
} // namespace velqo
