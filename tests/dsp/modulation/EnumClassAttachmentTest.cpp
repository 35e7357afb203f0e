/*
 * Checks how an enumeration attachment ties a stored number from 0 to 1 to a member of an
 * enumeration. A write to the element's value property only queues a notification, so tests that
 * look at the callback first write, then run the pending messages, then look at what arrived.
 * Reading through getValue takes the stored value at once and needs no delivery. The remaining
 * tests cover values that select no member, callbacks that throw or destroy their attachment,
 * undo, and a reset of the surrounding modulator element.
 */
#include "dsp/modulation/EnumClassAttachment.h"

#include "core/parameters/MessageLoop.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationState.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using velqo::dsp::modulation::FollowerSource;
using velqo::test::deliverPendingMessages;
using velqo::utilities::BPMType;
using velqo::utilities::EnumClassAttachment;

namespace
{
/** Stands in for the modulator kind: thirteen members. */
enum class TestKind
{
    First = 0,
    Second,
    // The gaps are deliberate room: a stored 0.25 selects index 3, which has no name here but
    // still lies within the count.
    Middle = 6,
    Last = 12
};
} // namespace

template <> struct velqo::utilities::EnumTraits<TestKind>
{
    // The stored value is scaled by count - 1, so 0.5 gives 0.5 * 12 = 6 (Middle) and 1.0 gives 12
    // (Last).
    static constexpr int count = 13;
};

namespace
{
juce::ValueTree makeEnumElement (const juce::Identifier& type, double storedValue)
{
    juce::ValueTree element (type);
    element.setProperty (velqo::value, storedValue, nullptr);
    return element;
}

/** One kind element with an attachment whose owner records every member it
    is handed and keeps the last one, as a modulator does. */
struct EnumClassAttachmentFixture : public ::testing::Test
{
    // The members are initialised before this body runs, so the attachment already exists. The
    // lambda captures this, which ties the callback to the fixture's lifetime.
    EnumClassAttachmentFixture()
    {
        attachment->callback = [this] (TestKind member)
        {
            calls.push_back (member);
            held = member;
        };
    }

    void store (const juce::var& storedValue) { element.setProperty (velqo::value, storedValue, nullptr); }

    // Must stay declared before the attachment, which is built from it. A ValueTree is a shared
    // handle, so writes made through store reach the node that the attachment watches.
    juce::ValueTree element = makeEnumElement (velqo::kind, 0.0);
    std::unique_ptr<EnumClassAttachment<TestKind>> attachment = std::make_unique<EnumClassAttachment<TestKind>> (element, nullptr);
    std::vector<TestKind> calls;
    TestKind held = TestKind::First;
};

//==============================================================================
TEST_F (EnumClassAttachmentFixture, FollowsTheStateLaterOnTheMessageThread)
{
    store (1.0);
    EXPECT_TRUE (calls.empty()) << "the call must wait for the message loop";

    deliverPendingMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.front(), TestKind::Last);

    store (0.5);
    deliverPendingMessages();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls.back(), TestKind::Middle);
}

TEST_F (EnumClassAttachmentFixture, QuickChangesArriveAsOneCallWithTheLatestMember)
{
    // These select 3, 12 and 1 in turn. Nothing is delivered in between, so only the last, 1/12 *
    // 12 = 1, may reach the callback.
    store (0.25);
    store (1.0);
    store (1.0 / 12.0);
    deliverPendingMessages();

    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.front(), TestKind::Second);
}

