/*
 * Builds parameter layouts and the value trees made from them, and checks what the host sees and
 * where each value is kept. Host parameters go to the processor passed in; internal ones go to a
 * second processor, whose state hangs as the last child inside the host state. Values travel from
 * a parameter into the state either through copyState or through a timer on the message thread.
 * The timer tests therefore move a parameter, run the message loop and then read the element; a
 * tree built on another thread needs startFlushing before that works.
 */
#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/MessageLoop.h"
#include "core/parameters/TestProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace velqo::utilities;

namespace
{
// Keeps the order of the parameters but skips those without an ID, so the result can be shorter
// than the input.
juce::StringArray idsOf (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    juce::StringArray ids;

    for (auto* parameter : parameters)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    return ids;
}

// Looks at direct children only, so an internal parameter has to be searched in the internal
// subtree. Without a match the result is an invalid tree, whose properties read as void.
juce::ValueTree paramElement (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty ("id", id);
}

//==============================================================================
TEST (AudioParameterLayout, CreationShapesBuildHostParameters)
{
    struct Case
    {
        const char* id;
        float start, end, interval;
        float normalisedDefault;
        juce::StringArray choices;
        juce::String label;
    };

    AudioParameterLayout layout;
    // Must stay in the same order as the cases below, because the loop pairs the two arrays by
    // index.
    const NormalisedAudioParameter* created[] = {
        &addFloatParameter (layout, "Gain", "Gain", { -24.0f, 24.0f, 0.5f }, 6.0f, "dB"),
        &addChoiceParameter (layout, "Mode", "Mode", { "Sine", "Saw", "Square", "Noise" }, 2),
        &addBoolParameter (layout, "Enabled", "Enabled", true),
        &addBoolParameter (layout, "Frozen", "Frozen", false, "on"),
        &addBypassParameter (layout),
    };

    // Defaults are expected in normalised form: 6 dB on -24..24 is (6 + 24) / 48 = 0.625, and
    // index 2 of four choices is 2 / 3, since the choices span 0..3.
    const Case cases[] = {
        { "Gain", -24.0f, 24.0f, 0.5f, 0.625f, {}, "dB" },
        { "Mode", 0.0f, 3.0f, 1.0f, 2.0f / 3.0f, { "Sine", "Saw", "Square", "Noise" }, {} },
        { "Enabled", 0.0f, 1.0f, 1.0f, 1.0f, {}, {} },
        { "Frozen", 0.0f, 1.0f, 1.0f, 0.0f, {}, "on" },
        { "Off", 0.0f, 1.0f, 1.0f, 0.0f, {}, {} },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& parameter = *created[i];
        const auto range = parameter.getValueRange();

        EXPECT_EQ (parameter.getParameterID(), c.id);
        EXPECT_FLOAT_EQ (range.getRange().start, c.start) << c.id;
        EXPECT_FLOAT_EQ (range.getRange().end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.getRange().interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ (range.getRange().skew, 1.0f) << c.id;
        EXPECT_FLOAT_EQ (parameter.getValue(), c.normalisedDefault) << c.id;
        EXPECT_EQ (parameter.getAllValueStrings(), c.choices) << c.id;
        EXPECT_EQ (parameter.getLabel(), c.label) << c.id;
        EXPECT_EQ (range.getName(), parameter.getName (100)) << c.id;
        // A void value means that creating the parameter has put nothing into its value object.
        EXPECT_TRUE (parameter.getValueObject().getValue().isVoid()) << c.id;
        // at() throws for an ID the layout has not recorded, so a missing entry fails the test as
        // well.
        EXPECT_EQ (layout.treeOfParameter.at (c.id), hostTree) << c.id;
    }

    EXPECT_EQ (created[4]->getName (100), "Off");
    EXPECT_TRUE (created[4]->isBoolean());
    // Rules out extra entries, which the lookups in the loop would not notice.
    EXPECT_EQ (layout.treeOfParameter.size(), std::size (cases));
}

TEST (AudioParameterLayout, BypassParameterTakesNameAndLabel)
{
    AudioParameterLayout layout;
    // Name and label can be chosen, but the ID stays "Off", which the lookup by ID depends on.
    const auto& bypass = addBypassParameter (layout, "Bypass", "state");

    EXPECT_EQ (bypass.getParameterID(), "Off");
    EXPECT_EQ (bypass.getName (100), "Bypass");
    EXPECT_EQ (bypass.getLabel(), "state");
    EXPECT_FLOAT_EQ (bypass.getDefaultValue(), 0.0f);
}

TEST (AudioParameterLayout, WithBypassIdAppendsOffToACopy)
{
    const juce::StringArray ids { "Gain", "Mode" };

    EXPECT_EQ (withBypassId (ids), (juce::StringArray { "Gain", "Mode", "Off" }));
    EXPECT_EQ (ids.size(), 2);
    EXPECT_EQ (withBypassId ({}), (juce::StringArray { "Off" }));
}

//==============================================================================
class AudioParameterValueTreeTest : public ::testing::Test
{
protected:
    static AudioParameterLayout makeLayout()
    {
        AudioParameterLayout layout;
        addFloatParameter (layout, "Gain", "Gain", { -24.0f, 24.0f, 0.5f }, 0.0f, "dB");
        addChoiceParameter (layout, "Mode", "Mode", { "Sine", "Saw", "Square" }, 2);
        addBoolParameter (layout, "Enabled", "Enabled", true);
        addBypassParameter (layout);
        // Registered as internal, so it must be found through the tree but stay out of the
        // processor's own parameter list. The first argument of its range is the default, 0.5.
        addInternalParameter (layout,
                              std::make_unique<NormalisedAudioParameter> (
                                  "Hidden", "Hidden", ValueRange (0.5f, "Hidden", {}, { 0.0f, 1.0f })));
        return layout;
    }

    velqo::test::TestProcessor processor;
    juce::UndoManager undoManager;
    // Declared last because it is given the processor and the undo manager. It is also destroyed
    // first, while both still exist.
    AudioParameterValueTree tree { processor, &undoManager, "parameters", makeLayout() };
};

TEST_F (AudioParameterValueTreeTest, HostSeesHostParametersOnly)
{
    // The host sees the parameters in the order in which they were added, and "Hidden" is not
    // among them.
    EXPECT_EQ (idsOf (processor.getParameters()), (juce::StringArray { "Gain", "Mode", "Enabled", "Off" }));

    auto& internal = tree.getInternalState();
    EXPECT_EQ (internal.processor.getName(), "dummyAudioProcessor");
    EXPECT_EQ (idsOf (internal.processor.getParameters()), (juce::StringArray { "Hidden" }));
    EXPECT_EQ (&tree.getHostState().processor, &processor);
}

TEST_F (AudioParameterValueTreeTest, FindsParametersInEitherState)
{
    // Compares pointers: the lookup must return the very object the host holds, not an equal one.
    EXPECT_EQ (tree.getParameter ("Gain"), processor.getParameters()[0]);
    EXPECT_EQ (&tree.getStateForParameter ("Gain"), &tree.getHostState());
    EXPECT_EQ (&tree.getStateForParameter ("Off"), &tree.getHostState());

    ASSERT_NE (tree.getParameter ("Hidden"), nullptr);
    EXPECT_EQ (tree.getParameter ("Hidden"), tree.getInternalState().getParameter ("Hidden"));
    EXPECT_EQ (&tree.getStateForParameter ("Hidden"), &tree.getInternalState());
}

TEST_F (AudioParameterValueTreeTest, UnknownIdsAreRefused)
{
    // This method returns a reference and has no way to say "none", so it throws, while
    // getParameter returns null.
    EXPECT_THROW (tree.getStateForParameter ("Nope"), std::out_of_range);
    EXPECT_THROW (tree.getStateForParameter (""), std::out_of_range);
    EXPECT_EQ (tree.getParameter ("Nope"), nullptr);
}

TEST_F (AudioParameterValueTreeTest, InternalTreeIsTheLastChildOfTheHostTree)
{
    const auto state = tree.getState();

    // Comparing two ValueTrees tells whether they share the same node, not whether their contents
    // match.
    EXPECT_EQ (state, tree.getHostState().state);
    EXPECT_TRUE (state.hasType ("parameters"));
    // Four elements for the host parameters plus the internal tree.
    ASSERT_EQ (state.getNumChildren(), 5);

    const auto last = state.getChild (state.getNumChildren() - 1);
    EXPECT_EQ (last, tree.getInternalState().state);
    EXPECT_TRUE (last.hasType ("internalParameters"));
    EXPECT_TRUE (paramElement (last, "Hidden").isValid());
    EXPECT_FALSE (paramElement (state, "Hidden").isValid());

    EXPECT_EQ (tree.getUndoManager(), &undoManager);
    EXPECT_FALSE (undoManager.canUndo()) << "building the tree is not an undoable change";
}

TEST_F (AudioParameterValueTreeTest, StateHoldsNormalisedValues)
{
    const auto state = tree.copyState();

    // Gain's default of 0 dB lies at (0 + 24) / 48 = 0.5. Mode's default is index 2 of three
    // choices, so 2 / 2 = 1.
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (state, "Gain")["value"]), 0.5);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (state, "Mode")["value"]), 1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (state, "Enabled")["value"]), 1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (state, "Off")["value"]), 0.0);
}

