#pragma once

#include "common/tempo/NoteValue.h"
#include "core/transport/TransportState.h"
#include "dsp/curves/Curve.h"

#include <array>
#include <optional>
#include <type_traits>

namespace velqo::utilities
{
/** The lengths of the note values that fit within a time limit at one tempo,
    for the curve grids that tie times to the host tempo.

    A plain value: it never allocates and is trivially copyable, so it can be
    copied or handed over through a LockFreeExchange. It holds no lock, so
    each thread that builds or reads a grid keeps its own: the audio thread one
    (preparation and tempo changes), the message thread another (the editor's
    grid and the point texts). */
class TempoGrid
{
public:
    /** A note value and its length at the tempo of the build. */
    struct Entry
    {
        NoteValue note;
        double seconds = 0.0;
    };

    static constexpr int maxEntries = numNoteValues;

    /** Rebuilds the grid when `force` is set or when the tempo, the limit or a
        flag differs from the last build: for each division from SixtyFourth up
        to FourBars, the Triplet, Regular and Dotted lengths of the types that
        are on, each only when `limit` is negative or the length is at most the
        limit. `out` always receives 0 and then every length in grid order.
        A tempo that is not above 0 counts as 120 BPM. Returns true when the
        grid was rebuilt. [the thread that owns the grid] */
    bool build (double bpm, CurveGrid& out, bool regular, bool triplet, bool dotted, double limit, bool force) noexcept;

    /** The same at the tracker's effective tempo (the host's, else the
        fallback). [audio thread] */
    bool build (const TransportState& transport, CurveGrid& out, bool regular, bool triplet, bool dotted,
                double limit, bool force) noexcept;

    /** The note value whose length is closest to `seconds` (the earlier entry
        on equal distance); nothing for a time not above 0 or an empty grid. */
    std::optional<NoteValue> nearestEntry (double seconds) const noexcept;

    int size() const noexcept { return numEntries; }
    bool empty() const noexcept { return numEntries == 0; }
    const Entry& operator[] (int index) const noexcept { return entries[static_cast<size_t> (index)]; }

    /** The tempo of the last build; 0 before the first. */
    double getTempo() const noexcept { return key.bpm; }

    /** Built, at another tempo than the tracker's effective one: curves
        snapped to this grid are due to move to the new one. This also catches
        the host's first tempo, which the tracker's change listener does not
        report (there was no tempo before it), so a grid built at preparation
        from the fallback tempo follows the host from the first block on.
        [audio thread] */
    bool isBehind (const TransportState& transport) const noexcept;

private:
    struct Key
    {
        double bpm = 0.0;
        double limit = 0.0;
        bool regular = false;
        bool triplet = false;
        bool dotted = false;
        bool built = false;
    };

    std::array<Entry, maxEntries> entries {};
    int numEntries = 0;
    Key key;
};

static_assert (std::is_trivially_copyable_v<TempoGrid>);

/** The tracker's tempo as the message thread may read it: the last tempo the
    host gave, else the fallback. [any thread] */
double getTempoOffAudioThread (const TransportState& transport) noexcept;
} // namespace velqo::utilities
