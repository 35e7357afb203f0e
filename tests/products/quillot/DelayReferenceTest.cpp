/*
 * Runs the delay and the feedback beside plain models that copy whole frames, and compares the two
 * after each stage. A hop goes from a random analysis through the feedback's mix, the delay and a
 * simple synthesis to the feedback's store, and both sides get the same input. The plain models
 * take delay times, gains and band edges from the objects under test, so what is compared is
 * storing, reading back and mixing, not how those settings are derived. The plain frame is carried
 * along by hand, so each step that changes the real frame must change it too.
 */
#include "QuillotTestSupport.h"

#include "quillot/SpectralDelay.h"
#include "quillot/SpectralFeedback.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using velqo::dsp::fd::fx::FeedbackType;
using velqo::dsp::fd::fx::KillSwitch;
using velqo::dsp::fd::fx::SpectralDelay;
using velqo::dsp::fd::fx::SpectralFeedback;
using velqo::test::FakeMemoryServices;
using velqo::test::SpectralRig;

namespace
{
constexpr int slots = 4096;
constexpr int channels = 2;

/** One plane of a frame: channels x slots values. */
struct Plane
{
    Plane() : values (static_cast<size_t> (channels * slots), 0.0f) {}

    // Channels lie one after the other: channel 1, slot 5 is value 4096 + 5 = 4101.
    float& operator() (int channel, int slot) noexcept { return values[static_cast<size_t> (channel * slots + slot)]; }
    float operator() (int channel, int slot) const noexcept { return values[static_cast<size_t> (channel * slots + slot)]; }

    std::vector<float> values;
};

/** A frame's content in full: every plane of every slot. */
struct PlainFrame
{
    // Frequency and phase mean something only where the amplitude is above 0. The band plane uses
    // one value per band and leaves the rest at 0.
    Plane amplitude, frequency, phase, band;
};

/** The delay in its plainest form: a ring of whole frames, emptied by writing zeros. */
struct PlainDelay
{
    void reset (int length)
    {
        ring.assign (static_cast<size_t> (length), PlainFrame {});
        writeIndex = 0;
    }

    // Stores the incoming frame, then turns the same object into the output. Writing before
    // reading lets a band that is 0 frames behind get the current frame back.
    void process (PlainFrame& frame, const SpectralDelay& timing, int bands, int binsPerBand)
    {
        const auto length = static_cast<int> (ring.size());
        ring[static_cast<size_t> (writeIndex)] = frame;

        // Cleared only after the copy into the ring. Frequencies and phases may stay, since
        // nothing reads them where the amplitude is 0.
        std::fill (frame.amplitude.values.begin(), frame.amplitude.values.end(), 0.0f);
        std::fill (frame.band.values.begin(), frame.band.values.end(), 0.0f);

        const auto times = timing.getDelayTimes();

        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < bands; ++b)
            {
                // A negative count means that the band gives no output, so it stays at the zeros
                // written above.
                const auto behind = timing.getDelayFrames (times.getSample (c, b));
                if (behind < 0)
                    continue;

                // Adding the length keeps the index from going negative: with 10 frames,
                // writeIndex 2 and 5 behind, (2 - 5 + 10) % 10 = 7.
                const auto& stored = ring[static_cast<size_t> ((writeIndex - behind + length) % length)];
                frame.band (c, b) = stored.band (c, b);

                for (auto k = b * binsPerBand; k < (b + 1) * binsPerBand; ++k)
                    if (stored.amplitude (c, k) > 0.0f)
                    {
                        frame.amplitude (c, k) = stored.amplitude (c, k);
                        frame.frequency (c, k) = stored.frequency (c, k);
                        frame.phase (c, k) = stored.phase (c, k);
                    }
            }

        writeIndex = (writeIndex + 1) % length;
    }

    std::vector<PlainFrame> ring;
    int writeIndex = 0;
};

/** The feedback in its plainest form: whole stored frames, scaled and gated in place, mixed slot by slot. */
struct PlainFeedback
{
    void reset (int length)
    {
        stores.assign (static_cast<size_t> (length), PlainFrame {});
        ringIndex = 0;
    }

