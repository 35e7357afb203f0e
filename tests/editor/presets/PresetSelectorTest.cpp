/*
 * Tests the preset selector alone, without a product or state manager, using callbacks that record
 * what it reports. Text reaches it either from the program, which sets the displayed preset, or
 * from the user, simulated by filling an editor and calling its return handler. The tests depend
 * on that difference, because a user edit is reported and a programmatic one is not. Layout, the
 * category menu and the font fitting are checked on the same component, styled by a real look and
 * feel.
 */
#include "editor/presets/PresetSelector.h"
#include "gui/SkinTestSupport.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/utilities/Language.h"

#include <gtest/gtest.h>

#include <vector>

using velqo::gui::components::PresetSelector;

namespace
{
class PresetSelectorTest : public velqo::test::SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        // Skins are loaded before the look and feel, which is then created for the one named
        // "Default".
        ASSERT_TRUE (velqo::gui::loadSkins().wasOk());
        lookAndFeel = std::make_unique<velqo::gui::LookAndFeel> ("Default", 1.0f, static_cast<int> (velqo::gui::Language::English));
        selector = std::make_unique<PresetSelector>();
        selector->setLookAndFeel (lookAndFeel.get());
        selector->onCategoryChanged = [this] (juce::String text) { categories.push_back (text); };
        selector->onNameChanged = [this] (juce::String text) { names.push_back (text); };
    }

    void TearDown() override
    {
        // A component keeps a pointer to the look and feel it was given without owning it, so the
        // selector goes first.
        selector.reset();
        lookAndFeel.reset();
        SkinTest::TearDown();
    }

    // Simulates typing plus Return by calling the handler directly, so no window, focus or key
    // event is needed and the commit has happened on return.
    static void type (juce::TextEditor& editor, const juce::String& text)
    {
        editor.setText (text, true);
        editor.onReturnKey();
    }

    std::unique_ptr<velqo::gui::LookAndFeel> lookAndFeel;
    std::unique_ptr<PresetSelector> selector;
    std::vector<juce::String> categories, names;
};

TEST_F (PresetSelectorTest, LayoutPutsTheTextsBetweenTheArrows)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> list, left, right, category, name;
    };

    // At 300x30 the three buttons are squares of the height, leaving 60 to 270 for the texts. The
    // category takes 40 % of those 210 pixels, 84; after a gap of 4 the name gets the remaining
    // 122. Margins of 4 above and below leave a height of 22. At width 70 the texts collapse to
    // zero width while the buttons keep their size. At height 6 the margins exceed the height,
    // which becomes 0 and not negative.
    for (const auto& c : { Case { 300, 30, { 0, 0, 30, 30 }, { 30, 0, 30, 30 }, { 270, 0, 30, 30 }, { 60, 4, 84, 22 }, { 148, 4, 122, 22 } },
                           Case { 70, 30, { 0, 0, 30, 30 }, { 30, 0, 30, 30 }, { 50, 0, 30, 30 }, { 60, 4, 0, 22 }, { 60, 4, 0, 22 } },
                           Case { 200, 6, { 0, 0, 6, 6 }, { 6, 0, 6, 6 }, { 194, 0, 6, 6 }, { 12, 2, 72, 0 }, { 88, 2, 106, 0 } } })
    {
        // The same selector is resized for each case, so no bounds may carry over from the
        // previous one.
        selector->setSize (c.width, c.height);
        EXPECT_EQ (selector->getListButton().getBounds(), c.list) << c.width << "x" << c.height;
        EXPECT_EQ (selector->getLeftArrow().getBounds(), c.left) << c.width << "x" << c.height;
        EXPECT_EQ (selector->getRightArrow().getBounds(), c.right) << c.width << "x" << c.height;
        EXPECT_EQ (selector->getCategoryEditor().getBounds(), c.category) << c.width << "x" << c.height;
        EXPECT_EQ (selector->getNameEditor().getBounds(), c.name) << c.width << "x" << c.height;
    }
}

