/*
 * Runs one modulation slot: it owns a modulator of each selectable kind, advances the selected one
 * per block and hands out its value, live or held. State changes arrive through attachments on the
 * message thread and reach the audio side as atomics or through exchanges, for the routing matrix
 * and the held values. Held values and routes are also kept as text in the state, so a change
 * there comes back through the same callbacks. The amount is mirrored between the state and a host
 * parameter, and a comparison on each side stops the echo. createModulatorDSPs() builds the slots
 * of a board in id order.
 */
#include "dsp/modulation/slot/ModulatorDSP.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/StoredNumber.h"
#include "dsp/modulation/camera/Camera.h"
#include "dsp/modulation/followers/AmpFollower.h"
#include "dsp/modulation/followers/PitchFollower.h"
#include "dsp/modulation/followers/SpectralFeatures.h"
#include "dsp/modulation/followers/ZeroCrossing.h"
#include "dsp/modulation/generators/CustomLFO.h"
#include "dsp/modulation/generators/LFO.h"
#include "dsp/modulation/generators/Random.h"
#include "dsp/modulation/macros/Macro.h"
#include "dsp/modulation/macros/Macro2D.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace velqo::dsp::modulation
{
namespace
{
    // Indices into heldReaders. Pulling changes a reader, so the audio thread and the editor each
    // have their own and never share one.
    constexpr size_t audioReader = 0;
    constexpr size_t editorReader = 1;

    // Before the first held text arrives, a held read gives 0.
    const HeldOutputs startHeldOutputs { 0.0f, 0.0f, 0.0f };

    juce::ValueTree childOf (const juce::ValueTree& tree, const juce::Identifier& type)
    {
        return velqo::utilities::getChild (tree, type);
    }

    juce::Value propertyValue (const juce::ValueTree& tree, const juce::Identifier& key, juce::UndoManager* undoManager)
    {
        return velqo::utilities::getPropertyAsValue (tree, key, undoManager);
    }

    /** The slot's amount element; a free-standing default when the element
        lacks one, so that the amount still works (it is only not saved). */
    juce::ValueTree amountElementOf (const juce::ValueTree& modulatorTree)
    {
        if (auto element = childOf (modulatorTree, velqo::amount); element.isValid())
            return element;

        return velqo::utilities::createUnitRangedValueNode (velqo::amount, 1.0f);
    }

    bool readBoardHold (const juce::ValueTree& modulatorTree)
    {
        // The board's hold setting sits beside the slots, on the parent of the modulator element.
        // A missing element or a value that is not a number counts as not holding.
        const auto element = childOf (modulatorTree.getParent(), velqo::holdModulation);
        const auto stored = readStoredNumber (element.getProperty (velqo::value));
        return stored.has_value() && *stored != 0.0;
    }

    /** A callback's body, kept from letting anything escape into the message
        loop; whatever failed is simply not taken. */
    template <typename Function>
    void guarded (Function&& function) noexcept
    {
        try
        {
            function();
        }
        catch (const std::exception& error)
        {
            juce::ignoreUnused (error);
            DBG ("Modulation slot: " << error.what() << " ignored");
        }
        catch (...)
        {
            DBG ("Modulation slot: unknown error ignored");
        }
    }
} // namespace

//==============================================================================
ModulatorDSP::HeldValuesReader::HeldValuesReader()
    : outputsExchange (startHeldOutputs), outputs (startHeldOutputs), preRangeExchange (HeldPreRange {})
{
}

//==============================================================================
ModulatorDSP::ModulatorDSP (juce::ValueTree& modulatorTree,
                            juce::ValueTree& globalSettingsTree,
                            const juce::String& amountParameterId,
                            const ModulationTargets& modulationTargets,
                            juce::UndoManager& undoManager)
    : numParameters (static_cast<std::size_t> (modulationTargets.size())),
      targets (modulationTargets),
      kindAttachment (childOf (modulatorTree, velqo::kind), nullptr),
      followerSourceAttachment (childOf (modulatorTree, velqo::followerSource), nullptr),
      onAttachment (childOf (modulatorTree, velqo::on)),
      holdAttachment (childOf (modulatorTree, velqo::holdModulator)),
      sampledOutputsAttachment (propertyValue (modulatorTree, velqo::sampledOutputs, &undoManager)),
      sampledPreRangeAttachment (propertyValue (modulatorTree, velqo::sampledOutputsPreOutputRange, &undoManager)),
      routesAttachment (propertyValue (modulatorTree, velqo::parameters, &undoManager)),
      routing (numParameters),
      routingExchange (routing),
      hostAmountParameter (modulationTargets.getParameter (amountParameterId)),
      amountParameter (amountElementOf (modulatorTree), &undoManager)
{
    // The atomics take the stored settings before any callback is set, so the slot starts in the
    // saved state without waiting for a change.
    kind.exchange (kindAttachment.getValue());
    followerSource.exchange (followerSourceAttachment.getValue());
    on.exchange (onAttachment.getValue());
    holdModulator.exchange (holdAttachment.getValue());
    holdModulation.exchange (readBoardHold (modulatorTree));

    // The amount id may be unlisted or belong to a null target. The slot then works from its own
    // amount element alone.
    if (hostAmountParameter != nullptr)
        hostAmountAttachment.emplace (hostAmountParameter->getValueObject());

    // All modulators are built up front and stay alive as long as the slot. Changing the kind
    // therefore only changes an atomic, and the audio thread never has to allocate or free a
    // modulator.
    lfo = std::make_shared<LFO> (modulatorTree);
    customLFO = std::make_shared<CustomLFO> (modulatorTree);
    random = std::make_shared<Random> (modulatorTree);
    macro = std::make_shared<Macro> (modulatorTree);
    camera = std::make_shared<Camera> (modulatorTree, globalSettingsTree);
    ampFollower = std::make_shared<AmpFollower> (modulatorTree);
    pitchFollower = std::make_shared<PitchFollower> (modulatorTree);
    spectralBrightness = std::make_shared<SpectralBrightness> (modulatorTree);
    spectralCentroid = std::make_shared<SpectralCentroid> (modulatorTree);
    spectralFlatness = std::make_shared<SpectralFlatness> (modulatorTree);
    spectralFlux = std::make_shared<SpectralFlux> (modulatorTree);
    spectralIrregularity = std::make_shared<SpectralIrregularity> (modulatorTree);
    spectralKurtosis = std::make_shared<SpectralKurtosis> (modulatorTree);
    spectralRolloff = std::make_shared<SpectralRolloff> (modulatorTree);
    spectralSkewness = std::make_shared<SpectralSkewness> (modulatorTree);
    spectralSpread = std::make_shared<SpectralSpread> (modulatorTree);
    zeroCrossing = std::make_shared<ZeroCrossing> (modulatorTree);
    macro2D = std::make_shared<Macro2D> (modulatorTree);

    // The order must follow the values of Kind, because getSelectedModulator() uses the kind as an
    // index into this table. A new kind needs its entry here at the same position, and a case in
    // getModulator().
    modulatorOfKind = { lfo.get(), customLFO.get(), random.get(), macro.get(), camera.get(),
                        ampFollower.get(), pitchFollower.get(), spectralBrightness.get(), spectralCentroid.get(),
                        spectralFlatness.get(), spectralFlux.get(), zeroCrossing.get(), macro2D.get() };

    // The enumeration attachments never deliver a value that selects no member.
    kindAttachment.callback = [this] (Kind newKind) { kind.exchange (newKind); };
    followerSourceAttachment.callback = [this] (FollowerSource source) { followerSource.exchange (source); };
    // The bodies that parse text, write the state or reset a modulator run inside guarded(), while
    // the two above only exchange an atomic.
    onAttachment.callback = [this] (bool shouldBeOn) { guarded ([&] { onChanged (shouldBeOn); }); };
    holdAttachment.callback = [this] (bool hold) { guarded ([&] { setHold (hold, false); }); };
    sampledOutputsAttachment.callback = [this] (const juce::var& text) { guarded ([&] { heldOutputsTextChanged (text); }); };
    sampledPreRangeAttachment.callback = [this] (const juce::var& text) { guarded ([&] { heldPreRangeTextChanged (text); }); };
    routesAttachment.callback = [this] (const juce::var& text) { guarded ([&] { routesTextChanged (text); }); };

    if (hostAmountAttachment.has_value())
        hostAmountAttachment->callback = [this] (const juce::var& stored) { guarded ([&] { hostAmountChanged (stored); }); };

    amountParameter.onValueChange = [this] (float) { guarded ([&] { internalAmountChanged(); }); };
}

ModulatorDSP::~ModulatorDSP() = default;

//==============================================================================
std::shared_ptr<IModulate> ModulatorDSP::getModulator (Kind kindToGet) const
{
    // Hands out shared ownership, so a caller can keep the modulator beyond the slot's life. The
    // audio path uses getSelectedModulator() instead, which touches no reference count.
    switch (kindToGet)
    {
        case Kind::LFO: return lfo;
        case Kind::CustomLFO: return customLFO;
        case Kind::Random: return random;
        case Kind::Macro: return macro;
        case Kind::Camera: return camera;
        case Kind::AmpFollower: return ampFollower;
        case Kind::PitchFollower: return pitchFollower;
        case Kind::SpectralBrightness: return spectralBrightness;
        case Kind::SpectralCentroid: return spectralCentroid;
        case Kind::SpectralFlatness: return spectralFlatness;
        case Kind::SpectralFlux: return spectralFlux;
        case Kind::ZeroCrossing: return zeroCrossing;
        case Kind::Macro2D: return macro2D;
    }

    return {};
}

std::shared_ptr<IModulate> ModulatorDSP::getCurrentModulator() const
{
    return getModulator (kind.load());
}

IModulate* ModulatorDSP::getSelectedModulator() const noexcept
{
    // A kind beyond the table gives null, and every caller has a fallback for that.
    const auto index = static_cast<size_t> (kind.load());
    return index < modulatorOfKind.size() ? modulatorOfKind[index] : nullptr;
}

//==============================================================================
void ModulatorDSP::process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame)
{
    // A slot that is off does not advance its modulator.
    if (! on.load())
        return;

    if (auto* modulator = getSelectedModulator())
    {
        const auto frameCopy = frame;
        modulator->process (transport, frameCopy);
    }
}

