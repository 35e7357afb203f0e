#include "PluginProcessor.h"

#include "ProductBenchmarkSupport.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace velqo::bench;

/** Vismeran's processBlock at 48 kHz stereo, normal ("Mixed", range 0 = 0)
    or Lush (range 0 = 1), blurring every band over half a second with an
    envelope and a pitch shift of range 1 semitones: 7 makes every stage
    work, 0 leaves the pitch stage out and keeps the residual's phases.
    Counters:
    cpuPerSecond, the CPU seconds per second of stereo audio, and xFloor,
    that over the raw FFT work of the same hops and frame sizes; partialsPerHop
    and nsPerPartial as countPartials gives them. */
void vismeranProcessBlock (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto lush = state.range (0) != 0;

    std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = *dynamic_cast<VELQOAudioProcessor*> (owner.get());

    setPlain (processor, velqo::LushMode, lush ? 1.0f : 0.0f);
    setPlain (processor, velqo::Envelope, 0.5f);
    setPlain (processor, velqo::PitchShift, static_cast<float> (state.range (1)));
    setPlain (processor, velqo::LowPass, 0.8f);
    setPlain (processor, velqo::HighPass, 0.2f);
    setPlain (processor, velqo::DryWet, 1.0f);

    velqo::utilities::Curve curve;
    curve.push_back ({ 0.0f, 0.5f });
    curve.push_back ({ 1.0f, 0.5f });
    auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
        board.setProperty (key, velqo::utilities::curveToVar (curve), nullptr);
    processor.prepareToPlay (sampleRate, blockSize);

    // Past the fade-in, so that every hop does its full work.
    timeProcessBlock (state, processor, sampleRate, 1.0);
    countPartials (state, processor, sampleRate);
}

BENCHMARK (vismeranProcessBlock)->ArgNames ({ "lush", "pitch" })->ArgsProduct ({ { 0, 1 }, { 7, 0 } })->Unit (benchmark::kMicrosecond);
/** The constructor with the whole factory set. */
void vismeranConstructor (benchmark::State& state)
{
    timeConstruction (state, [] { return createPluginFilter(); });
}

BENCHMARK (vismeranConstructor)->Unit (benchmark::kMillisecond);
} // namespace
