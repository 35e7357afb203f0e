/*
 * Checks what the processor base class promises around the audio itself: which bus layouts it
 * accepts, which parameters it adds, and what it tells the product when the format changes. The
 * layout test only asks questions of one product, whereas the format test depends on call order,
 * because each prepareToPlay is compared with the one before.
 */
#include "TestProduct.h"

#include <gtest/gtest.h>

using velqo::test::TestProduct;

namespace
{
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

// The position in each list is the bus index: the first input is the main bus and those after it
// are side chains.
Layout makeLayout (std::vector<Set> inputs, std::vector<Set> outputs)
{
    Layout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add (set);
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

// One row of the layout table; the text is printed when the row fails.
struct LayoutCase
{
    const char* what;
    Layout layout;
    bool supported;
};
} // namespace

TEST (ProcessorBase, SupportsExactlyMonoOrStereoMainBusesAndSmallSideChains)
{
    const auto off = Set::disabled();
    // Main buses must be mono or stereo, so a disabled main input is refused. Side chains may be
    // off, mono or absent, but three channels are too many, and so is a fourth input bus. A second
    // output is not looked at, even as 5.1.
    const LayoutCase cases[] = {
        { "stereo", makeLayout ({ Set::stereo(), off, off }, { Set::stereo() }), true },
        { "mono to stereo", makeLayout ({ Set::mono(), off, off }, { Set::stereo() }), true },
        { "stereo to mono", makeLayout ({ Set::stereo(), off, off }, { Set::mono() }), true },
        { "mono side chains", makeLayout ({ Set::stereo(), Set::mono(), Set::mono() }, { Set::stereo() }), true },
        { "extra output buses are not examined", makeLayout ({ Set::stereo() }, { Set::stereo(), Set::create5point1() }), true },
        { "5.1 output", makeLayout ({ Set::stereo(), off, off }, { Set::create5point1() }), false },
        { "LCR main input", makeLayout ({ Set::createLCR(), off, off }, { Set::stereo() }), false },
        { "LCR side chain", makeLayout ({ Set::stereo(), Set::createLCR(), off }, { Set::stereo() }), false },
        { "four input buses", makeLayout ({ Set::stereo(), off, off, off }, { Set::stereo() }), false },
        { "disabled main input", makeLayout ({ off, off, off }, { Set::stereo() }), false },
    };

    TestProduct product;
    for (const auto& c : cases)
        EXPECT_EQ (product.isBusesLayoutSupported (c.layout), c.supported) << c.what;
}

TEST (ProcessorBase, AddsTheBypassAndTheHiddenParameter)
{
    TestProduct product;

    auto* bypass = product.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Off");
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_FALSE (product.isBypassed());
    // Written straight to the parameter, in the normalised 0 to 1 range, and visible through
    // isBypassed at once.
    bypass->setValue (1.0f);
    EXPECT_TRUE (product.isBypassed());

    auto& hidden = product.getInternalParameter();
    EXPECT_EQ (hidden.getName (100), "velqo_internal");
    EXPECT_FALSE (hidden.isAutomatable());
    // The hidden parameter is last in the host's list but left out of the id list, so there the
    // bypass comes last. Code that matches the two by index has to allow for this.
    EXPECT_EQ (product.getParameters().getLast(), &hidden);
    EXPECT_FALSE (product.getParameterIds().contains ("velqo_internal"));
    EXPECT_EQ (product.getParameterIds().strings.getLast(), "Off");
}

TEST (ProcessorBase, ReportsChangedFormatToTheProduct)
{
    // Stores the four flags of each call in order, in place of TestProduct's own handling.
    struct Recorder : TestProduct
    {
        std::vector<std::array<bool, 4>> calls;
        void prepareResources (bool rate, bool block, bool in, bool out) override
        {
            calls.push_back ({ rate, block, in, out });
        }
    } product;

    product.prepareToPlay (48000.0, 512);
    // Nothing has changed since the first call, yet the product is still called, with all four
    // flags false.
    product.prepareToPlay (48000.0, 512);
    product.prepareToPlay (44100.0, 512);
    product.prepareToPlay (44100.0, 256);

    auto layout = product.getBusesLayout();
    // Only the main input changes, so the output flag must stay false in the last row.
    layout.inputBuses.getReference (0) = Set::mono();
    ASSERT_TRUE (product.setBusesLayout (layout));
    product.prepareToPlay (44100.0, 256);

    // One row per prepareToPlay. The first reports everything as changed, since there is no
    // earlier format to compare with; later rows mark only the difference from the previous call.
    const std::vector<std::array<bool, 4>> expected {
        { true, true, true, true },
        { false, false, false, false },
        { true, false, false, false },
        { false, true, false, false },
        { false, false, true, false },
    };
    EXPECT_EQ (product.calls, expected);
}
