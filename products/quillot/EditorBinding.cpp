/*
 * Connects the processor's delay curves to its editor. Stored values become curve values for
 * display and edited curve values become seconds or negated note indices, both by way of the
 * current tempo and the granted maximum delay. Grid building, storing and the point text share the
 * member editorGrid, which is rebuilt before it is searched for a note. createEditor hands the
 * editor its state nodes and callbacks that lead back into this processor.
 */
#include "PluginProcessor.h"

#include "editor/Editor.h"

#include "common/ProductEditor.h"
#include "common/tempo/NoteValue.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "core/tables/NoteTable.h"
#include "dsp/curves/CurveOperations.h"
#include "editor/VELQOAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

using velqo::dsp::fd::fx::curveValueToDelayTime;
using velqo::dsp::fd::fx::roundToMicroseconds;

float VELQOAudioProcessor::storedToCurveValue (float storedValue) noexcept
{
    return velqo::storedToDelayCurveValue (storedValue, velqo::utilities::getTempoOffAudioThread (getTransportState()),
                                           getMaxDelayTime());
}

float VELQOAudioProcessor::curveValueToStored (float curveValue, bool regular, bool triplet, bool dotted) noexcept
{
    const auto maxDelay = getMaxDelayTime();
    // A maximum of 0, as after a memory release, gives no time to derive, so the point is stored
    // as 0 s.
    if (! (maxDelay > 0.0f))
        return 0.0f;

    const auto seconds = curveValueToDelayTime (curveValue, maxDelay);

    if (regular || triplet || dotted)
    {
        velqo::utilities::CurveGrid lengths;
        // The lengths are thrown away: the call is made for editorGrid, which nearestEntry
        // searches below. makeGridValues rebuilds the same grid, so the two must not run at once.
        editorGrid.build (velqo::utilities::getTempoOffAudioThread (getTransportState()), lengths, regular, triplet, dotted,
                          static_cast<double> (maxDelay), true);

        if (const auto note = editorGrid.nearestEntry (static_cast<double> (seconds)))
        {
            // -0 would not survive every reader of the text: index 0 goes as -0.5.
            const auto index = velqo::utilities::getNoteIndex (*note);
            return index == 0 ? -0.5f : -static_cast<float> (index);
        }
    }

    // Also reached when a note type is on but the grid has no entry to offer.
    return roundToMicroseconds (seconds);
}

double VELQOAudioProcessor::getMinimumDelaySeconds() const noexcept
{
    // Both figures are in milliseconds; callers compare the result with lengths in seconds.
    return (isZeroLatency() ? getLatencyMs() : getHopMs()) / 1000.0;
}

void VELQOAudioProcessor::makeGridValues (CurveGrid& list, bool regular, bool triplet, bool dotted) noexcept
{
    const auto maxDelay = getMaxDelayTime();
    // build fills the list with lengths in seconds, and makeNoteGridValues then turns that same
    // list into curve values, so the order cannot change.
    editorGrid.build (velqo::utilities::getTempoOffAudioThread (getTransportState()), list, regular, triplet, dotted,
                      static_cast<double> (maxDelay), true);
    velqo::makeNoteGridValues (list, maxDelay, getMinimumDelaySeconds());
}

