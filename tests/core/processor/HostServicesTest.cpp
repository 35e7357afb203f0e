/*
 * Checks the services a processor offers to its host and editor, from state-change nudges and
 * latency reports to user messages, settings lookups and delayed calls. The tests drive a product
 * directly or from a helper thread, then read the effect through a counting listener, the message
 * queue or the state tree. Nudge tests step a fake clock by hand, while work that waits for the
 * message thread needs deliverMessages before its result can be checked. The nudge cycle and the
 * instance list are shared between instances, so the tests measure from the current value instead
 * of assuming a fresh start.
 */
#include "StateTestSupport.h"
#include "core/processor/CallOnceAfter.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velqo::test;
namespace ids = velqo;
using velqo::VELQOAudioProcessorBase;

namespace
{
/** Counts what the processor tells the host. */
struct HostListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changes;
        // One callback may carry several flags: it then adds one to changes and one to each
        // matching counter, so the counters need not add up to changes.
        latencyChanges += details.latencyChanged ? 1 : 0;
        stateChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    int parameterChanges = 0, changes = 0, latencyChanges = 0, stateChanges = 0, gestureBegins = 0, gestureEnds = 0;
};

// Compared as a whole with the queued message, so wording, spelling and line breaks can only
// change here and in the product together.
const juce::String quillotWarning =
    "Memory Warning Recieved From Host\n\nThe plugin has recieved a memory warning from the host and must free up memory or the host may unload the plugin."
    "\n\nFor Quillot this means the maximum delay length has been set to 0 seconds. Check any other instances of the plugin as they may also have recieved a memory warning too. To free up some memory unload some plugins and you can try and set the maximum delay length again.\n\nDelays need memory to remember the past and Quillot is no exception :)";

// The folder is a fixture member, so it exists before the test body starts and goes after the
// body's locals. Products made inside a test therefore live entirely within it.
class HostServicesTest : public ::testing::Test
{
protected:
    // Only the non-parameter flag is set, so a notification sent with it should raise stateChanges
    // and leave latencyChanges alone.
    const juce::AudioProcessor::ChangeDetails stateDetails = juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true);

    ScopedAppDataFolder folder;
};
} // namespace

TEST_F (HostServicesTest, NudgesAtMostOncePerMillisecondAcrossInstances)
{
    // With a clock that moves only when told to, "the same millisecond" is exact and does not
    // depend on how fast the test runs.
    ScopedFakeClock clock (2'000'000);
    auto first = makeProduct();
    auto second = makeProduct();
    HostListener listener;
    first->addListener (&listener);

    auto& hidden = first->getInternalParameter();
    clock.now() += 1;
    first->notifyHostOfStateChange (stateDetails);
    // Read back rather than predicted, because the cycle continues from wherever earlier nudges
    // left it.
    const auto afterOne = hidden.getValue();
    EXPECT_EQ (listener.gestureBegins, 1);
    EXPECT_EQ (listener.gestureEnds, 1);
    EXPECT_EQ (listener.stateChanges, 1);

    // Same millisecond, from either instance: nothing moves.
    first->notifyHostOfStateChange (stateDetails);
    second->notifyHostOfStateChange (stateDetails);
    EXPECT_EQ (hidden.getValue(), afterOne);
    EXPECT_EQ (listener.gestureBegins, 1);
    EXPECT_EQ (listener.changes, 1);

    clock.now() += 1;
    first->notifyHostOfStateChange (stateDetails);
    // The modulo covers a start at the top of the cycle: 0.999 plus 0.001 must show as 0, not as
    // 1.
    EXPECT_NEAR (hidden.getValue(), std::fmod (afterOne + 0.001f, 1.0f), 1.0e-6f);
    EXPECT_EQ (listener.gestureBegins, 2);

    // A clock at 0 never nudges.
    clock.now() = 0;
    const auto atZero = hidden.getValue();
    first->notifyHostOfStateChange (stateDetails);
    EXPECT_EQ (hidden.getValue(), atZero);
    // The listener was declared after the product and is destroyed first, so it has to be unhooked
    // here.
    first->removeListener (&listener);
}