TEST_F (EnumClassAttachmentFixture, ValueThatSelectsNoMemberIsNotTaken)
{
    // Starts from Middle rather than the initial First, so that a wrong fall back to index 0 would
    // show up in held.
    store (0.5);
    deliverPendingMessages();
    ASSERT_EQ (held, TestKind::Middle);

    // The first two scale to 13.2 and -1.2, outside 0 to 12. The text and the empty var would both
    // convert to 0.0 and pass for First, so they have to be told apart from a real number.
    const juce::var badValues[] = { 1.1, -0.1, std::numeric_limits<double>::quiet_NaN(), "abc", juce::var() };

    for (const auto& bad : badValues)
    {
        // Drops the calls recorded by the recovery steps of the round before.
        calls.clear();
        store (bad);
        EXPECT_NO_THROW (deliverPendingMessages()) << bad.toString();
        EXPECT_TRUE (calls.empty()) << bad.toString();
        EXPECT_EQ (held, TestKind::Middle) << "the owner keeps its member for " << bad.toString();
        EXPECT_THROW (attachment->getValue(), std::runtime_error) << bad.toString();
        EXPECT_EQ (attachment->tryGetValue(), std::nullopt) << bad.toString();

        // The attachment goes on working afterwards.
        store (0.0);
        deliverPendingMessages();
        EXPECT_EQ (held, TestKind::First);
        // Puts Middle back, because the next round again expects it to survive the bad value.
        store (0.5);
        deliverPendingMessages();
    }
}

TEST_F (EnumClassAttachmentFixture, ValueThatSelectsNoMemberIsReportedApart)
{
    int noMember = 0;
    // Throws as well as counts, so the test also shows that an error from this handler does not
    // escape the message loop. The count goes up before the throw, or it would be lost.
    attachment->onNoMember = [&]
    {
        ++noMember;
        throw std::runtime_error ("Bad enum index");
    };

    // 1.5 * 12 = 18 lies past the last index, so the call goes to onNoMember and not to callback.
    store (1.5);
    EXPECT_NO_THROW (deliverPendingMessages());
    EXPECT_EQ (noMember, 1);
    EXPECT_TRUE (calls.empty());

    store (1.0);
    deliverPendingMessages();
    EXPECT_EQ (noMember, 1) << "a member goes to the callback only";
    EXPECT_EQ (calls, std::vector<TestKind> { TestKind::Last });
}

TEST_F (EnumClassAttachmentFixture, BadEnumIndexMessage)
{
    store (1.1);

    try
    {
        attachment->getValue();
        // Reached only when getValue returns normally; the catch below then never runs.
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), "Bad enum index");
    }
}

TEST_F (EnumClassAttachmentFixture, ErrorThrownByTheCallbackStaysInside)
{
    int attempts = 0;
    // Replaces the fixture's callback, so calls is no longer filled here. The throw comes before
    // the assignment, which is why held is still First after the failed attempt.
    attachment->callback = [&] (TestKind member)
    {
        ++attempts;

        if (member == TestKind::Last)
            throw std::runtime_error ("[json.exception.parse_error.101] parse error");

        held = member;
    };

    store (1.0);
    EXPECT_NO_THROW (deliverPendingMessages());
    EXPECT_EQ (attempts, 1);
    EXPECT_EQ (held, TestKind::First);

    store (0.5);
    deliverPendingMessages();
    EXPECT_EQ (attempts, 2);
    EXPECT_EQ (held, TestKind::Middle);
}

TEST_F (EnumClassAttachmentFixture, ReadsTheHeldMemberNowAndStoredText)
{
    store (1.0);
    EXPECT_EQ (attachment->getValue(), TestKind::Last) << "no message loop needed for reading";

    // A tree read back from XML holds text.
    store ("0.5");
    EXPECT_EQ (attachment->getValue(), TestKind::Middle);
    // Both writes are still pending here, so they arrive as a single call carrying the later
    // member, Middle.
    deliverPendingMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.front(), TestKind::Middle);
}

TEST_F (EnumClassAttachmentFixture, CarriesThePlainRangeOfItsElement)
{
    // The range counts members from 1 to 13 in whole steps, unlike the stored value, which runs
    // from 0 to 1.
    const auto& range = attachment->getRange();
    EXPECT_EQ (range.start, 1.0f);
    EXPECT_EQ (range.end, 13.0f);
    EXPECT_EQ (range.interval, 1.0f);
    EXPECT_EQ (range.skew, 1.0f);

    // The same element gives different ends, since the range comes from the member count of the
    // enumeration and not from what is stored.
    EXPECT_EQ ((EnumClassAttachment<BPMType> (element, nullptr).getRange().end), 7.0f);
    EXPECT_EQ ((EnumClassAttachment<FollowerSource> (element, nullptr).getRange().end), 4.0f);
}

