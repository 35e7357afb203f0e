/*
 * Two buttons call undo and redo on the parameter manager's undo manager, while a timer polls it
 * to show whether each is possible. update() compares the answers with the state last shown and
 * touches a button only on a change. The undo manager is fetched at each use and may be null: both
 * buttons are then set inactive and a click does nothing.
 */
#include "editor/components/UndoRedo.h"

#include "core/processor/ParameterManager.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    void setUpButton (ImageButton& button, const char* text)
    {
        button.setColourKeys ("icon_colour", "icon_colour_inactive");
        button.setButtonText (text);
    }
} // namespace

UndoRedo::UndoRedo (velqo::utilities::ParameterManager& manager)
    : parameterManager (manager),
      undoButton ("#Undo", "undo_active", "undo_inactive"),
      redoButton ("#Redo", "redo_active", "redo_inactive")
{
    setUpButton (undoButton, "#Undo");
    setUpButton (redoButton, "#Redo");
    undoButton.onClick = [this] { if (auto* undo = getUndoManager()) undo->undo(); };
    redoButton.onClick = [this] { if (auto* undo = getUndoManager()) undo->redo(); };
    // Forced, so that both buttons get their state before they first appear, even where it equals
    // the flags' initial values.
    update (true);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    startTimer (pollMilliseconds);
}

juce::UndoManager* UndoRedo::getUndoManager() const { return parameterManager.getUndoManager(); }

void UndoRedo::update (bool force)
{
    auto* undo = getUndoManager();
    const auto apply = [force] (ImageButton& button, bool exists, bool& shown)
    {
        if (force || exists != shown)
        {
            shown = exists;
            button.setActive (exists);
            button.repaint();
        }
    };
    apply (undoButton, undo != nullptr && undo->canUndo(), canUndoShown);
    apply (redoButton, undo != nullptr && undo->canRedo(), canRedoShown);
}

void UndoRedo::timerCallback() { update (false); }

void UndoRedo::resized()
{
    const auto width = getWidth();
    // With an odd width the redo button gets the extra pixel: 101 is split into 50 and 51.
    const auto undoWidth = std::min (width, width / 2);
    undoButton.setBounds (0, 0, undoWidth, getHeight());
    redoButton.setBounds (undoWidth, 0, width - undoWidth, getHeight());
}
} // namespace velqo::gui::components
