/*
 * Maps note indices to type and division pairs and turns those into seconds or display text;
 * findNoteValue does the range check for both index lookups, and unusable tempos fall back to 120
 * BPM.
 */
#include "common/tempo/NoteValue.h"

#include <cmath>
#include <stdexcept>

namespace velqo::utilities
{
const std::array<const char*, numBPMTypes + numBPMDivisions> noteValueNames {
    "Dotted", "Regular", "Triplet", "FiveTuplet", "SevenTuplet", "NineTuplet", "ElevenTuplet",
    "FourBars", "TwoBars", "OneBar", "Half", "Quarter", "Eighth", "Sixteenth", "ThirtySecond", "SixtyFourth"
};

std::optional<NoteValue> findNoteValue (int index) noexcept
{
    if (index < 0 || index >= numNoteValues)
        return std::nullopt;

    // Undoes n = 3 x division + type: 13 gives 13 % 3 = 1, Regular, and 13 / 3 = 4, Quarter.
    return NoteValue { static_cast<BPMType> (index % 3), static_cast<BPMDivision> (index / 3) };
}

NoteValue getNoteValue (int index)
{
    if (const auto note = findNoteValue (index))
        return *note;

    throw std::runtime_error ("Bad enum index");
}

double getNoteSeconds (NoteValue note, double bpm) noexcept
{
    const auto tempo = bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0;
    return 60.0 / tempo * getBPMDivisionFactor (note.division) * getBPMTypeFactor (note.type);
}

const char* getTypeName (BPMType type) noexcept
{
    const auto index = juce::jlimit (0, numBPMTypes - 1, static_cast<int> (type));
    return noteValueNames[static_cast<size_t> (index)];
}

const char* getDivisionName (BPMDivision division) noexcept
{
    const auto index = juce::jlimit (0, numBPMDivisions - 1, static_cast<int> (division));
    // Division names follow the types in the shared table, hence the offset; the clamp maps an
    // out-of-range value to the first or last division.
    return noteValueNames[static_cast<size_t> (numBPMTypes + index)];
}

juce::String getNoteValueName (NoteValue note)
{
    return juce::String (getTypeName (note.type)) + " " + getDivisionName (note.division);
}
} // namespace velqo::utilities
