#include "products/BandLevels.h"
#include "products/HostedPlugin.h"
#include "products/HostedProductTest.h"
#include "products/MusicSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

// What a user hears from each spectral product at neutral settings (no
// shift, flat curves, the effect full): the input's spectrum, band by band,
// after the latency, whatever the Algorithm. Each product as a host loads it.

namespace
{
namespace music = velqo::test::music;

struct Product
{
    const char* name;
    const char* binary;
    bool hasAlgorithm;
    /** Whether its neutral settings leave the analysed frame as it is (or it
        passes its input through), so that the output is the input. */
    bool keepsTheFrame;
    /** Edits of the chunk's active patch and configuration; none for the defaults. */
    std::function<void (velqo::test::HostChunk&)> editState;
    /** Parameters by name and normalised value. */
    std::vector<std::pair<const char*, float>> parameters;
};

void setFlatCurves (velqo::test::HostChunk& chunk, const char* curve)
{
    for (int index = 0; index < 2; ++index)
    {
        auto* parameters = chunk.getPatch (index)->getChildByName ("parameters");
        if (auto* regular = parameters->getChildByName ("curveGridRegular"))
            regular->setAttribute ("value", 0.0);
        for (const auto* key : { "curveA", "curveB", "curveC", "curveD" })
            parameters->getChildByName ("curveBoard")->setAttribute (key, curve);
    }
}

const Product products[] {
    { "Tarnelo", VELQO_BINARY_TARNELO, true, true, {}, {} },
    // The shortest blur that is not dry in every set-up: 10 ms.
    { "Vismeran", VELQO_BINARY_VISMERAN, true, false, [] (auto& chunk) { setFlatCurves (chunk, "[0.0,0.01,1.0,0.01]"); },
      { { "Dry/Wet", 1.0f } } },
    // A short delay (10 ms), without feedback.
    { "Quillot", VELQO_BINARY_QUILLOT, true, true,
      [] (auto& chunk) {
          chunk.getPluginXml()->getChildByName ("pluginConfiguration")->setAttribute ("maxDelayTime", 0.5);
          setFlatCurves (chunk, "[0.0,0.01,1.0,0.01]");
      },
      { { "Dry/Wet", 1.0f }, { "Feedback", 0.0f } } },
    // No side chain.
    { "Ferrusk", VELQO_BINARY_FERRUSK, false, true, {}, {} },
};

enum class Kind
{
    tone,
    chord,
    noise,
    drums
};

struct Signal
{
    const char* name;
    music::Signal signal;
    Kind kind;
};

const Signal signals[] {
    { "tone 100 Hz", music::harmonicTone (100.0), Kind::tone }, { "tone 165 Hz", music::harmonicTone (165.0), Kind::tone },
    { "tone 220 Hz", music::harmonicTone (220.0), Kind::tone }, { "tone 330 Hz", music::harmonicTone (330.0), Kind::tone },
    { "tone 400 Hz", music::harmonicTone (400.0), Kind::tone }, { "noise", music::whiteNoise(), Kind::noise },
    { "drum loop", music::drumLoop(), Kind::drums },            { "chord", music::chord(), Kind::chord },
};

const char* const algorithms[] { "Percussive", "Mixed", "Tonal" };

/** The largest band error in dB, by product, Algorithm and signal. A frame
    nothing changed goes back as it was analysed, partials and residual with
    their analysed phases, whatever the Algorithm: the output is the input
    (Tarnelo), as when the input passes through (Ferrusk), or the input
    delayed (Quillot's one delay for every band, without feedback, hands on
    whole frames as analysed). Vismeran's shortest blur glides between frames
    held 10 ms apart: a bin whose last two blur periods agree goes on as
    analysed, a partial that moved a slot glides as one and one in one held
    frame only comes and goes by power; the residual of any other gliding bin
    takes random phases over the synthesis frame's bins (wider than a third of
    an octave up to 800 Hz in "Mixed", 1.6 kHz in "Percussive"), and the
    partials and residual of a drum hit, held apart, no longer cancel where
    the analysis split them. */
double tolerance (const Product& product, int algorithm, Kind kind)
{
    constexpr double blur[3][4] {
        // tone, chord, noise, drums
        { 2.5, 2.75, 2.25, 3.25 }, // Percussive
        { 2.0, 1.5, 1.5, 2.25 },   // Mixed
        { 0.5, 0.5, 1.0, 2.5 },    // Tonal
    };

    return product.keepsTheFrame ? 0.1 : blur[algorithm][static_cast<int> (kind)];
}

struct Case
{
    const Product* product;
    int algorithm;
};

std::ostream& operator<< (std::ostream& stream, const Case& c)
{
    return stream << c.product->name << (c.product->hasAlgorithm ? algorithms[c.algorithm] : "");
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& product : products)
        for (int algorithm = 0; algorithm < (product.hasAlgorithm ? 3 : 1); ++algorithm)
            cases.push_back ({ &product, algorithm });
    return cases;
}

