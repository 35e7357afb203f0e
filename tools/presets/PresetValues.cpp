/*
 * Reads the text of table entries into numbers, switches, curves, notes, rates and modulator
 * descriptions, and refuses text it can't take with the entry's line and key. The larger readers
 * are built from the smaller ones: a curve reads each point's x and height, and a modulator splits
 * its text first and then reads the route depths. A modulator's settings stay as text, to be read
 * later by whoever knows what each key means. The optional parsers return nothing instead of
 * throwing, so that a caller can try another form next.
 */
#include "presets/PresetValues.h"

#include "presets/PresetTable.h"

#include <cmath>

namespace velqo::presets
{
namespace
{
    // Indexed by `NoteValue::type`: dotted, regular, triplet.
    constexpr std::array<double, 3> typeFactors { 1.5, 1.0, 2.0 / 3.0 };
    // Lengths in quarter-note beats, indexed by `NoteValue::division`; a bar counts as four beats.
    constexpr std::array<double, 9> divisionBeats { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625 };
    // Must keep the order of `divisionBeats`, because a name's position here becomes the division.
    constexpr std::array<const char*, 9> divisionNames { "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };

    // Marked as never returning, so that the readers can end in it without a return value.
    [[noreturn]] void fail (const TableEntry& entry, const juce::String& message)
    {
        throw TableError (entry.line, entry.key + ": " + message);
    }

    /** The whole text as a number, or nothing. */
    std::optional<double> parsePlainNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        // The characters are checked first because the conversion below ignores trailing text and
        // would read "12dB" as 12. The last character must be a digit or a point, which refuses a
        // cut-off "1e".
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE")
            || ! (juce::CharacterFunctions::isDigit (trimmed.getLastCharacter()) || trimmed.endsWithChar ('.')))
            return std::nullopt;

        const auto number = trimmed.getDoubleValue();
        // A number too large for a double, such as "1e999", becomes infinite and is refused.
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }

    CurveHeight readHeight (const TableEntry& entry, const juce::String& text, bool timeUnits)
    {
        const auto trimmed = text.trim();

        if (! timeUnits)
        {
            // Without time units there are no words, notes or units, only a bare number; both ends
            // of the range are allowed.
            const auto fraction = parsePlainNumber (trimmed);
            if (! fraction.has_value() || *fraction < 0.0 || *fraction > 1.0)
                fail (entry, "a curve height is a number from 0 to 1, not \"" + trimmed + "\"");
            return { CurveHeight::Kind::fraction, *fraction, {} };
        }

        // The same result as "0 ms": dry has no kind of its own.
        if (trimmed.equalsIgnoreCase ("dry"))
            return { CurveHeight::Kind::seconds, 0.0, {} };

        if (trimmed.equalsIgnoreCase ("infinite"))
            return { CurveHeight::Kind::infinite, 0.0, {} };

        if (const auto note = parseNoteValue (trimmed))
            return { CurveHeight::Kind::note, 0.0, *note };

        // The space in each unit keeps "250 ms" from matching " s"; it becomes 250 x 0.001 = 0.25
        // seconds. A negative or unreadable number falls through to the error below.
        for (const auto& [unit, scale] : { std::pair { " ms", 0.001 }, std::pair { " s", 1.0 } })
            if (trimmed.endsWith (unit))
                if (const auto number = parsePlainNumber (trimmed.dropLastCharacters (juce::String (unit).length()));
                    number.has_value() && *number >= 0.0)
                    return { CurveHeight::Kind::seconds, *number * scale, {} };

        fail (entry, "a curve height is a time (\"250 ms\"), a note (\"1/8\"), \"dry\" or \"infinite\", not \"" + trimmed + "\"");
    }
} // namespace

//==============================================================================
double readNumber (const TableEntry& entry, const juce::String& text, const juce::String& unit)
{
    auto number = text.trim();

    // The unit may be left out: "7 Semi" and "7" both give 7. Any other unit stays in the text and
    // makes the number unreadable.
    if (unit.isNotEmpty() && number.endsWith (" " + unit))
        number = number.dropLastCharacters (unit.length() + 1);

    const auto parsed = parsePlainNumber (number);
    if (! parsed.has_value())
        fail (entry, "expected a number" + (unit.isNotEmpty() ? " in " + unit : juce::String()) + ", not \"" + text + "\"");

    return *parsed;
}

bool readSwitch (const TableEntry& entry, const juce::String& text)
{
    // Case matters, and "true" or "1" is refused.
    const auto trimmed = text.trim();
    if (trimmed == "on")
        return true;
    if (trimmed == "off")
        return false;
    fail (entry, "a switch is \"on\" or \"off\", not \"" + trimmed + "\"");
}

