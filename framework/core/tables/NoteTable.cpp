#include "core/tables/NoteTable.h"

#include <cmath>

namespace velqo::utilities
{
namespace
{
std::map<juce::String, float> makeNoteFrequencies()
{
    static constexpr const char* pitchClasses[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    std::map<juce::String, float> notes;

    for (int octave = 0; octave <= 10; ++octave)
    {
        for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        {
            const auto semitonesFromA4 = 12 * octave + pitchClass - 57;
            const auto frequency = 440.0 * std::pow (2.0, semitonesFromA4 / 12.0);
            notes.emplace (juce::String (pitchClasses[pitchClass]) + juce::String (octave), static_cast<float> (frequency));
        }
    }

    return notes;
}
} // namespace

const std::map<juce::String, float> noteFrequencies = makeNoteFrequencies();

namespace
{
// Initialised after noteFrequencies: same translation unit, later definition.
const auto lowestNoteFrequency = noteFrequencies.at ("C0");
const auto highestNoteFrequency = noteFrequencies.at ("B10");
} // namespace

const std::map<juce::String, float>::value_type& findNearestNote (float frequency) noexcept
{
    // Outside the table the nearest entry is its end, so pulling the argument in
    // changes no answer but keeps far values (and infinities) from tying at a huge
    // distance, where the first entry in map order would wrongly win.
    const auto target = std::isnan (frequency) ? static_cast<double> (lowestNoteFrequency)
                                               : static_cast<double> (juce::jlimit (lowestNoteFrequency, highestNoteFrequency, frequency));

    auto best = noteFrequencies.begin();
    auto bestDistance = std::abs (target - static_cast<double> (best->second));

    for (auto it = std::next (best); it != noteFrequencies.end(); ++it)
    {
        const auto distance = std::abs (target - static_cast<double> (it->second));

        if (distance < bestDistance)
        {
            best = it;
            bestDistance = distance;
        }
    }

    return *best;
}
} // namespace velqo::utilities
