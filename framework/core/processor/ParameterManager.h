#pragma once

#include "core/parameters/BoolAttachment.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "dsp/modulation/slot/ModulationTargets.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "dsp/modulation/slot/RoutingMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace velqo
{
class VELQOAudioProcessorBase;
}

namespace velqo::gui
{
class SelectionMaskOwner;
}

namespace velqo::utilities
{
class AudioParameterValueTree;

/** The processor's managed parameters and its modulation: one per processor.

    It knows the product's parameters by id and index, binds each to its
    element of the parameter state, owns the modulation slots (one per
    `modulator` element of the live board: 8, or 24 in Umbrax, none in a
    product without modulation), keeps the audio thread's copy of every
    slot's routes, and once per block turns the parameters' values plus the
    active routes into the modulated values that the product's signal code
    reads (updateModulation).

    The per-block pass allocates, locks and waits for nothing: routes arrive
    through each slot's wait-free exchange. The modulated values and each
    parameter's modulation fields are atomics, so the editor may read them
    while the audio thread writes them. */
class ParameterManager
{
public:
    /** Builds the manager for a processor whose parameter container and state
        manager exist (the live parameters already hold the board).
        `parameterIds` are the managed ids in index order; the macro and
        amount ids give, by position, each slot's macro and amount parameter;
        the bypass and global-amount ids must be among the managed ids to
        count. Ends with one updateModulation.
        @throws std::out_of_range for a managed id the layout never registered.
        [message thread] */
    ParameterManager (VELQOAudioProcessorBase& processor,
                      juce::StringArray parameterIds,
                      const juce::StringArray& macroParameterIds,
                      const juce::StringArray& amountParameterIds,
                      std::optional<juce::String> bypassModulationId,
                      std::optional<juce::String> globalModulationAmountId,
                      std::optional<juce::Identifier> holdModulationKey);

    ~ParameterManager();

    ParameterManager (const ParameterManager&) = delete;
    ParameterManager& operator= (const ParameterManager&) = delete;

    //==============================================================================
    /** Runs the slots that are on, then sets every parameter's modulated value:
        with "Bypass Modulation" exactly 0, its normalised value plus the global
        amount times the sum over enabled routes of slot value x depth, clamped
        to 0..1 and snapped, in range units; otherwise (bypassed, or no bypass
        parameter) its plain value with no modulation.
        Called from the product's per-block hook and from its preparation.
        Allocation-, lock- and wait-free. [audio thread] */
    void updateModulation() noexcept;

    /** Tells every slot that is on that the board's hold switch changed; slots
        that are off keep their previous board hold. [message thread] */
    void setHoldModulation (bool shouldHold);

    /** Brings every slot's amount element to its host amount parameter, for a
        save that must not wait for the asynchronous update. [message thread] */
    void syncModulationAmounts();

    //==============================================================================
    // Readers of the modulated values. [any thread]

    /** The modulated value in range units; 0 for an index outside the list. */
    float getFloat (int index) const noexcept;
    /** getFloat >= 0.5. */
    bool getBool (int index) const noexcept;
    /** getFloat rounded to the nearest integer. */
    int getInt (int index) const noexcept;

    //==============================================================================
    /** The managed parameter at an index; null outside the list. [any thread] */
    NormalisedAudioParameter* getParameter (int index) const noexcept;
    /** The managed parameter with an id (case-sensitive); null for an unknown id. [any thread] */
    NormalisedAudioParameter* getParameter (const juce::String& id) const noexcept;
    /** The index of a managed id, -1 when it is unknown. */
    int getParameterIndex (const juce::String& id) const noexcept { return targets.indexOf (id); }
    const juce::StringArray& getParameterIds() const noexcept { return targets.getIds(); }
    int getNumParameters() const noexcept { return targets.size(); }

    /** A slot; empty outside 0 .. getNumSlots() - 1. [message thread] */
    std::shared_ptr<dsp::modulation::ModulatorDSP> getModulator (int slot) const;
    int getNumSlots() const noexcept { return static_cast<int> (slots.size()); }

    /** "Bypass Modulation", null when the product has none. */
    NormalisedAudioParameter* getBypassModulationParameter() const noexcept { return bypassModulation; }
    /** "Global Modulation Amount", null when the product has none. */
    NormalisedAudioParameter* getGlobalModulationAmountParameter() const noexcept { return globalModulationAmount; }

    //==============================================================================
    // Randomisation. Which parameters take part is kept per id in the
    // `randomisable` child of the host parameter tree. [message thread]

    /** True when the parameter's element under `randomisable` has `on` set;
        false when the element or its `on` is missing. */
    bool isRandomisable (const juce::String& id) const;

    /** Sets `on` of the parameter's element under `randomisable`, undoably;
        an id without an element is left alone (nothing is created). */
    void setRandomisable (const juce::String& id, bool on);

    /** Randomises, by the amount, every parameter that a widget of the open
        framework editor shows and whose flag is on, as one undo step.
        Does nothing while no such editor is open. */
    void randomiseParameters (float amount);

    /** Whether the widget shows a parameter (its "parameter" property) that
        takes part. */
    bool isWidgetRandomised (const juce::Component& widget) const;

    /** The processor's active editor when it is the framework editor (it
        owns the selection mask through which the user picks the parameters
        that take part); null otherwise. */
    gui::SelectionMaskOwner* findFrameworkEditor() const;

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    /** The processor whose parameters the manager routes. */
    VELQOAudioProcessorBase& getProcessor() const noexcept { return processor; }
    bool canUndo() const;
    bool canRedo() const;

    /** The audio thread's copy of a slot's routes, for tests. [audio thread] */
    const dsp::modulation::RoutingMatrix& getAudioRouting (int slot) const noexcept { return routing[static_cast<size_t> (slot)]; }

private:
    /** What applyModulation reads of one slot, once per block. */
    struct SlotReading
    {
        bool active = false;
        int numOutputs = 0;
        std::array<float, dsp::modulation::IModulate::maxRoutableOutputs> outputs {};
    };

    void processModulators() noexcept;
    void applyModulation() noexcept;
    void clearModulation() noexcept;

    juce::ValueTree getRandomisableElement (const juce::String& id) const;

    VELQOAudioProcessorBase& processor;
    juce::UndoManager* undoManager = nullptr;
    AudioParameterValueTree* parameterTree = nullptr;

    dsp::modulation::ModulationTargets targets;
    std::vector<std::atomic<float>> values;

    std::vector<dsp::modulation::RoutingMatrix> routing;
    std::vector<SlotReading> slotReadings;
    std::vector<std::shared_ptr<dsp::modulation::ModulatorDSP>> slots;

    NormalisedAudioParameter* bypassModulation = nullptr;
    NormalisedAudioParameter* globalModulationAmount = nullptr;
    std::optional<BoolAttachment> holdAttachment;

    JUCE_LEAK_DETECTOR (ParameterManager)
};
} // namespace velqo::utilities
