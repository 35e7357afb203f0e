/*
 * Checks how ValueAttachment and BoolAttachment pass changes of a watched property on to a
 * callback. A write to the tree is only noted at first; the callback runs later from the message
 * loop, once, with the latest value. So the tests write, run deliverPendingMessages and then look
 * at the recorded calls. The rest covers lifetimes, where an attachment or its owner goes away
 * with a delivery pending or during the callback, and a callback that throws.
 */
#include "core/parameters/ValueAttachment.h"
#include "core/parameters/BoolAttachment.h"
#include "core/parameters/MessageLoop.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace velqo::utilities;
using velqo::test::deliverPendingMessages;

namespace
{
const juce::Identifier watchedKey{ "watched" };

/** A tree with one property and a record of every call an attachment made. */
struct ValueAttachmentFixture : public ::testing::Test
{
    // The property exists before an attachment is made, so later writes of other values are plain
    // changes.
    ValueAttachmentFixture() { tree.setProperty (watchedKey, 0.0, nullptr); }

    // The callback captures the fixture, so the attachment must not outlive it; callers hold it in
    // a local pointer.
    std::unique_ptr<ValueAttachment> makeRecordingAttachment()
    {
        auto attachment = std::make_unique<ValueAttachment> (getPropertyAsValue (tree, watchedKey, nullptr));
        attachment->callback = [this] (const juce::var& v) { calls.push_back (v); };
        return attachment;
    }

    juce::ValueTree tree{ "settings" };
    std::vector<juce::var> calls;
};

//==============================================================================
TEST_F (ValueAttachmentFixture, QuickChangesArriveAsOneCallWithTheLatestValue)
{
    struct Case
    {
        const char* description;
        std::vector<juce::var> writes;
        juce::var expected;
    };

    const Case cases[] = {
        { "single change", { 0.5 }, 0.5 },
        { "there and back", { 1.0, 0.0 }, 0.0 },
        { "several steps", { 0.1, 0.2, 0.3, 0.4 }, 0.4 },
        { "different types", { 1, "text", 0.75 }, 0.75 },
    };

    for (const auto& c : cases)
    {
        // None of the cases writes -1, so each first write is a real change. It is set before the
        // attachment exists and thus adds no call of its own.
        tree.setProperty (watchedKey, -1.0, nullptr);
        const auto attachment = makeRecordingAttachment();
        calls.clear();

        for (const auto& write : c.writes)
            tree.setProperty (watchedKey, write, nullptr);

        EXPECT_TRUE (calls.empty()) << c.description << ": the call must wait for the message loop";

        deliverPendingMessages();

        // Asserted first, since front() needs an element.
        ASSERT_EQ (calls.size(), 1u) << c.description;
        EXPECT_EQ (calls.front(), c.expected) << c.description;
    }
}

TEST_F (ValueAttachmentFixture, ChangesAfterADeliveryGetAnotherCall)
{
    const auto attachment = makeRecordingAttachment();

    tree.setProperty (watchedKey, 0.25, nullptr);
    // Delivering between the writes keeps them from being merged into one call.
    deliverPendingMessages();
    tree.setProperty (watchedKey, 0.5, nullptr);
    deliverPendingMessages();

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], juce::var (0.25));
    EXPECT_EQ (calls[1], juce::var (0.5));
    EXPECT_EQ (attachment->getValue(), juce::var (0.5));
}

TEST_F (ValueAttachmentFixture, EmptyCallbackIgnoresChanges)
{
    // No callback is set, so the delivery has to pass over it, and the value must stay readable.
    ValueAttachment attachment (getPropertyAsValue (tree, watchedKey, nullptr));

    tree.setProperty (watchedKey, 3.0, nullptr);
    deliverPendingMessages();

    EXPECT_EQ (attachment.getValue(), juce::var (3.0));
}

