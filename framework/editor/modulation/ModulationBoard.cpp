/*
 * Builds a view, a button and a lamp for each modulation slot and keeps them matched to the stored
 * active slot, bank and open state. Clicks, undo and the bank switch lead to the same selection
 * step, which changes state but does no layout; resized() then decides which buttons, lamps and
 * slot view are visible. The three vectors share one index, the slot number, so they must be
 * filled together and in order.
 */
#include "editor/modulation/ModulationBoard.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/modulation/NearestSelectionMask.h"
#include "gui/components/Oscilloscope.h"
#include "dsp/modulation/ModulationState.h"
#include "gui/skins/GUIScale.h"
#include "gui/utilities/ComponentProperties.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
namespace
{
    using Kind = dsp::modulation::ModulatorDSP::Kind;

    // Relies on the follower kinds lying next to each other in the enum, from AmpFollower to
    // ZeroCrossing. A new follower kind has to be placed inside that range to get a lamp.
    bool isFollower (Kind kind) noexcept
    {
        return kind >= Kind::AmpFollower && kind <= Kind::ZeroCrossing;
    }


    // Matches on the id property, not on the position in the tree, so the order of the elements
    // does not matter. An element without an id reads as -1 and matches no slot; with duplicates
    // the first one wins.
    juce::ValueTree findSlotElement (const juce::ValueTree& board, int index)
    {
        for (const auto& child : board)
            if (child.hasType (velqo::modulator) && static_cast<int> (child.getProperty (velqo::id, -1)) == index)
                return child;

        return {};
    }
} // namespace

