/*
 * Drives the modulation menus against a real slot and checks that menu, stored value and engine
 * agree. A choice goes from the menu into the slot's value tree and from there to the engine,
 * while a change to the tree comes back to the menu through posted messages, so tests deliver or
 * wait for those before they look. Item ids are the member's index plus one, because JUCE keeps id
 * 0 for no selection. The callback installed by record collects the members a menu reports in
 * calls, which tests clear before the step they count.
 */
#include "dsp/modulation/slot/SlotTestSupport.h"

#include "dsp/modulation/camera/Camera.h"
#include "dsp/modulation/generators/CustomLFO.h"
#include "dsp/modulation/generators/LFO.h"
#include "dsp/modulation/generators/Random.h"
#include "gui/components/ModulationMenus.h"
#include "gui/utilities/Language.h"
#include "components/WidgetTestSupport.h"
#include "support/FixtureResources.h"
#include "support/WaitFor.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace velqo::dsp::modulation;
using namespace velqo::gui::components;
using velqo::test::deliverPendingMessages;
namespace fixture = velqo::test::fixtureResources;

namespace
{
/** One slot's state and the slot itself, as the engine runs it: menus are
    built over the slot's elements and the test asks the slot what it took. */
class ComboBoxTest : public velqo::test::SlotFixture
{
protected:
    // Slot 0 is also the one modulator() returns, so the menus and the engine work on the same
    // state.
    ComboBoxTest() : slot (makeSlot (0)) {}

    // One test installs Greek texts, so English and the default resources are put back for the
    // tests that follow.
    void TearDown() override
    {
        velqo::gui::utilities::loadTranslation (velqo::gui::Language::English);
        fixture::reset();
    }

    juce::ValueTree modulator() { return modulatorTree (0); }

    // The grid size sits one level deeper, inside the custom LFO's curve; the other elements are
    // direct children of the modulator. A key that is not there gives an invalid tree, as
    // getChildWithName does.
    juce::ValueTree element (const juce::Identifier& key)
    {
        if (key == velqo::gridSize)
            return modulator().getChildWithName (velqo::customLFOCurve).getChildWithName (key);

        return modulator().getChildWithName (key);
    }

    // Writes without an undo manager, so the change stays out of the undo history, and delivers
    // the messages so that menu and engine have heard of it on return.
    void store (const juce::Identifier& key, const juce::var& value)
    {
        element (key).setProperty (velqo::value, value, nullptr);
        deliverPendingMessages();
    }

    // The generic lambda fits a menu of whichever enumeration and stores the member's index, not
    // its item id. It replaces a callback set earlier.
    template <typename Menu> void record (Menu& menu)
    {
        menu.onEnumChanged = [this] (auto member) { calls.push_back (static_cast<int> (member)); };
    }

    // The kind must match the type asked for: a cast to a reference throws std::bad_cast
    // otherwise.
    template <typename Modulator> Modulator& modulatorOf (ModulatorKind kind)
    {
        return dynamic_cast<Modulator&> (*slot->getModulator (kind));
    }