TEST_F (EnumClassAttachmentFixture, EmptyCallbackIgnoresChanges)
{
    // With the callback emptied there is nobody to notify, yet the element still changes and
    // getValue reads the new member.
    attachment->callback = nullptr;
    store (1.0);
    EXPECT_NO_THROW (deliverPendingMessages());
    EXPECT_EQ (attachment->getValue(), TestKind::Last);
}

TEST_F (EnumClassAttachmentFixture, DestroyedAttachmentGetsNoCall)
{
    // The order matters: the change is already queued when the attachment goes away, so the
    // pending notification has to be dropped and not run on a destroyed object.
    store (1.0);
    attachment.reset();
    deliverPendingMessages();

    EXPECT_TRUE (calls.empty());
}

TEST_F (EnumClassAttachmentFixture, CallbackMayDestroyItsOwnAttachment)
{
    int count = 0;
    attachment->callback = [&] (TestKind)
    {
        // Counted before the reset, since the lambda and its captures may be gone with the
        // attachment once it returns.
        ++count;
        attachment.reset();
    };

    store (1.0);
    deliverPendingMessages();

    EXPECT_EQ (count, 1);
    EXPECT_EQ (attachment, nullptr);
}

TEST (EnumClassAttachment, WritesThroughTheUndoManager)
{
    auto element = makeEnumElement (velqo::genBPMType, 0.0);
    juce::UndoManager undoManager;
    EnumClassAttachment<BPMType> attachment (element, &undoManager);
    std::vector<BPMType> calls;
    attachment.callback = [&] (BPMType member) { calls.push_back (member); };

    // Each write gets its own transaction, so the single undo below takes back only the second
    // one.
    undoManager.beginNewTransaction();
    attachment.setValue (BPMType::Regular);
    // Regular is index 1 of 7, hence 1/6. The quotient is formed in float and then widened,
    // because 1.0 / 6.0 in double is a slightly different number and would not compare equal.
    EXPECT_EQ (static_cast<double> (element[velqo::value]), static_cast<double> (1.0f / 6.0f));
    EXPECT_EQ (attachment.getValue(), BPMType::Regular);

    undoManager.beginNewTransaction();
    attachment.setValue (BPMType::ElevenTuplet);
    deliverPendingMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.back(), BPMType::ElevenTuplet);

    // Undo changes the property like any other write, so the callback hears of it after delivery
    // and receives Regular.
    ASSERT_TRUE (undoManager.undo());
    deliverPendingMessages();
    EXPECT_EQ (attachment.getValue(), BPMType::Regular);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls.back(), BPMType::Regular);
}

TEST (EnumClassAttachment, FollowsAResetOfTheModulatorElement)
{
    auto board = velqo::dsp::modulation::createModulationBoardState (8);
    auto modulatorTree = board.getChildWithProperty (velqo::id, 3);
    ASSERT_TRUE (modulatorTree.isValid());

    EnumClassAttachment<FollowerSource> attachment (modulatorTree.getChildWithName (velqo::followerSource), nullptr);
    auto source = FollowerSource::Input;
    attachment.callback = [&] (FollowerSource member) { source = member; };

    // Moves the source away from Input first; otherwise the reset would leave it unchanged and
    // prove nothing.
    attachment.setValue (FollowerSource::SideChainB);
    deliverPendingMessages();
    EXPECT_EQ (source, FollowerSource::SideChainB);

    // The attachment is bound to the child found above, so it follows the reset only if that child
    // is rewritten in place and not replaced by a new one.
    velqo::dsp::modulation::createModulatorState (3, modulatorTree, nullptr);
    deliverPendingMessages();
    EXPECT_EQ (source, FollowerSource::Input);
}
} // namespace
