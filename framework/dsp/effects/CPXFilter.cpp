#include "dsp/effects/CPXFilter.h"

#include <cmath>

namespace velqo::dsp::fd::fx
{
namespace
{
/** A shelf gain the curve can use: NaN would index the table out of range. */
float usableDb (float db) noexcept
{
    return std::isnan (db) ? 0.0f : juce::jlimit (-CPXFilter::maxShelfDb, CPXFilter::maxShelfDb, db);
}
} // namespace

CPXFilter::CPXFilter (const SpectralProcessingSetup& setupToUse)
    : setup (&setupToUse),
      gainCurve (1, juce::jmax (2, setupToUse.maxFrameSize))
{
    gainCurve.clear();
    gainCurveView = juce::dsp::AudioBlock<float> (gainCurve).getSubBlock (0, 0);
    getGainTable();
}

const juce::dsp::LookupTableTransform<float>& CPXFilter::getGainTable() noexcept
{
    // The same for every instance: built once per process, on first use.
    static const juce::dsp::LookupTableTransform<float> table ([] (float db) { return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; },
                                                               -maxShelfDb, maxShelfDb, static_cast<size_t> (dbTableSize));
    return table;
}

void CPXFilter::setGains (float lowDb, float highDb) noexcept
{
    // Most blocks bring the same gains again: the curve stands.
    const auto same = [] (float a, float b) { return a == b || (std::isnan (a) && std::isnan (b)); };
    if (curveIsCurrent && same (lowDb, lowGainDb) && same (highDb, highGainDb))
        return;

    lowGainDb = lowDb;
    highGainDb = highDb;
    rebuildCurve();
}

void CPXFilter::update() noexcept
{
    // Whole bins only, and never beyond what the constructor allocated.
    auto length = juce::jlimit (0, gainCurve.getNumSamples(), setup->frameSize);
    length -= length % 2;

    gainCurveView = juce::dsp::AudioBlock<float> (gainCurve).getSubBlock (0, static_cast<size_t> (length));
    rebuildCurve();
}

float CPXFilter::gainAt (float x, float low, float high, float a, float b, float c, float d) const noexcept
{
    if (x >= b && x <= c)
        return 1.0f;

    float db;

    if (x < a)
        db = low;
    else if (x < b)
        db = (1.0f - (x - a) / (b - a)) * low;
    else if (x <= d)
        db = ((x - c) / (d - c)) * high;
    else
        db = high;

    // 0 dB stays exactly 1, so neutral shelves leave the spectrum untouched.
    if (db == 0.0f)
        return 1.0f;

    return getGainTable().processSample (juce::jlimit (-maxShelfDb, maxShelfDb, db));
}

void CPXFilter::rebuildCurve() noexcept
{
    const auto bins = static_cast<int> (gainCurveView.getNumSamples()) / 2;
    curveIsCurrent = bins > 0;

    if (bins == 0)
        return;

    const auto nyquist = static_cast<float> (setup->nyquist);
    const auto a = 100.0f / nyquist;
    const auto b = 400.0f / nyquist;
    const auto c = 1000.0f / nyquist;
    const auto d = 4000.0f / nyquist;
    const auto low = usableDb (lowGainDb);
    const auto high = usableDb (highGainDb);
    const auto lastBin = static_cast<float> (juce::jmax (1, bins - 1));

    auto* const curve = gainCurveView.getChannelPointer (0);

    for (int k = 0; k < bins; ++k)
        curve[2 * k] = curve[2 * k + 1] = gainAt (static_cast<float> (k) / lastBin, low, high, a, b, c, d);

    // Element 1 is the Nyquist bin, not the imaginary part of DC: it belongs to the top of the high shelf.
    curve[1] = curve[2 * bins - 2];
}

void CPXFilter::process (juce::dsp::AudioBlock<float> spectrum) noexcept
{
    const auto length = juce::jmin (gainCurveView.getNumSamples(), spectrum.getNumSamples());
    const auto channels = juce::jmin (static_cast<size_t> (numChannels), spectrum.getNumChannels());

    if (length == 0)
        return;

    const auto* const curve = gainCurveView.getChannelPointer (0);

    for (size_t channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::multiply (spectrum.getChannelPointer (channel), curve, static_cast<int> (length));
}
} // namespace velqo::dsp::fd::fx