    std::unique_ptr<ModulatorDSP> slot;
    std::vector<int> calls;
};

/** Chooses every offered member in the menu as a user does and checks each
    step: the stored value, what the engine reads from it, and that the
    menu shows it. */
template <typename Enum, typename Menu>
void expectEveryChoiceRoundTrips (Menu& menu, juce::ValueTree element, std::vector<int>& calls, const std::set<Enum>& leftOut,
                                  const std::function<Enum()>& engineReading)
{
    // The loops run over the members, not the menu's items, so left-out members are covered as
    // well.
    constexpr auto numMembers = velqo::utilities::EnumTraits<Enum>::count;

    for (int index = 0; index < numMembers; ++index)
    {
        const auto member = static_cast<Enum> (index);

        if (leftOut.count (member) > 0)
        {
            EXPECT_EQ (menu.indexOfItemId (index + 1), -1) << "member " << index << " is not offered";
            continue;
        }

        // From another member, so that the choice is a change.
        const auto other = static_cast<Enum> ((index + 1) % numMembers);
        // The other member need not be offered, since it goes straight into the tree. For the last
        // offered kind, index 11, it is index 12, the left-out one.
        element.setProperty (velqo::value, normalisedFromEnum (other), nullptr);
        // The engine has to take the first value before calls is cleared, or a late report of it
        // could be counted with the choice.
        velqo::test::waitFor ([&] { return engineReading() == other; });
        calls.clear();
        // With a synchronous notification the value is in the tree when this returns, so it can be
        // read without delivering messages.
        menu.setSelectedId (index + 1, juce::sendNotificationSync);

        const auto stored = element[velqo::value];
        EXPECT_EQ (static_cast<double> (stored), static_cast<double> (normalisedFromEnum (member))) << "member " << index;

        // Waits for the second call too, because the report of the stored value arrives only with
        // the messages.
        velqo::test::waitFor ([&] { return engineReading() == member && calls.size() == 2; });
        EXPECT_EQ (engineReading(), member) << "member " << index;
        EXPECT_EQ (menu.getSelectedId(), index + 1) << "member " << index;
        EXPECT_EQ (calls, (std::vector<int> { index, index })) << "once for the choice, once for the stored value, member " << index;

        // A state goes through XML text (a host chunk, a preset): the text reads back to the member.
        const auto text = stored.toString();
        // Narrowed to float again after parsing, since the stored value was a single precision
        // one.
        EXPECT_EQ (tryEnumFromNormalised<Enum> (static_cast<float> (text.getDoubleValue())), member) << "member " << index << ": " << text;
    }

    // And back: each stored member selects its item, or none when left out.
    for (int index = numMembers - 1; index >= 0; --index)
    {
        const auto member = static_cast<Enum> (index);
        // For the kinds, stored member 12 has no item and shows id 0, while member 11 shows id 12.
        const auto shown = leftOut.count (member) > 0 ? 0 : index + 1;
        element.setProperty (velqo::value, normalisedFromEnum (member), nullptr);
        velqo::test::waitFor ([&] { return menu.getSelectedId() == shown; });
        EXPECT_EQ (menu.getSelectedId(), shown) << "stored member " << index;
    }
}
} // namespace

//==============================================================================
TEST_F (ComboBoxTest, EveryMemberOfTheFiveEnumerationsRoundTrips)
{
    {
        SCOPED_TRACE ("kind");
        auto menu = makeKindMenu (modulator(), &undoManager);
        record (*menu);
        // Macro2D is the one member passed as left out in these five blocks; the other menus must
        // offer their whole enumeration.
        expectEveryChoiceRoundTrips<ModulatorKind> (*menu, element (velqo::kind), calls, { ModulatorKind::Macro2D },
                                                    [this] { return slot->getKind(); });
    }
    {
        SCOPED_TRACE ("LFO shape");
        auto menu = makeLFOShapeMenu (modulator(), &undoManager);
        record (*menu);
        // The shape is asked of the LFO itself, fetched anew at each reading, so the check covers
        // the whole way from the menu into the generator.
        expectEveryChoiceRoundTrips<LFOShape> (*menu, element (velqo::shape), calls, {},
                                               [this] { return modulatorOf<LFO> (ModulatorKind::LFO).getShape(); });
    }
    {
        SCOPED_TRACE ("grid size");
        auto menu = makeGridSizeMenu (modulator(), &undoManager);
        record (*menu);
        // The grid size is read through a second attachment to the same element rather than from
        // the engine. It has no undo manager because it only reads, and it has to outlive the call
        // below, which holds a reference to it.
        const velqo::utilities::EnumClassAttachment<CustomLFOGridSize> reader (element (velqo::gridSize), nullptr);
        expectEveryChoiceRoundTrips<CustomLFOGridSize> (*menu, element (velqo::gridSize), calls, {}, [&reader] { return reader.getValue(); });
    }
    {
        SCOPED_TRACE ("distribution");
        auto menu = makeDistributionMenu (modulator(), &undoManager);
        record (*menu);
        expectEveryChoiceRoundTrips<RandomDistribution> (*menu, element (velqo::distribution), calls, {},
                                                         [this] { return modulatorOf<Random> (ModulatorKind::Random).getDistribution(); });
    }
    {
        SCOPED_TRACE ("camera algorithm");
        auto menu = makeCameraAlgorithmMenu (modulator(), &undoManager);
        record (*menu);
        expectEveryChoiceRoundTrips<CameraAlgorithm> (*menu, element (velqo::cameraAlgorithm), calls, {},
                                                      [this] { return modulatorOf<Camera> (ModulatorKind::Camera).getAlgorithm(); });
    }
}