// The hidden value moves in steps of 0.001 through 0.000 to 0.999, which makes 1000 distinct
// values before it returns to zero.
TEST_F (HostServicesTest, NudgeValueWrapsToZeroAfterAThousandSteps)
{
    ScopedFakeClock clock (3'000'000);
    auto product = makeProduct();
    auto& hidden = product->getInternalParameter();

    const auto nudge = [&] {
        // Time must advance before the notification, since a second one in the same millisecond
        // would leave the value where it was.
        clock.now() += 1;
        product->notifyHostOfStateChange (stateDetails);
        return hidden.getValue();
    };

    // Walk to the top of the cycle, wherever earlier nudges left it.
    float value = nudge();
    // The limit 0.9985 lies midway between the last two steps, 0.998 and 0.999, so float rounding
    // cannot end the walk a step early or late. The count keeps a value that no longer moves from
    // looping forever; the assertion then reports it.
    for (int i = 0; i < 1000 && value < 0.9985f; ++i)
        value = nudge();
    ASSERT_NEAR (value, 0.999f, 1.0e-6f);

    // Exact on purpose: the step after 0.999 has to give a true zero, not a tiny remainder or 1.
    EXPECT_EQ (nudge(), 0.0f);
    const auto start = nudge();
    EXPECT_NEAR (start, 0.001f, 1.0e-6f);

    // Exactly 1000 nudges make a full cycle, without drifting.
    for (int i = 0; i < 1000; ++i)
        value = nudge();
    // Compared without a tolerance. Adding 0.001f a thousand times would gather rounding error and
    // fail here, so the value has to be derived in a way that repeats exactly.
    EXPECT_EQ (value, start);
}

TEST_F (HostServicesTest, UserMessagesKeepTheNewestTen)
{
    auto product = makeProduct();
    // An empty queue answers with no value instead of an empty string, which lets callers loop
    // until nothing is left.
    EXPECT_FALSE (product->popUserMessage().has_value());

    for (int i = 1; i <= 12; ++i)
        product->pushUserMessage ("message " + juce::String (i));

    // Twelve were pushed and ten are kept, so messages 1 and 2 were dropped and 3 to 12 come out
    // oldest first.
    for (int i = 3; i <= 12; ++i)
        EXPECT_EQ (product->popUserMessage(), juce::String ("message " + juce::String (i)));
    EXPECT_FALSE (product->popUserMessage().has_value());
}

TEST_F (HostServicesTest, UserMessagesMayComeFromManyThreads)
{
    auto product = makeProduct();
    // Starts at the full count, before a thread exists, so the consumer loop cannot see zero until
    // the four producers have finished.
    std::atomic<int> producersRunning { 4 };
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back ([&product, &producersRunning, t] {
            for (int i = 0; i < 500; ++i)
                product->pushUserMessage (juce::String (t * 1000 + i));
            // Counted down after the last push, so once the consumer loop ends no further message
            // can arrive.
            --producersRunning;
        });

    // The consumer runs while the producers do; the queue never holds more than ten.
    int popped = 0;
    while (producersRunning > 0)
        popped += product->popUserMessage().has_value() ? 1 : 0;

    for (auto& producer : producers)
        producer.join();

    int left = 0;
    while (product->popUserMessage())
        ++left;

    EXPECT_LE (left, 10);
    // Four producers times 500 messages gives 2000. The total may be lower, since old messages are
    // dropped when the consumer falls behind, but a higher one would mean a message came out
    // twice.
    EXPECT_LE (popped + left, 2000);
}

