#include "vismeran/SpectralBlur.h"

#include "dsp/phasevocoder/SimdMath.h"
#include "dsp/phasevocoder/VectorKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace velqo::dsp::fd::fx
{
namespace
{
    constexpr int numBlurChannels = 2;
    constexpr int wordBits = 64;
    /** How near the glide must be to the analysed magnitude to count as steady. */
    constexpr float steadyTolerance = 0.05f;
    /** How near the mean powers of a bin's last two blur periods must be, and
        how far its frame may lie outside the last period's range of powers,
        for it to count as steady. */
    constexpr float steadyMeanTolerance = 0.1f;
    constexpr float steadyRangeMargin = 0.1f;
    /** In place of a bin's last magnitude: it took the latched frame's phase. */
    constexpr float adoptedPhase = -2.0f;

    void fill (std::vector<float>& buffer, float value) noexcept
    {
        std::fill (buffer.begin(), buffer.end(), value);
    }
} // namespace

//==============================================================================
BlurClock::TransportEvents BlurClock::TransportEvents::fromTransport (const velqo::utilities::TransportState& transport) noexcept
{
    TransportEvents events;
    events.positionValid = transport.isPositionValid();
    events.startedAtZero = transport.hasStarted() && transport.getPosition().timeInSamples == 0;
    events.jumped = transport.hasJumped();
    return events;
}

void BlurClock::prepare()
{
    numChannels = numBlurChannels;
    stride = juce::jmax (1, setup->maxFrameBins);

    const auto size = static_cast<size_t> (numChannels * stride);
    phases.assign (size, 1.0f);
    previousPhases.assign (size, 1.0f);
    triggers.assign (size, 1.0f);
    rates.assign (size, 0.0f);

    reset();
}

void BlurClock::reset() noexcept
{
    numBins = numChannels > 0 ? juce::jlimit (0, stride, setup->frameBins) : 0;
    fill (rates, 0.0f);
    restart();
}

void BlurClock::restart() noexcept
{
    fill (phases, 1.0f);
    fill (previousPhases, 1.0f);
    fill (triggers, 1.0f);

    // The wrap alone would miss the bins that stand still.
    latchAll = true;
}

void BlurClock::setTransport (const TransportEvents& events) noexcept
{
    if (events.positionValid && (events.startedAtZero || events.jumped))
        restart();
}

float BlurClock::getHopRate() const noexcept
{
    return setup->hopSize > 0 ? static_cast<float> (setup->sampleRate / setup->hopSize) : 0.0f;
}

void BlurClock::update() noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        advance (channel);

    latchAll = false;
}

void BlurClock::advance (int channel) noexcept
{
    auto* const phase = phases.data() + channel * stride;
    auto* const trigger = triggers.data() + channel * stride;
    const auto* const rate = rates.data() + channel * stride;

    std::fill (trigger, trigger + numBins, 0.0f);
    auto& fired = anyTriggered[static_cast<size_t> (channel)];
    fired = latchAll && numBins > 0;

    if (numBins == 0)
        return;

    const auto hopRate = getHopRate();
    const auto secondsPerHop = setup->sampleRate > 0.0 ? static_cast<double> (setup->hopSize) / setup->sampleRate : 0.0;

    auto referenceRate = rate[0];
    auto referencePhase = phase[0];

    for (int k = 0; k < numBins; ++k)
    {
        const auto r = rate[k];

        if (! (r > 0.0f))
            continue;

        if (r >= hopRate)
        {
            phase[k] = 1.0f;
            trigger[k] = 1.0f;
            fired = true;
            continue;
        }

        auto increment = static_cast<float> (secondsPerHop * static_cast<double> (r));
        auto next = phase[k] + increment;

        if (r != referenceRate)
        {
            referenceRate = r;
            referencePhase = phase[k];
        }
        else
        {
            // Same rate as the run's first bin: catch up with it the shorter
            // way round the cycle, or, within one step, land exactly on its
            // new phase so that both wrap in the same frame from then on.
            const auto difference = referencePhase - phase[k];

            if (std::abs (difference) > increment)
                next = phase[k] + increment * ((difference <= -0.5f || (difference > 0.0f && difference <= 0.5f)) ? 2.0f : 0.5f);
            else
                next = referencePhase + increment;
        }

        if (next >= 1.0f || next < 0.0f)
        {
            next -= std::floor (next);
            trigger[k] = 1.0f;
            fired = true;
        }

        phase[k] = next;
    }

    if (latchAll)
        std::fill (trigger, trigger + numBins, 1.0f);

    std::copy (phase, phase + numBins, previousPhases.data() + channel * stride);
}

