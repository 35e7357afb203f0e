#pragma once

#include "core/parameters/BoolAttachment.h"
#include "core/parameters/EnumConversions.h"
#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "core/transport/TransportState.h"
#include "dsp/curves/LockFreeExchange.h"
#include "dsp/modulation/AnalysisFrame.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/IModulate.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/slot/ModulationTargets.h"
#include "dsp/modulation/slot/RoutingMatrix.h"
#include "dsp/modulation/slot/SlotText.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velqo::dsp::modulation
{
class LFO;
class CustomLFO;
class Random;
class Macro;
class Camera;
class Macro2D;
class AmpFollower;
class PitchFollower;
class SpectralBrightness;
class SpectralCentroid;
class SpectralFlatness;
class SpectralFlux;
class SpectralIrregularity;
class SpectralKurtosis;
class SpectralRolloff;
class SpectralSkewness;
class SpectralSpread;
class ZeroCrossing;

/** The selectable modulator kinds of a slot (ModulatorDSP::Kind), in stored
    order. Declared outside the class so that the class can hold an
    attachment over it. */
enum class ModulatorKind
{
    LFO = 0,
    CustomLFO,
    Random,
    Macro,
    Camera,
    AmpFollower,
    PitchFollower,
    SpectralBrightness,
    SpectralCentroid,
    SpectralFlatness,
    SpectralFlux,
    ZeroCrossing,
    Macro2D
};
} // namespace velqo::dsp::modulation

namespace velqo::utilities
{
template <> struct EnumTraits<dsp::modulation::ModulatorKind>
{
    static constexpr int count = static_cast<int> (dsp::modulation::ModulatorKind::Macro2D) + 1;
};
static_assert (EnumTraits<dsp::modulation::ModulatorKind>::count == dsp::modulation::numModulatorKinds);
} // namespace velqo::utilities

namespace velqo::dsp::modulation
{
/** One modulation slot: one row of the modulation board.

    The slot owns one modulator of every kind for its whole life and runs the
    one its `kind` selects, so switching kinds allocates nothing and a kind
    switched away and back carries on where it was. It publishes the selected
    modulator's outputs scaled by the skewed amount (getValue), keeps its
    routes to parameters both as the JSON text `parameters` of its element
    and as a matrix handed to the audio thread, implements sample-and-hold
    (its own `holdModulator` and the board-wide `holdModulation`) with the
    held values saved as JSON in its element, and keeps its amount setting
    and its amount host parameter equal both ways.

    Settings reach the slot through attachments on the message thread; what
    the audio thread reads are single atomics or values handed over through
    lock-free exchanges, each exchange with exactly one reader: the held
    values have one pair of exchanges for the audio thread (getValue) and one
    for the editor (getDisplayValue). */
class ModulatorDSP
{
public:
    using Kind = ModulatorKind;

    /** The text of each kind in the editor's kind menu, in the order of Kind. */
    static constexpr std::array<const char*, numModulatorKinds> kindNames {
        "LFO", "Custom LFO", "Random", "Macro", "Camera", "Amp Follower", "Pitch Follower",
        "Spectral Brightness", "Spectral Centroid", "Spectral Flatness", "Spectral Flux",
        "Zero Crossing", "Macro 2D"
    };

    /** Whether the parameter manager runs a kind directly, without an analysis
        frame (LFO, Random, Macro, Camera); the others run through process with
        the frame of the follower source. */
    static constexpr bool runsWithoutAnalysis (Kind kind) noexcept
    {
        return kind == Kind::LFO || kind == Kind::Random || kind == Kind::Macro || kind == Kind::Camera;
    }

    /** Builds the slot on its `modulator` element and every modulator on it.
        `amountParameterId` names the slot's amount host parameter among the
        targets; an id that is not listed leaves the amount unbound from the
        host. `globalSettings` goes to the camera source, for `cameraEnabled`.
        The texts of routes and held values are not read here: they take
        effect when they next change (a loaded state reaches the slot so).
        @throws std::runtime_error "Bad enum index" when a stored kind, follower
                source or modulator setting selects no member. [message thread] */
    ModulatorDSP (juce::ValueTree& modulatorTree,
                  juce::ValueTree& globalSettings,
                  const juce::String& amountParameterId,
                  const ModulationTargets& targets,
                  juce::UndoManager& undoManager);

    ~ModulatorDSP();

