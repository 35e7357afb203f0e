#include "products/HostedPlugin.h"
#include "products/PresetExpectations.h"

const velqo::test::PresetProduct& velqo::test::getPresetProduct()
{
    static const PresetProduct product { bundleOfBinary (VELQO_PRODUCT_BINARY),
                                         juce::File (VELQO_PRESET_TABLE),
                                         { { "Algorithm", { "Percussive", "Mixed", "Tonal" } } },
                                         {},
                                         true,
                                         false,
                                         {} };
    return product;
}

#include "products/FactoryPresetHostTest.h"

namespace
{
using velqo::test::FactoryPresetSet;

/** A host's play head at a tempo in 4/4, playing from the start; it moves
    on by a block each time the host asks for the position, once a block. */
class FixedTempo final : public juce::AudioPlayHead
{
public:
    FixedTempo (double tempo, int samplesPerBlock, double rate) : bpm (tempo), blockSize (samplesPerBlock), sampleRate (rate) {}

    void setBpm (double tempo) noexcept { bpm = tempo; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (bpm);
        position.setTimeSignature (TimeSignature { 4, 4 });
        position.setIsPlaying (true);
        position.setTimeInSamples (samples);
        position.setTimeInSeconds (static_cast<double> (samples) / sampleRate);
        position.setPpqPosition (static_cast<double> (samples) / sampleRate * bpm / 60.0);
        position.setPpqPositionOfLastBarStart (0.0);
        samples += blockSize;
        return position;
    }

private:
    double bpm;
    int blockSize;
    double sampleRate;
    mutable juce::int64 samples = 0;
};

/** The heights of a stored curve. */
std::vector<double> heightsOf (const juce::XmlElement& parameters, const char* curve)
{
    std::vector<double> heights;
    const auto points = juce::JSON::parse (parameters.getChildByName ("curveBoard")->getStringAttribute (curve));
    for (int i = 1; i < points.size(); i += 2)
        heights.push_back (static_cast<double> (points[i]));
    return heights;
}

/** The period of the loudness of a signal, from 0.5 to 2.5 s: the lag of
    the highest autocorrelation of its level in steps of 2 ms, between 40 ms
    and 400 ms. */
double loudnessPeriod (const juce::AudioBuffer<float>& signal, double rate)
{
    const auto step = static_cast<int> (0.002 * rate);
    std::vector<double> level;
    for (auto start = static_cast<int> (0.5 * rate); start + step <= static_cast<int> (2.5 * rate); start += step)
        level.push_back (signal.getRMSLevel (0, start, step));

    double mean = 0.0;
    for (const auto x : level)
        mean += x / static_cast<double> (level.size());

    auto bestLag = 0;
    auto best = -1.0;
    for (auto lag = 20; lag <= 200; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i + static_cast<size_t> (lag) < level.size(); ++i)
            sum += (level[i] - mean) * (level[i + static_cast<size_t> (lag)] - mean);
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag * 0.002;
}
} // namespace

