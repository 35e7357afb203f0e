#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
