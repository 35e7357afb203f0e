/*
 * Turns stored parameter values and modulator outputs into the values that signal code reads. The
 * constructor resolves ids to parameters, creates the slots and sizes the buffers, so the
 * per-block pass has nothing to allocate. Each pass runs the modulators first, then either sums
 * the enabled routes into each parameter or, when modulation is bypassed, writes the plain values.
 * One index ties this together: a parameter's position in the id list is also its place in
 * `values` and its row in every routing matrix.
 */
#include "core/processor/ParameterManager.h"

#include "core/parameters/AudioParameterValueTree.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"

#include <cmath>

namespace velqo::utilities
{
namespace
{
    using dsp::modulation::AnalysisFrame;
    using dsp::modulation::ModulatorDSP;

    /** Binds the parameter's handle to the `value` of its element in the state
        that holds it, or to a free-standing value when there is no element. */
    void bindToElement (NormalisedAudioParameter& parameter, juce::AudioProcessorValueTreeState& holder, const juce::String& parameterId)
    {
        auto element = holder.state.getChildWithProperty (velqo::id, parameterId);

        if (element.isValid())
            parameter.bindValueObject (element.getPropertyAsValue (velqo::value, holder.undoManager));
        else
            parameter.bindValueObject (juce::Value());
    }
} // namespace

ParameterManager::ParameterManager (VELQOAudioProcessorBase& owner,
                                    juce::StringArray parameterIds,
                                    const juce::StringArray& macroParameterIds,
                                    const juce::StringArray& amountParameterIds,
                                    std::optional<juce::String> bypassModulationId,
                                    std::optional<juce::String> globalModulationAmountId,
                                    std::optional<juce::Identifier> holdModulationKey)
    : processor (owner),
      undoManager (&owner.getUndoManager()),
      parameterTree (&owner.getAudioParameterValueTree()),
      values (static_cast<size_t> (parameterIds.size()))
{
    for (const auto& parameterId : parameterIds)
    {
        auto& holder = parameterTree->getStateForParameter (parameterId);
        auto* parameter = dynamic_cast<NormalisedAudioParameter*> (holder.getParameter (parameterId));
        jassert (parameter != nullptr); // every managed parameter must be a normalised one

        if (parameter != nullptr)
            bindToElement (*parameter, holder, parameterId);

        // A null parameter is added too, so that later ids keep the index they share with `values`
        // and the routing rows; the per-block loops skip it.
        targets.add (parameterId, parameter);
    }

    auto liveParameters = parameterTree->getState();
    const auto board = liveParameters.getChildWithName (velqo::modulationBoard);

    slots = dsp::modulation::createModulatorDSPs (targets, board, processor.getStateTree().getChildWithName (velqo::globalSettings),
                                                  amountParameterIds, *undoManager);

    // One matrix per slot, each with a row for every managed parameter; slotReadings gets the same
    // length, as applyModulation indexes both by slot.
    routing.assign (slots.size(), dsp::modulation::RoutingMatrix (static_cast<size_t> (targets.size())));
    slotReadings.resize (slots.size());

    if (bypassModulationId.has_value())
        bypassModulation = targets.getParameter (*bypassModulationId);

    if (globalModulationAmountId.has_value())
        globalModulationAmount = targets.getParameter (*globalModulationAmountId);

    if (holdModulationKey.has_value())
    {
        // Without a board the tree is invalid and yields an invalid child, so no hold attachment
        // is made.
        if (const auto holdElement = board.getChildWithName (*holdModulationKey); holdElement.isValid())
        {
            holdAttachment.emplace (holdElement);
            holdAttachment->callback = [this] (bool shouldHold) { setHoldModulation (shouldHold); };
        }
    }

    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        // Macros pair with slots by position: with 8 macro ids and 24 slots, slots 0 to 7 get one
        // and the loop ends at 8.
        if (static_cast<int> (slot) >= macroParameterIds.size())
            break;

        if (auto* macroParameter = targets.getParameter (macroParameterIds[static_cast<int> (slot)]))
            slots[slot]->attachMacro (*macroParameter);
    }

    // Fills `values` at once, so a reader that comes before the first block already gets real
    // parameter values.
    updateModulation();
}

ParameterManager::~ParameterManager() = default;

//==============================================================================
void ParameterManager::updateModulation() noexcept
{
    // Slots that are on run even under bypass, so they keep following the transport and their
    // sources, and lifting the bypass picks up their current state instead of an old one.
    processModulators();

    // NaN counts as "not 0", as for the processor's own bypass.
    if (bypassModulation != nullptr && bypassModulation->getCurrentValue() == 0.0f)
        applyModulation();
    else
        clearModulation();
}

void ParameterManager::processModulators() noexcept
{
    auto& transport = processor.getTransportState();

    for (auto& slot : slots)
    {
        if (! slot->isOn())
            continue;

        if (ModulatorDSP::runsWithoutAnalysis (slot->getKind()))
        {
            // These kinds need no audio, so the selected modulator gets an empty frame and the
            // slot's source level is left untouched.
            if (auto* modulator = slot->getSelectedModulator())
                modulator->process (transport, AnalysisFrame {});

            continue;
        }

        // The follower source picks both the analysis frame and the level, so the two describe the
        // same signal.
        const auto source = static_cast<int> (slot->getFollowerSource());
        slot->process (transport, AnalysisFrame (processor.getAnalysisFrame (source), true));
        slot->setSourceLevel (processor.getSignalLevel (source));
    }
}

