/*
 * Carries the edited curves from the bank to the sampler. Each update blends them, derives a curve
 * and a spread from the same blend, and publishes both before sampling them.
 */
#include "common/spectral/SpectralCurves.h"

#include "dsp/curves/CurveOperations.h"

namespace velqo::products
{
SpectralCurves::SpectralCurves (std::array<utilities::NormalisedAudioParameter*, 4> soloParameters,
                                utilities::NormalisedAudioParameter* padX,
                                utilities::NormalisedAudioParameter* padY,
                                const utilities::Curve& defaultCurve)
    : bank (soloParameters, padX, padY, defaultCurve)
{
    transform.setSkewScale (0.9f);
    transform.setInvertAroundPeak (true);
}

void SpectralCurves::prepare (double sampleRate)
{
    sampler.prepare();

    const auto nyquist = static_cast<float> (sampleRate * 0.5);
    // At 48 kHz a fraction of 0.5 is 12000 Hz, which is then placed on the log axis.
    sampler.setPositionMap ([nyquist] (float fraction) {
        return utilities::normaliseLog (fraction * nyquist, 50.0f, 20000.0f);
    });

    grid.setGrid (nullptr);
}

void SpectralCurves::pushCurves (const std::array<utilities::Curve, 4>& curves) noexcept
{
    for (std::size_t i = 0; i < curves.size(); ++i)
        bank.push (i, curves[i]);
}

void SpectralCurves::update (const Controls& controls, bool solo) noexcept
{
    // Read once, so bank and transform agree for the whole block even if the mode changes
    // meanwhile.
    const auto steps = stepMode.load (std::memory_order_relaxed);
    bank.setStepMode (steps);
    transform.setStepMode (steps);
    transform.setBypass (solo);
    transform.setCurveControls (controls.invertCurve, controls.shiftCurve, controls.skewCurve);
    transform.setSpreadControls (controls.invertSpread, controls.shiftSpread, controls.skewSpread);

    bank.update (mixedCurve);
    // Copied before the transform, or the curve controls would reshape the spread as well.
    mixedSpread = mixedCurve;

    transform.apply (mixedCurve, false);
    transform.apply (mixedSpread, true);

    // Snapping follows the reshaping, which could move points off the grid again.
    grid.quantiseCurve (mixedCurve);
    grid.quantiseCurve (mixedSpread);

    bank.getDisplayCurve().push (mixedCurve);
    bank.getDisplaySpread().push (mixedSpread);

    sampler.evaluateCurve (mixedCurve, 0);
    sampler.evaluateCurve (mixedSpread, 1);
}
} // namespace velqo::products
