/*
 * Turns a slot's JSON texts into routing matrices and short float lists, and works out the new
 * texts when a route or a hold changes. Every text goes through parse, which measures its nesting
 * before the JSON library sees it. Readers then pick out the elements that have the right type and
 * range, while writers edit the parsed array and print it again with toText. No state is kept
 * between calls, and an empty optional tells the caller to leave things as they are.
 */
#include "dsp/modulation/slot/SlotText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

namespace velqo::dsp::modulation
{
namespace
{
    using Json = nlohmann::json;

    // Far deeper than anything we write ([[r, d, c]] is two levels). Writing
    // a parsed text back recurses once per level, so a hostile text nested
    // thousands deep must never be parsed in the first place.
    constexpr int maxNesting = 16;

    // Counts open brackets in one pass, without recursion. Brackets inside strings must not count,
    // hence the tracking of quotes and backslashes: ["[[["] has depth 1. Unmatched brackets are
    // left for the parser to reject. Sixteen open levels pass; the seventeenth ends the scan.
    bool nestsTooDeeply (const std::string& text) noexcept
    {
        int depth = 0;
        bool inString = false;
        bool escaped = false;

        for (const auto character : text)
        {
            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (character == '\\')
                    escaped = true;
                else if (character == '"')
                    inString = false;

                continue;
            }

            if (character == '"')
                inString = true;
            else if (character == '[' || character == '{')
            {
                if (++depth > maxNesting)
                    return true;
            }
            else if (character == ']' || character == '}')
                --depth;
        }

        return false;
    }

    /** The text as JSON, or nothing when it is not JSON. Never throws. */
    std::optional<Json> parse (const juce::var& text)
    {
        try
        {
            const auto utf8 = text.toString().toStdString();

            if (nestsTooDeeply (utf8))
                return std::nullopt;

            // With the last argument false, a syntax error comes back as a discarded value instead
            // of an exception.
            auto json = Json::parse (utf8, nullptr, false);

            if (json.is_discarded())
                return std::nullopt;

            return json;
        }
        catch (const std::exception&)
        {
            return std::nullopt;
        }
    }

    juce::String toText (const Json& json)
    {
        // Strings of outside text may hold broken UTF-8: replace, don't throw.
        return juce::String::fromUTF8 (json.dump (-1, ' ', false, Json::error_handler_t::replace).c_str());
    }

    /** A non-negative JSON integer; nothing for floats, negatives and the rest. */
    std::optional<std::uint64_t> readIndex (const Json& element)
    {
        if (element.is_number_unsigned())
            return element.get<std::uint64_t>();

        if (element.is_number_integer())
        {
            // The parser stores numbers without a minus sign as unsigned, so those with one arrive
            // here: -0 gives 0, -1 gives nothing.
            const auto signedValue = element.get<std::int64_t>();

            if (signedValue >= 0)
                return static_cast<std::uint64_t> (signedValue);
        }

        return std::nullopt;
    }