void ParameterManager::applyModulation() noexcept
{
    const auto globalAmount = globalModulationAmount != nullptr ? globalModulationAmount->getCurrentValue() : 1.0f;

    // Each slot is read once per block: its routes (wait-free; a slot with no
    // new routes keeps the last ones) and its outputs.
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        auto& modulator = *slots[slot];
        auto& reading = slotReadings[slot];

        // Pulled even when the slot is off, so its route copy is up to date in the block where it
        // is switched on.
        modulator.pullRouting (routing[slot]);
        reading.active = modulator.isOn();
        // Zero outputs keep an off slot out of the sums below, so old entries in `outputs` are not
        // read.
        reading.numOutputs = reading.active ? modulator.getNumOutputs() : 0;

        for (int output = 0; output < reading.numOutputs; ++output)
            reading.outputs[static_cast<size_t> (output)] = modulator.getValue (output, true);
    }

    for (int index = 0; index < targets.size(); ++index)
    {
        auto* parameter = targets.getParameter (index);

        if (parameter == nullptr)
            continue;

        const auto row = static_cast<size_t> (index);
        auto sum = 0.0f;
        auto reached = false;

        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            const auto& reading = slotReadings[slot];

            for (int output = 0; output < reading.numOutputs; ++output)
            {
                const auto& cell = routing[slot].at (row, static_cast<size_t> (output));

                if (cell.on)
                {
                    sum += reading.outputs[static_cast<size_t> (output)] * cell.depth;
                    reached = true;
                }
            }
        }

        sum *= globalAmount;

        // A modulator gone wrong must not drive a parameter to NaN.
        if (! std::isfinite (sum))
            sum = 0.0f;

        const auto& range = parameter->getValueRangeRef();
        // Modulation is added on the 0..1 scale, before the range conversion. On a linear range of
        // 0 to 100 with interval 1, a value of 0.5, an output of 0.8 at depth 0.5 and a global
        // amount of 0.5 give 0.5 + 0.2 = 0.7, stored as 70.
        const auto modulatedNormalised = juce::jlimit (0.0f, 1.0f, parameter->getCurrentValue() + sum);
        values[row].store (range.snapToLegalValue (range.convertFrom0To1 (modulatedNormalised)), std::memory_order_relaxed);

        // The offset is stored before clamping: a value of 0.9 with a sum of 0.4 is limited to 1
        // but still reports 0.4. A parameter counts as modulated when an enabled route reaches it,
        // even if the sum happens to be 0.
        parameter->setModulationOffset (reached ? sum : 0.0f);
        parameter->setModulated (reached);
    }
}

void ParameterManager::clearModulation() noexcept
{
    for (int index = 0; index < targets.size(); ++index)
    {
        auto* parameter = targets.getParameter (index);

        if (parameter == nullptr)
            continue;

        parameter->setModulated (false);
        parameter->setModulationOffset (0.0f);
        values[static_cast<size_t> (index)].store (parameter->getValueRangeRef().convertFrom0To1 (parameter->getCurrentValue()),
                                                   std::memory_order_relaxed);
    }
}

//==============================================================================
void ParameterManager::syncModulationAmounts()
{
    for (const auto& slot : slots)
        slot->syncAmountFromHostParameter();
}

void ParameterManager::setHoldModulation (bool shouldHold)
{
    for (auto& slot : slots)
        if (slot->isOn())
            slot->setHold (shouldHold, true);
}

//==============================================================================
float ParameterManager::getFloat (int index) const noexcept
{
    // Checked so that the -1 which getParameterIndex returns for an unknown id reads as 0 instead
    // of reaching outside the vector.
    if (index < 0 || index >= static_cast<int> (values.size()))
        return 0.0f;

    return values[static_cast<size_t> (index)].load (std::memory_order_relaxed);
}

bool ParameterManager::getBool (int index) const noexcept
{
    return getFloat (index) >= 0.5f;
}

int ParameterManager::getInt (int index) const noexcept
{
    // Rounding rather than truncating keeps a stored 2.9999 at 3 when the conversion from 0..1
    // falls slightly short.
    return juce::roundToInt (getFloat (index));
}

NormalisedAudioParameter* ParameterManager::getParameter (int index) const noexcept
{
    return targets.getParameter (index);
}

NormalisedAudioParameter* ParameterManager::getParameter (const juce::String& parameterId) const noexcept
{
    return targets.getParameter (parameterId);
}

std::shared_ptr<dsp::modulation::ModulatorDSP> ParameterManager::getModulator (int slot) const
{
    if (slot < 0 || slot >= getNumSlots())
        return {};

    return slots[static_cast<size_t> (slot)];
}

bool ParameterManager::canUndo() const
{
    return undoManager->canUndo();
}

bool ParameterManager::canRedo() const
{
    return undoManager->canRedo();
}
} // namespace velqo::utilities