TEST_F (HostServicesTest, MemoryWarningFromAnyThreadQueuesTheQuillotMessage)
{
    TestProductSetup setup;
    setup.name = "Quillot";
    TestProduct quillot (std::move (setup));
    // With this set, the warning must ask once and release once; the next test leaves it alone and
    // expects the question without a release.
    quillot.releasableMemory = true;

    std::thread hostThread ([&quillot] { quillot.memoryWarningReceived(); });
    // Joined before the checks, so that what the warning did on the other thread is complete and
    // visible here.
    hostThread.join();

    EXPECT_EQ (quillot.popUserMessage(), quillotWarning);
    EXPECT_FALSE (quillot.popUserMessage().has_value());
    EXPECT_EQ (quillot.hasReleasableMemoryCalls, 1);
    EXPECT_EQ (quillot.releaseMemoryCalls, 1);
}

TEST_F (HostServicesTest, MemoryWarningInOtherProductsQueuesNothing)
{
    // The lower-case "quillot" shows that the name is matched with regard to case.
    for (const auto* name : { "Tarnelo", "TestProduct", "quillot" })
    {
        TestProductSetup setup;
        setup.name = name;
        TestProduct product (std::move (setup));

        std::thread hostThread ([&product] { product.memoryWarningReceived(); });
        hostThread.join();

        EXPECT_FALSE (product.popUserMessage().has_value()) << name;
        EXPECT_EQ (product.hasReleasableMemoryCalls, 1) << name;
        EXPECT_EQ (product.releaseMemoryCalls, 0) << name;
    }
}

TEST_F (HostServicesTest, OpenGLSettingDependsOnTheHost)
{
    auto product = makeProduct();
    auto settings = velqo::utilities::getGlobalSettings (product->getStateTree());
    // The two settings get different texts, so the value returned below reveals which of them was
    // chosen.
    settings.setProperty (ids::openGLEnabledInCapableDAWs, "capable", nullptr);
    settings.setProperty (ids::openGLEnabledInProblemDAWs, "problem", nullptr);

    using Host = juce::PluginHostType;
    // The listed Ableton Live entries, the JUCE plugin host and Waveform read the "problem"
    // setting; the others, an unknown host included, read the "capable" one.
    const std::pair<Host::HostType, const char*> cases[] = {
        { Host::Reaper, "capable" },           { Host::AbletonLive11, "problem" }, { Host::AbletonLive6, "problem" },
        { Host::AbletonLiveGeneric, "problem" }, { Host::JUCEPluginHost, "problem" }, { Host::TracktionWaveform, "problem" },
        { Host::Tracktion3, "capable" },       { Host::SteinbergCubase10, "capable" }, { Host::UnknownHost, "capable" },
    };

    for (const auto& [type, expected] : cases)
    {
        juce::PluginHostType host;
        // Overwriting the detected type lets one process pose as each host in the table.
        host.type = type;
        auto value = VELQOAudioProcessorBase::getOpenGLEnabledValue (product->getStateTree(), host);
        EXPECT_EQ (value.toString(), expected) << static_cast<int> (type);

        // It refers to the setting rather than copying it.
        value.setValue (juce::String ("changed ") + expected);
        EXPECT_EQ (settings[juce::String (expected) == "capable" ? ids::openGLEnabledInCapableDAWs : ids::openGLEnabledInProblemDAWs].toString(),
                   juce::String ("changed ") + expected);
        // Put back because later cases share these two settings and would otherwise read "changed
        // capable" or "changed problem".
        value.setValue (expected);
    }
}

TEST_F (HostServicesTest, StateChildrenAreFoundOrMadeOnce)
{
    auto product = makeProduct();
    int calls = 0;
    const auto make = [&calls] {
        ++calls;
        return juce::ValueTree ("productSettings", { { "x", 1 } });
    };

    // Without a function to make it, a missing child gives an invalid tree and adds nothing;
    // otherwise the next call would find it and the count would stay at 0.
    EXPECT_FALSE (product->getOrCreateStateChild ("productSettings").isValid());
    auto made = product->getOrCreateStateChild ("productSettings", make);
    ASSERT_TRUE (made.isValid());
    auto found = product->getOrCreateStateChild ("productSettings", make);
    EXPECT_EQ (calls, 1);
    // ValueTree equality means the same underlying node, so this proves that no equal copy was
    // handed out.
    EXPECT_EQ (made, found);

    auto live = product->getAudioParameterValueTree().getState();
    EXPECT_EQ (live.getChild (live.getNumChildren() - 1), made);
    // The function would return a productSettings tree, so a match shows that the existing child
    // was used.
    EXPECT_EQ (product->getOrCreateStateChild (ids::internalParameters, make), live.getChildWithName (ids::internalParameters));

    // The new child travels with the active patch through a chunk.
    made.setProperty ("x", 42, nullptr);
    const auto chunk = saveChunk (*product);
    auto other = makeProduct();
    // Made beforehand with x at 1, so the 42 read after loading can only have come from the chunk.
    other->getOrCreateStateChild ("productSettings", make);
    ASSERT_TRUE (loadChunk (*other, chunk));
    EXPECT_EQ (static_cast<int> (other->getOrCreateStateChild ("productSettings")["x"]), 42);
}

