/*
 * Keeps the note lengths that fit a limit at one tempo and finds the note closest to a given time.
 * build refills the entries only when its key changes or it is forced, nearestEntry searches them,
 * and isBehind tells when the tracker's tempo has moved away from the key. A caller that still
 * needs the old lengths must copy the grid before building again.
 */
#include "common/tempo/TempoGrid.h"

#include <cmath>

namespace velqo::utilities
{
bool TempoGrid::build (double bpm, CurveGrid& out, bool regular, bool triplet, bool dotted, double limit, bool force) noexcept
{
    // Replaced before the key comparison, since a NaN tempo would never equal the stored one and
    // would force a rebuild each time.
    bpm = bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0;

    // The tempo is part of the key: a grid kept by the editor has no tempo
    // listener to force it, and would otherwise keep the old lengths.
    const auto unchanged = key.built && key.bpm == bpm && key.limit == limit
                           && key.regular == regular && key.triplet == triplet && key.dotted == dotted;
    const auto rebuild = force || ! unchanged;

    if (rebuild)
    {
        numEntries = 0;

        const auto add = [&] (BPMType type, BPMDivision division)
        {
            const NoteValue note { type, division };
            const auto seconds = getNoteSeconds (note, bpm);

            if (limit < 0.0 || seconds <= limit)
                entries[static_cast<size_t> (numEntries++)] = { note, seconds };
        };

        // At most 9 divisions x 3 types = 27 entries, the capacity of the array; the order also
        // decides ties in nearestEntry.
        for (auto d = numBPMDivisions - 1; d >= 0; --d)
        {
            const auto division = static_cast<BPMDivision> (d);

            if (triplet)
                add (BPMType::Triplet, division);

            if (regular)
                add (BPMType::Regular, division);

            if (dotted)
                add (BPMType::Dotted, division);
        }

        key = { bpm, limit, regular, triplet, dotted, true };
    }

    // Refilled even without a rebuild, because makeBlurGridValues overwrites such a list in place.
    out.clear();
    out.push_back (0.0f);

    for (int i = 0; i < numEntries; ++i)
        out.push_back (static_cast<float> (entries[static_cast<size_t> (i)].seconds));

    return rebuild;
}

bool TempoGrid::build (const TransportState& transport, CurveGrid& out, bool regular, bool triplet, bool dotted,
                       double limit, bool force) noexcept
{
    return build (transport.getEffectiveBPM(), out, regular, triplet, dotted, limit, force);
}

bool TempoGrid::isBehind (const TransportState& transport) const noexcept
{
    return key.built && key.bpm != transport.getEffectiveBPM();
}

std::optional<NoteValue> TempoGrid::nearestEntry (double seconds) const noexcept
{
    if (! (seconds > 0.0) || numEntries == 0)
        return std::nullopt;

    auto best = 0;
    auto bestDistance = std::abs (seconds - entries[0].seconds);

    for (int i = 1; i < numEntries; ++i)
    {
        const auto distance = std::abs (seconds - entries[static_cast<size_t> (i)].seconds);

        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return entries[static_cast<size_t> (best)].note;
}

double getTempoOffAudioThread (const TransportState& transport) noexcept
{
    const auto host = transport.getLastHostBPM();
    // A host tempo of 0 or below, or NaN, counts as none.
    return host > 0.0 ? host : transport.getFallbackBPM();
}
} // namespace velqo::utilities
