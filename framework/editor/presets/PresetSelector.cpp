/*
 * Joins two text editors, a list button and two arrows into one row, and turns edits into
 * callbacks. An owner pushes texts in with setPresetText, which also remembers them; a return key
 * or a choice in the category menu goes through commit, which compares the editor with the
 * remembered text and reports only a difference. Nothing here loads or saves a preset: the owner
 * does that and writes the resulting texts back. Font size depends on text, width and look, so a
 * change of any of these ends in fitTexts.
 */
#include "editor/presets/PresetSelector.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    // Share of the editor's width that the text may fill: an editor 200 wide gives it 170.
    constexpr float fitWidthShare = 0.85f;
    // Shrinking goes on while the height is at least this, so the last step may end just under it:
    // 14.5 goes down by ones to 6.5 and stops at 5.5.
    constexpr float smallestFittedHeight = 6.0f;
} // namespace

PresetSelector::PresetSelector()
    : listButton ({}, "preset_list"),
      leftArrow ("#Load the preceding preset.", "left_arrow"),
      rightArrow ("#Load the next preset.", "right_arrow")
{
    listButton.setTooltip ({});
    listButton.setColourKeys ("icon_colour", "icon_colour_inactive");
    leftArrow.setColourKeys ("icon_colour", "icon_colour");
    rightArrow.setColourKeys ("icon_colour", "icon_colour");

    // The row is drawn from a cached image, so it is rendered again only when something in it asks
    // for a repaint.
    setBufferedToImage (true);

    listButton.onClick = [this] {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
    };
    // The callback is looked up at the click, not here, so an owner may set or replace it at any
    // time after construction.
    leftArrow.onClick = [this] {
        if (onPrevious)
            onPrevious();
    };
    rightArrow.onClick = [this] {
        if (onNext)
            onNext();
    };

    categoryEditor.onReturnKey = [this] { commit (categoryEditor, category, onCategoryChanged); };
    nameEditor.onReturnKey = [this] { commit (nameEditor, name, onNameChanged); };
    categoryEditor.onEscapeKey = nameEditor.onEscapeKey = [this] {
        if (onCancel)
            onCancel();
    };
    // Entering the category editor opens the menu, which is why commit gives the focus away: an
    // editor that kept it would not gain it again at the next click.
    categoryEditor.onFocusGained = [this] { showCategoryMenu(); };

    addAndMakeVisible (categoryEditor);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (listButton);
    addAndMakeVisible (leftArrow);
    addAndMakeVisible (rightArrow);
}

PresetSelector::~PresetSelector() = default;

// Remembers the texts as well as showing them, so that a return key pressed right afterwards finds
// no difference and commits nothing. Fitting comes last because the font height follows from the
// new text.
void PresetSelector::setPresetText (const juce::String& newCategory, const juce::String& newName)
{
    category = newCategory;
    name = newName;
    categoryEditor.setText (category, false);
    nameEditor.setText (name, false);
    fitTexts();
}

PresetSelector::PresetText PresetSelector::getPresetText() const
{
    return { categoryEditor.getText().trim(), nameEditor.getText().trim() };
}

// Common end of a typed text and of a menu choice. The stored text and the callback must belong to
// the given editor, since the comparison decides whether anything is reported.
void PresetSelector::commit (TextEditor& editor, juce::String& stored, const std::function<void (juce::String)>& callback)
{
    editor.moveCaretToEnd();

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    const auto text = editor.getText().trim();

    // An unchanged text commits nothing, even after it was edited and restored.
    if (callback && text != stored)
    {
        // Stored before the callback runs, because the callback may call setPresetText and so
        // write the same member; storing afterwards would put the typed text back over the
        // owner's.
        stored = text;
        callback (text);
    }
}

// Without a callback or without categories there is no menu at all, so that showCategoryMenu opens
// nothing rather than a lone header.
std::optional<juce::PopupMenu> PresetSelector::makeCategoryMenu()
{
    if (! getCategories)
        return std::nullopt;

    const auto categories = getCategories();
    if (categories.empty())
        return std::nullopt;

    juce::PopupMenu categoryMenu;
    categoryMenu.setLookAndFeel (&getLookAndFeel());
    categoryMenu.addSectionHeader ("Change Category");

    for (const auto& entry : categories)
    {
        const auto text = juce::String::fromUTF8 (entry.c_str());
        // The menu is asynchronous and may outlive the selector, hence the safe pointer; the text
        // is captured by value because the set it came from is gone by then.
        categoryMenu.addItem (text, [safe = juce::Component::SafePointer<PresetSelector> (this), text] {
            if (auto* selector = safe.getComponent())
            {
                selector->categoryEditor.setText (text, true);
                selector->commit (selector->categoryEditor, selector->category, selector->onCategoryChanged);
            }
        });
    }

    return categoryMenu;
}

