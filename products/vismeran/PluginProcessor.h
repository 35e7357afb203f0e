#pragma once

#include "Parameters.h"

#include "common/SpectralProduct.h"
#include "common/spectral/ResolutionMute.h"
#include "common/spectral/SpectralChain.h"
#include "common/spectral/CurveBoardFollower.h"
#include "common/spectral/SpectralCurves.h"
#include "common/tempo/TempoGrid.h"
#include "core/processor/OutputLimiter.h"
#include "dsp/curves/LockFreeExchange.h"
#include "dsp/effects/PitchShift.h"
#include "vismeran/OnePoleFilter.h"
#include "vismeran/SpectralBlur.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velqo
{
class Editor;
}

/** Vismeran: blurs its input over time, each frequency band for its own blur
    time along the curves, with tempo-synced times, a high-resolution "Lush"
    set-up, a pitch shift of the blurred signal, output filters and a soft
    clip. */
class VELQOAudioProcessor : public velqo::products::SpectralProduct<velqo::Parameters>
{
public:
    /** The longest blur time; a curve at its top holds forever. */
    static constexpr float maxBlurTime = 5.0f;

    /** The Lush set-up: FFT size (twice above 48 kHz) and overlap. */
    static constexpr int lushSize = 4096;
    static constexpr int lushOverlap = 8;

    VELQOAudioProcessor();
    ~VELQOAudioProcessor() override;

    void prepareResources (bool sampleRateChanged, bool blockSizeChanged, bool inputsChanged, bool outputsChanged) override;
    void updateParameters() override;
    void processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer& midi) override;
    void processAudioBypassed() override;

    /** The framework editor around Vismeran's content. [message thread] */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    using CurveCallback = std::function<void (std::size_t, const velqo::utilities::Curve&)>;
    using FetchCallback = std::function<void (velqo::utilities::Curve&, juce::Point<float>&)>;
    using GridValuesCallback = std::function<void (velqo::utilities::CurveGrid&, bool, bool, bool)>;
    using CurveGridCallback = std::function<void (bool, std::optional<const velqo::utilities::CurveGrid*>)>;

    /** The content over the curve board's tree, the five setting nodes, the
        mix lock and the six callbacks that reach this processor. [message thread] */
    static std::unique_ptr<velqo::Editor> makeEditorContent (bool collapsible, juce::ValueTree& curveBoard,
                                                             juce::ValueTree stepEnabled, juce::ValueTree gridRegular,
                                                             juce::ValueTree gridTriplet, juce::ValueTree gridDotted,
                                                             juce::ValueTree pitchStepping, juce::Value mixLock,
                                                             CurveCallback curveEdited, FetchCallback fetchCurveDisplay,
                                                             FetchCallback fetchSpreadDisplay, GridValuesCallback makeGridValues,
                                                             CurveGridCallback setCurveGrid, std::function<bool()> consumeCurvesChanged,
                                                             VELQOAudioProcessor& processor);

    /** The grid of the enabled note types at the host's tempo as curve values:
        0, every length from one hop up to the longest blur, then 1. [message thread] */
    void makeGridValues (velqo::utilities::CurveGrid& out, bool regular, bool triplet, bool dotted);

    /** The editor's grid (none: off) and step mode for the audio side, which
        takes them at its next block. [message thread] */
    void setCurveGrid (bool stepEnabled, std::optional<const velqo::utilities::CurveGrid*> grid);

    /** The stored form of a curve value for these note-type switches: with
        none on the time rounded to the microsecond, else as curveValueToStored
        by the grid of those types. [message thread] */
    float curveValueToStoredForTypes (float curveValue, bool regular, bool triplet, bool dotted);

    /** The output stage's clip: the framework's cubic soft clip. [any thread] */
    static float clipSoftly (float x) noexcept { return velqo::softClipSample (x); }

    /** [any thread] */
    float getMaxBlurTime() const noexcept { return maxBlurTime; }
    bool getCurveStepEnabled() const noexcept { return curves->isStepMode(); }
    void setCurveStepEnabled (bool enabled) noexcept { curves->setStepMode (enabled); }

    /** The analysis frame and the hop of the running set-up in milliseconds,
        as the last preparation or set-up change left them. [any thread] */
    float getFrameLengthMs() const noexcept { return frameLengthMs.load(); }
    float getHopLengthMs() const noexcept { return hopLengthMs.load(); }

    /** Set when a tempo change moved the curves to a new grid; the editor
        clears it once it reloaded them. [any thread] */
    bool consumeGridChanged() noexcept { return gridChanged.exchange (false); }
    bool isGridChanged() const noexcept { return gridChanged.load(); }

    /** A grid type switch is on, so curves snap to tempo notes. [any thread] */
    bool isGridActive() noexcept { return curves->getGrid().isEnabled(); }

    /** The Lush set-up is running (the random-phase stage with it). [audio thread] */
    bool isLush() const noexcept { return lush; }

    /** The curve value of a stored curve height at the current tempo: a time
        in seconds for 0 and up, else minus a note index (27 and beyond is
        the endless top). [message thread or prepare] */
    float storedToCurveValue (float stored) noexcept;

    /** The stored form of a curve value, by the message thread's own grid at
        the host's tempo. [message thread] */
    float curveValueToStored (float curveValue);

    /** The text of a curve point: frequency and note name, a line break, the
        blur time or note. [message thread] */
    void formatCurvePointTextBlur (juce::Point<float> point, juce::String& text);

    //==============================================================================
    velqo::products::SpectralChain& getChain() noexcept { return chain; }
    velqo::dsp::fd::fx::SpectralBlur& getBlur() noexcept { return blur; }
    velqo::dsp::fd::fx::PitchShift& getPitchShifter() noexcept { return pitchShift; }
    velqo::products::SpectralCurves& getCurves() noexcept { return *curves; }
    const velqo::products::ResolutionMute& getResolutionMute() const noexcept { return mute; }
    const velqo::dsp::OnePoleFilter& getLowPass (int channel) const noexcept { return lowPass[static_cast<size_t> (channel)]; }
    const velqo::dsp::OnePoleFilter& getHighPass (int channel) const noexcept { return highPass[static_cast<size_t> (channel)]; }
    /** The grid values (curve units) the audio side last used. [audio thread] */
    const velqo::utilities::CurveGrid& getAudioGridValues() const noexcept { return audioGridValues; }
    /** The audio side's tempo grid. [audio thread] */
    const velqo::utilities::TempoGrid& getAudioTempoGrid() const noexcept { return audioTempoGrid; }

