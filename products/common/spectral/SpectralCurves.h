#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/processor/ParameterManager.h"
#include "dsp/curves/CurveBank.h"
#include "dsp/curves/CurveQuantiser.h"
#include "dsp/curves/CurveSampler.h"
#include "dsp/curves/CurveTransform.h"

#include <array>
#include <atomic>
#include <memory>

namespace velqo::products
{
/** The curve road of a curve-board product, once per block: the four edited
    curves blended by the pad (or the soloed one), the spread derived from the
    blend, both reshaped by the curve and spread controls, snapped to the grid,
    handed back to the editor and sampled over frequency. */
class SpectralCurves
{
public:
    /** The host values of the six curve and spread controls. */
    struct Controls
    {
        float invertCurve = 0.0f;
        float shiftCurve = 0.5f;   ///< 0..1
        float skewCurve = 0.5f;    ///< 0..1
        float invertSpread = 0.0f;
        float shiftSpread = 0.0f;  ///< -1..1
        float skewSpread = 0.0f;   ///< -1..1
    };

    /** The parameters must outlive this object. */
    SpectralCurves (std::array<utilities::NormalisedAudioParameter*, 4> soloParameters,
                    utilities::NormalisedAudioParameter* padX,
                    utilities::NormalisedAudioParameter* padY,
                    const utilities::Curve& defaultCurve);

    /** Over a product's `CurveBoard_Solo_A` .. `D` and pad parameters, as its
        parameter manager holds them. [message thread] */
    template <typename Enum>
    static std::unique_ptr<SpectralCurves> forParameters (const utilities::ParameterManager& parameters,
                                                          const utilities::Curve& defaultCurve)
    {
        const auto find = [&parameters] (Enum which) { return parameters.getParameter (static_cast<int> (which)); };
        return std::make_unique<SpectralCurves> (std::array { find (Enum::CurveBoard_Solo_A), find (Enum::CurveBoard_Solo_B),
                                                              find (Enum::CurveBoard_Solo_C), find (Enum::CurveBoard_Solo_D) },
                                                 find (Enum::CurveBoard_Position_X),
                                                 find (Enum::CurveBoard_Position_Y),
                                                 defaultCurve);
    }

    /** Sizes the sampler, lays its positions out on a log-frequency axis
        from 50 Hz to 20 kHz up to the Nyquist frequency of `sampleRate`, and
        switches the grid off. [host's prepare call] */
    void prepare (double sampleRate);

    /** Hands the four curves A to D to the audio side as if just edited.
        [message thread or prepare] */
    void pushCurves (const std::array<utilities::Curve, 4>& curves) noexcept;

    /** [any thread] */
    void setStepMode (bool shouldUseStepMode) noexcept { stepMode.store (shouldUseStepMode); }
    bool isStepMode() const noexcept { return stepMode.load(); }

    /** Blends, reshapes, snaps, publishes and samples; `solo` leaves the
        soloed curve unshaped. [audio thread] */
    void update (const Controls& controls, bool solo) noexcept;

    /** `update` from a product's own curve, spread and solo parameters, as
        its parameter manager computed them for this block. [audio thread] */
    template <typename Enum>
    void update (const utilities::ParameterManager& parameters) noexcept
    {
        const auto value = [&parameters] (Enum which) { return parameters.getFloat (static_cast<int> (which)); };
        const auto solo = value (Enum::CurveBoard_Solo_A) >= 0.5f || value (Enum::CurveBoard_Solo_B) >= 0.5f
                          || value (Enum::CurveBoard_Solo_C) >= 0.5f || value (Enum::CurveBoard_Solo_D) >= 0.5f;
        update ({ value (Enum::InvertCurve), value (Enum::ShiftCurve), value (Enum::SkewCurve),
                  value (Enum::InvertSpread), value (Enum::ShiftSpread), value (Enum::SkewSpread) },
                solo);
    }

    /** The sampled table after the sampler's block processor. [audio thread] */
    juce::dsp::AudioBlock<float> getSampledBlock() noexcept { return sampler.getBlock(); }

    dsp::CurveBank& getBank() noexcept { return bank; }
    dsp::CurveSampler& getSampler() noexcept { return sampler; }
    dsp::CurveQuantiser& getGrid() noexcept { return grid; }
    utilities::CurveTransform& getTransform() noexcept { return transform; }
    const utilities::Curve& getMixedCurve() const noexcept { return mixedCurve; }
    const utilities::Curve& getMixedSpread() const noexcept { return mixedSpread; }

private:
    dsp::CurveBank bank;
    utilities::CurveTransform transform;
    dsp::CurveSampler sampler;
    dsp::CurveQuantiser grid;
    utilities::Curve mixedCurve, mixedSpread;
    std::atomic<bool> stepMode { false };
};
} // namespace velqo::products