ModulationBoard::ModulationBoard (velqo::utilities::ParameterManager& parameterManager, juce::ValueTree board, juce::ValueTree globalSettings,
                                  bool isCollapsible, juce::UndoManager& undo)
    : collapsible (isCollapsible),
      undoManager (undo),
      background (std::nullopt, "box_primary", true),
      holdToggle (velqo::utilities::getChild (board, velqo::holdModulation), &undoManager,
                  ModulatorPanel::makeToggleStyle ("sample_and_hold_border", "", "icon_colour", "icon_colour_inactive"), "#Global Sample & Hold"),
      showModulation (velqo::utilities::getChild (board, velqo::showModulation)),
      activeModulator (velqo::utilities::getChild (board, velqo::activeModulator), &undoManager),
      bankToggle (velqo::utilities::getChild (board, velqo::modulatorBankSwitch), &undoManager, ToggleButton::Style ("bank_13_24", "bank_01_12"),
                  "#Switch between modulators 1-12 and 13-24."),
      highlight ("button_highlight", "modulator_highlight", juce::RectanglePlacement::centred)
{
    // The bypass and amount parameters are optional. Their pointers stay null without them, so
    // later uses must check.
    if (auto* bypass = parameterManager.getBypassModulationParameter())
    {
        bypassToggle = std::make_unique<ToggleButton> (*bypass, ToggleButton::Style ("bypass_on", "bypass_off"), false, false, &undoManager);
        bypassToggle->setColourKeys ("icon_colour_inactive", "icon_colour");
        bypassToggle->setTooltip ("#Global Modulation Bypass");
    }

    if (auto* amount = parameterManager.getGlobalModulationAmountParameter())
    {
        auto& state = parameterManager.getProcessor().getAudioParameterValueTree().findStateForParameter (amount->getParameterID());
        amountKnob = std::make_unique<Slider> (*amount, Slider::Style::knob, "knob_primary", state);
        amountKnob->hideTextBox();
        amountKnob->setTooltip ("#Global Modulation Amount");
        velqo::gui::utilities::setModulatable (*amountKnob, false);
    }

    addAndMakeVisible (background);
    if (bypassToggle != nullptr)
        addAndMakeVisible (*bypassToggle);
    addAndMakeVisible (holdToggle);
    if (amountKnob != nullptr)
        addAndMakeVisible (*amountKnob);
    // Added hidden; setShown() and resized() decide when it appears.
    addChildComponent (highlight);

    const auto numSlots = parameterManager.getNumSlots();

    for (int i = 0; i < numSlots; ++i)
    {
        auto element = findSlotElement (board, i);
        auto dsp = parameterManager.getModulator (i);

        // A slot without its element (outside input) gets a detached default one.
        if (! element.isValid())
        {
            element = juce::ValueTree (velqo::modulator);
            dsp::modulation::createModulatorState (i, element);
        }

        auto slot = std::make_shared<Modulator> (dsp, element, globalSettings, undoManager, i);
        slot->setName ("Modulator " + juce::String (i));
        // Stays hidden on purpose: a slot makes its kind's panels once it becomes visible, so
        // showing it here would build them for every slot.
        addChildComponent (*slot);

        slot->onOnChanged = [this, i] (bool on)
        {
            slotButtons[static_cast<size_t> (i)]->setActive (on);
            updateIndicator (i, slots[static_cast<size_t> (i)]->getModulatorDSP()->getKind(), on);
        };
        slot->onKindChanged = [this, i] (Kind kind)
        {
            // This callback is installed before the slot's lamp is appended, so the lamp may not
            // exist yet.
            if (static_cast<size_t> (i) < indicators.size())
                updateIndicator (i, kind, slots[static_cast<size_t> (i)]->getOnToggle().getToggleState());
        };
        slots.push_back (slot);

        auto indicator = std::make_shared<SignalIndicator> ("box_primary", "modulator_highlight");
        // The lamp and the trace below hold their own copy of the DSP pointer and poll it, rather
        // than reaching it through the slot's view.
        indicator->levelSource = [dsp] { return dsp->getSourceLevel(); };

        auto button = std::make_shared<ImageButton> ("", "empty", "plus_small_bordered");
        button->setColourKeys ("icon_colour", "icon_colour");
        button->setTooltip ("#Modulation Slot\nIf a modulator is active its output will be plotted here.");
        auto scope = std::make_unique<Oscilloscope> ("modulator_highlight");
        scope->sampleSource = [dsp] { return dsp->getDisplayValue (0, false); };
        button->setImage (std::move (scope));
        button->setActive (slot->getOnToggle().getToggleState());

        slotButtons.push_back (button);
        indicators.push_back (indicator);
        addAndMakeVisible (*button);
        addAndMakeVisible (*indicator);
        // Provisional: the shown bank is settled further down, and resized() works the lamp out
        // again.
        updateIndicator (i, dsp->getKind(), slot->getOnToggle().getToggleState());

        button->onClick = [this, i] { slotClicked (i); };
        button->onMouseEnter = [this, i] (const juce::MouseEvent&)
        {
            // With the body closed, hovering over a button previews what that slot modulates. With
            // it open, the slot's own map button does this.
            if (! isShown())
                slots[static_cast<size_t> (i)]->highlightMappedParameters();
        };
        button->onMouseExit = [this, i] (const juce::MouseEvent&)
        {
            if (! isShown())
                if (auto* mask = findNearestSelectionMask (*slots[static_cast<size_t> (i)]))
                    mask->endHighlight();
        };
    }

    showModulation.callback = [this] (bool show)
    {
        setShown (show, true);
        resized();
    };
    // The active slot can also change without a click, for example through undo, so the view
    // follows the stored value.
    activeModulator.onValueChange = [this] (float value)
    {
        activeChanged (value);
        resized();
    };

    if (! slots.empty())
    {
        // Set directly rather than through selectModulator(), so that opening the board writes
        // nothing back and adds no undo step.
        activeIndex = clampIndex (activeModulator.convertFrom0To1Snapped (activeModulator.getValue()));
        currentSlot = slots[static_cast<size_t> (activeIndex)];
        upperBank = activeIndex >= slotsPerBank;
    }

    if (numSlots > slotsPerBank)
    {
        bankToggle.onToggle = [this] (bool upper) { showBank (upper); };
        // With more than twelve slots the stored bank switch overrides the bank derived from the
        // active slot, so the shown bank need not hold the active slot.
        upperBank = bankToggle.getToggleState();
        bankToggle.setColourKeys ("icon_colour", "icon_colour");
        bankToggle.setVisible (true);
    }
    else
    {
        bankToggle.setVisible (false);
    }
    // Keeps the visibility chosen above; addAndMakeVisible() would show the switch even with
    // twelve slots or fewer.
    addChildComponent (bankToggle);

    // Opening the body may resize the editor, which is found through the parent chain, and the
    // board has no parent while it is being constructed. The stored flag is left as it is.
    deferredStart = std::make_unique<velqo::utilities::CallOnceAfter> (200, [this]
    {
        setShown (collapsible ? showModulation.getValue() : true, false);
        resized();
    });
}

ModulationBoard::~ModulationBoard()
{
    currentSlot.reset();
    // Released while the members its callback uses are still alive.
    deferredStart.reset();
}