    // Works on the frame that store left behind. The stored frame is changed in place, so mix may
    // run once for each store; a second run would apply the gain twice.
    void mix (PlainFrame& frame, const SpectralFeedback& gains, int bands, int binsPerBand)
    {
        // A value exactly at the floor becomes 0. NaN fails the comparison in both lambdas, so it
        // turns into 0 here and into the ceiling in the next one.
        const auto gated = [] (float v) { return v > SpectralFeedback::magnitudeFloor ? v : 0.0f; };
        const auto limited = [] (float v) { return v < SpectralFeedback::magnitudeCeiling ? v : SpectralFeedback::magnitudeCeiling; };
        auto& source = stores[static_cast<size_t> (gains.isRing() ? ringIndex : 0)];

        // All channels are scaled before the first one is mixed. With cross-feed channel 0 reads
        // channel 1, which in a single loop would not have its gain yet.
        for (int c = 0; c < channels; ++c)
        {
            const auto gainOf = [&] (int band) { return gains.isPerBand() ? gains.getBandGain (c, band) : gains.getGain(); };

            for (int k = 0; k < slots; ++k)
                source.amplitude (c, k) = gated (source.amplitude (c, k) * gainOf (k / binsPerBand));

            for (int b = 0; b < bands; ++b)
                source.band (c, b) = gated (source.band (c, b) * gainOf (b));
        }

        // Puts the bands on a scale from 0 to 1, where band 32 of 64 is 32 / 63 = 0.508. The lower
        // bound of 1 avoids a division by 0 with a single band.
        const auto lastBand = static_cast<float> (std::max (1, bands - 1));

        for (int c = 0; c < channels; ++c)
        {
            // With cross-feed the two channels swap sources. The gain was applied above and
            // belongs to the channel the sound comes from.
            const auto s = gains.isCrossFeed() ? (c + 1) % channels : c;

            for (int b = 0; b < bands; ++b)
            {
                const auto p = static_cast<float> (b) / lastBand;
                // Both edges belong to the range. A band outside it gets no feedback but keeps
                // what the frame already holds.
                if (p < gains.getLowerEdge() || p > gains.getUpperEdge())
                    continue;

                frame.band (c, b) = limited (frame.band (c, b) + source.band (s, b));

                for (auto k = b * binsPerBand; k < (b + 1) * binsPerBand; ++k)
                {
                    if (! (source.amplitude (s, k) > 0.0f))
                        continue;

                    // Where both sides sound, the amplitudes add up and the frame's own frequency
                    // and phase stay. An empty slot takes all three from the feedback.
                    if (frame.amplitude (c, k) > 0.0f)
                    {
                        frame.amplitude (c, k) = limited (frame.amplitude (c, k) + source.amplitude (s, k));
                    }
                    else
                    {
                        frame.amplitude (c, k) = limited (source.amplitude (s, k));
                        frame.frequency (c, k) = source.frequency (s, k);
                        frame.phase (c, k) = source.phase (s, k);
                    }
                }
            }
        }
    }

    void store (const PlainFrame& frame, const SpectralFeedback& gains)
    {
        // Overwrites the entry that mix has just read, and the index moves on afterwards. In ring
        // mode a frame therefore returns after one full ring; otherwise it returns at the next
        // hop.
        stores[static_cast<size_t> (gains.isRing() ? ringIndex : 0)] = frame;

        if (gains.isRing())
            ringIndex = (ringIndex + 1) % gains.getRingLength();
    }

    std::vector<PlainFrame> stores;
    int ringIndex = 0;
};

struct ReferenceCase
{
    const char* name;
    int resolution;
    bool zeroLatency;
    // Has the fake services hand out memory filled with garbage, so that a delay relying on zeroed
    // memory would differ from the plain ring.
    bool garbageMemory;
};

void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name; }

/** The products' delay and feedback, and the plain ones beside them, fed the same frames. */
class AgainstThePlainRing : public ::testing::TestWithParam<ReferenceCase>
{
protected:
    static constexpr double sampleRate = 8000.0;
    static constexpr float maxDelay = 0.5f;

    void SetUp() override
    {
        // Has to be set before setLength, which is where the memory is allocated.
        services.fillWithGarbage = GetParam().garbageMemory;
        ASSERT_EQ (delay.setLength (maxDelay, abort), maxDelay);
        feedback.prepare();
        setUp (GetParam().resolution, GetParam().zeroLatency);
    }

    void setUp (int resolution, bool zeroLatency)
    {
        // As the chain's set-up listener does it.
        rig.manager.setupByResolution (sampleRate, resolution, zeroLatency);
        rig.frame.reset();
        delay.prepare();
        feedback.clear();
        // Both lengths are read after the set-up and prepare, as the number of frames for a given
        // time depends on the hop.
        plainDelay.reset (delay.getRingLength());
        plainFeedback.reset (feedback.getRingLength());
        bands = rig.setup().frameBins;
        binsPerBand = slots / bands;
    }

    void kill()
    {
        // The switch acts on the change from off to on. The update with false makes sure that the
        // next one counts as a press, and its result confirms that the press took effect.
        kills.update (false, delay, feedback);
        ASSERT_TRUE (kills.update (true, delay, feedback));
        plainDelay.reset (delay.getRingLength());
        plainFeedback.reset (feedback.getRingLength());
    }

