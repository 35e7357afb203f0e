#pragma once

#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string_view>

namespace velqo::gui::components
{
/** What every modulator settings panel shares: a component that may carry
    the slot's kind menu, which the slot view moves from panel to panel with
    the kind. [message thread] */
class ModulatorPanel : public juce::Component
{
public:
    /** Whether the panel has a place for the kind menu. */
    explicit ModulatorPanel (bool canHold) : holdsKindSelector (canHold) {}

    bool canHoldKindSelector() const noexcept { return holdsKindSelector; }

    /** Puts the menu into the panel, visible, and lays the panel out. */
    void holdKindSelector (std::shared_ptr<juce::Component> selector)
    {
        kindSelectorSlot = std::move (selector);
        if (kindSelectorSlot != nullptr)
            addAndMakeVisible (*kindSelectorSlot);
        resized();
    }

    juce::Component* getKindSelector() const noexcept { return kindSelectorSlot.get(); }

    /** A style with tints; an empty key means none. */
    static ToggleButton::Style makeToggleStyle (std::string_view onImage, std::string_view offImage, std::string_view onTint = {},
                                                std::string_view offTint = {});
    /** The panels' knob over a setting of the slot: "knob_tertiary", a title
        and no end texts. */
    static std::unique_ptr<Slider> makeKnob (const juce::ValueTree& modulatorTree, const juce::Identifier& key, juce::UndoManager& undoManager,
                                             std::optional<juce::String> title, const juce::String& tooltip, bool withTextBox = false);
    /** A skin rectangle at the GUI scale. */
    static juce::Rectangle<int> skinBounds (std::string_view key);
    /** A pixel length at the GUI scale, truncated. */
    static int scaled (float pixels);

protected:
    /** The kind menu's bounds at the top of the panel, when it holds it. */
    void placeKindSelector (juce::Rectangle<int> bounds)
    {
        if (kindSelectorSlot != nullptr && kindSelectorSlot->getParentComponent() == this)
            kindSelectorSlot->setBounds (bounds);
    }

    std::shared_ptr<juce::Component> kindSelectorSlot;

private:
    const bool holdsKindSelector;
};
} // namespace velqo::gui::components