// Falls back to slot 0, not to the nearest slot: with 12 slots, 3.7 gives 3 but 12 gives 0. It
// also returns 0 when there are no slots, so callers must check for that before indexing.
int ModulationBoard::clampIndex (float value) const noexcept
{
    // A stored index is outside input (a preset, a host chunk).
    const auto index = std::isfinite (value) ? static_cast<int> (value) : 0;
    return index >= 0 && index < static_cast<int> (slots.size()) ? index : 0;
}

bool ModulationBoard::isShown() const
{
    // Reports the stored flag. A call of setShown() without store does not change it, so a board
    // that cannot collapse may have a visible slot while this is false.
    return showModulation.getValue();
}

void ModulationBoard::activeChanged (float value)
{
    if (slots.empty())
        return;

    const auto index = clampIndex (value);
    selectModulator (slots[static_cast<size_t> (index)], index);
}

void ModulationBoard::setShown (bool show, bool store)
{
    if (store)
        showModulation.setValue (show);

    highlight.setVisible (show);

    // A highlight started by hovering would otherwise stay on after the body opens or closes.
    if (currentSlot != nullptr)
        if (auto* mask = findNearestSelectionMask (*currentSlot))
            mask->endHighlight();

    // Only a collapsible board changes the editor's height, by 170 - 32 = 138 when open and 0 when
    // closed. Under a different top-level window the cast gives null and the height is left alone.
    if (collapsible && getParentComponent() != nullptr)
        if (auto* editor = dynamic_cast<VELQOAudioProcessorEditor*> (getTopLevelComponent()))
            editor->setExtraHeight (show ? openHeight - collapsedHeight : 0);

    // Callers that do not store have to lay out themselves, as the deferred start does.
    if (store)
        resized();
}

// Compares slots by pointer. It does no layout, so callers follow it with resized(), directly or
// through setShown().
bool ModulationBoard::selectModulator (const std::shared_ptr<Modulator>& slot, int index)
{
    if (slot == currentSlot)
        return false;

    activeModulator.setRealValue (static_cast<float> (index));
    currentSlot = slot;
    activeIndex = index;
    // Mapping on a newly chosen slot starts at its first output.
    currentSlot->setOutputIndex (0);
    return true;
}

void ModulationBoard::showBank (bool upper)
{
    upperBank = upper;
    auto index = activeIndex;

    // Keeps the column: slot index 3 becomes 15 and back again. With 18 slots, index 8 would
    // become 20, which does not exist, so the active slot stays at 8 while the upper bank is
    // shown.
    if (upper && index < slotsPerBank)
        index += slotsPerBank;
    else if (! upper && index >= slotsPerBank)
        index -= slotsPerBank;

    if (index < static_cast<int> (slots.size()))
        selectModulator (slots[static_cast<size_t> (index)], index);

    resized();
}

// A click on another slot selects it and opens the body; a click on the active slot toggles the
// body. Both share the undo step begun here.
void ModulationBoard::slotClicked (int index)
{
    if (index < 0 || index >= static_cast<int> (slots.size()))
        return;

    undoManager.beginNewTransaction();

    if (selectModulator (slots[static_cast<size_t> (index)], index))
    {
        setShown (true, true);
        currentSlot->applyAutoOn();

        // Mapping follows the newly selected slot.
        if (auto* mask = findNearestSelectionMask (*currentSlot); mask != nullptr && mask->getMode() == SelectionMask::Mode::selection)
            currentSlot->setMappingMode (true);

        return;
    }

    // A board that cannot collapse stays open on repeated clicks. The current slot is set from
    // here on, because selectModulator() returned false for a slot equal to it.
    const auto show = collapsible ? ! isShown() : true;
    setShown (show, true);

    if (! show)
    {
        // Closing hides the slot being mapped, so a selection in progress ends with it.
        if (auto* mask = findNearestSelectionMask (*currentSlot); mask != nullptr && mask->getMode() != SelectionMask::Mode::idle)
        {
            mask->endSelection();
            mask->endHighlight();
        }
    }
    else
    {
        currentSlot->applyAutoOn();
    }
}

// A lamp needs three things at once: a follower kind, the slot being on, and its bank being shown.
// Index 14 gives 14 / 12 = 1, the upper bank. The slot's lamp must already exist.
void ModulationBoard::updateIndicator (int index, Kind kind, bool on)
{
    const auto shownBank = upperBank.load() ? 1 : 0;
    const auto bank = index / slotsPerBank;
    indicators[static_cast<size_t> (index)]->setVisible (isFollower (kind) && on && bank == shownBank);
}

