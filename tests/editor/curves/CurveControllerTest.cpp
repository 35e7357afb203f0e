/*
 * Drives a curve controller through its child buttons, solo toggle, preview drawables and presets
 * menu, and checks what reaches its owner. SetUp wires the owner callbacks to counters and vectors
 * in the fixture, so a test acts on the controller and then reads those records. Clicks on the
 * edit button are made by calling its handler directly, and menus are built but not opened on
 * screen. Preset 6 has a function that gives another result on each call, which lets a test tell a
 * fresh preview from a reused one.
 */
#include "WidgetFixture.h"

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "editor/curves/CurveController.h"
#include "editor/curves/PaddedContainer.h"
#include "gui/components/ImageButton.h"
#include "gui/utilities/DrawableCurve.h"

using velqo::gui::components::CurveController;
using velqo::gui::components::CurveControllerMenuItem;
using velqo::gui::utilities::DrawableCurve;
using velqo::test::WidgetFixture;
using velqo::utilities::Curve;

namespace
{
class CurveControllerTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
        controller = std::make_unique<CurveController> (parameters.get ("switch"), juce::Colours::orange);
        useLookAndFeel (*controller);
        controller->setBounds (0, 0, 102, 36);
        controller->setCurve ({ { 0.0f, 0.2f }, { 1.0f, 0.8f } });
        controller->onEditClicked = [this] (CurveController&) { ++edits; };
        controller->onMenuAboutToShow = [this] (CurveController&) { ++menus; };
        controller->onPresetChosen = [this] (CurveController&, Curve curve) { chosen.push_back (curve); };
        controller->onSoloChanged = [this] (bool on) { solos.push_back (on); };
        // Preset 6 lifts the curve a little further on every use.
        controller->setExternalPreset (5, [this] (const Curve& c) {
            // Index 5 above is preset 6 in makePreview and applyPreset, whose ids start at 1. The
            // counter rises once per point: from { 0.2, 0.8 } the first call gives 0.21 and 0.82,
            // the second 0.23 and 0.84, so equal input does not give equal output.
            auto lifted = c;
            for (auto& point : lifted)
                point.y += 0.01f * static_cast<float> (++lifts);
            return lifted;
        }, juce::Colours::red);
    }

    // The controller goes before the base fixture is torn down, because a component must not
    // outlive the look and feel it uses.
    void TearDown() override
    {
        controller.reset();
        WidgetFixture::TearDown();
    }

    // Walks from container to button to image and returns null as soon as one link is missing or
    // of another type. The pointer refers to a curve inside the image, so it must not be used once
    // that image is replaced.
    static const Curve* previewCurve (juce::Component* content)
    {
        auto* container = dynamic_cast<velqo::gui::components::PaddedContainer*> (content);
        auto* button = container != nullptr ? dynamic_cast<velqo::gui::components::ImageButton*> (container->getChild()) : nullptr;
        auto* image = button != nullptr ? dynamic_cast<DrawableCurve*> (button->getImage()) : nullptr;
        return image != nullptr ? &image->getCurve() : nullptr;
    }

    // Declared before the controller, which is bound to one of these parameters, so destruction in
    // reverse order lets them outlive it.
    velqo::test::TestParameters parameters;
    std::unique_ptr<CurveController> controller;
    // lifts counts lifted points, not calls: a curve of two points adds 2 per use.
    int edits = 0, menus = 0, lifts = 0;
    std::vector<Curve> chosen;
    std::vector<bool> solos;
};

TEST_F (CurveControllerTest, ControlsAreSquaresCutFromTheRight)
{
    // A margin of 2 leaves x 2 to 100 and a height of 32. The edit square takes 68 to 100, a gap
    // of 4 follows, and the presets square takes 32 to 64. The solo toggle, 26 wide, ends at 32
    // and is centred in the height of 36, with 5 above and below.
    EXPECT_EQ (controller->getEditButton().getBounds(), juce::Rectangle<int> (68, 2, 32, 32));
    EXPECT_EQ (controller->getPresetsButton().getBounds(), juce::Rectangle<int> (32, 2, 32, 32));
    EXPECT_EQ (controller->getSoloToggle().getBounds(), juce::Rectangle<int> (6, 5, 26, 26));
}

TEST_F (CurveControllerTest, TheThumbnailShowsTheCurveAndFillsWhenHighlighted)
{
    auto* thumbnail = dynamic_cast<DrawableCurve*> (controller->getEditButton().getImage());
    ASSERT_NE (thumbnail, nullptr);
    EXPECT_EQ (thumbnail->getCurve(), (Curve { { 0.0f, 0.2f }, { 1.0f, 0.8f } }));
    EXPECT_EQ (thumbnail->getLineColour(), juce::Colours::orange);
    EXPECT_FALSE (thumbnail->getFillColour().has_value());

    controller->setHighlighted (true);
    // Fetched again because the earlier pointer need not be the image the button holds after the
    // change.
    thumbnail = dynamic_cast<DrawableCurve*> (controller->getEditButton().getImage());
    ASSERT_NE (thumbnail, nullptr);
    // Highlighting moves the controller's colour from the line to the fill and draws the line in
    // the skin's "bg" colour.
    EXPECT_EQ (thumbnail->getFillColour(), std::optional<juce::Colour> (juce::Colours::orange));
    EXPECT_EQ (thumbnail->getLineColour(), velqo::gui::getSkinColour ("bg"));
}