float ModulatorDSP::readValue (HeldValuesReader& reader, int output, bool mapToUnipolar) noexcept
{
    // Checked before the hold branch, so that the cast to an unsigned index below never sees a
    // negative number.
    if (output < 0 || output >= IModulate::maxRoutableOutputs)
        return 0.0f;

    if (isHolding())
    {
        // The reader keeps its own copy in reader.outputs, so later reads during the same hold
        // still have the values when no new ones have been pushed.
        reader.outputsExchange.tryPull (reader.outputs);

        // Held values are returned as they are: setHold() sampled them with the amount already
        // applied and mapped to unipolar, so applying either again would change them. An output
        // the held list does not cover falls through to the live value.
        if (static_cast<size_t> (output) < reader.outputs.size())
            return reader.outputs[static_cast<size_t> (output)];
    }

    const auto* modulator = getSelectedModulator();

    if (modulator == nullptr)
        return 0.0f;

    // The amount scales the mapped output: a skewed amount of 0.5 and an output of 0.8 give 0.4.
    return modulator->getSkewedAmount() * modulator->getOutput (output, mapToUnipolar);
}

float ModulatorDSP::readValuePreOutputRange (HeldValuesReader& reader, bool mapToUnipolar) noexcept
{
    if (isHolding())
    {
        reader.preRangeExchange.tryPull (reader.preRange);

        // The pre-range list starts empty, so until a held value arrives the live one is used,
        // unlike the held outputs, which start at 0.
        if (! reader.preRange.empty())
            return reader.preRange.front();
    }

    const auto* modulator = getSelectedModulator();

    if (modulator == nullptr)
        return 0.0f;

    // The amount is left out here, so this value shows the modulator before the slot scales it.
    return modulator->getOutput (IModulate::preOutputRangeOutput, mapToUnipolar);
}