TEST_F (ValueAttachmentFixture, WritingTheSameValueCausesNoCall)
{
    // Written before the attachment is made, so the write below repeats the held value; ValueTree
    // sends no change message for that.
    tree.setProperty (watchedKey, 0.5, nullptr);
    const auto attachment = makeRecordingAttachment();

    tree.setProperty (watchedKey, 0.5, nullptr);
    deliverPendingMessages();

    EXPECT_TRUE (calls.empty());
}

TEST_F (ValueAttachmentFixture, SynchronousValueStillDeliversLater)
{
    // With true as the last argument the juce::Value reports changes inside setProperty itself, so
    // the wait for the message loop has to come from the attachment.
    ValueAttachment attachment (tree.getPropertyAsValue (watchedKey, nullptr, true));
    attachment.callback = [this] (const juce::var& v) { calls.push_back (v); };

    tree.setProperty (watchedKey, 1.0, nullptr);
    tree.setProperty (watchedKey, 2.0, nullptr);
    EXPECT_TRUE (calls.empty());

    deliverPendingMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.front(), juce::var (2.0));
}

TEST_F (ValueAttachmentFixture, DestroyedAttachmentGetsNoCall)
{
    auto attachment = makeRecordingAttachment();

    tree.setProperty (watchedKey, 1.0, nullptr);
    // The change is already pending here, so destruction has to cancel its delivery.
    attachment.reset();
    deliverPendingMessages();

    EXPECT_TRUE (calls.empty());
}

TEST_F (ValueAttachmentFixture, DestroyedOwnerGetsNoCall)
{
    // The callback reaches into its owner, as owners' callbacks do.
    struct Owner
    {
        explicit Owner (juce::ValueTree t, int& callsToCount)
            : attachment (getPropertyAsValue (std::move (t), watchedKey, nullptr)), count (callsToCount)
        {
            // Set in the constructor body, when both members exist. A call after the owner's end
            // would go through a dangling this.
            attachment.callback = [this] (const juce::var&) { ++count; };
        }

        ValueAttachment attachment;
        int& count;
    };

    int count = 0;
    auto owner = std::make_unique<Owner> (tree, count);

    tree.setProperty (watchedKey, 1.0, nullptr);
    owner.reset();
    deliverPendingMessages();

    EXPECT_EQ (count, 0);
}

// Destroying the attachment from inside its callback means that the code running the callback must
// not touch the attachment afterwards.
TEST_F (ValueAttachmentFixture, CallbackMayDestroyItsOwnAttachment)
{
    auto attachment = std::make_unique<ValueAttachment> (getPropertyAsValue (tree, watchedKey, nullptr));
    auto second = makeRecordingAttachment();
    int count = 0;
    attachment->callback = [&] (const juce::var&)
    {
        // Counts first, since the reset may take the lambda and its captures with it.
        ++count;
        attachment.reset();
    };

    tree.setProperty (watchedKey, 1.0, nullptr);
    deliverPendingMessages();

    EXPECT_EQ (count, 1);
    EXPECT_EQ (attachment, nullptr);
    EXPECT_EQ (calls.size(), 1u) << "another attachment on the same property still gets its call";
}

TEST_F (ValueAttachmentFixture, AttachmentsOnTheSamePropertyAreIndependent)
{
    const auto first = makeRecordingAttachment();
    auto second = makeRecordingAttachment();

    tree.setProperty (watchedKey, 1.0, nullptr);
    second.reset();
    deliverPendingMessages();

    // Both attachments record into the same vector, so one entry means that the destroyed one
    // stayed silent and the other was still called.
    EXPECT_EQ (calls.size(), 1u);
}

//==============================================================================
struct BoolAttachmentFixture : public ::testing::Test
{
    BoolAttachmentFixture()
    {
        attachment.callback = [this] (bool on) { calls.push_back (on); };
    }

    // Declared before the attachment, which is built from it; members are initialised in this
    // order.
    juce::ValueTree element = createRangedValueNode ("enabled", false);
    BoolAttachment attachment{ element };
    std::vector<bool> calls;
};

