/*
 * Draws a value's recent history as a line, with painting as the only thing that moves it on. A
 * paint reads the clock once, lets takeSample add a reading and trim the old ones, fills the
 * background if there is one, and strokes the path from makeLine. Sampling and drawing share that
 * one time, so the line's left edge matches the trimming limit.
 */
#include "gui/components/Oscilloscope.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
// The default source gives a flat line in the middle. Without a key colourKey stays empty, which
// keeps the default colour through skin changes.
Oscilloscope::Oscilloscope (std::optional<std::string_view> key) : sampleSource ([] { return 0.0f; })
{
    if (key.has_value())
    {
        colourKey = std::string (*key);
        colour = getSkinColour (colourKey);
    }
}

// The copy takes the history along and calls the same kind of source; whatever the source captured
// by pointer or reference is then shared by both.
Oscilloscope::Oscilloscope (const Oscilloscope& other)
    : juce::Drawable (other),
      sampleSource (other.sampleSource),
      colourKey (other.colourKey),
      colour (other.colour),
      backgroundColourKey (other.backgroundColourKey),
      backgroundColour (other.backgroundColour),
      samples (other.samples),
      scale (other.scale)
{
}

void Oscilloscope::setBackgroundColourKey (std::string_view key)
{
    // An empty key is stored too, and paint then draws no background.
    backgroundColourKey = std::string (key);

    if (!backgroundColourKey.empty())
        backgroundColour = getSkinColour (backgroundColourKey);
}

void Oscilloscope::lookAndFeelChanged()
{
    if (!colourKey.empty())
        colour = getSkinColour (colourKey);
}

// The scale is read only here, so it stays 1 until the first resize.
void Oscilloscope::resized() { scale = getGUIScale(); }

std::int64_t Oscilloscope::getCurrentTime() const { return juce::Time::currentTimeMillis(); }

void Oscilloscope::takeSample (std::int64_t now)
{
    // A clock set back leaves samples "from the future" that trimming would
    // never drop: start the line afresh instead of growing without bound.
    if (!samples.empty() && samples.back().time > now)
        samples.clear();

    if (sampleSource)
    {
        const auto value = sampleSource();
        // Negated because y grows downwards: a value of 1 is stored as -1 and lands at y 0. NaN
        // and infinity become 0 to keep them out of the path.
        samples.push_back ({ std::isfinite (value) ? -value : 0.0f, now });
    }

    const auto start = now - historyMilliseconds;
    // Times never decrease in the deque, so the samples to drop are all at the front. With now at
    // 10000, one taken at 7999 goes and one at 8000 stays.
    const auto firstKept = std::find_if (samples.begin(), samples.end(), [start] (const Sample& sample) { return sample.time >= start; });

    if (firstKept != samples.end())
        samples.erase (samples.begin(), firstKept);
}

// Needs at least two samples, which paint checks first.
juce::Path Oscilloscope::makeLine (std::int64_t start) const
{
    const auto width = static_cast<float> (getWidth());
    const auto centre = static_cast<float> (getHeight()) / 2.0f;
    const auto y = [centre] (const Sample& sample) { return sample.value * centre + centre; };
    const auto n = samples.size();

    // The newest sample is kept but not drawn; the line always spans the
    // whole width, from the oldest sample at x 0 to the one before the newest.
    juce::Path line;
    line.startNewSubPath (0.0f, y (samples[0]));

    // Written as i + 2 < n to keep the unsigned arithmetic from wrapping. With five samples the
    // line starts at sample 0, passes 1 and 2, and ends at 3.
    for (std::size_t i = 1; i + 2 < n; ++i)
    {
        const auto age = static_cast<float> (samples[i].time - start) / static_cast<float> (historyMilliseconds);
        line.lineTo (age * width, y (samples[i]));
    }

    line.lineTo (width, y (samples[n - 2]));
    return line;
}

void Oscilloscope::paint (juce::Graphics& g)
{
    const auto now = getCurrentTime();
    takeSample (now);

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (!backgroundColourKey.empty())
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f * scale);
    }

    // Also guards the divisions by width and height below.
    if (samples.size() < 2 || width <= 0.0f || height <= 0.0f)
        return;

    const auto margin = 4.0f * scale;
    // Shrinks about the origin, then shifts by the margin: at scale 1 and width 200, x runs from 4
    // to 196 instead of 0 to 200.
    const auto inside = juce::AffineTransform::scale (1.0f - 2.0f * margin / width, 1.0f - 2.0f * margin / height).translated (margin, margin);

    g.setColour (colour);
    g.strokePath (makeLine (now - historyMilliseconds), juce::PathStrokeType (2.5f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  inside);
}

// Uses new because make_unique cannot reach the protected copy constructor.
std::unique_ptr<juce::Drawable> Oscilloscope::createCopy() const { return std::unique_ptr<juce::Drawable> (new Oscilloscope (*this)); }

juce::Path Oscilloscope::getOutlineAsPath() const { return {}; }

juce::Rectangle<float> Oscilloscope::getDrawableBounds() const { return getBoundsInParent().toFloat(); }
} // namespace velqo::gui::components