//==============================================================================
double readCurveX (const TableEntry& entry, const juce::String& text)
{
    const auto trimmed = text.trim();

    for (const auto& [unit, scale] : { std::pair { " kHz", 1000.0 }, std::pair { " Hz", 1.0 } })
    {
        if (! trimmed.endsWith (unit))
            continue;

        const auto frequency = parsePlainNumber (trimmed.dropLastCharacters (juce::String (unit).length()));
        // Checked in Hz before the logarithm, which keeps the result within 0..1.
        if (! frequency.has_value() || *frequency * scale < lowestCurveFrequency || *frequency * scale > highestCurveFrequency)
            fail (entry, "a frequency on the curve lies from 50 Hz to 20 kHz, not \"" + trimmed + "\"");

        // Equal ratios take equal distances: 1 kHz is 20 times the lowest frequency and the whole
        // axis spans 400 times, so log 20 / log 400 puts it at 0.5.
        return std::log (*frequency * scale / lowestCurveFrequency) / std::log (highestCurveFrequency / lowestCurveFrequency);
    }

    const auto fraction = parsePlainNumber (trimmed);
    if (! fraction.has_value() || *fraction < 0.0 || *fraction > 1.0)
        fail (entry, "a curve's x is a fraction from 0 to 1 or a frequency, not \"" + trimmed + "\"");

    return *fraction;
}

//==============================================================================
double NoteValue::getSeconds (double bpm) const noexcept
{
    // A dotted 1/8 at 120 bpm is 60 / 120 x 0.5 x 1.5 = 0.375 s. The tempo must be above zero, and
    // both indices must be in range because they aren't checked.
    return 60.0 / bpm * divisionBeats[static_cast<size_t> (division)] * typeFactors[static_cast<size_t> (type)];
}

std::optional<NoteValue> parseNoteValue (const juce::String& text)
{
    auto rest = text.trim().toLowerCase();
    auto type = 1;

    // The full word has to be tried before the letter: "1/8 triplet" also ends in "t", and cutting
    // only that would leave "1/8 triple", which is no note. Text without a suffix stays regular.
    for (const auto& [suffix, suffixType] : { std::pair { " triplet", 2 }, std::pair { "t", 2 }, std::pair { " dotted", 0 }, std::pair { ".", 0 } })
    {
        if (rest.endsWith (suffix))
        {
            rest = rest.dropLastCharacters (juce::String (suffix).length()).trim();
            type = suffixType;
            break;
        }
    }

    // The rest must equal a name exactly, so "2/8" gives nothing.
    for (size_t division = 0; division < divisionNames.size(); ++division)
        if (rest == divisionNames[division])
            return NoteValue { type, static_cast<int> (division) };

    return std::nullopt;
}

//==============================================================================
std::vector<CurvePoint> readCurve (const TableEntry& entry, const juce::String& text, bool timeUnits)
{
    const auto trimmed = text.trim();
    std::vector<CurvePoint> points;

    if (trimmed.startsWith ("flat "))
    {
        const auto height = readHeight (entry, trimmed.fromFirstOccurrenceOf ("flat ", false, false), timeUnits);
        // "flat 0.5" becomes the points (0, 0.5) and (1, 0.5).
        return { { 0.0, height }, { 1.0, height } };
    }

    auto position = 0;
    while (position < trimmed.length())
    {
        if (juce::CharacterFunctions::isWhitespace (trimmed[position]))
        {
            ++position;
            continue;
        }

        // The first ')' ends the point, as neither an x nor a height contains one. Anything but
        // white space between points is an error.
        const auto close = trimmed.indexOfChar (position, ')');
        if (trimmed[position] != '(' || close < 0)
            fail (entry, "a curve is \"flat <height>\" or points \"(x, height) (x, height) ...\"");

        const auto inside = trimmed.substring (position + 1, close);
        if (! inside.contains (","))
            fail (entry, "a point is \"(x, height)\", not \"(" + inside + ")\"");

        const auto x = readCurveX (entry, inside.upToFirstOccurrenceOf (",", false, false));
        const auto y = readHeight (entry, inside.fromFirstOccurrenceOf (",", false, false), timeUnits);

        // An equal x is allowed, so (0.5, 0) (0.5, 1) makes a vertical step.
        if (! points.empty() && x < points.back().x)
            fail (entry, "the points of a curve go from left to right");

        points.push_back ({ x, y });
        position = close + 1;
    }

    // Empty text arrives here with no points and is refused too.
    if (points.size() < 2)
        fail (entry, "a curve has at least two points");

    return points;
}

//==============================================================================
juce::StringArray splitOutsideParentheses (const juce::String& text)
{
    juce::StringArray parts;
    juce::String current;
    auto depth = 0;

    for (const auto character : text)
    {
        if (character == '(')
            ++depth;
        else if (character == ')')
            --depth;

        // "curve (0, 0) (1, 1), off" splits into "curve (0, 0) (1, 1)" and "off", because the
        // commas of the points lie at depth 1.
        if (character == ',' && depth == 0)
        {
            parts.add (current.trim());
            current.clear();
        }
        else
        {
            current += juce::String::charToString (character);
        }
    }

    // The last part is added even when empty, so there is at least one part. `readModulator`
    // relies on that when it takes the first as its head.
    parts.add (current.trim());
    return parts;
}

