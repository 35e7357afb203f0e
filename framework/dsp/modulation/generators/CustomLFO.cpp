#include "dsp/modulation/generators/CustomLFO.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/ModulationState.h"

#include <exception>

namespace velqo::dsp::modulation
{
CustomLFO::CustomLFO (juce::ValueTree& modulatorTree)
    : Generator (modulatorTree),
      curveAttachment (velqo::utilities::getPropertyAsValue (getSettingElement (modulatorTree, velqo::customLFOCurve),
                                                             velqo::curve, nullptr)),
      curveExchange (getDefaultCustomLFOCurve())
{
    curveAttachment.callback = [this] (const juce::var& curveText) { curveTextChanged (curveText); };
    curveTextChanged (curveAttachment.getValue());
}

CustomLFO::~CustomLFO() = default;

void CustomLFO::curveTextChanged (const juce::var& curveText)
{
    // Runs inside the host's message loop: a text that cannot be read (a
    // damaged preset) keeps the last valid curve and must not end the program.
    try
    {
        const auto result = velqo::utilities::varToCurve (curveText);

        // A text that is no curve keeps the last good one.
        if (result.wasOk())
            curveExchange.push (result.getCurve());
    }
    catch (...)
    {
    }
}

float CustomLFO::outputAt (const velqo::utilities::Curve& curve, float phase) noexcept
{
    if (curve.empty())
        return 0.0f;

    auto y = curve.back().y;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto& right = curve[i];

        if (right.x > phase)
        {
            if (i == 0)
            {
                y = right.y;
            }
            else
            {
                // right.x > phase >= left.x, so the width is above 0.
                const auto& left = curve[i - 1];
                y = left.y + (right.y - left.y) / (right.x - left.x) * (phase - left.x);
            }

            break;
        }
    }

    return juce::jlimit (-1.0f, 1.0f, 2.0f * y - 1.0f);
}

void CustomLFO::process (const velqo::utilities::TransportState& transport, const AnalysisFrame&)
{
    advance (transport);
    const auto p = static_cast<float> (getPhase());

    // Leaves the working curve alone when nothing new was handed over.
    curveExchange.tryPull (workingCurve);

    setOutput (firstOutput, outputAt (workingCurve, p));
}
} // namespace velqo::dsp::modulation