float ModulatorDSP::getValue (int output, bool mapToUnipolar) noexcept
{
    return readValue (heldReaders[audioReader], output, mapToUnipolar);
}

float ModulatorDSP::getValuePreOutputRange (bool mapToUnipolar) noexcept
{
    return readValuePreOutputRange (heldReaders[audioReader], mapToUnipolar);
}

float ModulatorDSP::getDisplayValue (int output, bool mapToUnipolar) noexcept
{
    return readValue (heldReaders[editorReader], output, mapToUnipolar);
}

float ModulatorDSP::getDisplayValuePreOutputRange (bool mapToUnipolar) noexcept
{
    return readValuePreOutputRange (heldReaders[editorReader], mapToUnipolar);
}

int ModulatorDSP::getNumOutputs() const noexcept
{
    const auto* modulator = getSelectedModulator();
    // Limited to the routable outputs, so a loop up to this count stays within the range that
    // readValue() accepts.
    return modulator != nullptr ? juce::jlimit (0, IModulate::maxRoutableOutputs, modulator->getNumOutputs()) : 0;
}

std::pair<float, float> ModulatorDSP::getOutputRange() const
{
    const auto* modulator = getSelectedModulator();
    return modulator != nullptr ? modulator->getOutputRange() : std::pair<float, float> { 0.0f, 1.0f };
}

