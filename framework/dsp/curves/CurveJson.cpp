/*
 * Converts a curve to a string var with a flat JSON array of its coordinates, and back. Reading
 * checks the type, the text, the count and then each pair in turn; the first check that fails ends
 * the read with its message, so a partly filled curve is never returned.
 */
#include "dsp/curves/CurveJson.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <limits>

namespace velqo::utilities
{
namespace
{
const juce::String notAString { "varToCurve expects the juce::var to contain a string." };
const juce::String notAnArrayOfFloats { "varToCurve expects the juce::var to contain a string which is a json array of floats." };
const juce::String oddCount { "varToCurve expects an even number of points." };
const juce::String tooManyPoints { "varToCurve expects at most 256 points." };
const juce::String notFinite { "varToCurve expects finite float values." };
const juce::String notAscending { "varToCurve expects points in ascending x." };

/** A JSON float as a finite float; false for anything else (integers included). */
bool readFloat (const nlohmann::json& element, float& result, juce::String& error)
{
    // Each false return must set a message, because CurveResult treats an empty one as success.
    if (! element.is_number_float())
    {
        error = notAnArrayOfFloats;
        return false;
    }

    const auto value = static_cast<float> (element.get<double>());

    // Checked after the narrowing: 1e39 is finite as a double but infinite as a float.
    if (! std::isfinite (value))
    {
        error = notFinite;
        return false;
    }

    result = value;
    return true;
}
} // namespace

juce::var curveToVar (const Curve& curve)
{
    auto array = nlohmann::json::array();

    for (const auto& point : curve)
    {
        array.push_back (static_cast<double> (point.x));
        array.push_back (static_cast<double> (point.y));
    }

    return juce::String (array.dump());
}

CurveResult varToCurve (const juce::var& value)
{
    if (! value.isString())
        return CurveResult::fail (notAString);

    nlohmann::json json;

    try
    {
        json = nlohmann::json::parse (value.toString().toStdString());
    }
    catch (const std::exception& e)
    {
        return CurveResult::fail (juce::String (fmt::format ("Exception in varToCurve: {}", e.what())));
    }

    if (! json.is_array())
        return CurveResult::fail (notAnArrayOfFloats);

    // An even count also guarantees that json[i + 1] exists in the loop below.
    if (json.size() % 2 != 0)
        return CurveResult::fail (oddCount);

    // Counted in points, so 512 numbers pass and 514 do not.
    if (json.size() / 2 > maxCurvePoints)
        return CurveResult::fail (tooManyPoints);

    Curve curve;
    juce::String error;

    for (std::size_t i = 0; i < json.size(); i += 2)
    {
        juce::Point<float> point;

        if (! readFloat (json[i], point.x, error) || ! readFloat (json[i + 1], point.y, error))
            return CurveResult::fail (error);

        // Equal x is allowed, since two points at one x form a vertical jump.
        if (! curve.empty() && point.x < curve.back().x)
            return CurveResult::fail (notAscending);

        curve.push_back (point);
    }

    return CurveResult::ok (curve);
}
} // namespace velqo::utilities