TEST_F (ComboBoxTest, StoredValuesAreTheEnginesSinglePrecisionOnes)
{
    // Amp Follower is stored as 5 / 12 in single precision; read in double
    // precision that value gives 4.99999988 and so the member below.
    auto menu = makeKindMenu (modulator(), &undoManager);
    menu->setSelectedId (static_cast<int> (ModulatorKind::AmpFollower) + 1, juce::sendNotificationSync);
    const auto stored = static_cast<double> (element (velqo::kind)[velqo::value]);

    EXPECT_EQ (static_cast<int> (stored * 12.0), 4) << "the trap";
    // The narrowing brings back exactly the float that was stored; in single precision 12 times
    // that value rounds to 5, the index of Amp Follower.
    EXPECT_EQ (enumFromNormalised<ModulatorKind> (static_cast<float> (stored)), ModulatorKind::AmpFollower);
}

TEST_F (ComboBoxTest, MenusOfferTheirLabelsAsItems)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<juce::ComboBox> menu;
        juce::StringArray texts;
    };

    // Texts are listed in the order of the enumeration, as the loop below expects id i + 1 at
    // position i. No undo manager is needed because nothing is chosen.
    Case cases[] = {
        { "kind", makeKindMenu (modulator(), nullptr),
          { "LFO", "Custom LFO", "Random", "Macro", "Camera", "Amp Follower", "Pitch Follower", "Spectral Brightness",
            "Spectral Centroid", "Spectral Flatness", "Spectral Flux", "Zero Crossing" } },
        { "shape", makeLFOShapeMenu (modulator(), nullptr), { "Sine", "Cosine", "Triangle", "Square", "Saw", "Ramp", "Spike", "Round" } },
        { "grid", makeGridSizeMenu (modulator(), nullptr), { "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16" } },
        { "distribution", makeDistributionMenu (modulator(), nullptr), { "Uniform", "Normal", "Random Walk", "Random Oscillator" } },
        { "camera", makeCameraAlgorithmMenu (modulator(), nullptr), { "Change", "Brightness" } },
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (c.menu->getNumItems(), c.texts.size()) << c.name;

        for (int i = 0; i < c.texts.size(); ++i)
        {
            EXPECT_EQ (c.menu->getItemId (i), i + 1) << c.name;
            EXPECT_EQ (c.menu->getItemText (i), c.texts[i]) << c.name;
        }

        EXPECT_TRUE (c.menu->getName().isEmpty());
    }

    EXPECT_EQ (cases[0].menu->indexOfItemId (13), -1) << "Macro 2D has no item";
    // The grid starts at 2 divisions, so an id is the divisions less one: 8 divisions have index 6
    // and id 7.
    EXPECT_EQ (cases[2].menu->getSelectedId(), 7) << "the default grid, 8 divisions";
}