TEST_F (AudioParameterValueTreeTest, CopyStateReflectsSetValues)
{
    // The values are normalised: 0.75 stands for 0.75 * 48 - 24 = 12 dB, which lies on the 0.5
    // step and so is not rounded.
    tree.getParameter ("Gain")->setValueNotifyingHost (0.75f);
    tree.getParameter ("Hidden")->setValueNotifyingHost (0.25f);

    // The message loop has not run since the values were set, so copyState itself must bring them
    // up to date, in the internal tree too.
    auto copy = tree.copyState();

    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (copy, "Gain")["value"]), 0.75);
    const auto internalCopy = copy.getChildWithName ("internalParameters");
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (internalCopy, "Hidden")["value"]), 0.25);

    // A deep copy: changing it leaves the live state alone.
    paramElement (copy, "Gain").setProperty ("value", 0.1, nullptr);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (tree.getState(), "Gain")["value"]), 0.75);
    // Different nodes, so the internal subtree was copied as well and is not shared with the live
    // state.
    EXPECT_NE (copy.getChildWithName ("internalParameters"), tree.getInternalState().state);
}

/** Starts building a tree with one "Gain" parameter on a thread of its own,
    as a host may build its processor. */
std::thread buildGainTreeOnAnotherThread (juce::AudioProcessor& processor, std::unique_ptr<AudioParameterValueTree>& tree)
{
    // Both references are used on the new thread, so the processor and the pointer must outlive
    // it. The caller has to join the thread before it reads the pointer, and before the thread
    // object is destroyed.
    return std::thread ([&processor, &tree] {
        AudioParameterLayout layout;
        addFloatParameter (layout, "Gain", "Gain", { 0.0f, 1.0f }, 0.0f, {});
        tree = std::make_unique<AudioParameterValueTree> (processor, nullptr, "parameters", std::move (layout));
    });
}