// The guide's presets: every curve as the guide draws it, read back as this
// release stores it (times, or notes by index).
TEST_F (FactoryPresetSet, TheQuickGuideLoadsItsTimesAndNotes)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const struct
    {
        const char* name;
        std::vector<double> curveA, otherCurves;
        bool grid, pitchStepping;
        double envelope;
    } rows[] {
        { "01 Basic Blur", { 0.505715, 0.505715 }, { 0.857143, 0.857143 }, false, false, 0.5 },
        { "02 Envelope", { -19.0, -19.0 }, { -13.0, -13.0 }, true, false, 0.0 },
        { "03 Curve controls Blur", { -13.0, -13.0, -16.0, -16.0, -19.0, -19.0, -22.0, -22.0 }, { -10.0, -10.0 }, true, true, 0.0 },
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (loadProgram (*plugin, juce::String ("QuickGuide | ") + row.name));
        const auto state = velqo::test::readPluginState (*plugin);
        const auto& parameters = *velqo::test::getActiveParameters (*state);
        const auto value = [&parameters] (const char* id) { return parameters.getChildByAttribute ("id", id)->getDoubleAttribute ("value"); };

        const auto expectHeights = [&] (const char* curve, const std::vector<double>& expected) {
            const auto heights = heightsOf (parameters, curve);
            ASSERT_EQ (heights.size(), expected.size()) << row.name << " " << curve;
            for (size_t i = 0; i < heights.size(); ++i)
                EXPECT_NEAR (heights[i], expected[i], 1.0e-6) << row.name << " " << curve << " point " << i;
        };
        expectHeights ("curveA", row.curveA);
        for (const auto* curve : { "curveB", "curveC", "curveD" })
            expectHeights (curve, row.otherCurves);

        for (const auto* setting : { "curveStepEnabled", "curveGridRegular" })
            EXPECT_EQ (parameters.getChildByName (setting)->getDoubleAttribute ("value"), row.grid ? 1.0 : 0.0) << row.name << " " << setting;
        EXPECT_EQ (parameters.getChildByName ("pitchStepping")->getDoubleAttribute ("value"), row.pitchStepping ? 1.0 : 0.0) << row.name;

        EXPECT_EQ (value ("DryWet"), 1.0) << row.name;
        EXPECT_NEAR (value ("Envelope"), row.envelope, 1.0e-6) << row.name;
        for (const auto* id : { "PitchShift", "Gain", "Algorithm", "InputLevel", "OutputLevel", "ShiftCurve", "SkewCurve" })
            EXPECT_NEAR (value (id), 0.5, 1.0e-6) << row.name << " " << id;
        for (const auto* id : { "LushMode", "Freeze", "HighPass", "InvertCurve", "CurveBoard_Position_X" })
            EXPECT_EQ (value (id), 0.0) << row.name << " " << id;
        for (const auto* id : { "Direction", "LowPass", "CurveBoard_Position_Y" })
            EXPECT_EQ (value (id), 1.0) << row.name << " " << id;

        const auto routes = parameters.getChildByName ("modulationBoard")->getChildByAttribute ("id", "0")->getStringAttribute ("parameters");
        EXPECT_EQ (routes, row.envelope == 0.0 ? "[[11,0.5,0]]" : "[]") << row.name;
    }
}

// "02 Envelope" blurs every band in sixteenths: a steady tone comes out
// with its loudness falling and starting again every 0.125 s at 120 BPM (the
// tempo without a host's), every 0.15 s once the host's tempo moves to 100.
TEST_F (FactoryPresetSet, TheEnvelopeGuideBlursInSixteenths)
{
    for (const auto& [tempo, period] : { std::pair { 0.0, 0.125 }, std::pair { 100.0, 0.15 } })
    {
        auto plugin = load (true);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (loadProgram (*plugin, "QuickGuide | 02 Envelope"));

        const auto tone = makeTone (440.0, 3.0);

        // The host plays at 120 BPM, then changes to the tempo of the row.
        FixedTempo playHead (120.0, blockSize, sampleRate);
        if (tempo > 0.0)
        {
            plugin->setPlayHead (&playHead);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            for (const auto bpm : { 120.0, 120.0, tempo, tempo })
            {
                playHead.setBpm (bpm);
                block.clear();
                plugin->processBlock (block, midi);
            }
            velqo::presets::settle();
        }

        EXPECT_NEAR (loudnessPeriod (listen (*plugin, tone), sampleRate), period, 0.006) << tempo << " BPM";
        plugin->setPlayHead (nullptr);
    }
}

// Two selections of what the randomiser may change: the construction default
// (with Envelope and Pitch Shift) in 28 presets, the same without those two
// in the other 27.
TEST_F (FactoryPresetSet, TwoRandomiserSelectionsShareTheSet)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    std::map<juce::String, int> selections;

    for (const auto& row : getTable().presets)
    {
        ASSERT_TRUE (loadProgram (*plugin, programNameOf (row)));
        const auto state = velqo::test::readPluginState (*plugin);
        juce::StringArray on;
        for (const auto* parameter : velqo::test::getActiveParameters (*state)->getChildByName ("randomisable")->getChildIterator())
            if (parameter->getIntAttribute ("on") == 1)
                on.add (parameter->getStringAttribute ("id"));
        ++selections[on.joinIntoString (",")];
    }

    EXPECT_EQ (selections["InvertCurve,ShiftCurve,SkewCurve,Envelope,PitchShift,DryWet,CurveBoard_Position_X,CurveBoard_Position_Y"], 28);
    EXPECT_EQ (selections["InvertCurve,ShiftCurve,SkewCurve,DryWet,CurveBoard_Position_X,CurveBoard_Position_Y"], 27);
}