TEST_F (ComboBoxTest, ChoiceIsOneUndoStepAndTheMenuFollowsUndo)
{
    auto menu = makeDistributionMenu (modulator(), &undoManager);
    record (*menu);
    // Drops whatever was recorded before, so that the two undo calls below can only meet the two
    // choices.
    undoManager.clearUndoHistory();

    menu->setSelectedId (2, juce::sendNotificationSync);   // Normal
    // Normal is index 1 of four members and is stored as 1 / (4 - 1).
    EXPECT_EQ (static_cast<double> (element (velqo::distribution)[velqo::value]), static_cast<double> (1.0f / 3.0f));
    menu->setSelectedId (4, juce::sendNotificationSync);   // Random Oscillator
    deliverPendingMessages();

    calls.clear();
    ASSERT_TRUE (undoManager.undo());
    deliverPendingMessages();
    EXPECT_EQ (menu->getSelectedId(), 2) << "each choice is its own undo step";
    // Only one call, with index 1: an undo changes the stored value without a choice in the menu,
    // which would add a call of its own.
    EXPECT_EQ (calls, std::vector<int> { 1 });

    ASSERT_TRUE (undoManager.undo());
    deliverPendingMessages();
    EXPECT_EQ (menu->getSelectedId(), 1);
    EXPECT_EQ (modulatorOf<Random> (ModulatorKind::Random).getDistribution(), RandomDistribution::Uniform);

    ASSERT_TRUE (undoManager.redo());
    deliverPendingMessages();
    EXPECT_EQ (menu->getSelectedId(), 2);
}

// Sixteen divisions are the last of 15 members, index 14, stored as 14 / 14. The top of the range
// must still select a member rather than count as beyond it.
TEST_F (ComboBoxTest, GridSizeSixteenStoresOne)
{
    auto menu = makeGridSizeMenu (modulator(), nullptr);
    menu->setSelectedId (15, juce::sendNotificationSync);
    EXPECT_EQ (static_cast<double> (element (velqo::gridSize)[velqo::value]), 1.0);
}

TEST_F (ComboBoxTest, StoredValueThatSelectsNoItemShowsNoSelectionAndThrowsNothing)
{
    struct Case
    {
        const char* description;
        juce::var stored;
        std::optional<int> reported;   // the member onEnumChanged hears of
    };

    // The first five values stand for no member, so nothing is reported. The last one is a member,
    // index 12 of 12, that merely has no item: the callback hears of it while the menu shows no
    // selection.
    const Case cases[] = {
        { "beyond the last member", 1.5, std::nullopt },
        { "below the first", -0.3, std::nullopt },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "text", "abc", std::nullopt },
        { "no value", juce::var(), std::nullopt },
        { "the left-out Macro 2D", 1.0, static_cast<int> (ModulatorKind::Macro2D) },
    };

    for (const auto& c : cases)
    {
        // At construction.
        element (velqo::kind).setProperty (velqo::value, c.stored, nullptr);
        std::unique_ptr<KindMenu> menu;
        EXPECT_NO_THROW (menu = makeKindMenu (modulator(), &undoManager)) << c.description;
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getSelectedId(), 0) << c.description;
        EXPECT_TRUE (menu->getText().isEmpty()) << c.description;
        EXPECT_NO_THROW (deliverPendingMessages()) << c.description;

        // Later, from a member it showed.
        store (velqo::kind, normalisedFromEnum (ModulatorKind::Random));
        // Random is index 2, so id 3. Starting from a visible selection proves that the bad value
        // clears it, rather than that it was empty all along.
        ASSERT_EQ (menu->getSelectedId(), 3) << c.description;
        // Recording starts only now, and calls is emptied, so that just the reaction to the bad
        // value is compared.
        record (*menu);
        calls.clear();
        element (velqo::kind).setProperty (velqo::value, c.stored, nullptr);
        EXPECT_NO_THROW (deliverPendingMessages()) << c.description;
        EXPECT_EQ (menu->getSelectedId(), 0) << c.description;
        EXPECT_EQ (calls, c.reported.has_value() ? std::vector<int> { *c.reported } : std::vector<int> {}) << c.description;
        calls.clear();

        // And it goes on working.
        store (velqo::kind, normalisedFromEnum (ModulatorKind::Macro));
        // Macro is index 3, so id 4: a bad value must not detach the menu from its element.
        EXPECT_EQ (menu->getSelectedId(), 4) << c.description;
    }
}