//==============================================================================
SpectralBlur::SpectralBlur (const SpectralProcessingSetup& setupToUse) noexcept
    : setup (&setupToUse), clock (setupToUse)
{
}

void SpectralBlur::prepare()
{
    numChannels = numBlurChannels;
    binStride = juce::jmax (1, setup->maxFrameBins);
    slotStride = juce::jmax (1, setup->maxFftBins);

    const auto bins = static_cast<size_t> (numChannels * binStride);
    const auto slots = static_cast<size_t> (numChannels * slotStride);

    for (auto* buffer : { &blurTimes, &dryMask, &olderResidual, &newerResidual })
        buffer->assign (bins, 0.0f);

    for (auto* buffer : { &olderAmplitude, &newerAmplitude, &olderFrequency, &newerFrequency })
        buffer->assign (slots, 0.0f);

    wordsPerChannel = (slotStride + wordBits - 1) / wordBits;
    heldSlots.assign (static_cast<size_t> (numChannels * wordsPerChannel), 0);
    touchedSlots.assign (static_cast<size_t> (wordsPerChannel), 0);
    for (auto* buffer : { &powerSum, &powerCount, &powerLow, &powerHigh, &olderMeanPower, &newerMeanPower, &heldLowPower, &heldHighPower })
        buffer->assign (bins, 0.0f);

    for (auto* buffer : { &phaseReal, &phaseImag, &previousMagnitude })
        buffer->assign (bins, 0.0f);

    for (auto* buffer : { &levels, &turnReal, &turnImag, &randomAngles, &randomSines, &randomCosines, &analysedMagnitudes })
        buffer->assign (static_cast<size_t> (binStride), 0.0f);

    numBlurTimes = 0;
    clock.prepare();
    reset();
}

void SpectralBlur::reset() noexcept
{
    if (numChannels == 0)
        return;

    clock.reset();
    numBins = clock.getNumBins();

    // The bins of the old set-up stood for other frequencies; the peak slots
    // keep theirs.
    fill (olderResidual, 0.0f);
    fill (newerResidual, 0.0f);
    forgetPower();
    setTurns();
    startPhases();
    fill (previousMagnitude, -1.0f);
    fill (olderAmplitude, 0.0f);
    markHeldSlots();

    applyBlurTimes();
}

void SpectralBlur::startPhases() noexcept
{
    // Spread over the circle, as the phases of a steady noise are: bins all
    // in phase would sum to a pulse at the frame's edge, where the synthesis
    // window is silent. The same phases after every reset.
    random.setSeed (phaseSeed);
    auto* const angles = levels.data();

    kernels::fillRandomPhases (random, angles, binStride);

    for (int channel = 0; channel < numChannels; ++channel)
        kernels::sinCos (angles, plane (phaseImag, channel, binStride), plane (phaseReal, channel, binStride), binStride);
}

void SpectralBlur::setTurns() noexcept
{
    const auto advance = setup->frameSize > 0 ? juce::MathConstants<float>::twoPi * static_cast<float> (setup->hopSize)
                                                    / static_cast<float> (setup->frameSize)
                                              : 0.0f;
    auto* const angles = levels.data();
    const auto bins = juce::jmin (numBins, binStride);

    for (int k = 0; k < bins; ++k)
        angles[k] = advance * static_cast<float> (k);

    kernels::sinCos (angles, turnImag.data(), turnReal.data(), bins);
}

void SpectralBlur::lightReset() noexcept
{
    if (numChannels == 0)
        return;

    clock.restart();
    fill (olderAmplitude, 0.0f);
    markHeldSlots();
}

void SpectralBlur::markHeldSlots() noexcept
{
    // With the older amplitudes cleared, the newer ones alone hold a slot.
    std::fill (heldSlots.begin(), heldSlots.end(), 0);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const amplitudes = plane (newerAmplitude, channel, slotStride);
        auto* const words = heldWords (channel);

        for (int j = 0; j < slotStride; ++j)
            if (amplitudes[j] != 0.0f)
                words[j / wordBits] |= std::uint64_t { 1 } << (j % wordBits);
    }
}

void SpectralBlur::setBlurTimes (const juce::dsp::AudioBlock<const float>& times, float maxTime) noexcept
{
    maximumTime = maxTime;

    if (numChannels == 0)
        return;

    const auto length = static_cast<int> (times.getNumSamples());
    const auto channels = juce::jmin (numChannels, static_cast<int> (times.getNumChannels()));
    numBlurTimes = juce::jmin (length, binStride);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* const source = times.getChannelPointer (static_cast<size_t> (channel));
        auto* const destination = plane (blurTimes, channel, binStride);

        for (int i = 0; i < numBlurTimes; ++i)
            destination[i] = source[static_cast<juce::int64> (i) * length / numBlurTimes];
    }

    applyBlurTimes();
}

