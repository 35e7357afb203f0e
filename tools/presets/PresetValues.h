#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

/** The values of a preset table's settings, read from the units a user sees.
    Every reader throws TableError with the entry's line for text it can't
    read. Nothing here knows a product: the generator and the host tests read
    the same table the same way. */
namespace velqo::presets
{
struct TableEntry;

/** A number, optionally followed by a unit that must be `unit` ("dB",
    "Semi", "Hz", "ms"); an empty `unit` allows none. */
double readNumber (const TableEntry& entry, const juce::String& text, const juce::String& unit);

/** "on" or "off". */
bool readSwitch (const TableEntry& entry, const juce::String& text);

//==============================================================================
/** The frequency axis of the curves, 50 Hz to 20 kHz on a logarithmic scale. */
inline constexpr double lowestCurveFrequency = 50.0;
inline constexpr double highestCurveFrequency = 20000.0;

/** A point's place on the axis: a fraction 0..1, or a frequency ("1.2 kHz",
    "300 Hz") within the axis. */
double readCurveX (const TableEntry& entry, const juce::String& text);

//==============================================================================
/** A tempo note of the curve grids: type 0 dotted, 1 regular, 2 triplet, of
    a division 0 (four bars) .. 8 (a sixty-fourth). */
struct NoteValue
{
    int type = 1;
    int division = 4;

    /** 3 x division + type, 0 .. 26. */
    int getIndex() const noexcept { return 3 * division + type; }
    /** The length at a tempo, in seconds. */
    double getSeconds (double bpm) const noexcept;

    bool operator== (const NoteValue& other) const noexcept { return type == other.type && division == other.division; }
};

/** "1/8", "1/8 triplet", "1/8T", "1/4 dotted", "1/4.", "1 bar", "2 bars",
    "4 bars": every note value of the grids. Nothing for other text. */
std::optional<NoteValue> parseNoteValue (const juce::String& text);

//==============================================================================
/** The height of a curve point. The fraction products (Tarnelo, Ferrusk)
    give the curve's own 0..1; the time products (Vismeran, Quillot) a time,
    a note, "dry" (0 s) or, where the product has it, "infinite". */
struct CurveHeight
{
    enum class Kind
    {
        fraction,
        seconds,
        note,
        infinite
    };

    Kind kind = Kind::fraction;
    double value = 0.0;   ///< the fraction, or the seconds
    NoteValue note {};
};

struct CurvePoint
{
    double x = 0.0;
    CurveHeight y;
};

/** Points "(x, y) (x, y) ...", or "flat <y>" for the two ends at one height.
    With `timeUnits` a height is "250 ms", "1.5 s", a note, "dry" or
    "infinite"; otherwise a fraction 0..1. x must not decrease. */
std::vector<CurvePoint> readCurve (const TableEntry& entry, const juce::String& text, bool timeUnits);

//==============================================================================
/** One modulator: "<kind> [<shape>], <setting>, ... -> <target> <depth>, ...".
    A setting is a key and its value ("rate 1/4", "attack 0.2", "curve (0, 0)
    (1, 1)"), or a key alone for a switch turned on ("unipolar"), or "off"
    for a modulator left switched off. */
struct ModulatorSpec
{
    struct Setting
    {
        juce::String key;
        juce::String value;
    };

    struct Route
    {
        juce::String target;   ///< a parameter id
        double depth = 0.0;    ///< -1..1
    };

    int kind = 0;                  ///< index into modulatorKindNames
    std::optional<int> shape;      ///< LFO shape, index into lfoShapeNames
    bool on = true;
    std::vector<Setting> settings;
    std::vector<Route> routes;

    /** The setting of that key, if given. */
    const Setting* find (const juce::String& key) const;
};

ModulatorSpec readModulator (const TableEntry& entry);

/** "modulator 3" -> 3; nothing for other keys. */
std::optional<int> parseModulatorKey (const juce::String& key);

/** A setting's rate: a note (tempo-synced) or a free rate in Hz. */
struct ModulatorRate
{
    std::optional<NoteValue> note;
    double hertz = 0.0;
};

ModulatorRate readRate (const TableEntry& entry, const juce::String& text);

//==============================================================================
// The names a table uses for the modulation system's enumerations, in their
// stored order (the framework's display names; a unit test keeps them equal).

inline constexpr std::array<const char*, 13> modulatorKindNames {
    "LFO", "Custom LFO", "Random", "Macro", "Camera", "Amp Follower", "Pitch Follower",
    "Spectral Brightness", "Spectral Centroid", "Spectral Flatness", "Spectral Flux",
    "Zero Crossing", "Macro 2D"
};

inline constexpr std::array<const char*, 8> lfoShapeNames {
    "Sine", "Cosine", "Triangle", "Square", "Saw", "Ramp", "Spike", "Round"
};

inline constexpr std::array<const char*, 4> randomDistributionNames {
    "Uniform", "Normal", "Random Walk", "Random Oscillator"
};

inline constexpr std::array<const char*, 4> followerSourceNames {
    "Input", "SideChainA", "SideChainB", "Output"
};

/** The index of a name in one of the tables above (case ignored), or nothing. */
template <size_t size>
std::optional<int> findName (const std::array<const char*, size>& names, const juce::String& text)
{
    for (size_t i = 0; i < size; ++i)
        if (text.equalsIgnoreCase (names[i]))
            return static_cast<int> (i);

    return std::nullopt;
}

/** Splits at the commas that are not inside parentheses; each part trimmed. */
juce::StringArray splitOutsideParentheses (const juce::String& text);
} // namespace velqo::presets