TEST_F (CurveControllerTest, ADisabledOrSoloedControllerIgnoresItsButtonsButTheSoloWorks)
{
    controller->getEditButton().onClick();
    EXPECT_EQ (edits, 1);

    // While disabled, asking for the menu gives nullopt before the owner is told that one is about
    // to show, so menus stays 0.
    controller->setEnabledForSolo (false);
    controller->getEditButton().onClick();
    EXPECT_FALSE (controller->makePresetsMenu().has_value());
    EXPECT_EQ (edits, 1);
    EXPECT_EQ (menus, 0);

    // The toggle must keep working here: it reports to the owner and moves the parameter although
    // the controller is disabled.
    controller->getSoloToggle().setToggleState (true, false);
    EXPECT_EQ (solos, (std::vector<bool> { true }));
    EXPECT_GE (parameters.get ("switch").getValue(), 0.5f);

    // Enabled again but still soloed, so this shows that the solo state alone is enough to block
    // the edit button.
    controller->setEnabledForSolo (true);
    controller->getEditButton().onClick();
    EXPECT_EQ (edits, 1) << "the thumbnail of a soloed curve does nothing";

    // Silent means only that onSoloChanged is not called: solos keeps its single entry while the
    // parameter drops below 0.5.
    controller->unsoloSilently();
    EXPECT_FALSE (controller->isSoloed());
    EXPECT_LT (parameters.get ("switch").getValue(), 0.5f) << "the parameter follows the silent switch";
    EXPECT_EQ (solos.size(), 1u);
}

TEST_F (CurveControllerTest, ThePresetsMenuHoldsSixPreviewsInTwoColumns)
{
    const auto menu = controller->makePresetsMenu();
    ASSERT_TRUE (menu.has_value());
    EXPECT_EQ (menus, 1);

    std::vector<CurveControllerMenuItem*> items;
    int columnBreaks = 0;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        auto& item = it.getItem();
        // Breaks are counted on all items, custom or not; one break gives two columns.
        columnBreaks += item.shouldBreakAfter ? 1 : 0;
        if (auto* custom = dynamic_cast<CurveControllerMenuItem*> (item.customComponent.get()))
        {
            items.push_back (custom);
            // The items share one id, so the menu's result cannot tell them apart; the preset
            // number travels through the item's own callback, as the next test shows.
            EXPECT_EQ (item.itemID, -1);
            EXPECT_EQ (item.text, " ");
        }
    }
    ASSERT_EQ (items.size(), 6u);
    EXPECT_EQ (columnBreaks, 1);

    int w = 0, h = 0;
    items[0]->getIdealSize (w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (44, 44));

    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ (items[i]->closesMenuOnClick(), i < 3) << "copies close the menu, the others stay";
}

TEST_F (CurveControllerTest, AnItemThatStaysOpenShowsTheNextResultAfterEachClick)
{
    std::vector<int> clicked;
    auto item = CurveController::makeCurveControllerMenuItem (*controller, 6, 44, "die_corner",
                                                              [&] (int id) {
                                                                  clicked.push_back (id);
                                                                  controller->applyPreset (id);
                                                              },
                                                              false);
    const auto* first = previewCurve (item->getContent());
    ASSERT_NE (first, nullptr);
    // A copy is needed, since the click may replace the image that first points into.
    const auto before = *first;

    item->mouseUp (mouseEvent (*item, { 10.0f, 10.0f }));
    const auto* next = previewCurve (item->getContent());
    ASSERT_NE (next, nullptr);

    EXPECT_EQ (clicked, (std::vector<int> { 6 }));
    ASSERT_EQ (chosen.size(), 1u);
    // The applied curve and the new preview come from separate calls of the preset function, so
    // the new preview matches neither the old one nor the curve just handed out.
    EXPECT_NE (*next, before) << "the preview was made anew";
    EXPECT_NE (*next, chosen.front());
}

TEST_F (CurveControllerTest, PreviewsTakeThePresetColourOrTheSkinsForeground)
{
    auto coloured = controller->makePreview (6);
    auto plain = controller->makePreview (4);
    auto* colouredCurve = dynamic_cast<DrawableCurve*> (coloured.get());
    auto* plainCurve = dynamic_cast<DrawableCurve*> (plain.get());
    ASSERT_NE (colouredCurve, nullptr);
    ASSERT_NE (plainCurve, nullptr);
    EXPECT_EQ (colouredCurve->getLineColour(), juce::Colours::red);
    // Preset 4 has no function set in this fixture, so it passes the controller's curve through,
    // with the "bg" fill checked below.
    EXPECT_EQ (plainCurve->getCurve(), controller->getCurve()) << "an unset preset returns the curve";
    EXPECT_EQ (plainCurve->getFillColour(), std::optional<juce::Colour> (velqo::gui::getSkinColour ("bg")));
}
} // namespace