    /** New times, gains and band edges, as a block would bring them. */
    void newBlock()
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* times = delay.getDelayTimes (c);
            // About one band in five gets a time of 0, the others up to maxDelay.
            for (int b = 0; b < bands; ++b)
                times[b] = random.nextInt (5) == 0 ? 0.0f : random.nextFloat() * maxDelay;
        }

        // The new times must be in place by now, because the feedback is given them as well.
        if (random.nextBool())
            feedback.setFeedback (random.nextFloat(), FeedbackType::percent, random.nextBool(), delay.getDelayTimes());
        else
            feedback.setFeedback (0.5f + 0.5f * random.nextFloat(), FeedbackType::rt24, true, delay.getDelayTimes());

        const auto lower = random.nextInt (3) == 0 ? 0.4f * random.nextFloat() : 0.0f;
        // The first value stays above 0.6 and the lower edge below 0.4, so the range is never
        // empty. Half of the blocks leave the upper side at 1, and two in three leave the lower
        // side at 0.
        feedback.setBand (1.0f - 0.4f * random.nextFloat() * static_cast<float> (random.nextInt (2)), lower);
        feedback.setCrossFeed (random.nextBool());
    }

    /** A new analysis: partials in clusters, some loud enough to outgrow the ceiling, and band values. */
    void newAnalysis()
    {
        auto& frame = rig.frame;
        frame.clearPeaks();
        plain = PlainFrame {};

        for (int c = 0; c < channels; ++c)
        {
            auto* phase = frame.getPeakPhases().getChannelPointer (static_cast<size_t> (c));
            auto* band = frame.getResidual().getChannelPointer (static_cast<size_t> (c));
            const auto partials = random.nextInt (300);

            for (int i = 0; i < partials; ++i)
            {
                // Clusters start at multiples of 64 and fill at most their first 24 slots, so
                // cluster 3 with offset 10 is slot 202. A slot can be drawn twice, and then the
                // later partial has to win on both sides.
                const auto k = (random.nextInt (64) * 64 + random.nextInt (24)) % slots;
                const auto a = random.nextInt (20) == 0 ? 60.0f * random.nextFloat() : random.nextFloat();
                const auto f = static_cast<float> (k) / 4095.0f + 1.0e-5f * random.nextFloat();
                const auto p = 6.0f * random.nextFloat() - 3.0f;
                frame.enterPeak (c, k, a, f);
                phase[k] = p;
                plain.amplitude (c, k) = a;
                plain.frequency (c, k) = f;
                plain.phase (c, k) = p;
            }

            // The chained assignment gives both sides the same bits. A third of the bands are 0,
            // and one in forty of the rest is set to 150.
            for (int b = 0; b < bands; ++b)
                band[b] = plain.band (c, b) = random.nextInt (3) == 0 ? 0.0f : (random.nextInt (40) == 0 ? 150.0f : random.nextFloat());
        }
    }

    /** What the synthesis does to the partials, in a simple form: some fall silent, the rest move on in phase. */
    void synthesise()
    {
        auto& frame = rig.frame;

        for (int c = 0; c < channels; ++c)
        {
            int count = 0;
            const auto* listed = frame.getPartialSlots (c, count);
            auto* amplitude = frame.getPartialAmplitudes (c);
            auto* phase = frame.getPeakPhases().getChannelPointer (static_cast<size_t> (c));

            for (int i = 0; i < count; ++i)
            {
                const auto k = listed[i];
                // The list may name slots that have fallen silent; they are left alone.
                if (! (amplitude[k] > 0.0f))
                    continue;

                // Silencing some partials here makes the feedback store a frame whose list names
                // slots without sound.
                amplitude[k] = k % 7 == 0 ? 0.0f : amplitude[k] * 0.9f;
                // Keeps the phase within half a turn of 0: 3.0 + 0.5 = 3.5 becomes 3.5 - 6.283 =
                // -2.783.
                phase[k] = std::remainder (phase[k] + 0.5f, 6.2831853f);
                // Copied and not calculated again, so rounding cannot make the two sides differ.
                plain.amplitude (c, k) = amplitude[k];
                plain.phase (c, k) = phase[k];
            }
        }
    }

    /** The frame holds exactly what the plain frame holds: every amplitude, and
        where a partial sounds its frequency and phase (elsewhere they are
        never read), every band value; and its list names every partial. */
    void expectSameFrame (const char* stage, int hop, bool inSlotOrder)
    {
        SCOPED_TRACE (std::string (stage) + " at hop " + std::to_string (hop));
        auto& frame = rig.frame;

        for (int c = 0; c < channels; ++c)
        {
            const auto* amplitude = frame.getPartialAmplitudes (c);
            const auto* frequency = frame.getPartialFrequencies (c);
            const auto* phase = frame.getPeakPhases().getChannelPointer (static_cast<size_t> (c));
            const auto* band = frame.getResidual().getChannelPointer (static_cast<size_t> (c));
            // Counted over the channel, so that one broken stage gives a single failure and not
            // thousands.
            int mismatches = 0;

            for (int k = 0; k < slots; ++k)
            {
                const auto a = plain.amplitude (c, k);
                // Comparing bytes also tells +0 from -0, which == would take as equal.
                const auto same = std::memcmp (&amplitude[k], &a, sizeof (float)) == 0
                                  && (! (a > 0.0f) || (frequency[k] == plain.frequency (c, k) && phase[k] == plain.phase (c, k)));
                mismatches += same ? 0 : 1;
            }

            for (int b = 0; b < bands; ++b)
                mismatches += std::memcmp (&band[b], &plain.band (c, b), sizeof (float)) == 0 ? 0 : 1;

            ASSERT_EQ (mismatches, 0) << "channel " << c;

            int count = 0;
            const auto* listed = frame.getPartialSlots (c, count);
            // Listed slots without sound are allowed and dropped here. The count that follows then
            // finds a partial that is missing from the list or named twice.
            std::vector<int> sounding;
            for (int i = 0; i < count; ++i)
                if (amplitude[listed[i]] > 0.0f)
                    sounding.push_back (listed[i]);

            size_t expected = 0;
            for (int k = 0; k < slots; ++k)
                expected += plain.amplitude (c, k) > 0.0f ? 1u : 0u;
            EXPECT_EQ (sounding.size(), expected) << "channel " << c;

            // Demanded after the delay but not after the mix.
            if (inSlotOrder)
            {
                EXPECT_TRUE (std::is_sorted (sounding.begin(), sounding.end())) << "channel " << c;
            }
        }
    }

    void runHops (int hops)
    {
        // A failed assertion leaves only the function it is in, so the loop has to look for it, or
        // one mismatch would be reported again at each later hop.
        for (int hop = 0; hop < hops && ! HasFatalFailure(); ++hop)
        {
            // Settings change every fifth hop, so frames stored under one set of times are read
            // back under another.
            if (hop % 5 == 0)
                newBlock();

            newAnalysis();

            // The guard covers the code under test alone; the plain models run outside it.
            velqo::test::withoutAllocations ([&] { feedback.mix (rig.frame); });
            plainFeedback.mix (plain, feedback, bands, binsPerBand);
            // Checked before the delay runs, so a mismatch is reported for the stage that caused
            // it.
            expectSameFrame ("mix", hop, false);

            velqo::test::withoutAllocations ([&] { delay.process (rig.frame); });
            plainDelay.process (plain, delay, bands, binsPerBand);
            expectSameFrame ("delay", hop, true);

            synthesise();

            velqo::test::withoutAllocations ([&] { feedback.store (rig.frame); });
            plainFeedback.store (plain, feedback);
        }
    }

    // The delay and the feedback are built from this rig's set-up, so it has to be declared before
    // them, and so do the services.
    SpectralRig rig { sampleRate, 0, false };
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };
    SpectralFeedback feedback { rig.setup() };
    KillSwitch kills;
    std::atomic<bool> abort { false };

    PlainDelay plainDelay;
    PlainFeedback plainFeedback;
    PlainFrame plain;
    int bands = 0, binsPerBand = 0;
    // The fixed seed gives the same frames in each run, so a hop that fails can be run again.
    juce::Random random { 17 };
};

TEST_P (AgainstThePlainRing, GivesTheSameFramesBitForBit)
{
    // Over more than a lap of the ring, then past a Kill, then a new set-up.
    runHops (2 * delay.getRingLength() + 7);
    kill();
    runHops (delay.getRingLength() + 3);
    // Moves to the next resolution, from 2 back to 0, and flips the latency mode. setLength is not
    // called again, so the delay goes on with the length granted in SetUp.
    setUp ((GetParam().resolution + 1) % 3, ! GetParam().zeroLatency);
    runHops (delay.getRingLength() + 3);
}

INSTANTIATE_TEST_SUITE_P (SpectralDelay, AgainstThePlainRing,
                          ::testing::Values (ReferenceCase { "Percussive", 0, false, false },
                                             ReferenceCase { "MixedZeroLatency", 1, true, false },
                                             ReferenceCase { "TonalOnMemoryNotZeroed", 2, false, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