void PresetSelector::showCategoryMenu()
{
    if (auto categoryMenu = makeCategoryMenu())
        categoryMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&categoryEditor));
}

// Puts the full-size font back, undoing an earlier fit, so a caller has to run fitText afterwards.
void PresetSelector::styleEditor (TextEditor& editor, int style)
{
    editor.setColour (juce::TextEditor::textColourId,
                      getSkinColour (style != 0 ? "edit_text_colour_secondary" : "edit_text_colour_primary"));
    editor.applyFontToAllText (getLookAndFeel().getPopupMenuFont());

    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    // The colour and font reach text set before them only when it is set again.
    const auto text = editor.getText();
    editor.clear();
    editor.setText (text, false);
}

// Also called directly by the owner after it changes categoryStyle or nameStyle, as those plain
// fields trigger nothing themselves.
void PresetSelector::lookAndFeelChanged()
{
    styleEditor (categoryEditor, categoryStyle);
    styleEditor (nameEditor, nameStyle);
    menu.setLookAndFeel (&getLookAndFeel());
    fitTexts();
}

// Starts from the look and feel's full font each time instead of the current one, so a text that
// was shrunk grows again when it gets shorter or the editor wider. Before the first layout the
// width is 0 and nothing is done; resized fits the texts later.
void PresetSelector::fitText (TextEditor& editor)
{
    if (editor.getWidth() < 1)
        return;

    const auto text = editor.getText().trim();
    const auto room = static_cast<float> (editor.getWidth()) * fitWidthShare;
    auto font = getLookAndFeel().getPopupMenuFont();

    // Shrink step by step until the text fits on one line, never below the first height under 6.
    while (font.getHeight() >= smallestFittedHeight && font.getStringWidthFloat (text) > room)
        font.setHeight (font.getHeight() - 1.0f);

    editor.applyFontToAllText (font);
    // The untrimmed text goes back in; trimming served only the measuring.
    const auto current = editor.getText();
    editor.clear();
    editor.setText (current, false);
}

void PresetSelector::fitTexts()
{
    fitText (categoryEditor);
    fitText (nameEditor);
}

void PresetSelector::paint (juce::Graphics&) {}

// With h = 30, m = 4 and a width of 300, the three buttons take 90 and leave 210: the category
// gets 210 / 2.5 = 84, the gap 4 and the name 122.
void PresetSelector::resized()
{
    auto area = getLocalBounds();
    const auto h = getHeight();
    const auto m = scaleLength (4);

    listButton.setBounds (area.removeFromLeft (std::min (area.getWidth(), h)));

    const auto leftSlot = area.removeFromLeft (std::min (area.getWidth(), h));
    // The arrow keeps its full square even in a slot narrower than h, centred over it with a
    // negative offset.
    leftArrow.setBounds (leftSlot.getX() + (leftSlot.getWidth() - h) / 2, 0, h, h);

    const auto rightSlot = area.removeFromRight (std::min (area.getWidth(), h));
    rightArrow.setBounds (rightSlot.getX() + (rightSlot.getWidth() - h) / 2, 0, h, h);

    // Keeps the text height from going negative in a very low row: h = 6 and m = 4 give t = 2, y =
    // 2 and a height of 0.
    const auto t = h - std::min (m, h);
    const auto y = std::min (t, m);
    auto text = juce::Rectangle<int> (area.getX(), y, area.getWidth(), t - y);

    const auto categoryWidth = std::min (text.getWidth(), static_cast<int> (static_cast<float> (text.getWidth()) / 2.5f));
    categoryEditor.setBounds (text.removeFromLeft (categoryWidth));
    text.removeFromLeft (std::min (text.getWidth(), m));
    nameEditor.setBounds (text);

    for (auto* editor : { &categoryEditor, &nameEditor })
        editor->setJustification (editor->getJustificationType());

    fitTexts();
}
} // namespace velqo::gui::components