void ModulatorDSP::reset()
{
    if (auto* modulator = getSelectedModulator())
        modulator->reset();
}

//==============================================================================
void ModulatorDSP::setHold (bool hold, bool boardWide)
{
    // Two flags can hold the slot, its own and the board's, so the result depends on the one that
    // is not being changed. Releasing the slot while the board still holds gives false || true,
    // and the slot stays held.
    const auto heldAfter = hold || (boardWide ? holdModulator.load() : holdModulation.load());

    // Sampled through the editor's reader: this runs on the message thread.
    HeldOutputs sampled;
    // If the slot is already held, these reads return the held values, so a second hold does not
    // replace them with live ones.
    for (int output = 0; output < getNumOutputs(); ++output)
        sampled.push_back (getDisplayValue (output, true));

    const auto texts = heldTextsAfterHold (sampledOutputsAttachment.getValue(), sampledPreRangeAttachment.getValue(),
                                           heldAfter, sampled, getDisplayValuePreOutputRange (true));

    // Without texts nothing changes at all: neither the stored values nor the hold flag.
    if (! texts.has_value())
        return;

    // Writing the texts notifies their attachments, whose callbacks parse them and push the values
    // to both readers. These two writes go through the undo manager given to the attachments.
    sampledOutputsAttachment.getWatchedValue().setValue (texts->first);
    sampledPreRangeAttachment.getWatchedValue().setValue (texts->second);

    // Last, so that the values sampled above were live ones.
    (boardWide ? holdModulation : holdModulator).exchange (hold);
}

//==============================================================================
void ModulatorDSP::setRoute (const juce::String& parameterId, bool enabled, float depth, int output)
{
    const auto row = targets.indexOf (parameterId);

    // An unknown id has row -1. A depth that is infinite or not a number is refused before it can
    // reach the matrix or the saved text.
    if (row < 0 || output < 0 || output >= IModulate::maxRoutableOutputs || ! std::isfinite (depth))
        return;

    // The matrix is changed and pushed first, so the new route does not depend on the text's
    // callback.
    routing.at (static_cast<size_t> (row), static_cast<size_t> (output)) = { enabled, depth };
    routingExchange.push (routing);

    // The text is what gets saved. Writing it leads to routesTextChanged(), which rebuilds the
    // matrix from the whole text, so both must describe the same route.
    if (const auto text = setRouteInText (routesAttachment.getValue(), static_cast<size_t> (row), enabled, depth, output))
        routesAttachment.getWatchedValue().setValue (*text);
}

RoutingMatrix::Cell ModulatorDSP::getRoute (const juce::String& parameterId, int output) const
{
    const auto row = targets.indexOf (parameterId);

    // An unknown id or an output outside the matrix reads as a default cell, the same as a route
    // that was never set.
    if (row < 0 || output < 0 || ! routing.contains (static_cast<size_t> (row), static_cast<size_t> (output)))
        return {};

    return routing.at (static_cast<size_t> (row), static_cast<size_t> (output));
}

void ModulatorDSP::pullRouting (RoutingMatrix& destination) noexcept
{
    // A matrix of other dimensions would make the copy allocate.
    if (destination.getNumRows() != numParameters)
        return;

    routingExchange.tryPull (destination);
}

void ModulatorDSP::attachMacro (velqo::utilities::NormalisedAudioParameter& parameter)
{
    macro->attachToNAP (parameter);
}

//==============================================================================
void ModulatorDSP::onChanged (bool shouldBeOn)
{
    // Only a change from off to on restarts the modulator; a repeated "on" leaves it running. The
    // reset comes before the flag is set, while process() still skips the slot, so the first block
    // starts from the reset state.
    if (shouldBeOn && ! on.load())
        reset();

    on.exchange (shouldBeOn);
}

void ModulatorDSP::routesTextChanged (const juce::var& text)
{
    // Text that is not JSON at all is not taken: the routes stay as they were.
    if (auto routes = routesFromText (text, numParameters))
    {
        // Replaces the whole matrix and not single cells. Parsing with numParameters keeps the row
        // count that pullRouting() requires of its destination.
        routing = *routes;
        routingExchange.push (routing);
    }
}

