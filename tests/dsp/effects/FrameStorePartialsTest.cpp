#include "../phasevocoder/PhaseVocoderTestChain.h"
#include "../phasevocoder/PhaseVocoderTestSignals.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;

/** The slots a scan of the amplitude row finds. */
std::vector<int> occupied (fd::PhaseVocoder& store, int channel)
{
    std::vector<int> slots;
    const auto* const amplitudes = store.getPartialAmplitudes (channel);

    for (int s = 0; s < store.getNumPeakSlots(); ++s)
        if (amplitudes[s] > 0.0f)
            slots.push_back (s);

    return slots;
}

/** The listed slots that still hold a partial, ascending. */
std::vector<int> listed (fd::PhaseVocoder& store, int channel)
{
    int count = 0;
    const auto* const slots = store.getPartialSlots (channel, count);
    std::vector<int> result;

    for (int i = 0; i < count; ++i)
        if (store.getPartialAmplitudes (channel)[slots[i]] > 0.0f)
            result.push_back (slots[i]);

    std::sort (result.begin(), result.end());
    return result;
}

bool hasDuplicates (fd::PhaseVocoder& store, int channel)
{
    int count = 0;
    const auto* const slots = store.getPartialSlots (channel, count);
    std::vector<int> all (slots, slots + count);
    std::sort (all.begin(), all.end());
    return std::adjacent_find (all.begin(), all.end()) != all.end();
}

class FrameStorePartials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, 1, false);
        store.prepare();
    }

    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder store { manager.getSetup() };
};

TEST_F (FrameStorePartials, EnteredPeaksAreListedOnceAndClearedAgain)
{
    velqo::test::withoutAllocations ([&] {
        store.enterPeak (0, 100, 0.5f, 0.1f);
        store.enterPeak (0, 40, 0.25f, 0.01f);
        store.enterPeak (0, 100, 0.75f, 0.1f); // overwritten, listed once
        store.enterPeak (1, 7, 0.125f, 0.002f);
    });

    EXPECT_EQ (listed (store, 0), (std::vector<int> { 40, 100 }));
    EXPECT_FALSE (hasDuplicates (store, 0));
    EXPECT_EQ (store.getPartialAmplitudes (0)[100], 0.75f);
    EXPECT_EQ (listed (store, 1), (std::vector<int> { 7 }));

    velqo::test::withoutAllocations ([&] { store.clearPeaks(); });

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_TRUE (occupied (store, channel).empty());
        EXPECT_TRUE (listed (store, channel).empty());

        // Frequencies are cleared with the amplitudes.
        for (int s = 0; s < store.getNumPeakSlots(); ++s)
            ASSERT_EQ (store.getPartialFrequencies (channel)[s], 0.0f);
    }
}

TEST_F (FrameStorePartials, WritingThroughTheRowViewsIsSeen)
{
    store.enterPeak (0, 10, 0.5f, 0.01f);

    // Anything written through the rows (as tests and other effects may) is found by a scan.
    store.getPeakAmplitudes().setSample (0, 2000, 0.3f);
    store.getPeakFrequencies().setSample (0, 3000, 0.7f); // a frequency without a partial
    store.getPeakAmplitudes().setSample (1, 5, 0.2f);

    int count = 0;
    velqo::test::withoutAllocations ([&] { store.getPartialSlots (0, count); }); // the scan
    EXPECT_EQ (count, 2);
    EXPECT_EQ (listed (store, 0), (std::vector<int> { 10, 2000 }));
    EXPECT_EQ (listed (store, 1), (std::vector<int> { 5 }));

    // The stray frequency is not in a listed slot, so clearing clears the whole rows.
    store.clearPeaks();
    EXPECT_EQ (store.getPartialFrequencies (0)[3000], 0.0f);
    EXPECT_TRUE (occupied (store, 0).empty());

    // Entering after a scan keeps the list exact.
    store.getPeakAmplitudes().setSample (0, 50, 0.1f);
    store.getPartialSlots (0, count);
    store.enterPeak (0, 50, 0.2f, 0.02f);
    store.enterPeak (0, 60, 0.2f, 0.02f);
    EXPECT_EQ (listed (store, 0), (std::vector<int> { 50, 60 }));
    EXPECT_FALSE (hasDuplicates (store, 0));
}

