/*
 * Checks a single modulator slot and its links to the board, the editor's selection mask and the
 * modulator behind it. A change of the stored kind makes the slot create, place and show panels
 * and move the kind menu between them. Mapping runs through the mask: the map button steps through
 * the slot's outputs, and setRoute stores a widget's route in the slot's tree. Order matters in
 * several tests, since panels are made when first needed and asking for one with getPanel can make
 * it.
 */
#include "ModulationBoardFixture.h"

#include "editor/modulation/FollowerPanel.h"
#include "editor/modulation/GeneratorPanel.h"
#include "editor/selection/SelectionMask.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo::test
{
namespace
{
    using Panel = gui::components::Modulator::PanelIndex;
    using Mode = gui::components::SelectionMask::Mode;
    using Kind = dsp::modulation::ModulatorDSP::Kind;

    class ModulatorTest : public ModulationBoardFixture
    {
    protected:
        // Builds a new processor and board on each call, so a loop that calls it starts from the
        // defaults and must take the new reference. The click opens the body, selecting the slot
        // first if another one is active.
        Modulator& openSlot (int index = 0)
        {
            makeProcessor (8);
            auto& modulationBoard = openBoard();
            click (modulationBoard.getSlotButton (index));
            return modulationBoard.getSlot (index);
        }

        // Thirteen kinds share the stored range 0 to 1 as index / 12: SpectralFlux, index 10, is
        // stored as 10 / 12 and Macro2D, index 12, as 1. Delivering messages lets the slot follow
        // before the caller looks at it.
        void setKind (int slot, Kind kind)
        {
            setSlotValue (slot, "kind", static_cast<float> (kind) / 12.0f);
            deliverMessages();
        }

        gui::components::SelectionMask& mask() const { return editor->getSelectionMask(); }
    };

    // One row of the table of expected panels. An empty main or second means that the slot returns
    // nullptr there.
    struct KindPanels
    {
        Kind kind;
        std::optional<Panel> main;
        std::optional<Panel> second;
        // The second panel where the kind has one, otherwise the main panel.
        Panel menuHolder;
    };
} // namespace

TEST_F (ModulatorTest, EachKindShowsItsPanelsWithTheMenu)
{
    const std::vector<KindPanels> table {
        { Kind::LFO, Panel::lfoPanel, Panel::generatorPanel, Panel::generatorPanel },
        { Kind::CustomLFO, Panel::customLFOPanel, Panel::generatorPanel, Panel::generatorPanel },
        { Kind::Random, Panel::randomPanel, Panel::generatorPanel, Panel::generatorPanel },
        { Kind::Macro, Panel::macroPanel, std::nullopt, Panel::macroPanel },
        { Kind::Camera, Panel::cameraPanel, std::nullopt, Panel::cameraPanel },
        { Kind::AmpFollower, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::PitchFollower, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::SpectralBrightness, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::SpectralCentroid, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::SpectralFlatness, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::SpectralFlux, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::ZeroCrossing, std::nullopt, Panel::followerPanel, Panel::followerPanel },
        { Kind::Macro2D, Panel::macro2DPanel, std::nullopt, Panel::macro2DPanel },
    };

    auto& slot = openSlot();

    for (const auto& row : table)
    {
        SCOPED_TRACE (static_cast<int> (row.kind));
        setKind (0, row.kind);

        const auto* expectedMain = row.main.has_value() ? &slot.getPanel (*row.main) : nullptr;
        const auto* expectedSecond = row.second.has_value() ? &slot.getPanel (*row.second) : nullptr;
        EXPECT_EQ (slot.getMainPanel(), expectedMain);
        EXPECT_EQ (slot.getSecondPanel(), expectedSecond);
        EXPECT_EQ (slot.getKindMenu().getParentComponent(), &slot.getPanel (row.menuHolder));
        EXPECT_TRUE (slot.getKindMenu().isVisible());

        // Runs over the whole set, so panels shown for earlier rows have to be hidden again.
        for (int p = 0; p < Panel::numPanels; ++p)
        {
            const auto* panel = &slot.getPanel (static_cast<Panel> (p));
            EXPECT_EQ (panel->isVisible(), panel == expectedMain || panel == expectedSecond) << p;
        }
    }
}

TEST_F (ModulatorTest, OnlyTheShownKindsPanelsAreMadeAndLaterOnesLieUnderTheSlotsControls)
{
    auto& slot = openSlot();
    // Counts the children by type. Going through getPanel would spoil the count, as it can make
    // the panel it is asked for.
    const auto panelsMade = [&slot]
    {
        int count = 0;
        for (auto* child : slot.getChildren())
            count += dynamic_cast<gui::components::ModulatorPanel*> (child) != nullptr ? 1 : 0;
        return count;
    };
    // LFO by default: its panel and the rate panel.
    EXPECT_EQ (panelsMade(), 2);

    setKind (0, Kind::Macro);
    // The two panels of the LFO are kept when the kind changes, so the macro panel makes three.
    EXPECT_EQ (panelsMade(), 3);
    auto& macro = slot.getPanel (Panel::macroPanel);
    EXPECT_TRUE (macro.isVisible());
    EXPECT_FALSE (macro.getBounds().isEmpty());
    // Over the slot's background, under its own controls, as the panels made first.
    const auto order = [&slot] (const juce::Component& child) { return slot.getIndexOfChildComponent (&child); };
    EXPECT_LT (order (macro), order (slot.getOnToggle()));
    EXPECT_LT (order (macro), order (slot.getAmountKnob()));
    EXPECT_LT (order (slot.getPanel (Panel::lfoPanel)), order (slot.getOnToggle()));
    EXPECT_GT (order (macro), 0);
    // The camera panel is first asked for here and still comes back laid out, with the same area
    // as the macro panel.
    EXPECT_EQ (slot.getPanel (Panel::macroPanel).getBounds(), slot.getPanel (Panel::cameraPanel).getBounds());
}

TEST_F (ModulatorTest, ASlotNeverShownMakesItsPanelsWhenFirstShownWithTheKindChosenMeanwhile)
{
    makeProcessor (8);
    auto& modulationBoard = openBoard();
    auto& slot = modulationBoard.getSlot (3);
    const auto panelsMade = [&slot]
    {
        int count = 0;
        for (auto* child : slot.getChildren())
            count += dynamic_cast<gui::components::ModulatorPanel*> (child) != nullptr ? 1 : 0;
        return count;
    };
    ASSERT_FALSE (slot.isVisible());
    EXPECT_EQ (panelsMade(), 0);
    EXPECT_EQ (slot.getKindMenu().getParentComponent(), nullptr);

    // A change of kind while hidden is remembered, and the board hears of it.
    setKind (3, Kind::AmpFollower);
    EXPECT_EQ (panelsMade(), 0);

    click (modulationBoard.getSlotButton (3));
    ASSERT_TRUE (slot.isVisible());
    // One and not three: the default LFO's panels were skipped, because the kind had changed
    // before the first showing.
    EXPECT_EQ (panelsMade(), 1);
    EXPECT_EQ (slot.getMainPanel(), nullptr);
    EXPECT_EQ (slot.getSecondPanel(), &slot.getPanel (Panel::followerPanel));
    EXPECT_EQ (slot.getKindMenu().getParentComponent(), &slot.getPanel (Panel::followerPanel));
    EXPECT_FALSE (slot.getPanel (Panel::followerPanel).getBounds().isEmpty());
}

TEST_F (ModulatorTest, RandomShowsTheRatePanelOnTheLeftWithTheMenuAtItsTop)
{
    auto& slot = openSlot();
    setKind (0, Kind::Random);

    auto& rate = slot.getPanel (Panel::generatorPanel);
    auto& random = slot.getPanel (Panel::randomPanel);
    EXPECT_LE (rate.getWidth(), 300);
    // Both panels are children of the slot, so their edges are in the same coordinates. The menu
    // is a child of the rate panel, and its bounds count from that panel's corner.
    EXPECT_EQ (random.getX(), rate.getRight());
    EXPECT_EQ (slot.getKindMenu().getBounds(), juce::Rectangle<int> (0, 0, rate.getWidth(), 20));
}

TEST_F (ModulatorTest, TheMenuOffersTwelveKindsAndNeverMacro2D)
{
    auto& slot = openSlot();
    auto& menu = slot.getKindMenu();
    // One fewer than the kinds there are: Macro2D can be stored but not chosen here.
    EXPECT_EQ (menu.getNumItems(), 12);

    for (int i = 0; i < menu.getNumItems(); ++i)
        EXPECT_NE (menu.getItemText (i), "Macro 2D");

    EXPECT_EQ (menu.getItemText (0), "LFO");
    EXPECT_EQ (menu.getItemText (11), "Zero Crossing");
}

TEST_F (ModulatorTest, AStoredMacro2DOpensItsPanelAtConstruction)
{
    makeProcessor (8);
    // 1.0 is 12 / 12, the index of Macro2D. The menu has no item for it, so its selected id is 0,
    // which in JUCE means that nothing is selected.
    setSlotValue (2, "kind", 1.0f);
    auto& modulationBoard = openBoard();
    auto& slot = modulationBoard.getSlot (2);
    EXPECT_EQ (slot.getMainPanel(), &slot.getPanel (Panel::macro2DPanel));
    EXPECT_EQ (slot.getKindMenu().getSelectedId(), 0);
}

TEST_F (ModulatorTest, ResetStoresTheDefaultsSelectsLFOAndUndoesInOneStep)
{
    auto& slot = openSlot();
    setKind (0, Kind::SpectralFlux);
    setSlotValue (0, "amount", 0.25f);
    deliverMessages();
    // Drops the steps made while preparing, so that the undo below can reach the reset and nothing
    // older.
    undoManager().clearUndoHistory();

    click (slot.getResetButton());
    EXPECT_EQ (slotValue (0, "kind"), 0.0f);
    EXPECT_EQ (slotValue (0, "amount"), 1.0f);
    // Menu ids are one above the kind's index, as 0 is kept for no selection, so LFO has id 1.
    EXPECT_EQ (slot.getKindMenu().getSelectedId(), 1);
    EXPECT_EQ (slot.getMainPanel(), &slot.getPanel (Panel::lfoPanel));

    undoManager().undo();
    deliverMessages();
    EXPECT_EQ (slotValue (0, "kind"), 10.0f / 12.0f);
    EXPECT_EQ (slotValue (0, "amount"), 0.25f);
    EXPECT_EQ (slot.getSecondPanel(), &slot.getPanel (Panel::followerPanel));
}

TEST_F (ModulatorTest, MapStartsAndEndsMappingOutputByOutput)
{
    struct Row
    {
        Kind kind;
        // How many clicks select an output before the next one ends mapping. For Macro2D three
        // clicks give output 0, output 1, then idle with the index back at 0.
        int clicksThatMap;
    };

    for (const auto& row : { Row { Kind::LFO, 1 }, Row { Kind::Macro2D, 2 } })
    {
        auto& slot = openSlot();
        setKind (0, row.kind);

        for (int i = 0; i < row.clicksThatMap; ++i)
        {
            click (slot.getMapButton());
            EXPECT_EQ (mask().getMode(), Mode::selection);
            EXPECT_EQ (slot.getOutputIndex(), i);
        }

        click (slot.getMapButton());
        EXPECT_EQ (mask().getMode(), Mode::idle);
        EXPECT_EQ (slot.getOutputIndex(), 0);
    }
}

TEST_F (ModulatorTest, MapWithoutASelectionMaskDoesNothing)
{
    makeProcessor (8);
    auto& pm = processor->getParameterManager();
    auto tree = slotTree (0);
    auto settings = globalSettings();
    // Built by hand with no editor as parent, so the map button finds no mask and the output index
    // has to stay put.
    Modulator slot (pm.getModulator (0), tree, settings, undoManager(), 0);
    click (slot.getMapButton());
    EXPECT_EQ (slot.getOutputIndex(), 0);
}

TEST_F (ModulatorTest, RoutesGoThroughTheSlotsCheckedLookups)
{
    auto& slot = openSlot();
    // target will name a known parameter, unknown one that does not exist, and unbound carries no
    // name at all.
    juce::Component target, unknown, unbound;
    gui::utilities::setParameterProperty (target, "Gain");
    gui::utilities::setParameterProperty (unknown, "NoSuchParameter");
    const auto routesBefore = slotTree (0).getProperty ("parameters").toString();

    slot.setRoute (&target, true, 0.75f);
    EXPECT_TRUE (slot.isMapped (target));
    EXPECT_FLOAT_EQ (slot.getDepth (target), 0.75f);
    EXPECT_NE (slotTree (0).getProperty ("parameters").toString(), routesBefore);

    const auto routesWithGain = slotTree (0).getProperty ("parameters").toString();
    // Neither widget leads to a parameter, so nothing is stored and the depth reads as the
    // fallback 0.5, not the 0.9 passed in. The unchanged text at the end shows that these calls
    // and the null widget left the tree alone.
    for (auto* widget : { &unknown, &unbound })
    {
        slot.setRoute (widget, true, 0.9f);
        EXPECT_FALSE (slot.isMapped (*widget));
        EXPECT_FLOAT_EQ (slot.getDepth (*widget), 0.5f);
    }
    slot.setRoute (nullptr, true, 0.9f);
    EXPECT_EQ (slotTree (0).getProperty ("parameters").toString(), routesWithGain);
}

TEST_F (ModulatorTest, TypedAmountIsStoredBeforeItsSkew)
{
    struct Row
    {
        float skew;
        double typed;
    };

    for (const auto& row : { Row { 0.5f, 0.5 }, Row { 0.8f, 0.5 }, Row { 0.2f, 0.5 }, Row { 0.8f, 1.0 } })
    {
        auto& slot = openSlot();
        setSlotValue (0, "skewAmount", row.skew);
        deliverMessages();

        auto& knob = slot.getAmountKnob();
        // The typed number is the amount after the skew, and the knob stores the value that the
        // skew turns into it. At the neutral 0.5 the two are equal; at 0.8 a typed 0.5 has to be
        // stored as another number.
        const auto stored = knob.getValueFromText (juce::String (row.typed));
        EXPECT_NEAR (Modulator::skewAmount (stored, row.skew), row.typed, 1e-6) << row.skew;
        if (row.skew == 0.5f)
        {
            EXPECT_DOUBLE_EQ (stored, row.typed);
        }
        else if (row.typed < 1.0)
        {
            // A typed 1.0 is left out, as the end of the range need not move with the skew.
            EXPECT_NE (stored, row.typed);
        }

        // The text shows the skewed amount.
        knob.setValue (stored, juce::sendNotificationSync);
        EXPECT_NEAR (knob.getTextFromValue (stored).getDoubleValue(), row.typed, 0.01);
    }
}

TEST_F (ModulatorTest, TheSkewPreviewHas51PointsThenTheCorner)
{
    for (const auto skew : { 0.0f, 0.5f, 0.9f })
    {
        const auto curve = Modulator::makeSkewCurve (skew);
        ASSERT_EQ (curve.size(), 52u);
        EXPECT_EQ (curve[0].x, 0.0f);
        // The samples stop short of 1, so the added corner is what closes the curve.
        EXPECT_LT (curve[50].x, 1.0f);
        EXPECT_EQ (curve[51], juce::Point<float> (1.0f, 1.0f));
        EXPECT_EQ (curve[25].y > curve[25].x, skew > 0.5f) << skew;
    }
}

TEST_F (ModulatorTest, AnOffSlotIsSwitchedOnOnlyWhenAutoOnIsSet)
{
    for (const auto autoOn : { 1.0f, 0.0f })
    {
        makeProcessor (8);
        setSlotValue (3, "autoOn", autoOn);
        auto& modulationBoard = openBoard();
        click (modulationBoard.getSlotButton (3));
        // With autoOn at 1 the slot ends up on and the flag is used up; at 0 it stays off. The
        // final on value therefore equals the autoOn stored at the start.
        EXPECT_EQ (slotValue (3, "on"), autoOn);
        EXPECT_EQ (slotValue (3, "autoOn"), 0.0f);
    }
}

TEST_F (ModulatorTest, SelectingAnotherSlotWhileMappingMovesMappingToIt)
{
    auto& slot = openSlot();
    click (slot.getMapButton());
    ASSERT_EQ (mask().getMode(), Mode::selection);

    click (board->getSlotButton (2));
    EXPECT_EQ (mask().getMode(), Mode::selection);
    juce::Component target;
    gui::utilities::setParameterProperty (target, "Gain");
    // The route is read back from the modulators themselves, which shows that slot 2 took it and
    // slot 0 did not.
    board->getSlot (2).setRoute (&target, true, 0.6f);
    EXPECT_TRUE (processor->getParameterManager().getModulator (2)->getRoute ("Gain", 0).on);
    EXPECT_FALSE (processor->getParameterManager().getModulator (0)->getRoute ("Gain", 0).on);

    // Closing the body ends mapping.
    click (board->getSlotButton (2));
    // Slot 2 is active by now, so a second click on its button closes the body.
    EXPECT_FALSE (board->isShown());
    EXPECT_EQ (mask().getMode(), Mode::idle);
}

TEST_F (ModulatorTest, AnEditorThatOwnsTheBoardClosesWhileMapping)
{
    auto& slot = openSlot();
    click (slot.getMapButton());
    ASSERT_EQ (mask().getMode(), Mode::selection);

    board.reset(); // the editor holds the only reference now, as in a product
    editor.reset();
    // Messages still waiting are handled here, after the test has let go of board and editor.
    // Reaching the end without a crash is the whole check.
    deliverMessages();
    SUCCEED();
}
} // namespace velqo::test
