#pragma once

#include "core/transport/TempoSync.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace velqo::utilities
{
/** A tempo-synced note value of the curve grids: one of the first three
    tuplet types (Dotted, Regular, Triplet) of a division. */
struct NoteValue
{
    BPMType type = BPMType::Regular;
    BPMDivision division = BPMDivision::Quarter;

    friend constexpr bool operator== (NoteValue a, NoteValue b) noexcept
    {
        return a.type == b.type && a.division == b.division;
    }

    friend constexpr bool operator!= (NoteValue a, NoteValue b) noexcept { return ! (a == b); }
};

/** The note values a grid can hold: three types by nine divisions. */
inline constexpr int numNoteValues = 27;

/** The stored index that stands for an endless time (the top of a curve). */
inline constexpr int infiniteNoteIndex = 27;

/** The display names of every BPMType and then of every BPMDivision, the
    member names themselves. */
extern const std::array<const char*, numBPMTypes + numBPMDivisions> noteValueNames;

/** n = 3 x division + type: 0 is a dotted four bars, 26 a triplet sixty-fourth. [any thread] */
constexpr int getNoteIndex (NoteValue note) noexcept
{
    return 3 * static_cast<int> (note.division) + static_cast<int> (note.type);
}

/** The note value of an index, or nothing outside 0..26. [any thread] */
std::optional<NoteValue> findNoteValue (int index) noexcept;

/** The note value of an index.
    @throws std::runtime_error "Bad enum index" outside 0..26. [message thread] */
NoteValue getNoteValue (int index);

/** The length in seconds at a tempo: 60 / bpm x beats x type factor. A tempo
    that is not above 0 counts as 120 BPM, the transport's fallback. [any thread] */
double getNoteSeconds (NoteValue note, double bpm) noexcept;

/** "Dotted", "Regular" ... */
const char* getTypeName (BPMType type) noexcept;

/** "FourBars", "TwoBars" ... */
const char* getDivisionName (BPMDivision division) noexcept;

/** The type's name, a blank and the division's name, e.g. "Triplet Eighth". [message thread] */
juce::String getNoteValueName (NoteValue note);
} // namespace velqo::utilities