private:
    /** What the chain runs per hop. */
    struct FrameEffects
    {
        VELQOAudioProcessor& owner;
        void process (velqo::dsp::fd::PhaseVocoder& frame) noexcept;
        void afterSynthesis (velqo::dsp::fd::PhaseVocoder&) noexcept {}
        void beforeInverse (velqo::dsp::fd::PhaseVocoder& frame) noexcept;
    };

    /** The three grid type switches, mirrored from the state for the audio thread. */
    struct GridTypes
    {
        bool regular = false, triplet = false, dotted = false;
        bool any() const noexcept { return regular || triplet || dotted; }
    };

    void resetAfterSetupChange() noexcept;
    void applyLush() noexcept;
    void handleTempoChange() noexcept;
    void publishGrid (const velqo::utilities::CurveGrid& values) noexcept;
    void storeSetupLengths() noexcept;
    void applyBlurTimes() noexcept;
    void updateFilters() noexcept;
    void randomisePhases (velqo::dsp::fd::PhaseVocoder& frame) noexcept;
    void randomiseChunk (float* values, const int* indices, int count, float gain) const noexcept;
    int readResolution() const;
    int getLushSize() const noexcept;
    GridTypes readGridTypes() const;
    /** The message thread's own tempo grid at the host tempo. [message thread] */
    void rebuildMessageTempoGrid();
    void watchSettings();
    /** Takes the editor's latest grid request. [audio thread] */
    void applyEditorGrid() noexcept;

    velqo::products::SpectralChain chain;
    velqo::dsp::fd::fx::SpectralBlur blur { chain.getSetup() };
    velqo::dsp::fd::fx::PitchShift pitchShift { chain.getSetup() };
    std::array<velqo::dsp::OnePoleFilter, 2> lowPass, highPass;
    FrameEffects effects { *this };

    std::atomic<bool> gridChanged { false };
    std::unique_ptr<velqo::products::SpectralCurves> curves;
    std::unique_ptr<velqo::products::CurveBoardFollower> curveFollower;

    // Audio side: the tempo grid, its lengths in seconds and the grid values
    // last handed to the curves.
    velqo::utilities::TempoGrid audioTempoGrid;
    velqo::utilities::CurveGrid tempoGridList, audioGridValues;

    // Message side: its own grid, and the audio side's values as last published.
    velqo::utilities::TempoGrid messageTempoGrid;
    velqo::utilities::CurveGrid messageGridValues;
    velqo::utilities::LockFreeExchange<velqo::utilities::CurveGrid> gridValuesForMessageThread;

    // The editor's grid on its way to the audio side: the message thread is
    // this exchange's one writer, so the audio side stays the only one of the
    // curves' own grid.
    enum EditorGridRequest : std::uint8_t { noGridRequest, gridOffRequest, gridOnRequest };
    std::atomic<std::uint8_t> editorGridRequest { noGridRequest };
    velqo::utilities::LockFreeExchange<velqo::utilities::CurveGrid> editorGrid;
    velqo::utilities::CurveGrid editorGridValues;

    std::array<std::atomic<bool>, 3> gridTypeSwitches {};
    std::array<std::unique_ptr<velqo::utilities::ValueAttachment>, 3> gridTypeAttachments;

    /** cos and sin of the random-phase stage's phases, one table for the process. */
    struct PhaseTable
    {
        static constexpr int bits = 12;
        static constexpr size_t size = size_t { 1 } << bits;
        PhaseTable();
        static const PhaseTable& get();
        std::array<float, size> cosine {}, sine {};
    };

    velqo::products::ResolutionMute mute;
    bool lush = false;
    static constexpr juce::int64 lushSeed = 0x5eed;
    juce::Random random { lushSeed };
    const PhaseTable& phaseTable = PhaseTable::get();
    std::atomic<float> frameLengthMs { 0.0f }, hopLengthMs { 0.0f };
    bool dspResetDone = false;

    // Only what changed since the last block is worked out again.
    velqo::utilities::Curve appliedCurve, appliedSpread;
    bool blurTimesApplied = false;
    float appliedSemitones = 0.0f;
    bool semitonesApplied = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessor)
};