void ModulatorDSP::heldOutputsTextChanged (const juce::var& text)
{
    // Each reader has its own exchange and needs its own push; with one shared exchange, the first
    // to pull would take the values from the other. Text that cannot be read leaves the held
    // values as they were.
    if (const auto held = heldOutputsFromText (text))
        for (auto& reader : heldReaders)
            reader.outputsExchange.push (*held);
}

void ModulatorDSP::heldPreRangeTextChanged (const juce::var& text)
{
    if (const auto held = heldPreRangeFromText (text))
        for (auto& reader : heldReaders)
            reader.preRangeExchange.push (*held);
}

void ModulatorDSP::hostAmountChanged (const juce::var& storedValue)
{
    const auto stored = readStoredNumber (storedValue);

    if (! stored.has_value())
        return;

    // The value is limited before the comparison below, so a host value of 1.2 counts as 1 and
    // causes no write when the element already holds 1.
    const auto newAmount = juce::jlimit (0.0f, 1.0f, static_cast<float> (*stored));
    auto element = amountParameter.getElement();
    // Compared as float because the state keeps a double: a float widened to double and cast back
    // is unchanged. When internalAmountChanged() has just sent this value to the host, the two are
    // equal and the round trip ends here.
    const auto current = readStoredNumber (element.getProperty (velqo::value));

    // Automation is not an edit of the user's: it stays out of the undo history.
    if (! current.has_value() || static_cast<float> (*current) != newAmount)
        element.setProperty (velqo::value, static_cast<double> (newAmount), nullptr);
}

void ModulatorDSP::syncAmountFromHostParameter()
{
    // Reads the host parameter directly instead of waiting for its attachment, then takes the same
    // path as a change from the host. It does nothing for a slot without a host parameter.
    if (hostAmountParameter != nullptr)
        guarded ([&] { hostAmountChanged (static_cast<double> (hostAmountParameter->getValue())); });
}

void ModulatorDSP::internalAmountChanged()
{
    if (! hostAmountAttachment.has_value())
        return;

    const auto newAmount = amountParameter.getCurrentValue();
    // The counterpart of the check in hostAmountChanged(): a value that came from the host is
    // already there, so it is not sent back.
    const auto current = readStoredNumber (hostAmountAttachment->getValue());

    if (! current.has_value() || static_cast<float> (*current) != newAmount)
        hostAmountAttachment->getWatchedValue().setValue (static_cast<double> (newAmount));
}

//==============================================================================
std::vector<std::shared_ptr<ModulatorDSP>> createModulatorDSPs (const ModulationTargets& targets,
                                                                juce::ValueTree board,
                                                                juce::ValueTree globalSettings,
                                                                const juce::StringArray& amountParameterIds,
                                                                juce::UndoManager& undoManager)
{
    std::vector<std::shared_ptr<ModulatorDSP>> slots;

    // Walks the ids and not the children, so the slots come out in id order: children with the ids
    // 2, 0, 1 give slots 0, 1, 2. Ids are looked up only below the number of children.
    for (int slotId = 0; slotId < board.getNumChildren(); ++slotId)
    {
        // With duplicate ids the first child wins. A child whose id is missing or not a number
        // never matches.
        auto found = std::find_if (board.begin(), board.end(), [slotId] (const juce::ValueTree& child) {
            const auto storedId = readStoredNumber (child.getProperty (velqo::id));
            return storedId.has_value() && *storedId == static_cast<double> (slotId);
        });

        // A missing id leaves no gap in the result, so a position in the returned vector equals
        // the slot id only when every id before it gave a slot.
        if (found == board.end())
            continue;

        // A named copy, because the slot's constructor takes a non-const reference. Copies of a
        // ValueTree refer to the same node, so the slot still follows the board's own element.
        auto child = *found;

        if (! child.hasType (velqo::modulator))
            continue;

        // Chosen by slot id and not by position in the result, so a skipped slot does not shift
        // the amount parameters of those after it.
        const auto amountId = slotId < amountParameterIds.size() ? amountParameterIds[slotId] : juce::String();
        slots.push_back (std::make_shared<ModulatorDSP> (child, globalSettings, amountId, targets, undoManager));
    }

    return slots;
}
} // namespace velqo::dsp::modulation