TEST (AudioParameterValueTreeTimer, ATreeBuiltOffTheMessageThreadWritesNothingUntilItsProcessorIsComplete)
{
    // A host may build the processor on its own thread while JUCE's timer
    // already runs on the message thread: the timer must not write into the
    // trees the rest of the constructor is still building.
    velqo::test::TestProcessor processor;
    std::unique_ptr<AudioParameterValueTree> tree;
    auto builder = buildGainTreeOnAnotherThread (processor, tree);
    builder.join();

    // The parameter now differs from its element, so a running timer would have something to
    // write; the element must still hold the default 0.
    tree->getParameter ("Gain")->setValueNotifyingHost (0.5f);
    velqo::test::deliverPendingMessages (300);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (tree->getState(), "Gain")["value"]), 0.0);

    // The same change arrives once flushing starts, which shows that the 0 above came from the
    // timer being off and not from a lost value.
    tree->startFlushing();
    velqo::test::deliverPendingMessages (300);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (tree->getState(), "Gain")["value"]), 0.5);
}

TEST (AudioParameterValueTreeTimer, AParameterMovedWhileItsValueIsWrittenKeepsTheNewValue)
{
    // A host thread may move a parameter while the timer writes its previous
    // value into the tree: the write must not hand that value back to it.
    velqo::test::TestProcessor processor;
    AudioParameterLayout layout;
    auto& gain = addFloatParameter (layout, "Gain", "Gain", { 0.0f, 1.0f }, 0.0f, {});
    // The reference to gain is used after the layout has been moved from: the parameter object
    // itself stays where it is. Built on the thread that runs the message loop, this tree writes
    // its values without a call to startFlushing.
    AudioParameterValueTree tree (processor, nullptr, "parameters", std::move (layout));

    // Listeners of the parameter's own element hear the write before the
    // state does: the host's move lands in between.
    struct MoveOnWrite final : juce::ValueTree::Listener
    {
        explicit MoveOnWrite (juce::RangedAudioParameter& p) : parameter (p) {}

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            // exchange returns the old flag, so only the first write triggers the move. The later
            // write of 0.75 passes through without another one.
            if (! std::exchange (moved, true))
                parameter.setValueNotifyingHost (0.75f);
        }

        juce::RangedAudioParameter& parameter;
        bool moved = false;
    } host (gain);

    // The timer writes 0.25, and during that write the listener moves the parameter to 0.75. If
    // the state then passed its 0.25 on, the move would be lost; instead a later write has to
    // bring 0.75 into the element.
    gain.setValueNotifyingHost (0.25f);
    // A listener belongs to this ValueTree object and not to the node it shares, so the variable
    // must stay alive during the run and serve for the removal too.
    auto element = paramElement (tree.getState(), "Gain");
    element.addListener (&host);
    velqo::test::deliverPendingMessages (300);
    element.removeListener (&host);

    // Without this check the test could pass through a plain write in which the move did not
    // happen.
    ASSERT_TRUE (host.moved);
    EXPECT_FLOAT_EQ (gain.getValue(), 0.75f);
    EXPECT_DOUBLE_EQ (static_cast<double> (element["value"]), 0.75);
}

TEST (AudioParameterValueTreeTimer, ATreeBuiltWhileTheMessageThreadRunsItsTimersIsNotReadHalfBuilt)
{
    // Nothing orders a host's thread that builds the tree with the message
    // thread running timers meanwhile: no timer of the tree may be called
    // before the tree is complete (the race detector sees it when one is).
    velqo::test::TestProcessor processor;
    std::unique_ptr<AudioParameterValueTree> tree;
    auto builder = buildGainTreeOnAnotherThread (processor, tree);
    // Runs the message loop while the other thread may still be building. The pointer is not read
    // until join has returned.
    velqo::test::deliverPendingMessages (300);
    builder.join();

    tree->getParameter ("Gain")->setValueNotifyingHost (0.5f);
    tree->startFlushing();
    velqo::test::deliverPendingMessages (300);
    EXPECT_DOUBLE_EQ (static_cast<double> (paramElement (tree->getState(), "Gain")["value"]), 0.5);

    // Gone off the message thread while its timers may be due there.
    std::thread ([&] { tree.reset(); }).join();
    // A timer that survived the tree would fire here and reach a destroyed object.
    velqo::test::deliverPendingMessages (150);
}
} // namespace
