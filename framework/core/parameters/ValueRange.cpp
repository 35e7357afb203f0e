/*
 * Describes a parameter's real domain and derives from it the step count, the discrete and boolean
 * flags, the decimal places and the text conversions. A range is built either from explicit
 * arguments or from a state element, and both constructors finish with the same two derivation
 * steps. The default is held normalised, while start, end and interval stay in range units.
 */
#include "core/parameters/ValueRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velqo::utilities
{
namespace
{
    juce::String cutToLength (juce::String text, int maximumLength)
    {
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    juce::NormalisableRange<float> readRange (const juce::ValueTree& element)
    {
        const auto start = static_cast<float> (element.getProperty ("start", 0.0));
        const auto end = static_cast<float> (element.getProperty ("end", 0.0));
        // A missing interval reads as 0, which means continuous.
        const auto interval = element.hasProperty ("interval") ? static_cast<float> (element.getProperty ("interval"))
                                                               : 0.0f;
        return { start, end, interval, 1.0f, false };
    }

    int numStepsForRange (const juce::NormalisableRange<float>& r) noexcept
    {
        if (r.interval == 0.0f)
            return std::numeric_limits<int>::max();

        // Both ends count: 1..15 gives 14 + 1 = 15. Taking the larger end keeps a reversed range
        // at 1 instead of a negative count.
        if (r.interval == 1.0f)
            return juce::roundToInt (std::max (r.end, r.start) - r.start) + 1;

        return juce::roundToInt ((r.end - r.start) / r.interval);
    }

    int decimalPlacesForInterval (float interval) noexcept
    {
        // Tested first, because 0 would otherwise pass the whole-number test below and a
        // continuous range would show no decimals.
        if (interval == 0.0f)
            return 2;

        if (std::abs (interval - std::floor (interval)) == 0.0f)
            return 0;

        // Works on hundredths and drops trailing zeros: 0.25 gives 25 and keeps 2 places, 0.5
        // gives 50, then 5, and 1 place. Rounding absorbs the float error of the multiplication.
        auto v = std::abs (juce::roundToInt (interval * 100.0f));
        auto places = 2;

        while (places > 0 && v % 10 == 0)
        {
            --places;
            v /= 10;
        }

        return places;
    }
} // namespace

// The default comes in range units and is normalised here: 7 in a linear 1..15 becomes 3/7.
ValueRange::ValueRange (float defaultValueInRange,
                        juce::String nameToUse,
                        juce::String labelToUse,
                        juce::NormalisableRange<float> rangeToUse,
                        juce::StringArray choiceTexts)
    : range (std::move (rangeToUse)),
      defaultValue (range.convertTo0to1 (defaultValueInRange)),
      name (std::move (nameToUse)),
      label (std::move (labelToUse)),
      choices (std::move (choiceTexts))
{
    deriveStepsAndFlags();
    init();
}

// Here defaultValue is already normalised in the element, so it is taken as it is. No choices are
// read, so the text is numeric.
ValueRange::ValueRange (const juce::ValueTree& element)
    : range (readRange (element)),
      defaultValue (static_cast<float> (element.getProperty ("defaultValue", 0.0))),
      name (element.getProperty ("name").toString()),
      label (element.getProperty ("label").toString()),
      endless (static_cast<bool> (element.getProperty ("endless", false)))
{
    deriveStepsAndFlags();
    init();
}

void ValueRange::deriveStepsAndFlags() noexcept
{
    numSteps = numStepsForRange (range);
    // Only a step of exactly 1 counts as discrete; a step of 0.5 or 2 does not. A 1..2 range is
    // discrete but not boolean.
    discrete = range.interval == 1.0f;
    boolean = discrete && range.start == 0.0f && range.end == 1.0f;
}

void ValueRange::init()
{
    // Must be set before the numeric text function below copies it.
    decimalPlaces = decimalPlacesForInterval (range.interval);

    // The functions hold copies, so that a copied range stays self-contained.
    if (choices.isEmpty())
    {
        stringFromValueFunction = [r = range, places = decimalPlaces] (float normalised, int maximumLength)
        {
            return cutToLength (juce::String (r.convertFrom0to1 (normalised), places), maximumLength);
        };
    }
    else
    {
        stringFromValueFunction = [r = range, texts = choices] (float normalised, int maximumLength)
        {
            // The range value itself is the index, with no offset for start: over a linear 0..3,
            // 0.5 gives 1.5 and picks the text at index 1.
            const auto x = r.convertFrom0to1 (normalised);

            // The index is x truncated toward zero; written so that NaN falls outside too.
            if (! (x > -1.0f && x < static_cast<float> (texts.size())))
                return cutToLength ("ERROR", maximumLength);

            return cutToLength (texts[static_cast<int> (x)], maximumLength);
        };
    }

    valueFromStringFunction = [r = range] (const juce::String& text)
    {
        // Returns range units, although the text functions above take a normalised value. Text
        // without a number parses as 0 and is then snapped into the range, so a 1..15 range yields
        // 1.
        return r.snapToLegalValue (static_cast<float> (text.getDoubleValue()));
    };
}
} // namespace velqo::utilities
