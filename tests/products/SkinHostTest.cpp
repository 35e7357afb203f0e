#include "products/HostedProducts.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace
{
using velqo::test::HostedProduct;

/** Creates instances of one bundle as a host does: scanned once, then one
    instance per call. */
class Host
{
public:
    explicit Host (const juce::String& bundle)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        format.findAllTypesForFile (descriptions, bundle);
        scanMilliseconds = elapsedMilliseconds (start);
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double* milliseconds = nullptr)
    {
        if (descriptions.isEmpty())
            return nullptr;

        juce::String error;
        const auto start = juce::Time::getHighResolutionTicks();
        auto instance = format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);

        if (milliseconds != nullptr)
            *milliseconds = elapsedMilliseconds (start);

        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static double elapsedMilliseconds (juce::int64 start)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
    }

    double scanMilliseconds = 0.0;

private:
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

/** The least of the times: what the work costs without the machine's other load. */
double fastest (const std::vector<double>& milliseconds)
{
    return *std::min_element (milliseconds.begin(), milliseconds.end());
}

/** Points the developer override at a folder for as long as it lives. */
class ScopedOverride
{
public:
    explicit ScopedOverride (const juce::File& folder) { ::setenv ("VELQO_RES_FROM_MONOREPO", folder.getFullPathName().toRawUTF8(), 1); }
    ~ScopedOverride() { ::unsetenv ("VELQO_RES_FROM_MONOREPO"); }
};

int countSkinProblems (const juce::String& product)
{
    const auto log = velqo::test::productFolder (product).getChildFile ("errors.txt").loadFileAsString();
    int count = 0;

    for (auto at = log.indexOf ("skin documents"); at >= 0; at = log.indexOf (at + 1, "skin documents"))
        ++count;

    return count;
}

class SkinHostTest : public ::testing::TestWithParam<HostedProduct>
{
};
} // namespace

TEST_P (SkinHostTest, LoadingTheSkinsAddsLittleToAFirstInstance)
{
    // The scan loads the library and builds the process's first instance. Then
    // instances that each load the skins (none other alive), alternately with
    // the product's documents and with two empty ones put in their place
    // through the developer override: everything else a first instance does
    // is the same in both, so the difference is what the documents cost.
    if (velqo::test::underSanitizer)
        GTEST_SKIP() << "a figure of the optimised build";
    Host host (GetParam().getBundle());

    const juce::TemporaryFile emptyFolder;
    ASSERT_TRUE (emptyFolder.getFile().createDirectory().wasOk());
    ASSERT_TRUE (emptyFolder.getFile().getChildFile ("skins.json").replaceWithText ("{}"));
    ASSERT_TRUE (emptyFolder.getFile().getChildFile ("common.json").replaceWithText ("{}"));

    std::vector<double> withSkins, withoutSkins;
    constexpr double limit = 50.0;

    // On a loaded machine a dozen rounds can leave both minima far above what
    // the work costs, by different amounts: then more rounds, whose minima
    // only ever come closer to the cost, until the difference settles below
    // the limit or the rounds run out.
    const auto settled = [&] {
        return withSkins.size() >= 12 && fastest (withSkins) - fastest (withoutSkins) < limit;
    };

    for (int round = 0; round < 60 && ! settled(); ++round)
    {
        double milliseconds = 0.0;
        ASSERT_NE (host.create (&milliseconds), nullptr);
        withSkins.push_back (milliseconds);

        const ScopedOverride emptySkins (emptyFolder.getFile());
        ASSERT_NE (host.create (&milliseconds), nullptr);
        withoutSkins.push_back (milliseconds);
    }

    emptyFolder.getFile().deleteRecursively();

    const auto skinMilliseconds = fastest (withSkins) - fastest (withoutSkins);
    std::cout << "[figure] " << GetParam().name << ": first construction (the scan, with loading the library) "
              << host.scanMilliseconds << " ms; a first instance " << fastest (withSkins) << " ms, with empty skin documents "
              << fastest (withoutSkins) << " ms: the skins add " << skinMilliseconds << " ms (" << withSkins.size() << " rounds)\n";
    RecordProperty ("skinLoadMilliseconds", juce::String (skinMilliseconds, 3).toStdString());

    // A whole construction varies by more than the documents cost on a busy
    // machine (the product's tests time the load itself against 10 ms); this
    // catches loading that decodes pictures or waits.
    EXPECT_LT (skinMilliseconds, limit);
}

TEST_P (SkinHostTest, AHundredInstancesLeaveNothingBehindAndALaterOneReadsTheOverrideAnew)
{
    Host host (GetParam().getBundle());
    const auto problemsBefore = countSkinProblems (GetParam().name);

    // A broken override document: every instance that loads the skins logs one
    // problem and falls back, so the count of problems is the count of loads.
    const juce::TemporaryFile brokenFolder;
    ASSERT_TRUE (brokenFolder.getFile().createDirectory().wasOk());
    ASSERT_TRUE (brokenFolder.getFile().getChildFile ("skins.json").replaceWithText ("{ broken"));

    size_t heapAfterTen = 0;
    {
        const ScopedOverride brokenSkins (brokenFolder.getFile());

        for (int cycle = 1; cycle <= 100; ++cycle)
        {
            auto instance = host.create();
            ASSERT_NE (instance, nullptr) << "cycle " << cycle;
            instance.reset();

            if (cycle == 10)
                heapAfterTen = mallinfo2().uordblks;
        }
    }

    const auto heapAfterHundred = mallinfo2().uordblks;
    EXPECT_EQ (countSkinProblems (GetParam().name), problemsBefore + 100) << "every instance found the skins released";

    const auto growth = static_cast<double> (heapAfterHundred) - static_cast<double> (heapAfterTen);
    std::cout << "[figure] " << GetParam().name << ": heap in use after 100 instances "
              << growth / 1024.0 << " KiB above that after 10\n";
    EXPECT_LT (growth, 1024.0 * 1024.0) << "90 instances kept memory";

    // Without the variable the next instance loads the built-in documents cleanly.
    auto later = host.create();
    ASSERT_NE (later, nullptr);
    EXPECT_EQ (countSkinProblems (GetParam().name), problemsBefore + 100);
    brokenFolder.getFile().deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Products, SkinHostTest, ::testing::ValuesIn (velqo::test::hostedProducts),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