    ModulatorDSP (const ModulatorDSP&) = delete;
    ModulatorDSP& operator= (const ModulatorDSP&) = delete;

    //==============================================================================
    /** The modulator the kind selects. [message thread] */
    std::shared_ptr<IModulate> getCurrentModulator() const;

    /** The modulator of a kind. [message thread] */
    std::shared_ptr<IModulate> getModulator (Kind kindToGet) const;

    /** As getCurrentModulator, without touching the shared count: valid as long
        as the slot. [any thread] */
    IModulate* getSelectedModulator() const noexcept;

    //==============================================================================
    /** Runs the selected modulator for one block when the slot is on.
        Allocation- and lock-free. [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame);

    /** The slot's contribution per unit of route depth from output `output`
        (0..2): the held value while either hold is on and the output is held,
        otherwise the selected modulator's output (mapped to 0..1 when asked
        and the modulator is unipolar) times its skewed amount. 0 for an output
        outside 0..2 or without a modulator. Does not look at `on`.
        The audio thread's reading (the parameter manager). [audio thread] */
    float getValue (int output, bool mapToUnipolar) noexcept;

    /** The held pre-output-range value while held, else the selected
        modulator's value 4 (mapped when asked); no amount applied.
        The audio thread's reading. [audio thread] */
    float getValuePreOutputRange (bool mapToUnipolar) noexcept;

    /** getValue for the editor's display, through the editor's own copy of
        the held values. [message thread] */
    float getDisplayValue (int output, bool mapToUnipolar) noexcept;

    /** getValuePreOutputRange for the editor's display. [message thread] */
    float getDisplayValuePreOutputRange (bool mapToUnipolar) noexcept;

    /** Outputs of the selected modulator (at most 3); 0 without one. [any thread] */
    int getNumOutputs() const noexcept;

    /** The selected modulator's input range; {0, 1} without one. [message thread] */
    std::pair<float, float> getOutputRange() const;

    /** Resets the selected modulator. Every kind's reset only posts a request
        that its next block carries out, so this is safe while the audio thread
        runs the same modulator. [message thread] */
    void reset();

    //==============================================================================
    /** Starts or ends a sample-and-hold: the slot's own (boardWide false) or
        the board's. Values are sampled when the first of the two holds
        starts and kept while either is on; both off empties the held texts.
        A `sampledOutputs` text that is not a JSON array changes nothing.
        [message thread] */
    void setHold (bool hold, bool boardWide);

    bool isHoldingModulator() const noexcept { return holdModulator.load(); }
    bool isHoldingBoard() const noexcept { return holdModulation.load(); }

    //==============================================================================
    /** Sets one route, hands the routes to the audio thread and saves them in
        the `parameters` text (through the undo manager). An id that is not a
        target, an output outside 0..2 or a depth that is not finite changes
        nothing; a text that is not a JSON array keeps the route in memory only.
        [message thread] */
    void setRoute (const juce::String& parameterId, bool enabled, float depth, int output);

    /** The route as last set or read; {false, 0.5} for an unknown id or output.
        [message thread] */
    RoutingMatrix::Cell getRoute (const juce::String& parameterId, int output) const;

    /** Copies routes published since the last call into the destination,
        which must have the slot's dimensions; leaves it alone otherwise.
        Never waits. The routing exchange's one reader. [audio thread] */
    void pullRouting (RoutingMatrix& destination) noexcept;

    /** Rows of every routing matrix of the slot: the number of targets. */
    std::size_t getNumParameters() const noexcept { return numParameters; }

    //==============================================================================
    bool isOn() const noexcept { return on.load(); }
    Kind getKind() const noexcept { return kind.load(); }
    FollowerSource getFollowerSource() const noexcept { return followerSource.load(); }

    /** The display level of the follower source. [any thread] */
    float getSourceLevel() const noexcept { return sourceLevel.load(); }
    void setSourceLevel (float level) noexcept { sourceLevel.exchange (level); }

    /** Binds the slot's macro to a host parameter. [message thread] */
    void attachMacro (velqo::utilities::NormalisedAudioParameter& parameter);

    /** The slot's amount host parameter; null when its id is not a target. */
    velqo::utilities::NormalisedAudioParameter* getAmountParameter() const noexcept { return hostAmountParameter; }