TEST_F (HostServicesTest, LatencyIsReportedOnlyWhenItChangesAndTheDryLineKeepsFlowing)
{
    auto product = makeProduct();
    // Matches the latency reported below, so the dry line has to be delayed by the same 64 samples
    // as the processing.
    product->delaySamples = 64;
    product->setMix (0.0f); // all dry: the output is the dry line
    constexpr int blockSize = 256;
    product->prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (product->getLatencySamples(), 0);

    HostListener listener;
    product->addListener (&listener);
    product->setLatency (64);
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_EQ (product->getLatencySamples(), 64);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int elapsed = 0;
    // A ramp from 0.25 to 0.448 that repeats every 100 samples. Neighbours within it differ by
    // 0.002, far more than the tolerance below, so a dry line off by one sample is noticed, and so
    // is silence.
    const auto input = [] (int sample) { return 0.25f + 0.2f * static_cast<float> (sample % 100) / 100.0f; };
    const auto runBlock = [&] {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, input (elapsed + i));
        // Runs under the allocation guard, as processing a block must not allocate.
        withoutAllocations ([&] { product->processBlock (buffer, midi); });
        elapsed += blockSize;
    };

    // Past the fade-in and the mix fade.
    for (int block = 0; block < 200; ++block)
        runBlock();

    // The same latency again must neither notify the host nor reset the dry line.
    product->setLatency (64);
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_EQ (listener.changes, 1);

    runBlock();
    const auto start = elapsed - blockSize;
    // The first 64 outputs come from the block before the repeated setLatency. At i = 0 the
    // expected input is sample start - 64, so a line cleared by that call would fail here.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), input (start + i - 64), 1.0e-5f) << i;

    product->removeListener (&listener);
}

TEST_F (HostServicesTest, ForEachInstanceMayAskForTheCount)
{
    // Other instances may already be alive, so the expected numbers are relative to this one.
    const auto before = VELQOAudioProcessorBase::getNumInstances();
    velqo::LiveProcessor<TestProduct> first, second;
    EXPECT_EQ (VELQOAudioProcessorBase::getNumInstances(), before + 2);

    int calls = 0;
    int countSeen = -1;
    VELQOAudioProcessorBase::forEachInstance ([&] (VELQOAudioProcessorBase* processor) {
        ++calls;
        // Asks for the count from inside the walk. A list lock that the same thread could not take
        // twice would hang here.
        countSeen = VELQOAudioProcessorBase::getNumInstances();
        EXPECT_NE (processor, nullptr);
    });
    EXPECT_EQ (calls, before + 2);
    EXPECT_EQ (countSeen, before + 2);

    // And from another thread while this one walks the list.
    std::thread other ([&] {
        VELQOAudioProcessorBase::forEachInstance ([] (VELQOAudioProcessorBase*) { (void) VELQOAudioProcessorBase::getNumInstances(); });
    });
    // Both threads walk the list and ask for the count at once; the check is that neither blocks
    // the other for good.
    VELQOAudioProcessorBase::forEachInstance ([] (VELQOAudioProcessorBase*) { (void) VELQOAudioProcessorBase::getNumInstances(); });
    other.join();
}