void SpectralBlur::applyBlurTimes() noexcept
{
    const auto hopSeconds = setup->sampleRate > 0.0 ? static_cast<double> (setup->hopSize) / setup->sampleRate : 0.0;
    const auto hopRate = clock.getHopRate();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const times = plane (blurTimes, channel, binStride);
        auto* const mask = plane (dryMask, channel, binStride);
        auto* const rates = clock.getRates (channel);

        for (int k = 0; k < numBins; ++k)
        {
            auto t = 0.0;

            if (numBlurTimes > 0)
                t = static_cast<double> (times[static_cast<juce::int64> (k) * numBlurTimes / numBins]);

            if (std::isnan (t))
                t = 0.0;

            mask[k] = t > hopSeconds ? 1.0f : 0.0f;

            if (t >= static_cast<double> (maximumTime))
                rates[k] = 0.0f;
            else if (t > hopSeconds)
                rates[k] = static_cast<float> (1.0 / t);
            else
                rates[k] = hopRate;
        }
    }
}

void SpectralBlur::setGain (float decibels) noexcept
{
    gain = decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

SpectralBlur::EnvelopeShape SpectralBlur::makeEnvelopeShape (float amount) noexcept
{
    EnvelopeShape shape;
    const auto depth = std::abs (amount);
    shape.rising = amount > 0.0f;
    shape.boost = std::pow (10.0f, 3.0f * depth / 20.0f);

    if (depth > 0.75f)
    {
        shape.exponent = (depth - 0.75f) * 3.0f * 4.0f + 1.0f;
    }
    else
    {
        const auto floor = 1.0f - std::min (depth, 0.75f) * 4.0f / 3.0f;
        shape.floor = floor * floor;
    }

    return shape;
}

float SpectralBlur::envelopeAt (float amount, float phase) noexcept
{
    return makeEnvelopeShape (amount).at (phase);
}

void SpectralBlur::process (PhaseVocoder& frame) noexcept
{
    if (numChannels == 0 || numBins == 0)
        return;

    clock.update();

    const auto channels = juce::jmin (numChannels, PhaseVocoder::numChannels);

    for (int channel = 0; channel < channels; ++channel)
        latch (frame, channel);

    frame.clearPeaks();

    // One set of random phases for both channels, as the synthesis has it:
    // a mono input, analysed once, stays the same on both sides.
    if (phasesKept)
    {
        kernels::fillRandomPhases (random, randomAngles.data(), numBins);
        kernels::sinCos (randomAngles.data(), randomSines.data(), randomCosines.data(), numBins);
    }

    for (int channel = 0; channel < channels; ++channel)
        render (frame, channel);

    // After the renders: each takes the magnitudes for writing.
    if (phasesKept)
        frame.takeCoherentResidual();
}

void SpectralBlur::latchPhases (PhaseVocoder& frame, int channel, int bins) noexcept
{
    // A bin whose output is mostly the frame it latches now takes that
    // frame's phase (the content steps there anyway); one still gliding from
    // what it held goes on with its own phase, so that nothing steps.
    const auto* const trigger = clock.getTriggers (channel);
    const auto* const phase = clock.getPhases (channel);
    const auto index = static_cast<size_t> (channel);
    const auto* const real = frame.getResidualReal().getChannelPointer (index);
    const auto* const imag = frame.getResidualImag().getChannelPointer (index);
    auto* const re = plane (phaseReal, channel, binStride);
    auto* const im = plane (phaseImag, channel, binStride);
    auto* const previous = plane (previousMagnitude, channel, binStride);

    for (int k = juce::jmax (1, setup->frameBin20); k < bins; ++k)
    {
        if (! (trigger[k] > 0.0f))
            continue;

        const auto weight = freeze ? 1.0f : (direction ? phase[k] : 1.0f - phase[k]);
        const auto magnitude = std::sqrt (real[k] * real[k] + imag[k] * imag[k]);

        if (weight > 0.5f && magnitude > 0.0f)
        {
            re[k] = real[k] / magnitude;
            im[k] = imag[k] / magnitude;
            previous[k] = adoptedPhase;
        }
    }
}

void SpectralBlur::renderPhases (PhaseVocoder& frame, int channel, int bins) noexcept
{
    // A bin whose magnitude stands still (held, frozen) goes on with its own
    // phase: its frames add up as a steady signal's, without roughness or a
    // step at their joins. One still gliding changes from frame to frame,
    // where frames of one phase would add up to less than their power; it
    // takes a random phase and the gain of an incoherent sum, as the
    // synthesis gives a residual of random phases. The random phase becomes
    // the bin's own, so a hold starts from where the glide ended. Below 20 Hz
    // the residual has no magnitude of its own.
    const auto index = static_cast<size_t> (channel);
    const auto* const magnitudes = frame.getResidual().getChannelPointer (index);
    auto* const outRe = frame.getResidualReal().getChannelPointer (index);
    auto* const outIm = frame.getResidualImag().getChannelPointer (index);
    auto* const re = plane (phaseReal, channel, binStride);
    auto* const im = plane (phaseImag, channel, binStride);
    auto* const previous = plane (previousMagnitude, channel, binStride);
    const auto first = juce::jlimit (0, bins, setup->frameBin20);
    const auto incoherentGain = std::sqrt (static_cast<float> (juce::jmax (1, setup->frameOverlap)));

    std::fill (outRe, outRe + first, 0.0f);
    std::fill (outIm, outIm + first, 0.0f);

    const auto* const sines = randomSines.data();
    const auto* const cosines = randomCosines.data();
    const auto* const analysed = analysedMagnitudes.data();
    const auto* const level = levels.data();
    // Per bin the mean, lowest and highest power of the analysed residual
    // over each blur period. A bin whose last two periods had the same mean
    // (within steadyMeanTolerance) and whose frame now lies within what the
    // last period showed is steady: its input is what the blur would make of
    // it, so it goes on as analysed. Its magnitude may still beat between
    // unresolved partials, which a glide between two frames would sample at
    // random. A held or frozen bin is never steady.
    const auto rows = getSteadyRows (channel);
    const auto* const turnRe = turnReal.data();
    const auto* const turnIm = turnImag.data();

    // Without branches: which of the three a bin takes is as good as random.
    auto k = first;

#if VELQO_SIMD_SSE2
    {
        const auto zero = _mm_setzero_ps();
        const auto three = _mm_set1_ps (3.0f);
        const auto tolerance = _mm_set1_ps (steadyTolerance);
        const auto adopted = _mm_set1_ps (adoptedPhase);
        const auto smallest = _mm_set1_ps (std::numeric_limits<float>::min());
        const auto absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto gainVector = _mm_set1_ps (incoherentGain);
        const auto half = _mm_set1_ps (0.5f);
        const auto threeHalves = _mm_set1_ps (1.5f);
        const auto unit = _mm_set1_ps (1.0f);
        const auto hopRate = _mm_set1_ps (rows.hopRate);
        const auto below = _mm_set1_ps (1.0f - steadyRangeMargin);
        const auto above = _mm_set1_ps (1.0f + steadyRangeMargin);
        const auto meanTolerance = _mm_set1_ps (steadyMeanTolerance);
        const auto allowed = _mm_cmpgt_ps (_mm_set1_ps (rows.unlessFrozen), zero);
        const auto select = [] (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };

        for (; k + 4 <= bins; k += 4)
        {
            const auto m = _mm_loadu_ps (magnitudes + k);
            const auto ar = _mm_loadu_ps (outRe + k);
            const auto ai = _mm_loadu_ps (outIm + k);
            const auto before = _mm_loadu_ps (previous + k);
            const auto power = _mm_add_ps (_mm_mul_ps (ar, ar), _mm_mul_ps (ai, ai));
            const auto wanted = _mm_mul_ps (_mm_loadu_ps (level + k), _mm_loadu_ps (analysed + k));
            __m128 still;

            if (_mm_movemask_ps (_mm_cmpgt_ps (_mm_loadu_ps (rows.trigger + k), zero)) != 0)
            {
                // A latch in these four bins (rare): one at a time.
                alignas (16) float powers[4], flags[4];
                _mm_store_ps (powers, power);
                for (int i = 0; i < 4; ++i)
                    flags[i] = rows.update (k + i, powers[i]) ? 1.0f : 0.0f;
                still = _mm_cmpgt_ps (_mm_load_ps (flags), zero);
            }
            else
            {
                _mm_storeu_ps (rows.sum + k, _mm_add_ps (_mm_loadu_ps (rows.sum + k), power));
                _mm_storeu_ps (rows.count + k, _mm_add_ps (_mm_loadu_ps (rows.count + k), unit));
                _mm_storeu_ps (rows.low + k, _mm_min_ps (_mm_loadu_ps (rows.low + k), power));
                _mm_storeu_ps (rows.high + k, _mm_max_ps (_mm_loadu_ps (rows.high + k), power));

                const auto o = _mm_loadu_ps (rows.older + k);
                const auto n = _mm_loadu_ps (rows.newer + k);
                const auto r = _mm_loadu_ps (rows.rate + k);
                const auto agree = _mm_and_ps (_mm_and_ps (_mm_cmpgt_ps (o, zero), _mm_cmpgt_ps (n, zero)),
                                               _mm_cmple_ps (_mm_and_ps (_mm_sub_ps (o, n), absMask), _mm_mul_ps (meanTolerance, n)));
                const auto within = _mm_and_ps (_mm_cmpge_ps (power, _mm_mul_ps (_mm_loadu_ps (rows.heldLow + k), below)),
                                                _mm_cmple_ps (power, _mm_mul_ps (_mm_loadu_ps (rows.heldHigh + k), above)));
                const auto clocked = _mm_and_ps (_mm_cmpgt_ps (r, zero), _mm_cmplt_ps (r, hopRate));
                still = _mm_and_ps (_mm_and_ps (_mm_and_ps (agree, within), clocked), allowed);
            }

            const auto steady = _mm_or_ps (still, _mm_and_ps (_mm_and_ps (_mm_cmpgt_ps (m, zero), _mm_cmpgt_ps (power, zero)),
                                            _mm_cmple_ps (_mm_and_ps (_mm_sub_ps (m, wanted), absMask), _mm_mul_ps (tolerance, wanted))));
            const auto own = _mm_or_ps (_mm_cmpeq_ps (m, before), _mm_cmpeq_ps (before, adopted));
            // 1 / sqrt (power) by the estimate and one Newton step.
            const auto bounded = _mm_max_ps (power, smallest);
            const auto estimate = _mm_rsqrt_ps (bounded);
            const auto inverse = _mm_mul_ps (_mm_mul_ps (half, estimate),
                                             _mm_sub_ps (three, _mm_mul_ps (_mm_mul_ps (bounded, estimate), estimate)));
            // The bin's own phase one hop on, unless a latch just gave it the
            // frame's; one Newton step keeps it at unit length.
            const auto r0 = _mm_loadu_ps (re + k), i0 = _mm_loadu_ps (im + k);
            const auto tr = _mm_loadu_ps (turnRe + k), ti = _mm_loadu_ps (turnIm + k);
            const auto r1 = _mm_sub_ps (_mm_mul_ps (r0, tr), _mm_mul_ps (i0, ti));
            const auto i1 = _mm_add_ps (_mm_mul_ps (r0, ti), _mm_mul_ps (i0, tr));
            const auto g = _mm_sub_ps (threeHalves, _mm_mul_ps (half, _mm_add_ps (_mm_mul_ps (r1, r1), _mm_mul_ps (i1, i1))));
            const auto latched = _mm_cmpeq_ps (before, adopted);
            const auto ownRe = select (latched, r0, _mm_mul_ps (r1, g));
            const auto ownIm = select (latched, i0, _mm_mul_ps (i1, g));
            const auto phaseRe = select (steady, _mm_mul_ps (ar, inverse), select (own, ownRe, _mm_loadu_ps (cosines + k)));
            const auto phaseIm = select (steady, _mm_mul_ps (ai, inverse), select (own, ownIm, _mm_loadu_ps (sines + k)));
            const auto scaled = select (still, _mm_mul_ps (_mm_loadu_ps (level + k), _mm_mul_ps (power, inverse)),
                                        select (_mm_or_ps (steady, own), m, _mm_mul_ps (m, gainVector)));

            _mm_storeu_ps (re + k, phaseRe);
            _mm_storeu_ps (im + k, phaseIm);
            _mm_storeu_ps (outRe + k, _mm_mul_ps (scaled, phaseRe));
            _mm_storeu_ps (outIm + k, _mm_mul_ps (scaled, phaseIm));
            _mm_storeu_ps (previous + k, m);
        }
    }
#endif

    // The same, one bin at a time.
    for (; k < bins; ++k)
    {
        const auto m = magnitudes[k];
        const auto analysedPower = outRe[k] * outRe[k] + outIm[k] * outIm[k];
        const auto wanted = level[k] * analysed[k];

        // Where the glide is what the analysis has now (a steady signal),
        // the bin sounds with the analysed phase: no random phase spreads
        // it into its neighbours.
        const auto still = rows.update (k, analysedPower);
        const auto steady = (m > 0.0f && analysedPower > 0.0f && std::abs (m - wanted) <= steadyTolerance * wanted) || still;
        // One that stands still, or took the latched frame's phase (see
        // latchPhases), goes on with its own; any other glides on a random
        // phase.
        const auto own = m == previous[k] || previous[k] == adoptedPhase;
        const auto inverse = 1.0f / std::sqrt (std::max (analysedPower, std::numeric_limits<float>::min()));
        const auto r1 = re[k] * turnRe[k] - im[k] * turnIm[k];
        const auto i1 = re[k] * turnIm[k] + im[k] * turnRe[k];
        const auto g = 1.5f - 0.5f * (r1 * r1 + i1 * i1);
        const auto latched = previous[k] == adoptedPhase;
        const auto ownRe = latched ? re[k] : r1 * g;
        const auto ownIm = latched ? im[k] : i1 * g;
        const auto phaseRe = steady ? outRe[k] * inverse : (own ? ownRe : cosines[k]);
        const auto phaseIm = steady ? outIm[k] * inverse : (own ? ownIm : sines[k]);
        const auto scaled = still ? level[k] * std::sqrt (analysedPower) : (steady || own ? m : m * incoherentGain);

        re[k] = phaseRe;
        im[k] = phaseIm;
        outRe[k] = scaled * phaseRe;
        outIm[k] = scaled * phaseIm;
        previous[k] = m;
    }
}

void SpectralBlur::forgetPower() noexcept
{
    // Two whole periods must pass before a bin counts as steady again.
    for (auto* buffer : { &powerSum, &powerCount, &powerHigh, &heldHighPower })
        fill (*buffer, 0.0f);

    for (auto* buffer : { &olderMeanPower, &newerMeanPower })
        fill (*buffer, -1.0f);

    fill (powerLow, std::numeric_limits<float>::max());
    fill (heldLowPower, std::numeric_limits<float>::max());
}

SpectralBlur::SteadyRows SpectralBlur::getSteadyRows (int channel) noexcept
{
    SteadyRows rows;
    rows.sum = plane (powerSum, channel, binStride);
    rows.count = plane (powerCount, channel, binStride);
    rows.low = plane (powerLow, channel, binStride);
    rows.high = plane (powerHigh, channel, binStride);
    rows.older = plane (olderMeanPower, channel, binStride);
    rows.newer = plane (newerMeanPower, channel, binStride);
    rows.heldLow = plane (heldLowPower, channel, binStride);
    rows.heldHigh = plane (heldHighPower, channel, binStride);
    rows.trigger = clock.getTriggers (channel);
    rows.rate = clock.getRates (channel);
    rows.hopRate = clock.getHopRate();
    rows.unlessFrozen = freeze ? 0.0f : 1.0f;
    return rows;
}

bool SpectralBlur::SteadyRows::update (int k, float power) const noexcept
{
    if (trigger[k] > 0.0f)
    {
        older[k] = newer[k];
        newer[k] = count[k] > 0.0f ? sum[k] / count[k] : -1.0f;
        heldLow[k] = low[k];
        heldHigh[k] = high[k];
        sum[k] = 0.0f;
        count[k] = 0.0f;
        low[k] = std::numeric_limits<float>::max();
        high[k] = 0.0f;
    }

    sum[k] += power;
    count[k] += 1.0f;
    low[k] = std::min (low[k], power);
    high[k] = std::max (high[k], power);

    const auto agree = older[k] > 0.0f && newer[k] > 0.0f && std::abs (older[k] - newer[k]) <= steadyMeanTolerance * newer[k];
    const auto within = power >= heldLow[k] * (1.0f - steadyRangeMargin) && power <= heldHigh[k] * (1.0f + steadyRangeMargin);
    return unlessFrozen > 0.0f && rate[k] > 0.0f && rate[k] < hopRate && agree && within;
}

void SpectralBlur::latch (PhaseVocoder& frame, int channel) noexcept
{
    // Only the bins that latch change anything here.
    if (! clock.hasTriggers (channel))
        return;

    const auto residualBlock = frame.getResidual();
    const auto bins = juce::jmin (numBins, static_cast<int> (residualBlock.getNumSamples()));
    const auto slots = juce::jmin (frame.getNumPeakSlots(), slotStride);
    const auto slotsPerBin = slots / numBins;
    const auto* const residual = residualBlock.getChannelPointer (static_cast<size_t> (channel));
    const auto* const amplitudes = frame.getPartialAmplitudes (channel);
    const auto* const frequencies = frame.getPartialFrequencies (channel);
    const auto* const trigger = clock.getTriggers (channel);

    auto* const residualOld = plane (olderResidual, channel, binStride);
    auto* const residualNew = plane (newerResidual, channel, binStride);
    auto* const amplitudeOld = plane (olderAmplitude, channel, slotStride);
    auto* const amplitudeNew = plane (newerAmplitude, channel, slotStride);
    auto* const frequencyOld = plane (olderFrequency, channel, slotStride);
    auto* const frequencyNew = plane (newerFrequency, channel, slotStride);

    for (int k = 0; k < bins; ++k)
    {
        if (trigger[k] > 0.0f)
        {
            residualOld[k] = residualNew[k];
            residualNew[k] = residual[k];
        }
    }

    // The render turns the bins' own phases by one hop, all but those a
    // latch gives the frame's phase.
    if (phasesKept)
        latchPhases (frame, channel, bins);

    if (slotsPerBin < 1)
        return;

    // A slot with nothing held and no partial now stays as it is: only the
    // held slots and the frame's partials can change.
    auto* const held = heldWords (channel);
    const auto used = bins * slotsPerBin;
    const auto words = (used + wordBits - 1) / wordBits;
    std::copy (held, held + words, touchedSlots.data());

    // The slots past the bins in use stay as they are.
    if (used % wordBits != 0)
        touchedSlots[static_cast<size_t> (words - 1)] &= ~(~std::uint64_t { 0 } << (used % wordBits));

    int numPartials = 0;
    const auto* const partials = frame.getPartialSlots (channel, numPartials);

    for (int i = 0; i < numPartials; ++i)
        if (const auto j = partials[i]; j < used && amplitudes[j] > 0.0f)
            touchedSlots[static_cast<size_t> (j / wordBits)] |= std::uint64_t { 1 } << (j % wordBits);

    for (int word = 0; word < words; ++word)
    {
        for (auto set = touchedSlots[static_cast<size_t> (word)]; set != 0; set &= set - 1)
        {
            const auto j = word * wordBits + std::countr_zero (set);

            if (! (trigger[j / slotsPerBin] > 0.0f))
                continue;

            const auto current = amplitudes[j];
            const auto previous = amplitudeNew[j];
            amplitudeOld[j] = previous;
            amplitudeNew[j] = current;

            if (previous <= 0.0f)
            {
                // A new peak starts at its own frequency, without a glide.
                if (current > 0.0f)
                    frequencyOld[j] = frequencyNew[j] = frequencies[j];
            }
            else
            {
                // A vanishing peak fades out at its last frequency.
                frequencyOld[j] = frequencyNew[j];

                if (current > 0.0f)
                    frequencyNew[j] = frequencies[j];
            }

            const auto bit = std::uint64_t { 1 } << (j % wordBits);
            held[word] = (previous != 0.0f || current != 0.0f) ? (held[word] | bit) : (held[word] & ~bit);
        }
    }
}

bool SpectralBlur::hasNeighbourIn (const float* amplitudes, int slot, int slots) noexcept
{
    for (auto j = juce::jmax (0, slot - neighbourSlots); j <= juce::jmin (slots - 1, slot + neighbourSlots); ++j)
        if (amplitudes[j] > 0.0f)
            return true;

    return false;
}

void SpectralBlur::render (PhaseVocoder& frame, int channel) noexcept
{
    const auto residualBlock = frame.getResidual();
    const auto bins = juce::jmin (numBins, static_cast<int> (residualBlock.getNumSamples()));
    const auto slots = juce::jmin (frame.getNumPeakSlots(), slotStride);
    const auto slotsPerBin = slots / numBins;
    auto* const residual = residualBlock.getChannelPointer (static_cast<size_t> (channel));
    const auto* const phase = clock.getPhases (channel);
    const auto* const mask = getDryMask (channel);

    auto* residualFrom = plane (olderResidual, channel, binStride);
    auto* residualTo = plane (newerResidual, channel, binStride);
    auto* amplitudeFrom = plane (olderAmplitude, channel, slotStride);
    auto* amplitudeTo = plane (newerAmplitude, channel, slotStride);
    auto* frequencyFrom = plane (olderFrequency, channel, slotStride);
    auto* frequencyTo = plane (newerFrequency, channel, slotStride);

    if (freeze)
    {
        residualFrom = residualTo;
        amplitudeFrom = amplitudeTo;
        frequencyFrom = frequencyTo;
    }
    else if (! direction)
    {
        std::swap (residualFrom, residualTo);
        std::swap (amplitudeFrom, amplitudeTo);
        std::swap (frequencyFrom, frequencyTo);
    }

    // The shape's constants once per frame; only the phase differs by bin.
    const auto shaped = envelope != 0.0f;
    const auto shape = makeEnvelopeShape (envelope);
    auto* const level = levels.data();

    // The analysed magnitudes, which the glide is about to replace.
    if (phasesKept)
        std::copy (residual, residual + bins, analysedMagnitudes.data());

    // One loop per kind of shape, so that the plain ones run four bins at a
    // time; each bin's level is the same product as shape.at gives.
    const auto renderResidual = [&] (auto levelAt) {
        for (int k = 0; k < bins; ++k)
        {
            const auto p = phase[k];
            level[k] = levelAt (k, p);
            residual[k] = (residualFrom[k] * (1.0f - p) + residualTo[k] * p) * level[k];
        }
    };

    if (! shaped)
    {
        renderResidual ([&] (int k, float) { return gain * mask[k]; });
    }
    else if (shape.exponent > 0.0f)
    {
        renderResidual ([&] (int k, float p) { return gain * mask[k] * shape.at (p); });
    }
    else
    {
        renderResidual ([&, floor = shape.floor, boost = shape.boost, rising = shape.rising] (int k, float p) {
            const auto towards = rising ? p : 1.0f - p;
            return gain * mask[k] * ((towards + floor * (1.0f - towards)) * boost);
        });
    }

    if (phasesKept)
        renderPhases (frame, channel, bins);

    if (slotsPerBin < 1)
        return;

    // Only held slots can sound (from or to above 0), and only in bins that are
    // neither dry nor silenced; they are entered in ascending order.
    const auto* const held = heldWords (channel);
    const auto used = bins * slotsPerBin;
    const auto words = (used + wordBits - 1) / wordBits;

    // A slot taken by the other half of a partial that moved by one slot.
    auto joined = -1;

    for (int word = 0; word < words; ++word)
    {
        auto inUse = held[word];

        if (word == words - 1 && used % wordBits != 0)
            inUse &= ~(~std::uint64_t { 0 } << (used % wordBits));

        for (auto set = inUse; set != 0; set &= set - 1)
        {
            const auto j = word * wordBits + std::countr_zero (set);
            const auto k = j / slotsPerBin;

            if (! (mask[k] > 0.0f) || ! (level[k] > 0.0f))
                continue;

            if (j == joined)
                continue;

            const auto a = amplitudeFrom[j];
            const auto b = amplitudeTo[j];

            // A partial in one held frame that the other has one slot higher
            // is one partial that moved: it glides as one, in the slot it
            // goes to. Two of them fading against each other would beat.
            if (const auto n = j + 1; n < used && (a > 0.0f) != (b > 0.0f) && (amplitudeFrom[n] > 0.0f) == (b > 0.0f)
                                      && (amplitudeTo[n] > 0.0f) == (a > 0.0f) && mask[n / slotsPerBin] > 0.0f)
            {
                const auto p = phase[k];
                const auto from = a > 0.0f ? a : amplitudeFrom[n];
                const auto to = a > 0.0f ? amplitudeTo[n] : b;
                const auto startFrequency = a > 0.0f ? frequencyFrom[j] : frequencyFrom[n];
                const auto endFrequency = a > 0.0f ? frequencyTo[n] : frequencyTo[j];
                const auto amplitude = (from + (to - from) * p) * level[k];
                joined = n;

                if (amplitude > 0.0f)
                {
                    const auto slot = a > 0.0f ? n : j;
                    frame.enterPeak (channel, slot, amplitude, startFrequency + (endFrequency - startFrequency) * p);
                }

                continue;
            }

            if (a > 0.0f || b > 0.0f)
            {
                const auto p = phase[k];
                // A partial that is in one held frame only, with none next
                // to it in the other (where it would have moved a slot),
                // fades by power: faded linearly against unrelated partials
                // that come in, half their power would be gone half way.
                auto glide = a + (b - a) * p;

                if ((a > 0.0f) != (b > 0.0f) && ! hasNeighbourIn (a > 0.0f ? amplitudeTo : amplitudeFrom, j, slots))
                    glide = a > 0.0f ? a * std::sqrt (1.0f - p) : b * std::sqrt (p);

                const auto amplitude = glide * level[k];

                if (amplitude > 0.0f)
                    frame.enterPeak (channel, j, amplitude, frequencyFrom[j] + (frequencyTo[j] - frequencyFrom[j]) * p);
            }
        }
    }
}
} // namespace velqo::dsp::fd::fx