const ModulatorSpec::Setting* ModulatorSpec::find (const juce::String& key) const
{
    // The first setting of a key wins here, unlike `PresetRow::find`, where the last does.
    for (const auto& setting : settings)
        if (setting.key == key)
            return &setting;

    return nullptr;
}

ModulatorSpec readModulator (const TableEntry& entry)
{
    ModulatorSpec spec;
    // Without an arrow the whole value is the description and the routes are empty.
    const auto description = entry.value.upToFirstOccurrenceOf ("->", false, false).trim();
    const auto routes = entry.value.fromFirstOccurrenceOf ("->", false, false).trim();

    auto parts = splitOutsideParentheses (description);
    const auto head = parts[0];
    parts.remove (0);

    // The kind is the longest name the head starts with; an LFO may name its shape after it.
    auto kindLength = 0;
    // "Macro 2D" first matches "Macro", then the longer name, and ends as kind 12. A name must be
    // followed by a space or the end, so "LFOs" matches nothing.
    for (size_t kind = 0; kind < modulatorKindNames.size(); ++kind)
    {
        const juce::String name (modulatorKindNames[kind]);
        if (head.startsWithIgnoreCase (name) && name.length() > kindLength
            && (head.length() == name.length() || head[name.length()] == ' '))
        {
            spec.kind = static_cast<int> (kind);
            kindLength = name.length();
        }
    }

    if (kindLength == 0)
        fail (entry, "no modulator kind in \"" + head + "\"");

    if (const auto shapeText = head.substring (kindLength).trim(); shapeText.isNotEmpty())
    {
        // Only kind 0 takes a shape: "LFO Sine" gives shape 0, while extra words after another
        // kind are an error.
        spec.shape = findName (lfoShapeNames, shapeText);
        if (spec.kind != 0 || ! spec.shape.has_value())
            fail (entry, "\"" + shapeText + "\" is no LFO shape");
    }

    for (const auto& part : parts)
    {
        // Comes from a doubled comma or one left at the end.
        if (part.isEmpty())
            fail (entry, "an empty setting");

        if (part == "off")
        {
            spec.on = false;
            continue;
        }

        // The first space ends the key and the rest is the value: "rate 1/4 dotted" gives "rate"
        // and "1/4 dotted". A key alone gets "on", the word `readSwitch` accepts.
        const auto key = part.upToFirstOccurrenceOf (" ", false, false);
        const auto value = part.contains (" ") ? part.fromFirstOccurrenceOf (" ", false, false).trim() : juce::String ("on");

        // Two words of a key: "free rate".
        if (key == "free" && value.startsWith ("rate "))
            spec.settings.push_back ({ "free rate", value.fromFirstOccurrenceOf ("rate ", false, false).trim() });
        else
            spec.settings.push_back ({ key, value });
    }

    // Splitting empty text would give one empty part and fail as a route, so a modulator without
    // routes skips this.
    if (routes.isNotEmpty())
    {
        for (const auto& route : splitOutsideParentheses (routes))
        {
            const auto target = route.upToFirstOccurrenceOf (" ", false, false);
            // No unit is allowed here. A target without a depth leaves empty text, which
            // `readNumber` refuses.
            const auto depth = readNumber (entry, route.fromFirstOccurrenceOf (" ", false, false), {});

            if (target.isEmpty() || depth < -1.0 || depth > 1.0)
                fail (entry, "a route is \"<parameter id> <depth -1..1>\", not \"" + route + "\"");

            spec.routes.push_back ({ target, depth });
        }
    }

    return spec;
}

std::optional<int> parseModulatorKey (const juce::String& key)
{
    if (! key.startsWith ("modulator "))
        return std::nullopt;

    const auto number = key.fromFirstOccurrenceOf ("modulator ", false, false).trim();
    // Other text after the word gives nothing, not an error. The number's range isn't checked:
    // "modulator 0" gives 0.
    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
        return std::nullopt;

    return number.getIntValue();
}

ModulatorRate readRate (const TableEntry& entry, const juce::String& text)
{
    // Notes are tried first; in the result, a set `note` means synced and `hertz` is then unused.
    if (const auto note = parseNoteValue (text))
        return { note, 0.0 };

    const auto hertz = readNumber (entry, text, "Hz");
    // `readNumber` accepts a bare number, so the unit is checked again: "0.5 Hz" passes, "0.5"
    // doesn't. Zero and negative rates are refused.
    if (! text.trim().endsWith (" Hz") || hertz <= 0.0)
        fail (entry, "a rate is a note (\"1/4\") or a frequency (\"0.5 Hz\"), not \"" + text + "\"");

    return { std::nullopt, hertz };
}
} // namespace velqo::presets
