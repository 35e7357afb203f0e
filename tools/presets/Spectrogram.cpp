/*
 * Turns audio into spectrogram images and arranges finished images on a captioned sheet. For each
 * pixel column, drawChannel transforms one windowed frame around the matching moment; for each row
 * it colours the loudest bin within that row's band. frequencyOfRow and drawGuides each compute
 * the same logarithmic axis, one from row to frequency and the other back, so a change to one
 * needs the same change in the other.
 */
#include "presets/Spectrogram.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace velqo::presets
{
namespace
{
    constexpr int fftOrder = 12;
    // 4096 samples: at 48 kHz a frame lasts about 85 ms and its bins lie about 11.7 Hz apart.
    constexpr int fftSize = 1 << fftOrder;
    constexpr double lowest = 30.0, highest = 20000.0;
    constexpr float floorDb = -96.0f;

    juce::Colour levelColour (float db)
    {
        // Maps the floor to 0 and 0 dB to 1, with anything outside clamped. For example, -48 dB
        // gives 0.5, thus position 2.5: halfway between the third and fourth colours.
        const auto v = juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
        const juce::Colour stops[] { juce::Colour (0xff000000), juce::Colour (0xff2b0a5a), juce::Colour (0xff8a1c7c),
                                     juce::Colour (0xffe0443a), juce::Colour (0xfff9a825), juce::Colour (0xfffff7c0) };
        const auto position = v * (static_cast<float> (std::size (stops)) - 1.0f);
        // At 0 dB the position is 5, the last stop. Capping the index at 4 keeps index + 1 inside
        // the array, and the fraction of 1 then yields the last colour.
        const auto index = std::min (static_cast<int> (position), static_cast<int> (std::size (stops)) - 2);
        return stops[index].interpolatedWith (stops[index + 1], position - static_cast<float> (index));
    }

    // Row 0 is the top. The half takes the middle of the row: with a height of 150, row 0 stands
    // for about 19.6 kHz and row 149 for about 30.7 Hz.
    double frequencyOfRow (int row, int height)
    {
        return lowest * std::pow (highest / lowest, 1.0 - (row + 0.5) / height);
    }

    void drawChannel (juce::Image& image, const float* samples, int length, double sampleRate, int top, int height)
    {
        juce::dsp::FFT fft (fftOrder);
        // The last argument leaves the window unnormalised. Its mean of one half is what makes the
        // full-scale peak below a quarter of the size, not half.
        juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
        // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
        std::vector<float> frame (2 * fftSize);
        const auto width = image.getWidth();
        // A sine of amplitude 1 peaks at a quarter of the size through the window.
        const auto fullScale = static_cast<float> (fftSize) / 4.0f;

        for (int column = 0; column < width; ++column)
        {
            // The frame is centred on the middle of the column. With 48000 samples over 480
            // columns, column 0 has its centre at sample 50 and reaches from -1998 to 2097;
            // positions outside the signal stay zero.
            const auto centre = static_cast<int> ((column + 0.5) * length / width);
            // The transform overwrote the frame with magnitudes, so it has to be cleared for each
            // column.
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < fftSize; ++i)
                if (const auto at = centre - fftSize / 2 + i; at >= 0 && at < length)
                    frame[static_cast<size_t> (i)] = samples[at];

            window.multiplyWithWindowingTable (frame.data(), fftSize);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (int row = 0; row < height; ++row)
            {
                // Every bin the row spans counts; the loudest one shows.
                const auto from = frequencyOfRow (row + 1, height) / sampleRate * fftSize;
                const auto to = frequencyOfRow (row, height) / sampleRate * fftSize;
                auto peak = 0.0f;
                // Rounding outwards leaves at least one bin for the lowest rows, which are
                // narrower than a bin: at 30 Hz and 48 kHz the row spans about 2.5 to 2.6 and
                // looks at bins 2 and 3. Rows above half the sample rate find no bin and stay
                // black.
                for (auto bin = static_cast<int> (std::floor (from)); bin <= static_cast<int> (std::ceil (to)); ++bin)
                    if (bin >= 0 && bin <= fftSize / 2)
                        peak = std::max (peak, frame[static_cast<size_t> (bin)]);

                image.setPixelAt (column, top + row, levelColour (juce::Decibels::gainToDecibels (peak / fullScale, floorDb)));
            }
        }
    }

    void drawGuides (juce::Graphics& g, int width, int top, int height, double seconds)
    {
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        for (const auto frequency : { 100.0, 1000.0, 10000.0 })
        {
            // The inverse of the row formula: 1 kHz lies 0.54 of the way up the axis, so in a
            // height of 150 its line is at row 69.
            const auto y = top + static_cast<float> (height * (1.0 - std::log (frequency / lowest) / std::log (highest / lowest)));
            g.drawHorizontalLine (static_cast<int> (y), 0.0f, static_cast<float> (width));
        }
        for (int second = 1; second < static_cast<int> (seconds); ++second)
            g.drawVerticalLine (static_cast<int> (second * width / seconds), static_cast<float> (top), static_cast<float> (top + height));
    }
} // namespace

juce::Image drawSpectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, int width, int channelHeight)
{
    const auto channels = std::min (2, audio.getNumChannels());
    juce::Image image (juce::Image::RGB, width, channelHeight * 2 + 1, true);
    juce::Graphics g (image);
    const auto seconds = audio.getNumSamples() / sampleRate;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto top = channel * (channelHeight + 1);
        // The minimum makes a mono signal fill both halves. The guides follow the channel because
        // its pixels would overwrite them.
        drawChannel (image, audio.getReadPointer (std::min (channel, channels - 1)), audio.getNumSamples(), sampleRate, top, channelHeight);
        drawGuides (g, width, top, channelHeight, seconds);
    }

    g.setColour (juce::Colours::grey);
    g.drawHorizontalLine (channelHeight, 0.0f, static_cast<float> (width));
    return image;
}

juce::Image drawContactSheet (const std::vector<std::pair<juce::String, juce::Image>>& images, int columns, int cellWidth)
{
    constexpr int captionHeight = 16, gap = 6;
    auto cellHeight = 0;
    // The tallest image, scaled to the cell width, sets the height of all cells: 480 by 301 at a
    // width of 360 gives 225.
    for (const auto& [caption, image] : images)
        cellHeight = std::max (cellHeight, image.getHeight() * cellWidth / std::max (1, image.getWidth()));

    // Rounds up, so that a partly filled last row gets its space: 7 images in 3 columns need 3
    // rows.
    const auto rows = (static_cast<int> (images.size()) + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * (cellWidth + gap) + gap, rows * (cellHeight + captionHeight + gap) + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));
    g.setFont (13.0f);

    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto x = gap + static_cast<int> (i) % columns * (cellWidth + gap);
        const auto y = gap + static_cast<int> (i) / columns * (cellHeight + captionHeight + gap);
        g.setColour (juce::Colours::white);
        g.drawText (images[i].first, x, y, cellWidth, captionHeight, juce::Justification::centredLeft, true);
        g.drawImage (images[i].second, x, y + captionHeight, cellWidth, cellHeight, 0, 0, images[i].second.getWidth(),
                     images[i].second.getHeight());
    }

    return sheet;
}
} // namespace velqo::presets