    /** A JSON float literal that is finite as a float. */
    std::optional<float> readFloat (const Json& element)
    {
        if (! element.is_number_float())
            return std::nullopt;

        const auto value = static_cast<float> (element.get<double>());

        // Checked after narrowing, because 1e39 is finite as a double but not as a float.
        if (! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    // Looser than readIndex: 3.0 equals row 3 here, so setRouteInText can replace an element that
    // routesFromText skips.
    bool equalsNumber (const Json& element, double number)
    {
        return element.is_number() && element.get<double>() == number;
    }

    template <typename List>
    std::optional<List> floatListFromText (const juce::var& text)
    {
        const auto json = parse (text);

        if (! json.has_value())
            return std::nullopt;

        List list;

        if (! json->is_array())
            return list;

        for (const auto& element : *json)
        {
            if (list.full())
                break;

            // A skipped element takes up no capacity: [1, 0.5] read into a one-value list gives
            // 0.5.
            if (const auto value = readFloat (element))
                list.push_back (*value);
        }

        return list;
    }
} // namespace

std::optional<RoutingMatrix> routesFromText (const juce::var& text, std::size_t numRows)
{
    const auto json = parse (text);

    if (! json.has_value())
        return std::nullopt;

    RoutingMatrix routes (numRows);

    if (! json->is_array())
        return routes;

    for (const auto& element : *json)
    {
        if (! element.is_array() || element.size() != 3)
            continue;

        const auto row = readIndex (element[0]);
        const auto depth = readFloat (element[1]);
        const auto output = readIndex (element[2]);

        if (! row.has_value() || ! depth.has_value() || ! output.has_value())
            continue;

        // Must come before at, which checks nothing. Comparing in 64 bits before the cast keeps a
        // huge row from wrapping into range.
        if (*row >= numRows || *output >= RoutingMatrix::numColumns)
            continue;

        routes.at (static_cast<std::size_t> (*row), static_cast<std::size_t> (*output)) = { true, *depth };
    }

    return routes;
}

// Setting row 3, output 0 to 0.75 in [[3,0.5,0],[12,-0.25,1]] gives [[12,-0.25,1],[3,0.75,0]].
// Elements that don't match are carried over, even those routesFromText would skip.
std::optional<juce::String> setRouteInText (const juce::var& text, std::size_t row, bool enabled, float depth, int output)
{
    auto json = parse (text);

    if (! json.has_value() || ! json->is_array())
        return std::nullopt;

    try
    {
        auto found = json->end();

        for (auto element = json->begin(); element != json->end(); ++element)
        {
            if (element->is_array() && element->size() >= 3
                && equalsNumber ((*element)[0], static_cast<double> (row))
                && equalsNumber ((*element)[2], static_cast<double> (output)))
            {
                found = element;
                break;
            }
        }

        // Taken before the erase, which invalidates the iterator.
        const auto wasListed = found != json->end();

        if (wasListed)
            json->erase (found);

        // The depth goes in as a double so that a whole number prints as 1.0; readFloat would skip
        // a plain 1.
        if (enabled)
            json->push_back (Json::array ({ Json (static_cast<std::uint64_t> (row)), Json (static_cast<double> (depth)), Json (output) }));
        else if (! wasListed)
            return std::nullopt;

        return toText (*json);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<HeldOutputs> heldOutputsFromText (const juce::var& text)
{
    return floatListFromText<HeldOutputs> (text);
}

std::optional<HeldPreRange> heldPreRangeFromText (const juce::var& text)
{
    return floatListFromText<HeldPreRange> (text);
}

std::optional<std::pair<juce::String, juce::String>> heldTextsAfterHold (const juce::var& outputsText,
                                                                        const juce::var& preRangeText,
                                                                        bool holding,
                                                                        const HeldOutputs& sampledOutputs,
                                                                        float sampledPreRange)
{
    const auto outputs = parse (outputsText);

    if (! outputs.has_value() || ! outputs->is_array())
        return std::nullopt;

    // Comes after the check of the outputs text, so ending a hold doesn't overwrite a text that is
    // not an array. The pre-range text plays no part here.
    if (! holding)
        return std::make_pair (juce::String ("[]"), juce::String ("[]"));

    auto preRange = parse (preRangeText);

    if (! preRange.has_value() || ! preRange->is_array())
        preRange = Json::array();

    // Outputs already held win over the new samples: with [0.25] stored, a second hold that
    // samples 0.9 still returns [0.25].
    if (! outputs->empty())
        return std::make_pair (toText (*outputs), toText (*preRange));

    try
    {
        auto sampled = Json::array();

        // Widening to double is exact, so the printed number reads back as the same float: 0.1f is
        // written as 0.10000000149011612.
        for (const auto value : sampledOutputs)
            sampled.push_back (static_cast<double> (value));

        preRange->push_back (static_cast<double> (sampledPreRange));
        return std::make_pair (toText (sampled), toText (*preRange));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}
} // namespace velqo::dsp::modulation