void VELQOAudioProcessor::formatCurvePointText (juce::Point<float> point, float& value, juce::String& text)
{
    // The axis is exponential: x = 0 is 50 Hz and x = 0.5 is 50 x 20 = 1000 Hz. From 1 on the
    // frequency is pinned to 20000 Hz.
    const auto frequency = point.x < 1.0f ? 50.0f * std::pow (400.0f, point.x) : 20000.0f;
    const auto firstLine = juce::String (frequency, 1) + " Hz " + velqo::utilities::findNearestNote (frequency).first;
    const auto maxDelay = getMaxDelayTime();
    // Read once, so the type bits tested below belong to the same moment even if a switch changes
    // meanwhile.
    const auto types = gridTypes.load();
    juce::String secondLine ("Dry");

    if (types == 0)
    {
        const auto ms = 1000.0f * roundToMicroseconds (curveValueToDelayTime (point.y, maxDelay));
        const auto minimumMs = isZeroLatency() ? getLatencyMs() : getHopMs();
        // A time below the minimum becomes 0 and leaves the text at Dry: with a minimum of 10 ms,
        // 8 ms reads Dry and 12 ms reads 12.0 ms.
        value = ms < minimumMs ? 0.0f : ms;
        if (value > 0.0f)
            secondLine = juce::String (value, 1) + " ms";
    }
    else
    {
        CurveGrid values;
        // This also rebuilds editorGrid for the current tempo, which the nearestEntry call below
        // needs to find the note.
        makeGridValues (values, (types & gridRegularBit) != 0, (types & gridTripletBit) != 0, (types & gridDottedBit) != 0);

        auto y = point.y;
        if (! values.empty())
            y = velqo::utilities::findNearestValue (y, values);

        value = roundToMicroseconds (curveValueToDelayTime (y, maxDelay));
        if (const auto note = editorGrid.nearestEntry (static_cast<double> (value)))
            secondLine = velqo::utilities::getNoteValueName (*note);
    }

    text = firstLine + "\n" + secondLine;
}

//==============================================================================
juce::AudioProcessorEditor* VELQOAudioProcessor::createEditor()
{
    using velqo::Editor;

    auto parameters = getAudioParameterValueTree().getState();
    const auto node = [&parameters] (const juce::Identifier& type) { return parameters.getChildWithName (type); };
    auto configurationTree = velqo::utilities::getPluginConfiguration (getStateTree());
    auto& routing = getParameterManager();
    auto* padX = routing.getParameter (static_cast<int> (velqo::CurveBoard_Position_X));
    auto* padY = routing.getParameter (static_cast<int> (velqo::CurveBoard_Position_Y));
    // The position includes modulation and is clamped after the sum: 0.9 with an offset of 0.3
    // gives 1. The parameters are captured as raw pointers and must outlive the content.
    const auto padPoint = [padX, padY] {
        return juce::Point<float> { std::clamp (padX->getCurrentValue() + padX->getModulationOffset(), 0.0f, 1.0f),
                                    std::clamp (padY->getCurrentValue() + padY->getModulationOffset(), 0.0f, 1.0f) };
    };

    // Several callbacks capture this, so the content must not call them once the processor is
    // gone.
    auto content = std::make_shared<Editor> (
        true, getOrCreateStateChild (velqo::curveBoard), node (velqo::curveStepEnabled), node (velqo::curveGridRegular),
        node (velqo::curveGridTriplet), node (velqo::curveGridDotted), node (velqo::zeroLatencyMode),
        configurationTree.getPropertyAsValue (velqo::mixLock, nullptr), configurationTree.getPropertyAsValue (velqo::maxDelayTime, nullptr),
        // The processor reads the stored curves from the state tree itself:
        // the audio side stays the only writer of the curve bank.
        [] (std::size_t, const Curve&) {},
        [this, padPoint] (Curve& curve, juce::Point<float>& point) {
            // The result of tryPull is not looked at; the pad point is refreshed either way.
            curves->getBank().getDisplayCurve().tryPull (curve);
            point = padPoint();
        },
        [this, padPoint] (Curve& curve, juce::Point<float>& point) {
            curves->getBank().getDisplaySpread().tryPull (curve);
            point = padPoint();
        },
        [this] (CurveGrid& list, bool regular, bool triplet, bool dotted) { makeGridValues (list, regular, triplet, dotted); },
        // The note-type switches reach the audio side through the state tree.
        [] (bool, const CurveGrid*) {}, [this] { return consumeCurvesChanged(); }, *this);

    // The menu callbacks hold the content weakly, so they do not prolong its life; once it is
    // gone, lock gives null and the menu item does nothing.
    std::weak_ptr<Editor> weakContent = content;
    return velqo::products::makeProductEditor (*this, content, [weakContent] (juce::PopupMenu& menu) {
        menu.addItem ("Max Delay Time", true, false, [weakContent] {
            if (auto shown = weakContent.lock())
                shown->showMaxDelayDialog();
        });
    });
}