TEST_F (HostServicesTest, BoundLocksFollowTheirValue)
{
    auto product = makeProduct();
    juce::Value lock (juce::var (true));
    // The value is already true, so the lock must apply at binding, before any message is
    // delivered.
    product->bindParameterLock ({ "Gain", lock });

    const auto isLocked = [&product] {
        const auto& locked = product->getStateManager().getLockedParameters();
        return std::find (locked.begin(), locked.end(), juce::var ("Gain")) != locked.end();
    };

    EXPECT_TRUE (isLocked());
    lock.setValue (0.0);
    // A juce::Value tells its listeners asynchronously, so the change is seen only after the
    // message loop has run.
    deliverMessages();
    EXPECT_FALSE (isLocked());
    // Together with the 0.0 above, this shows that the lock follows the value's truth and not its
    // type: the text "1" counts as true.
    lock.setValue ("1");
    deliverMessages();
    EXPECT_TRUE (isLocked());
}

TEST_F (HostServicesTest, BoundLocksAreListedForTheEditorByDisplayName)
{
    TestProductSetup setup;
    setup.numModulationSlots = 1;
    auto product = std::make_unique<TestProduct> (std::move (setup));
    EXPECT_TRUE (product->getParameterLocks().empty()) << "the base's own locks are not the product's";

    auto settings = velqo::utilities::getGlobalSettings (product->getStateTree());
    // The id "Macro_1" belongs to a parameter and is listed by its display name, "Macro 1"; an id
    // without a parameter is listed as it stands.
    product->bindParameterLock ({ "Macro_1", settings.getPropertyAsValue (ids::algorithmLock, nullptr) });
    product->bindParameterLock ({ "Unknown", settings.getPropertyAsValue (ids::inputLevelLock, nullptr) });

    const auto& locks = product->getParameterLocks();
    ASSERT_EQ (locks.size(), 2u);
    EXPECT_EQ (locks[0].first, "Macro 1");
    EXPECT_EQ (locks[1].first, "Unknown") << "no such parameter: its id";

    // The listed value is the lock itself.
    juce::Value (locks[0].second).setValue (true);
    EXPECT_TRUE (static_cast<bool> (settings[ids::algorithmLock]));
}

TEST_F (HostServicesTest, CallOnceAfterCallsOnceOrNotAtAll)
{
    int calls = 0;
    const auto started = juce::Time::getMillisecondCounter();
    juce::uint32 calledAfter = 0;
    velqo::utilities::CallOnceAfter once (20, [&] {
        ++calls;
        calledAfter = juce::Time::getMillisecondCounter() - started;
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    });

    // Long enough for a repeating 20 ms timer to fire several times, so a count of one shows that
    // the call is not repeated.
    deliverMessages (150);
    EXPECT_EQ (calls, 1);
    // Five milliseconds below the requested 20, to allow for timer and counter granularity.
    EXPECT_GE (calledAfter, 15u);

    // Destroyed in time: never called.
    int cancelled = 0;
    {
        // Goes out of scope before the message loop runs again; the count is checked only after
        // the loop has run well past its 10 ms.
        velqo::utilities::CallOnceAfter never (10, [&] { ++cancelled; });
    }
    // A zero or negative delay still waits for the message loop.
    int soon = 0;
    velqo::utilities::CallOnceAfter zero (-5, [&] { ++soon; });
    EXPECT_EQ (soon, 0);
    deliverMessages (60);
    EXPECT_EQ (cancelled, 0);
    EXPECT_EQ (soon, 1);
}

TEST_F (HostServicesTest, CallOnceAfterMayDestroyItselfFromItsFunction)
{
    int calls = 0;
    std::unique_ptr<velqo::utilities::CallOnceAfter> once;
    // The pointer is declared first and filled afterwards, so that the function can capture it and
    // reset it.
    once = std::make_unique<velqo::utilities::CallOnceAfter> (1, [&] {
        ++calls;
        // Destroys the object while its own function is still running, so the class must not touch
        // its members after making the call. The counter is raised first for the same reason.
        once.reset();
    });
    deliverMessages (60);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (once, nullptr);
}