TEST_F (BoolAttachmentFixture, CallbackAndReaderConvertDifferently)
{
    struct Case
    {
        juce::var stored;
        bool callbackReceives;
        bool getValueReads;
    };

    // The callback takes anything but zero as on, while getValue reads true only for 1, so 0.5
    // calls with true but reads as false. Numbers held as text behave like the numbers themselves.
    const Case cases[] = {
        { 1.0, true, true },   { 0.5, true, false }, { 2.0, true, false },  { -1.0, true, false },
        { 0.0, false, false }, { "1", true, true },  { "0", false, false },
    };

    for (const auto& c : cases)
    {
        // Differs from every stored value in the table, so each write is a change. Its own call is
        // delivered and cleared first, so it is not mistaken for the one under test.
        element.setProperty (velqo::value, -3.0, nullptr);
        deliverPendingMessages();
        calls.clear();

        element.setProperty (velqo::value, c.stored, nullptr);
        deliverPendingMessages();

        ASSERT_EQ (calls.size(), 1u) << c.stored.toString();
        EXPECT_EQ (calls.front(), c.callbackReceives) << c.stored.toString();
        EXPECT_EQ (attachment.getValue(), c.getValueReads) << c.stored.toString();
    }
}

TEST_F (BoolAttachmentFixture, SetValueWritesDoublesAndOnlyChangesCall)
{
    attachment.setValue (true);
    // The property is written at once; only the callback waits for the message loop.
    EXPECT_TRUE (element[velqo::value].isDouble());
    EXPECT_EQ (static_cast<double> (element[velqo::value]), 1.0);
    EXPECT_TRUE (attachment.getValue());

    deliverPendingMessages();
    ASSERT_EQ (calls, std::vector<bool>{ true });

    attachment.setValue (true);
    deliverPendingMessages();
    EXPECT_EQ (calls, std::vector<bool>{ true }) << "writing the value already held causes no call";

    attachment.setValue (false);
    deliverPendingMessages();
    EXPECT_EQ (calls, (std::vector<bool>{ true, false }));
    EXPECT_EQ (static_cast<double> (element[velqo::value]), 0.0);
}

TEST_F (BoolAttachmentFixture, QuickTogglesArriveAsOneCall)
{
    attachment.setValue (true);
    attachment.setValue (false);
    attachment.setValue (true);
    EXPECT_TRUE (calls.empty());

    deliverPendingMessages();
    // Three writes, one call: the last one counts and the steps between are dropped.
    EXPECT_EQ (calls, std::vector<bool>{ true });
}

TEST (BoolAttachment, DestroyedAttachmentGetsNoCall)
{
    auto element = createRangedValueNode ("enabled", false);
    int count = 0;
    auto attachment = std::make_unique<BoolAttachment> (element);
    attachment->callback = [&] (bool) { ++count; };

    element.setProperty (velqo::value, 1.0, nullptr);
    attachment.reset();
    deliverPendingMessages();

    EXPECT_EQ (count, 0);
    // Only the call is dropped; the write to the tree stands.
    EXPECT_EQ (static_cast<double> (element[velqo::value]), 1.0);
}
} // namespace

TEST (ValueAttachmentErrors, ACallbackThatThrowsIsContained)
{
    // A Value without a tree; the attachment shares its source, so assigning to this one reaches
    // it.
    juce::Value value (juce::var (0.0));
    velqo::utilities::ValueAttachment attachment (value);
    int calls = 0;
    attachment.callback = [&calls] (const juce::var&) {
        // Counted before the throw, so the call is recorded even though it fails.
        ++calls;
        throw std::runtime_error ("Bad enum index");
    };

    value = 1.0;
    velqo::test::deliverPendingMessages();
    EXPECT_EQ (calls, 1);

    // A second change shows that the throw did not stop later deliveries.
    value = 2.0;
    velqo::test::deliverPendingMessages();
    EXPECT_EQ (calls, 2);
}
