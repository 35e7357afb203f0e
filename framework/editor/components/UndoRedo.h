#pragma once

#include "gui/components/ImageButton.h"

namespace velqo::utilities
{
class ParameterManager;
}

namespace velqo::gui::components
{
/** The header's undo and redo buttons on the processor's undo manager. They
    poll it, so each shows within 100 ms whether a step exists; a click with
    no step does nothing. [message thread] */
class UndoRedo : public juce::Component, private juce::Timer
{
public:
    explicit UndoRedo (velqo::utilities::ParameterManager& parameterManager);

    /** Brings both buttons in line with the undo manager; force repaints them
        even when nothing changed. */
    void update (bool force);

    ImageButton& getUndoButton() noexcept { return undoButton; }
    ImageButton& getRedoButton() noexcept { return redoButton; }

    void resized() override;

    static constexpr int pollMilliseconds = 100;

private:
    void timerCallback() override;
    juce::UndoManager* getUndoManager() const;

    velqo::utilities::ParameterManager& parameterManager;
    ImageButton undoButton;
    ImageButton redoButton;
    bool canUndoShown = false;
    bool canRedoShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoRedo)
};
} // namespace velqo::gui::components