void ModulationBoard::lookAndFeelChanged()
{
    for (auto& button : slotButtons)
        button->lookAndFeelChanged();
}

// Paints nothing itself but moves the highlight image onto the active slot's button, including any
// transform the button has. This is why resized() ends with a repaint.
void ModulationBoard::paint (juce::Graphics&)
{
    if (currentSlot != nullptr && isShown())
    {
        const auto& button = *slotButtons[static_cast<size_t> (activeIndex)];
        highlight.setBounds (button.getBounds().transformedBy (button.getTransform()));
    }
}

void ModulationBoard::resized()
{
    const auto s = getGUIScale();
    const auto pad = static_cast<int> (4.0f * s);
    const auto row = static_cast<int> (32.0f * s);
    const auto icon = static_cast<int> (24.0f * s);

    background.setBounds (getLocalBounds());

    // At scale 1 a height of 170 leaves 162 inside: a header of 32, a gap of 4 and a body of 126
    // starting at y = 40. At the collapsed height of 32 the header gets 24 and the body nothing.
    const auto inner = juce::Rectangle<int> (pad, pad, std::max (0, getWidth() - 2 * pad), std::max (0, getHeight() - 2 * pad));
    auto rest = inner;
    auto header = rest.removeFromTop (std::min (inner.getHeight(), row));
    rest.removeFromTop (std::min (rest.getHeight(), pad));
    const auto body = rest;

    const auto iconIn = [icon] (juce::Rectangle<int> cell) { return juce::Rectangle<int> (icon, icon).withCentre (cell.getCentre()); };

    header.removeFromLeft (pad);
    // Without the toggle the same space is still taken, so the slot buttons keep their position;
    // the amount knob below is treated the same way.
    if (bypassToggle != nullptr)
        bypassToggle->setBounds (iconIn (header.removeFromLeft (icon)));
    else
        header.removeFromLeft (icon);
    header.removeFromLeft (pad);

    if (amountKnob != nullptr)
        amountKnob->setBounds (header.removeFromRight (row));
    else
        header.removeFromRight (row);
    holdToggle.setBounds (iconIn (header.removeFromRight (row)));

    // Both banks start from the same rectangle, so slot 12 lies exactly where slot 0 does and one
    // of them is hidden.
    std::array<juce::Rectangle<int>, 2> banks { header, header };
    const auto shownBank = upperBank.load() ? 1 : 0;

    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto bank = std::min<int> (1, static_cast<int> (i) / slotsPerBank);
        auto& area = banks[static_cast<size_t> (bank)];
        auto& button = *slotButtons[i];

        // Slots that do not fit a full cell are hidden instead of squeezed: at scale 1, 100 pixels
        // hold three cells of 32.
        if (area.getWidth() < row)
        {
            button.setVisible (false);
            indicators[i]->setVisible (false);
            continue;
        }

        const auto cell = area.removeFromLeft (row);
        button.setBounds (cell);
        button.setVisible (bank == shownBank);
        indicators[i]->setBounds (juce::Rectangle<int> (2 * pad, 2 * pad).withCentre (cell.getCentre()));
        updateIndicator (static_cast<int> (i), slots[i]->getModulatorDSP()->getKind(), slots[i]->getOnToggle().getToggleState());
    }

    // The bank switch follows the last button of the lower bank and takes what width is left
    // there.
    const auto bankCell = banks[0].removeFromLeft (std::min (banks[0].getWidth(), row));
    bankToggle.setBounds (iconIn (bankCell));

    const auto shown = isShown();
    highlight.setVisible (shown);

    for (auto& slot : slots)
    {
        // Every slot gets its bounds before one is shown, since becoming visible can make its
        // panels and lay them out.
        slot->setBounds (juce::Rectangle<int> (pad, body.getY(), inner.getWidth(), body.getHeight()));
        slot->setVisible (false);
    }

    if (shown && currentSlot != nullptr)
        currentSlot->setVisible (true);
    else if (! shown && ! collapsible && ! slots.empty())
        slots[static_cast<size_t> (shownBank * slotsPerBank < static_cast<int> (slots.size()) ? shownBank * slotsPerBank : 0)]->setVisible (true);

    repaint();
}
} // namespace velqo::gui::components