TEST_F (ComboBoxTest, NothingIsThrownOutOfTheCallbacks)
{
    auto menu = makeKindMenu (modulator(), &undoManager);
    // The callback throws both for the choice and for the stored value that comes back with the
    // messages, so both calls below are checked.
    menu->onEnumChanged = [] (ModulatorKind) { throw std::runtime_error ("Bad enum index"); };

    EXPECT_NO_THROW (menu->setSelectedId (2, juce::sendNotificationSync));
    EXPECT_NO_THROW (deliverPendingMessages());
    EXPECT_EQ (slot->getKind(), ModulatorKind::CustomLFO) << "the choice is stored all the same";

    // A cleared selection is no choice: nothing is stored.
    EXPECT_NO_THROW (menu->setSelectedId (0, juce::sendNotificationSync));
    EXPECT_NO_THROW (deliverPendingMessages());
    EXPECT_EQ (slot->getKind(), ModulatorKind::CustomLFO);
}

TEST_F (ComboBoxTest, MenuWithoutAnElementIsLeftUnattached)
{
    // A tree without children, so the menu finds no shape element to attach to and must still
    // offer its eight labels.
    juce::ValueTree noSlot ("modulator");
    std::unique_ptr<LFOShapeMenu> menu;
    ASSERT_NO_THROW (menu = makeLFOShapeMenu (noSlot, &undoManager));
    EXPECT_EQ (menu->getNumItems(), 8);
    EXPECT_EQ (menu->getSelectedId(), 0);

    record (*menu);
    undoManager.clearUndoHistory();
    EXPECT_NO_THROW (menu->setSelectedId (3, juce::sendNotificationSync));
    EXPECT_NO_THROW (deliverPendingMessages());
    EXPECT_EQ (menu->getSelectedId(), 3) << "a plain menu";
    // One call instead of the two an attached menu makes, as no stored value reports back.
    EXPECT_EQ (calls, std::vector<int> { 2 });
    EXPECT_FALSE (undoManager.canUndo()) << "nothing stored";
}

TEST_F (ComboBoxTest, ItemTextsAreTranslatedAgainOnALookAndFeelChange)
{
    velqo::test::installGreek ("\"#Sine\" = \"Ημίτονο\"\n"
                  "\"#Triangle\" = \"##Τρίγωνο\"\n"
                  "\"#Square\" = \"Τετράγωνο\"\n");

    // "#" and "" have no text to show; the eighth label is missing.
    const juce::StringArray labels { "#Sine", "#", "#Triangle", "#Square", "", "Ramp", "##Spike" };
    // Ids follow the position in the label list, not in the menu. "#" and "" are skipped but use
    // up ids 2 and 5, so "#Triangle" is the second item with id 3 and "#Square" the third with id
    // 4.
    LFOShapeMenu menu (element (velqo::shape), labels, {}, &undoManager);

    ASSERT_EQ (menu.getNumItems(), 5) << "empty texts are not offered";
    EXPECT_EQ (menu.getItemText (0), juce::String (juce::CharPointer_UTF8 ("Ημίτονο")));
    EXPECT_EQ (menu.getItemId (1), 3);
    EXPECT_EQ (menu.getItemText (1), juce::String (juce::CharPointer_UTF8 ("Τρίγωνο"))) << "a translation that begins with # loses it";
    EXPECT_EQ (menu.getItemText (2), juce::String (juce::CharPointer_UTF8 ("Τετράγωνο")));
    EXPECT_EQ (menu.getItemText (3), "Ramp") << "a text without # is only translated";
    EXPECT_EQ (menu.getItemText (4), "Spike");

    store (velqo::shape, normalisedFromEnum (LFOShape::Square));
    ASSERT_EQ (menu.getSelectedId(), 4);

    velqo::gui::utilities::loadTranslation (velqo::gui::Language::English);
    // The texts are looked up again at this call, so the translation has to be loaded before it.
    menu.sendLookAndFeelChange();
    EXPECT_EQ (menu.getItemText (0), "Sine");
    EXPECT_EQ (menu.getItemText (2), "Square");
    EXPECT_EQ (menu.getNumItems(), 5) << "the ids stay";
    EXPECT_EQ (menu.getSelectedId(), 4) << "and so does the selection";
    EXPECT_EQ (menu.getText(), "Square");
}