class NeutralSound : public velqo::test::HostedProductTest, public ::testing::WithParamInterface<Case>
{
protected:
    /** The lag of `output` behind `input` among the latency plus whole hops
        up to 100 ms: where the two correlate best. */
    static size_t findLag (const std::vector<float>& input, const std::vector<float>& output, size_t from, size_t to, int latency)
    {
        auto best = static_cast<size_t> (latency);
        auto bestScore = -1.0;
        for (auto lag = static_cast<size_t> (latency); lag <= static_cast<size_t> (latency) + 4800 && to + lag <= output.size(); lag += 32)
        {
            double score = 0.0;
            for (auto i = from; i < to; i += 3)
                score += static_cast<double> (input[i]) * output[i + lag];
            if (score > bestScore)
            {
                bestScore = score;
                best = lag;
            }
        }
        return best;
    }
};
} // namespace

TEST_P (NeutralSound, EveryBandKeepsItsLevelForTonesNoiseDrumsAndAChord)
{
    const auto& [product, algorithm] = GetParam();
    load (velqo::test::bundleOfBinary (product->binary));

    if (product->editState)
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        velqo::test::HostChunk chunk (saved);
        product->editState (chunk);
        const auto edited = chunk.toHostData();
        plugin->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
        velqo::test::settleMessages (100);
    }

    for (const auto& [name, value] : product->parameters)
        parameter (name).setValueNotifyingHost (value);
    if (product->hasAlgorithm)
        parameter ("Algorithm").setValueNotifyingHost (0.5f * static_cast<float> (algorithm));

    prepare();
    const auto latency = plugin->getLatencySamples();

    // The signals one after the other, each for three seconds; the first
    // half second of each is left out of the measure.
    constexpr int segment = 3 * 48000, settle = 24000;
    std::vector<float> input;
    for (const auto& signal : signals)
        for (juce::int64 n = 0; n < segment; ++n)
            input.push_back (signal.signal (n));

    input.resize (input.size() + static_cast<size_t> (latency) + 4800 + 512, 0.0f);
    const auto output = run ([&input] (juce::int64 n) { return input[static_cast<size_t> (n)]; }, static_cast<int> (input.size()));

    for (size_t index = 0; index < std::size (signals); ++index)
    {
        SCOPED_TRACE (signals[index].name);
        const auto from = index * segment + settle, to = (index + 1) * segment;
        const auto lag = findLag (input, output, from, to, latency);
        const auto in = velqo::test::thirdOctavePowers (input, from, to, 48000.0);
        const auto out = velqo::test::thirdOctavePowers (output, from + lag, to + lag, 48000.0);

        // The bands that hold the signal: within 30 dB of its loudest.
        const auto loudest = *std::max_element (in.begin(), in.end());
        const auto bound = tolerance (*product, algorithm, signals[index].kind);
        double worst = 0.0;
        double worstBand = 0.0;
        for (size_t band = 0; band < in.size(); ++band)
        {
            if (in[band] <= 1.0e-3 * loudest)
                continue;

            const auto difference = velqo::test::powerToDb (out[band]) - velqo::test::powerToDb (in[band]);
            if (std::abs (difference) > std::abs (worst))
            {
                worst = difference;
                worstBand = velqo::test::bandCentre (band);
            }

            EXPECT_NEAR (difference, 0.0, bound) << "band " << velqo::test::bandCentre (band) << " Hz";
        }

        RecordProperty (signals[index].name, (juce::String (worst, 2) + " dB at " + juce::String (juce::roundToInt (worstBand)) + " Hz").toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P (Products, NeutralSound, ::testing::ValuesIn (allCases()),
                          [] (const auto& test) {
                              std::ostringstream name;
                              name << test.param;
                              return name.str();
                          });
