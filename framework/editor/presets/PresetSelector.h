#pragma once

#include "gui/components/ImageButton.h"
#include "gui/components/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace velqo::gui::components
{
/** The current preset as two editable texts, its category and its name,
    between the button that opens the preset menu and the arrows to the
    previous and next preset. Entering the category offers the existing
    categories. Reports through its callbacks only; buffered to an image.
    [message thread] */
class PresetSelector : public juce::Component
{
public:
    struct PresetText
    {
        juce::String category, name;
    };

    PresetSelector();
    ~PresetSelector() override;

    /** A new text was committed (return key) in the category or the name. */
    std::function<void (juce::String)> onCategoryChanged, onNameChanged;
    /** Escape in either editor. */
    std::function<void()> onCancel;
    std::function<void()> onPrevious, onNext;
    /** The categories the category menu offers. */
    std::function<std::set<std::string>()> getCategories;

    /** Shows the texts without notification and refits them. */
    void setPresetText (const juce::String& category, const juce::String& name);
    /** The editors' texts, trimmed. */
    PresetText getPresetText() const;

    /** The preset menu; the preset bar fills it. */
    juce::PopupMenu menu;

    /** Text style of each editor: 0 primary, any other value secondary. */
    int categoryStyle = 0, nameStyle = 0;

    TextEditor& getCategoryEditor() noexcept { return categoryEditor; }
    TextEditor& getNameEditor() noexcept { return nameEditor; }
    ImageButton& getListButton() noexcept { return listButton; }
    ImageButton& getLeftArrow() noexcept { return leftArrow; }
    ImageButton& getRightArrow() noexcept { return rightArrow; }

    /** The category menu as the focus of the category editor shows it;
        nothing when there are no categories. */
    std::optional<juce::PopupMenu> makeCategoryMenu();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void commit (TextEditor& editor, juce::String& stored, const std::function<void (juce::String)>& callback);
    void showCategoryMenu();
    void styleEditor (TextEditor& editor, int style);
    void fitText (TextEditor& editor);
    void fitTexts();

    TextEditor categoryEditor, nameEditor;
    juce::String category, name;
    ImageButton listButton, leftArrow, rightArrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};
} // namespace velqo::gui::components
