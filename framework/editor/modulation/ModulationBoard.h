#pragma once

#include "core/parameters/BoolAttachment.h"
#include "core/parameters/InternalAudioParameter.h"
#include "core/processor/CallOnceAfter.h"
#include "editor/modulation/Modulator.h"
#include "gui/components/Box.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/SignalIndicator.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace velqo::utilities
{
class ParameterManager;
}

namespace velqo::gui::components
{
/** The strip through which the user reaches the modulation slots: a header
    row with the global bypass, sample-and-hold and amount and one button per
    slot (its live trace, and a lamp for a follower that is on), twelve per
    bank with a bank switch beyond twelve slots, and below it the active
    slot's view. It keeps the `modulationBoard` element in step with what it
    shows; opening and closing a collapsible board grows and shrinks the
    framework editor by 138 pixels at scale 1. [message thread] */
class ModulationBoard : public juce::Component
{
public:
    static constexpr int openHeight = 170;
    static constexpr int collapsedHeight = 32;
    static constexpr int slotsPerBank = 12;

    /** `board` is the `modulationBoard` element of the live parameters,
        `globalSettings` the `globalSettings` element (for the camera panels);
        the undo manager is the processor's. All are borrowed. */
    ModulationBoard (velqo::utilities::ParameterManager& parameterManager, juce::ValueTree board, juce::ValueTree globalSettings,
                     bool collapsible, juce::UndoManager& undoManager);
    ~ModulationBoard() override;

    /** Opens or closes the body; with store the state keeps it. */
    void setShown (bool show, bool store);
    /** Makes a slot the active one (undoably); false when it already was. */
    bool selectModulator (const std::shared_ptr<Modulator>& slot, int index);
    /** Shows slots 13 to 24 (upper) or 1 to 12, keeping the row position. */
    void showBank (bool upper);

    bool isShown() const;
    bool isCollapsible() const noexcept { return collapsible; }
    int getNumSlots() const noexcept { return static_cast<int> (slots.size()); }
    /** The active slot's index. */
    int getActiveIndex() const noexcept { return activeIndex; }
    Modulator& getSlot (int index) const { return *slots[static_cast<size_t> (index)]; }
    Modulator* getCurrentSlot() const noexcept { return currentSlot.get(); }
    ImageButton& getSlotButton (int index) const { return *slotButtons[static_cast<size_t> (index)]; }
    SignalIndicator& getSignalIndicator (int index) const { return *indicators[static_cast<size_t> (index)]; }
    ToggleButton& getBankToggle() noexcept { return bankToggle; }
    ToggleButton& getHoldToggle() noexcept { return holdToggle; }
    ToggleButton* getBypassToggle() const noexcept { return bypassToggle.get(); }
    Slider* getAmountKnob() const noexcept { return amountKnob.get(); }
    Image& getHighlight() noexcept { return highlight; }

    /** What a click on slot i's button does. */
    void slotClicked (int index);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateIndicator (int index, dsp::modulation::ModulatorDSP::Kind kind, bool on);
    void activeChanged (float value);
    int clampIndex (float value) const noexcept;

    const bool collapsible;
    juce::UndoManager& undoManager;
    Box background;
    std::unique_ptr<ToggleButton> bypassToggle;
    ToggleButton holdToggle;
    std::unique_ptr<Slider> amountKnob;
    velqo::utilities::BoolAttachment showModulation;
    velqo::utilities::InternalAudioParameter activeModulator;
    ToggleButton bankToggle;
    std::atomic<bool> upperBank { false };
    std::vector<std::shared_ptr<ImageButton>> slotButtons;
    std::vector<std::shared_ptr<SignalIndicator>> indicators;
    std::vector<std::shared_ptr<Modulator>> slots;
    Image highlight;
    std::shared_ptr<Modulator> currentSlot;
    int activeIndex = 0;
    std::unique_ptr<velqo::utilities::CallOnceAfter> deferredStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationBoard)
};
} // namespace velqo::gui::components