TEST_F (PresetSelectorTest, OnlyAChangedTextIsCommitted)
{
    selector->setSize (300, 30);
    // Sets the texts that later edits are compared with, and reports nothing itself: the lists
    // below hold typed texts alone.
    selector->setPresetText ("Bass", "Deep");

    // Surrounding spaces are trimmed before the comparison, so this equals "Deep" and is not
    // reported. "Deeper" is reported once, its repeat is not, and " Keys" arrives as "Keys".
    type (selector->getNameEditor(), "  Deep ");
    type (selector->getNameEditor(), "Deeper");
    type (selector->getNameEditor(), "Deeper");
    type (selector->getCategoryEditor(), "Bass");
    type (selector->getCategoryEditor(), " Keys");

    EXPECT_EQ (names, std::vector<juce::String> { "Deeper" });
    EXPECT_EQ (categories, std::vector<juce::String> { "Keys" });

    // Edited and restored: still nothing.
    selector->getNameEditor().setText ("Other", true);
    // The comparison is with the last committed text and not with what the editor held a moment
    // ago, so passing through "Other" does not count.
    type (selector->getNameEditor(), "Deeper");
    EXPECT_EQ (names.size(), 1u);

    const auto text = selector->getPresetText();
    EXPECT_EQ (text.category, "Keys");
    EXPECT_EQ (text.name, "Deeper");
}

TEST_F (PresetSelectorTest, EscapeCancelsAndTheArrowsStep)
{
    int cancels = 0, previous = 0, next = 0;
    selector->onCancel = [&] { ++cancels; };
    selector->onPrevious = [&] { ++previous; };
    selector->onNext = [&] { ++next; };

    selector->getNameEditor().onEscapeKey();
    selector->getCategoryEditor().onEscapeKey();
    selector->getLeftArrow().triggerClick();
    selector->getRightArrow().triggerClick();
    selector->getRightArrow().triggerClick();
    // The escape handlers ran directly, but the three arrow clicks are posted messages and are
    // delivered here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (cancels, 2);
    EXPECT_EQ (previous, 1);
    EXPECT_EQ (next, 2);
}

TEST_F (PresetSelectorTest, TheCategoryMenuOffersTheUserCategoriesAndCommitsTheChoice)
{
    EXPECT_FALSE (selector->makeCategoryMenu().has_value()); // no function

    selector->getCategories = [] { return std::set<std::string> {}; };
    EXPECT_FALSE (selector->makeCategoryMenu().has_value()); // no categories

    // A std::set iterates in sorted order, which is why Bass precedes Pads in the menu below.
    selector->getCategories = [] { return std::set<std::string> { "Pads", "Bass" }; };
    auto menu = selector->makeCategoryMenu();
    ASSERT_TRUE (menu.has_value());

    juce::StringArray texts;
    // Keeps the item's action so that the choice can be made without showing the menu.
    std::function<void()> chooseBass;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSectionHeader ? "[" + item.text + "]" : item.text);
        if (item.text == "Bass")
            chooseBass = item.action;
    }
    EXPECT_EQ (texts, (juce::StringArray { "[Change Category]", "Bass", "Pads" }));

    ASSERT_TRUE (chooseBass);
    chooseBass();
    // One choice does both: it fills the editor and reports the category as if it had been typed.
    EXPECT_EQ (categories, std::vector<juce::String> { "Bass" });
    EXPECT_EQ (selector->getCategoryEditor().getText(), "Bass");
}

TEST_F (PresetSelectorTest, ALongNameShrinksTheFontButNeverBelowTheFirstHeightUnderSix)
{
    selector->setSize (300, 30);
    // The starting size for fitting is the popup menu font's height, and a name that fits keeps
    // it.
    const auto fullHeight = lookAndFeel->getPopupMenuFont().getHeight();

    selector->setPresetText ("", "Short");
    EXPECT_FLOAT_EQ (selector->getNameEditor().getFont().getHeight(), fullHeight);

    // The largest whole step down at which the text fits 85 % of the width.
    const juce::String longer ("A longer preset name");
    selector->setPresetText ("", longer);
    const auto shrunk = selector->getNameEditor().getFont();
    // At this size the name editor is 122 pixels wide, so the text may take up to 103.7.
    const auto room = 0.85f * static_cast<float> (selector->getNameEditor().getWidth());
    EXPECT_LT (shrunk.getHeight(), fullHeight);
    EXPECT_GE (shrunk.getHeight(), 6.0f);
    EXPECT_LE (shrunk.getStringWidthFloat (longer), room);
    // One unit taller must no longer fit, otherwise the font was shrunk further than necessary.
    EXPECT_GT (shrunk.withHeight (shrunk.getHeight() + 1.0f).getStringWidthFloat (longer), room);

    // No size fits this text, so the steps of one end at the first height under 6, somewhere from
    // 5 up to 6. From 14, for example, 6 is still tried and 5 is the last.
    selector->setPresetText ("", juce::String::repeatedString ("Very long name ", 40));
    const auto smallest = selector->getNameEditor().getFont().getHeight();
    EXPECT_LT (smallest, 6.0f);
    EXPECT_GE (smallest, 5.0f);
}
} // namespace