TEST_F (FrameStorePartials, RemovedAndSilencedPartialsStayListedButEmpty)
{
    store.enterPeak (0, 10, 0.5f, 0.01f);
    store.enterPeak (0, 20, 0.5f, 0.02f);
    store.removePeak (0, 10);
    store.getPartialAmplitudes (0)[20] = 0.0f; // silenced by an effect

    EXPECT_TRUE (listed (store, 0).empty());

    // Entering into a removed slot does not list it twice.
    store.enterPeak (0, 10, 0.5f, 0.01f);
    EXPECT_EQ (listed (store, 0), (std::vector<int> { 10 }));
    EXPECT_FALSE (hasDuplicates (store, 0));

    // The silenced partial's frequency goes with the next clear.
    store.clearPeaks();
    EXPECT_EQ (store.getPartialFrequencies (0)[20], 0.0f);
}

TEST_F (FrameStorePartials, DuplicatingChannelZeroCopiesItsPartials)
{
    store.enterPeak (0, 33, 0.5f, 0.01f);
    store.enterPeak (1, 99, 0.5f, 0.03f);
    store.duplicateFirstChannel();

    EXPECT_EQ (listed (store, 1), (std::vector<int> { 33 }));
    EXPECT_EQ (occupied (store, 1), (std::vector<int> { 33 }));
    EXPECT_FALSE (hasDuplicates (store, 1));

    store.reset();
    EXPECT_TRUE (listed (store, 0).empty());
    EXPECT_TRUE (listed (store, 1).empty());
}

TEST (FrameStorePartialsChain, TheListAlwaysHoldsEveryPartialOfTheAnalysedFrames)
{
    // Tones and noise, by resolution (both frame lengths), by size and from a
    // mono input: after every analysis the store's list holds exactly the
    // partials a scan finds.
    struct Case
    {
        int resolution, size, inputs;
    };

    for (const auto& c : { Case { 0, 0, 2 }, Case { 1, 0, 2 }, Case { 2, 0, 2 }, Case { 1, 0, 1 }, Case { 0, 4096, 2 } })
    {
        SCOPED_TRACE ("resolution " + std::to_string (c.resolution) + ", size " + std::to_string (c.size) + ", inputs " + std::to_string (c.inputs));
        velqo::test::PhaseVocoderTestChain chain;

        if (c.size == 0)
            chain.prepare (48000.0, 512, c.inputs, c.resolution);
        else
            chain.prepareBySize (48000.0, 512, c.inputs, c.size, 8);

        int frames = 0;
        auto mismatches = 0;
        chain.afterAnalysis = [&] (fd::PhaseVocoder& store) {
            ++frames;

            for (int channel = 0; channel < 2; ++channel)
                if (listed (store, channel) != occupied (store, channel) || hasDuplicates (store, channel))
                    ++mismatches;
        };

        auto signal = velqo::test::makeNoise (2, 12000, 3u, 0.2f);
        const auto tones = velqo::test::makeTones (48000.0, 12000, { { { 300.0, 0.3f } }, { { 700.0, 0.2f }, { 5000.0, 0.2f } } });
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t n = 0; n < signal[channel].size(); ++n)
                signal[channel][n] += tones[channel][n];

        // Not under the allocation guard: the checks above collect into vectors.
        for (int start = 0; start < 12000; start += 512)
        {
            float* pointers[] = { signal[0].data() + start, signal[1].data() + start };
            juce::AudioBuffer<float> block (pointers, 2, std::min (512, 12000 - start));
            chain.process (block);
        }

        EXPECT_GT (frames, 20);
        EXPECT_EQ (mismatches, 0);
    }
}
} // namespace