    /** Brings the slot's amount element to the host amount parameter's present
        value now: the two follow each other asynchronously, and a state saved
        in between would carry them apart. [message thread] */
    void syncAmountFromHostParameter();

private:
    /** What one reader thread keeps of the held values: its own exchanges
        (it is their only reader) and its own copies. */
    struct HeldValuesReader
    {
        HeldValuesReader();

        velqo::utilities::LockFreeExchange<HeldOutputs> outputsExchange;
        HeldOutputs outputs;
        velqo::utilities::LockFreeExchange<HeldPreRange> preRangeExchange;
        HeldPreRange preRange;
    };

    float readValue (HeldValuesReader& reader, int output, bool mapToUnipolar) noexcept;
    float readValuePreOutputRange (HeldValuesReader& reader, bool mapToUnipolar) noexcept;
    bool isHolding() const noexcept { return holdModulator.load() || holdModulation.load(); }

    void onChanged (bool shouldBeOn);
    void routesTextChanged (const juce::var& text);
    void heldOutputsTextChanged (const juce::var& text);
    void heldPreRangeTextChanged (const juce::var& text);
    void hostAmountChanged (const juce::var& storedValue);
    void internalAmountChanged();

    const std::size_t numParameters;
    const ModulationTargets& targets;

    velqo::utilities::EnumClassAttachment<Kind> kindAttachment;
    std::atomic<Kind> kind { Kind::LFO };
    velqo::utilities::EnumClassAttachment<FollowerSource> followerSourceAttachment;
    std::atomic<FollowerSource> followerSource { FollowerSource::Input };
    velqo::utilities::BoolAttachment onAttachment;
    std::atomic<bool> on { false };
    velqo::utilities::BoolAttachment holdAttachment;
    std::atomic<bool> holdModulator { false };
    std::atomic<bool> holdModulation { false };

    velqo::utilities::ValueAttachment sampledOutputsAttachment;
    velqo::utilities::ValueAttachment sampledPreRangeAttachment;
    std::array<HeldValuesReader, 2> heldReaders; // audio thread, editor

    velqo::utilities::ValueAttachment routesAttachment;
    RoutingMatrix routing; // message thread
    velqo::utilities::LockFreeExchange<RoutingMatrix> routingExchange;

    std::atomic<float> sourceLevel { 0.0f };

    velqo::utilities::NormalisedAudioParameter* hostAmountParameter = nullptr;
    std::optional<velqo::utilities::ValueAttachment> hostAmountAttachment;
    velqo::utilities::InternalAudioParameter amountParameter;

    // Last, so that they go first.
    std::shared_ptr<LFO> lfo;
    std::shared_ptr<CustomLFO> customLFO;
    std::shared_ptr<Random> random;
    std::shared_ptr<Macro> macro;
    std::shared_ptr<Camera> camera;
    std::shared_ptr<AmpFollower> ampFollower;
    std::shared_ptr<PitchFollower> pitchFollower;
    std::shared_ptr<SpectralBrightness> spectralBrightness;
    std::shared_ptr<SpectralCentroid> spectralCentroid;
    std::shared_ptr<SpectralFlatness> spectralFlatness;
    std::shared_ptr<SpectralFlux> spectralFlux;
    // Built with the slot but selected by no kind.
    std::shared_ptr<SpectralIrregularity> spectralIrregularity;
    std::shared_ptr<SpectralKurtosis> spectralKurtosis;
    std::shared_ptr<SpectralRolloff> spectralRolloff;
    std::shared_ptr<SpectralSkewness> spectralSkewness;
    std::shared_ptr<SpectralSpread> spectralSpread;
    std::shared_ptr<ZeroCrossing> zeroCrossing;
    std::shared_ptr<Macro2D> macro2D;

    std::array<IModulate*, numModulatorKinds> modulatorOfKind {};

    JUCE_LEAK_DETECTOR (ModulatorDSP)
};

/** Builds the slots of a board: for each id i from 0 while i is below the
    board's number of children, the first child whose `id` is i, if it is a
    `modulator`, becomes a slot with amount id number i of the list (none
    when the list is shorter). Ids no child carries leave no slot.
    @throws std::runtime_error "Bad enum index" as the slot's constructor.
    [message thread] */
std::vector<std::shared_ptr<ModulatorDSP>> createModulatorDSPs (const ModulationTargets& targets,
                                                                juce::ValueTree board,
                                                                juce::ValueTree globalSettings,
                                                                const juce::StringArray& amountParameterIds,
                                                                juce::UndoManager& undoManager);
} // namespace velqo::dsp::modulation
