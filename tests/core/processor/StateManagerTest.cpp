/*
 * Exercises the state manager of a test plugin: its tree of settings and two patches, saving and
 * loading chunks, parameter locks, posted undo clearing, and reading and writing state files. The
 * tests change a live parameter or a tree node, let the manager save, load, switch or copy, and
 * then compare the live values with those stored in the patches. These two sides can differ for a
 * while, so the order of the calls matters. Effects that arrive through the message queue are
 * checked only after deliverMessages, and host nudges only after the message-thread tasks were run
 * by hand.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace velqo::test;
namespace ids = velqo;
using velqo::utilities::getPatch;
using velqo::utilities::getPatchParameters;
using velqo::utilities::getPluginConfiguration;

namespace
{
// The accessors go through product on each call, so they stay right when a test replaces the
// product with a new one.
class StateManagerTest : public ::testing::Test
{
protected:
    velqo::utilities::StateManager& manager() { return product->getStateManager(); }
    juce::ValueTree& state() { return product->getStateTree(); }
    // Returned by value, but a juce::ValueTree is a handle on shared data, so writing through the
    // result changes the live tree itself.
    juce::ValueTree live() { return product->getAudioParameterValueTree().getState(); }

    // Must stay declared before product: members are built in this order and destroyed in reverse,
    // so the folder exists before the processor and outlives it.
    ScopedAppDataFolder folder;
    std::unique_ptr<TestProduct> product = makeProduct();
};

// Looks at direct children only and keeps their order, so comparing the result also checks the
// layout.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

// Skips children of other types, so internalParameters and randomisable, which sit beside the host
// parameters in a patch, do not show up in the list.
juce::StringArray paramIds (const juce::ValueTree& parametersTree)
{
    juce::StringArray found;
    for (const auto& child : parametersTree)
        if (child.hasType ("PARAM"))
            found.add (child[ids::id].toString());
    return found;
}
} // namespace

TEST_F (StateManagerTest, EveryInstanceStartsWithTheDefaultTreeAndTwoEqualPatches)
{
    EXPECT_EQ (childTypes (state()), (juce::StringArray { "globalSettings", "pluginConfiguration", "productData", "patches" }));
    ASSERT_EQ (velqo::utilities::getPatches (state()).getNumChildren(), 2);
    // Compares whole subtrees, so a difference in a nested parameter would fail too.
    EXPECT_TRUE (getPatch (state(), 0).isEquivalentTo (getPatch (state(), 1)));
    EXPECT_EQ (manager().getActivePatchIndex(), 0);
    EXPECT_EQ (getPatch (state(), 0)[ids::displayName].toString(), "Default");
    EXPECT_EQ (getPatch (state(), 0)[ids::presetCategory].toString(), "builtIn");
    EXPECT_EQ (getPatch (state(), 0)[ids::name].toString(), "TestProduct");

    // Host parameters sorted by id, without the hidden one; then the internal
    // tree and the randomiser's list in the product's own order.
    const auto patchParameters = getPatchParameters (state(), 0);
    EXPECT_EQ (paramIds (patchParameters), (juce::StringArray { "Gain", "Mode", "Off", "Switch" }));
    EXPECT_EQ (childTypes (patchParameters).joinIntoString (","), "PARAM,PARAM,PARAM,PARAM,internalParameters,randomisable");
    EXPECT_EQ (paramIds (patchParameters.getChildWithName (ids::internalParameters)), (juce::StringArray { "Depth" }));

    juce::StringArray randomisable;
    for (const auto& entry : patchParameters.getChildWithName (ids::randomisable))
    {
        randomisable.add (entry[ids::id].toString());
        EXPECT_FALSE (static_cast<bool> (entry[ids::on]));
    }
    EXPECT_EQ (randomisable, (juce::StringArray { "Gain", "Mode", "Switch", "Off" }));

    // The live parameters have the active patch's layout, child for child.
    EXPECT_EQ (childTypes (live()), childTypes (patchParameters));

    const auto configuration = getPluginConfiguration (state());
    // The type is checked on its own because the cast below would also accept an int or a string
    // that converts to 1.
    EXPECT_TRUE (configuration[ids::guiSize].isDouble());
    EXPECT_EQ (static_cast<double> (configuration[ids::guiSize]), 1.0);
}

TEST_F (StateManagerTest, ProductStateHookAddsItsElementsToBothPatches)
{
    // The fixture's product has no such hook, so this test builds its own instance; the setup is
    // moved into it and not used again.
    TestProductSetup setup;
    setup.withParameters = true;
    setup.addProductState = [] (juce::ValueTree& patchParameters) {
        patchParameters.appendChild (juce::ValueTree ("productThing", { { "colour", "red" } }), nullptr);
    };
    TestProduct withHook (std::move (setup));

    for (int index = 0; index < 2; ++index)
        EXPECT_EQ (getPatchParameters (withHook.getStateTree(), index).getChildWithName ("productThing")["colour"].toString(), "red");
    // The live tree is checked apart from the stored patches, since a hook that reached only the
    // patches would pass the loop above.
    EXPECT_TRUE (withHook.getAudioParameterValueTree().getState().getChildWithName ("productThing").isValid());
}

TEST_F (StateManagerTest, SavingAndLoadingTheSameChunkChangesNothing)
{
    // Gives the patches different values: A gets Gain 0.7, B gets Gain 0.2 and Depth 0.9. A is
    // active again when the chunk is saved, so B's values must come from its stored tree.
    setValue (*product, "Gain", 0.7f);
    manager().setActivePatchIndex (1);
    setValue (*product, "Gain", 0.2f);
    setValue (*product, "Depth", 0.9f);
    manager().setActivePatchIndex (0);

    const auto chunk = saveChunk (*product);
    // Taken after the save, so anything saving itself writes into the tree is already included and
    // the comparison measures the load alone.
    const auto before = Snapshot::of (*product);

    EXPECT_TRUE (loadChunk (*product, chunk));
    EXPECT_TRUE (Snapshot::of (*product) == before);
    // Compares the text, so a changed order of elements or another number format would fail even
    // if the values were equal.
    EXPECT_EQ (saveChunk (*product), chunk);

    // Both patches survived: B still holds its own values.
    EXPECT_FLOAT_EQ (static_cast<float> (storedValue (getPatchParameters (state(), 1), "Gain")), 0.2f);
    EXPECT_FLOAT_EQ (static_cast<float> (storedValue (getPatchParameters (state(), 1), "Depth")), 0.9f);
    EXPECT_FLOAT_EQ (valueOf (*product, "Gain"), 0.7f);
}

TEST_F (StateManagerTest, AChunkRestoresEverythingInANewInstance)
{
    setValue (*product, "Gain", 0.35f);
    setValue (*product, "Mode", 1.0f);
    setValue (*product, "Switch", 1.0f);
    setValue (*product, "Depth", 0.75f);
    // A setting outside the patches, to show that the chunk carries the configuration as well as
    // parameters.
    getPluginConfiguration (state()).setProperty (ids::skin, "Dark", nullptr);
    const auto chunk = saveChunk (*product);

    auto other = makeProduct();
    ASSERT_TRUE (loadChunk (*other, chunk));
    EXPECT_EQ (liveValues (*other), liveValues (*product));
    EXPECT_EQ (getPluginConfiguration (other->getStateTree())[ids::skin].toString(), "Dark");
    EXPECT_EQ (saveChunk (*other), chunk);
    // Loading raises the flag and reading it clears it, so the second call must return false.
    EXPECT_TRUE (other->getStateManager().consumePresetChanged());
    EXPECT_FALSE (other->getStateManager().consumePresetChanged());
}

TEST_F (StateManagerTest, AValueSetJustBeforeSavingIsInTheChunk)
{
    // The host state writes values into its tree only now and then; the
    // chunk must not miss the newest one.
    for (const auto& [parameterId, newValue] : { std::pair { "Gain", 0.61f }, { "Depth", 0.13f }, { "Off", 1.0f } })
    {
        // Saves straight after the change with no flush in between. Gain and Off are host
        // parameters and Depth is an internal one, so both kinds are covered.
        setValue (*product, parameterId, newValue);
        const auto xml = juce::parseXML (saveChunk (*product));
        ASSERT_NE (xml, nullptr);
        const auto saved = juce::ValueTree::fromXml (*xml);
        // The value has been through text, so it is compared as a float with gtest's small
        // tolerance and not bit for bit.
        EXPECT_FLOAT_EQ (static_cast<float> (storedValue (getPatchParameters (saved, 0), parameterId)), newValue) << parameterId;
    }
}

TEST_F (StateManagerTest, SwitchingPatchesKeepsEachPatchsValues)
{
    setValue (*product, "Gain", 0.9f);
    setValue (*product, "Depth", 0.4f);
    const auto valuesOfA = liveValues (*product);

    manager().setActivePatchIndex (1);
    EXPECT_EQ (manager().getActivePatchIndex(), 1);
    // B was a copy of the default patch.
    EXPECT_FLOAT_EQ (valueOf (*product, "Gain"), 0.5f);
    // 0.5 and 0.25 are the defaults; A's 0.9 and 0.4 must not leak into B on the switch.
    EXPECT_FLOAT_EQ (valueOf (*product, "Depth"), 0.25f);

    setValue (*product, "Gain", 0.1f);
    const auto valuesOfB = liveValues (*product);

    manager().setActivePatchIndex (0);
    EXPECT_EQ (liveValues (*product), valuesOfA);
    // Nothing stored B explicitly: leaving it by setActivePatchIndex has to write its live 0.1
    // into its tree first.
    EXPECT_FLOAT_EQ (static_cast<float> (storedValue (getPatchParameters (state(), 1), "Gain")), 0.1f);

    manager().setActivePatchIndex (1);
    EXPECT_EQ (liveValues (*product), valuesOfB);
}

TEST_F (StateManagerTest, CopyingIntoTheActivePatchWaitsForApplyPatch)
{
    setValue (*product, "Gain", 0.8f);
    // Writes the live 0.8 into patch 0, so that the copy below has a known source.
    manager().storeParameters (0);
    manager().setActivePatchIndex (1);
    setValue (*product, "Gain", 0.3f);
    // Brings the live tree up to date with 0.3 before patch 0 is copied over the active patch.
    product->getAudioParameterValueTree().copyState();

    manager().copyPatch (0, 1);
    // After the copy the two sides differ on purpose: the parameter still has 0.3 while the stored
    // patch has 0.8. Only applyPatch carries the stored value over.
    EXPECT_FLOAT_EQ (valueOf (*product, "Gain"), 0.3f);
    EXPECT_FLOAT_EQ (static_cast<float> (storedValue (getPatchParameters (state(), 1), "Gain")), 0.8f);

    manager().applyPatch (1);
    EXPECT_FLOAT_EQ (valueOf (*product, "Gain"), 0.8f);
}

TEST_F (StateManagerTest, PatchOperationsOutsideTheTwoPatchesDoNothing)
{
    setValue (*product, "Gain", 0.65f);
    const auto before = Snapshot::of (*product);

    // With two patches the valid indices are 0 and 1, so 2 is the first one past the end. Each bad
    // index is tried both as target and as source of a copy.
    for (const auto index : { 5, 2, -1 })
    {
        manager().applyPatch (index);
        manager().storeParameters (index);
        manager().copyPatch (0, index);
        manager().copyPatch (index, 0);
    }
    manager().copyPatch (0, 0);

    EXPECT_TRUE (Snapshot::of (*product) == before);
    // An index past the end must not add a patch either.
    EXPECT_EQ (velqo::utilities::getPatches (state()).getNumChildren(), 2);
}

TEST_F (StateManagerTest, ActivePatchIsAlwaysAOrB)
{
    // The string "1" has to count because properties read back from XML are strings. Numbers out
    // of range, text that is no number and an empty value all fall back to 0, which is A.
    for (const auto& [stored, expected] : { std::pair { juce::var (1), 1 }, { juce::var ("1"), 1 }, { juce::var (7), 0 },
                                            { juce::var (-1), 0 }, { juce::var ("B"), 0 }, { juce::var(), 0 } })
    {
        getPluginConfiguration (state()).setProperty (ids::activePatch, stored, nullptr);
        EXPECT_EQ (manager().getActivePatchIndex(), expected) << stored.toString();
    }
}

TEST_F (StateManagerTest, LockingKeepsOneEntryPerId)
{
    // Bound once and read again after each change, so the test relies on getLockedParameters
    // giving access to the manager's own list and not to a copy.
    const auto& locked = manager().getLockedParameters();
    const auto countOf = [&] (const juce::String& parameterId) {
        return std::count (locked.begin(), locked.end(), juce::var (parameterId));
    };

    manager().setParameterLocked ("Gain", true);
    manager().setParameterLocked ("Gain", true);
    manager().setParameterLocked ("Mode", true);
    EXPECT_EQ (countOf ("Gain"), 1);

    // Compares sizes and does not expect a fixed number, because a new instance already has a lock
    // of its own (SideChainLevel).
    const auto sizeBefore = locked.size();
    manager().setParameterLocked ("Nothing", false);
    EXPECT_EQ (locked.size(), sizeBefore);

    manager().setParameterLocked ("Gain", false);
    // Locked twice but unlocked once: a duplicate entry would leave one behind here.
    EXPECT_EQ (countOf ("Gain"), 0);
    EXPECT_EQ (countOf ("Mode"), 1);
}

TEST_F (StateManagerTest, BaseBindsTheMixAndSideChainLocksPerInstanceAndGlobally)
{
    const auto isLocked = [] (TestProduct& p, const char* parameterId) {
        const auto& locked = p.getStateManager().getLockedParameters();
        return std::find (locked.begin(), locked.end(), juce::var (parameterId)) != locked.end();
    };

    // Defaults: the mix is free, the side-chain level locked.
    EXPECT_FALSE (isLocked (*product, "DryWet"));
    EXPECT_TRUE (isLocked (*product, "SideChainLevel"));

    // Made before the locks change, so a lock shared between instances would show up in it.
    auto other = makeProduct();
    velqo::utilities::getMixLockValue (state()).setValue (true);
    velqo::utilities::getSideChainLevelLockValue (state()).setValue (false);
    // juce::Value tells its listeners asynchronously, so the lists of locks follow only once the
    // queue has been run.
    deliverMessages();

    EXPECT_TRUE (isLocked (*product, "DryWet"));
    EXPECT_FALSE (isLocked (*product, "SideChainLevel"));
    EXPECT_FALSE (isLocked (*other, "DryWet"));

    // A lock that arrives with a chunk binds as well.
    ASSERT_TRUE (loadChunk (*other, saveChunk (*product)));
    deliverMessages();
    EXPECT_TRUE (isLocked (*other, "DryWet"));
}

TEST_F (StateManagerTest, FallbackTempoComesFromTheConfigurationOr120)
{
    // A null stored means that the attribute is removed from the chunk, which is not the same case
    // as an unreadable text.
    struct Case
    {
        const char* stored;
        double expected;
    };

    // Only a positive, finite number is taken over, such as 90.5; zero, a negative number, plain
    // text and "nan" give 120.
    const Case cases[] = { { "90.5", 90.5 }, { nullptr, 120.0 }, { "0", 120.0 }, { "-3", 120.0 }, { "abc", 120.0 }, { "nan", 120.0 } };

    for (const auto& c : cases)
    {
        // A fresh instance each time: a chunk without the tempo keeps the live one.
        product = makeProduct();
        const auto xml = juce::parseXML (saveChunk (*product));
        ASSERT_NE (xml, nullptr);
        auto* configuration = xml->getChildByName ("pluginConfiguration");
        if (c.stored == nullptr)
            configuration->removeAttribute ("fallbackBPM");
        else
            configuration->setAttribute ("fallbackBPM", c.stored);

        // 77 is neither the stored tempo nor the fallback, so an expected 120 can only appear if
        // loading really set it.
        product->getTransportState().setFallbackBPM (77.0);
        EXPECT_TRUE (loadChunk (*product, toChunkText (*xml))) << (c.stored == nullptr ? "missing" : c.stored);
        EXPECT_DOUBLE_EQ (product->getTransportState().getFallbackBPM(), c.expected) << (c.stored == nullptr ? "missing" : c.stored);
    }
}

TEST_F (StateManagerTest, ChangesOfTheLiveTreeOtherThanHostParametersNudgeTheHostOnceFromTheMessageThread)
{
    ScopedFakeClock clock (1'000'000);
    // A nudge is seen as a change of this parameter's value, which is what the lambda below
    // compares before and after running the tasks.
    auto& hidden = product->getInternalParameter();
    const auto nudged = [&] {
        const auto before = hidden.getValue();
        clock.now() += 5;
        product->runMessageThreadTasksForTesting();
        return hidden.getValue() != before;
    };
    // Uses up whatever building the product left pending, so that the first check below starts
    // from a quiet state.
    product->runMessageThreadTasksForTesting();

    // The host hears of its parameters' values from the parameters themselves.
    live().getChildWithProperty (ids::id, "Gain").setProperty (ids::value, 0.123, nullptr);
    EXPECT_FALSE (nudged());

    // Anything else in the live tree (an internal parameter, the product's
    // own settings) nudges it, once for many changes, and not before the
    // message thread's tasks run.
    findParam (live(), "Depth").setProperty (ids::value, 0.75, nullptr);
    EXPECT_TRUE (nudged());

    // The entry starts off and i = 0 turns it on, so each of the 20 writes is a real change;
    // setting an equal value would notify nobody. The last one, i = 19, leaves it off.
    const auto before = hidden.getValue();
    for (int i = 0; i < 20; ++i)
        live().getChildWithName (ids::randomisable).getChild (0).setProperty (ids::on, i % 2 == 0, nullptr);
    EXPECT_EQ (hidden.getValue(), before);
    EXPECT_TRUE (nudged());
    // The run before must have used up all 20 changes, so nothing is left for a second nudge.
    EXPECT_FALSE (nudged());

    // What a host call changes the host made itself: nothing to tell it.
    auto xml = juce::parseXML (saveChunk (*product));
    ASSERT_NE (xml, nullptr);
    // The path leads to the first entry of patch 0, the active one. The loop left that entry off,
    // so "1" makes loading change the live tree.
    xml->getChildByName ("patches")->getChildElement (0)->getChildByName ("parameters")
        ->getChildByName ("randomisable")->getChildElement (0)->setAttribute ("on", "1");
    const auto chunk = toChunkText (*xml);
    // Calls the host's entry point directly, with the length in UTF-8 bytes and not in characters.
    product->setStateInformation (chunk.toRawUTF8(), static_cast<int> (chunk.getNumBytesAsUTF8()));
    EXPECT_FALSE (nudged());
}

TEST_F (StateManagerTest, ClearUndoHistoryRunsLaterAndNotAfterTheProcessorIsGone)
{
    auto& undo = product->getUndoManager();
    undo.beginNewTransaction();
    live().setProperty ("undoable", 1, &undo);
    // Without a recorded step the later checks that the history is empty would prove nothing.
    ASSERT_TRUE (undo.canUndo());

    manager().clearUndoHistory();
    EXPECT_TRUE (undo.canUndo()); // not yet: it is posted
    deliverMessages();
    EXPECT_FALSE (undo.canUndo());

    // Posted, then the processor goes: the call must find nothing to touch.
    for (int i = 0; i < 3; ++i)
    {
        // Destroyed at the end of each pass while its posted call is still queued; deliverMessages
        // below then runs the queue without the processors.
        auto doomed = makeProduct();
        doomed->getStateManager().clearUndoHistory();
    }
    deliverMessages();
}

TEST_F (StateManagerTest, ClearUndoHistoryMayBeCalledFromAnotherThread)
{
    auto& undo = product->getUndoManager();
    undo.beginNewTransaction();
    live().setProperty ("undoable", 1, &undo);

    std::thread caller ([this] { manager().clearUndoHistory(); });
    // Joining first makes sure that the call has been posted before the queue is run, and that the
    // two threads do not use the undo manager at once.
    caller.join();
    deliverMessages();
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (StateManagerTest, XmlReadersRefuseWhatTheyCannotRead)
{
    const char valid[] = "<a b=\"1\"/>";
    // The size leaves out the terminating zero: the text has 10 characters and the array 11.
    EXPECT_TRUE (velqo::utilities::StateManager::parseXml (valid, static_cast<int> (sizeof (valid) - 1)).succeeded());
    EXPECT_EQ (velqo::utilities::StateManager::parseXml (valid, static_cast<int> (sizeof (valid) - 1)).getTree()["b"].toString(), "1");

    // The data is valid here, so the size alone must cause the refusal; a negative size must not
    // be taken as a large unsigned one.
    for (const auto size : { 0, -1, -100 })
    {
        const auto result = velqo::utilities::StateManager::parseXml (valid, size);
        ASSERT_FALSE (result.succeeded()) << size;
        EXPECT_EQ (result.getError(), "Could not parse XML");
    }
    EXPECT_FALSE (velqo::utilities::StateManager::parseXml (nullptr, 10).succeeded());
    EXPECT_EQ (velqo::utilities::parseXmlText (nullptr, 0), nullptr);

    // A file that is missing, empty, a folder or not XML.
    const auto missing = folder.getBase().getChildFile ("missing.xml");
    EXPECT_FALSE (velqo::utilities::StateManager::readStateFile (missing).succeeded());
    const auto empty = folder.getBase().getChildFile ("empty.xml");
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_FALSE (velqo::utilities::StateManager::readStateFile (empty).succeeded());
    EXPECT_FALSE (velqo::utilities::StateManager::readStateFile (folder.getBase()).succeeded());
    const auto text = folder.getBase().getChildFile ("text.xml");
    ASSERT_TRUE (text.replaceWithText ("hello"));
    // This file can be read but holds no XML, so it gives the same error as bad text from memory.
    EXPECT_EQ (velqo::utilities::StateManager::readStateFile (text).getError(), "Could not parse XML");
}

TEST_F (StateManagerTest, StateFilesAreWrittenWholeAndFailuresReported)
{
    const juce::ValueTree tree ("thing", { { "a", 1 } });
    const auto file = folder.getBase().getChildFile ("sub").getChildFile ("thing.xml");

    // Missing folders are made; the old content is replaced as a whole.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Much longer than the new content, so writing over the start without cutting the rest would
    // leave a tail of x that breaks the reading below.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 100000)));
    ASSERT_TRUE (velqo::utilities::StateManager::writeStateFile (tree, file).wasOk());
    const auto read = velqo::utilities::StateManager::readStateFile (file);
    ASSERT_TRUE (read.succeeded());
    // The attribute comes back as the string "1" while the tree holds the int 1; juce::var treats
    // the two as equal.
    EXPECT_TRUE (read.getTree().isEquivalentTo (tree));
    // Only the state file itself may remain, so a temporary file left beside it would fail here.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // JUCE's text format: declaration, empty line, CR LF line ends.
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<thing"));

    // A folder in the way and an invalid tree fail and say so.
    EXPECT_TRUE (velqo::utilities::StateManager::writeStateFile (tree, folder.getBase()).failed());
    EXPECT_TRUE (velqo::utilities::StateManager::writeStateFile (juce::ValueTree(), file).failed());
    // The failed write of the invalid tree must leave the earlier content in place, not an empty
    // or half-written file.
    EXPECT_TRUE (velqo::utilities::StateManager::readStateFile (file).getTree().isEquivalentTo (tree));
}
