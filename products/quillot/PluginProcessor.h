#pragma once

#include "DelayCurveValues.h"
#include "DelayMemory.h"
#include "DelayMemoryBudget.h"
#include "Parameters.h"
#include "SpectralDelay.h"
#include "SpectralFeedback.h"

#include "common/SpectralProduct.h"
#include "common/spectral/ResolutionMute.h"
#include "common/spectral/SpectralChain.h"
#include "common/spectral/SpectralCurves.h"
#include "common/tempo/TempoGrid.h"
#include "dsp/curves/LockFreeExchange.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** Quillot: delays every frequency band by its own time, read from four
    curves mixed on a pad, with spectral feedback, inside a delay memory sized
    by the chosen maximum delay.

    Threads. The audio side (the audio thread, and whoever holds processing
    stopped or suspended: the host's preparation, a change of the delay
    memory) owns the curve bank, the quantiser's grid, its tempo grid and the
    curves as curve values; it is the only writer of the bank's and the
    quantiser's exchanges. The message thread reads the state tree and hands
    over the stored curves (one exchange per curve, message thread writing)
    and the switches (atomics), so that a loaded state or preset applies at
    the next block. The two non-audio parts of the audio side are kept apart
    by `audioSideMutex`; the audio thread never takes it. */
class VELQOAudioProcessor : public velqo::products::SpectralProduct<velqo::Parameters>,
                            private juce::ValueTree::Listener,
                            private juce::AsyncUpdater
{
public:
    using Curve = velqo::utilities::Curve;
    using CurveGrid = velqo::utilities::CurveGrid;

    VELQOAudioProcessor();
    ~VELQOAudioProcessor() override;

    void prepareResources (bool sampleRateChanged, bool blockSizeChanged, bool inputsChanged, bool outputsChanged) override;
    /** True while the delay holds memory. [any thread] */
    bool hasReleasableMemory() override;
    /** Stops an allocation in progress and gives the memory back; the
        maximum delay becomes 0. [host's thread of the memory warning] */
    bool releaseMemory() override;
    void updateParameters() override;
    void processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer& midi) override;
    /** Empties the delay and feedback memory once per stretch of bypass. [audio thread] */
    void processAudioBypassed() override;

    //==============================================================================
    /** Allocates the delay memory for a maximum delay (0..2 s) with
        processing suspended and returns what was granted; the configuration
        follows. [message thread or host thread] */
    float setMaxDelayTime (float seconds);

    /** The maximum delay granted, in seconds. [any thread] */
    float getMaxDelayTime() const noexcept { return memory.getMaxDelayTime(); }

    /** The maximum delays of every live Quillot of this library, this one
        included. [any thread but the audio thread] */
    float currentTotalDelayLength() const;

    /** The delay memory every live Quillot of this library holds, this one
        included, in bytes. [any thread but the audio thread] */
    std::size_t currentTotalDelayBytes() const;

    /** What this instance may choose as its maximum delay: the machine's
        memory tier less what the other live instances hold. [message thread] */
    velqo::MaxDelayBudget getMaxDelayBudget() const;

    /** The four curves of the state as curve values for the current maximum
        delay and tempo; a curve that can't be read is empty. [message thread] */
    std::array<Curve, 4> loadDelayCurves();

    /** A stored note (y < 0) as a curve value at the message thread's tempo. [message thread] */
    float noteValueToCurveValue (float storedValue, float maxDelay) noexcept;

    /** Any stored height (a time, or a note, -0 included) as a curve value
        for the current maximum delay and the message thread's tempo. [message thread] */
    float storedToCurveValue (float storedValue) noexcept;

    /** A curve value in its stored form: the time rounded to the microsecond,
        or, with a note type on, the nearest note of the message thread's
        grid; 0 without delay memory. [message thread] */
    float curveValueToStored (float curveValue, bool regular, bool triplet, bool dotted) noexcept;

    /** The editor's note grid as curve values: the lengths of the types that
        are on at the message thread's tempo, up to the maximum delay and from
        the minimum delay of the current mode on. [message thread] */
    void makeGridValues (CurveGrid& list, bool regular, bool triplet, bool dotted) noexcept;

    /** The curve board's text of a point: its frequency and nearest note
        name, then its delay in milliseconds, its note, or "Dry". `value`
        becomes the delay (milliseconds, or seconds on the note grid).
        [message thread] */
    void formatCurvePointText (juce::Point<float> point, float& value, juce::String& text);

    /** The shortest delay that gives a wet signal in the mode chosen: the
        latency in zero-latency mode, else the hop. [any thread] */
    double getMinimumDelaySeconds() const noexcept;

    /** Zero-latency mode as last chosen; the block processing sets up again
        when it differs from the running set-up. [any thread] */
    bool isZeroLatency() const noexcept { return zeroLatency.load(); }
    void setZeroLatency (bool on) noexcept { zeroLatency.exchange (on); }

    juce::AudioProcessorEditor* createEditor() override;

    /** True once after the audio side moved the curves (a new maximum delay
        or tempo), so that an editor reads them again. [message thread] */
    bool consumeCurvesChanged() noexcept { return curvesChanged.exchange (false); }

    /** The grid values the audio side last built (empty without a grid);
        false when nothing new arrived. [message thread] */
    bool fetchGridValues (CurveGrid& values) noexcept { return gridForEditor.tryPull (values); }

    /** The latency and the hop of the running set-up, in milliseconds. [any thread] */
    float getLatencyMs() const noexcept { return latencyMs.load(); }
    float getHopMs() const noexcept { return hopMs.load(); }

    velqo::products::SpectralCurves& getCurves() noexcept { return *curves; }
    velqo::products::SpectralChain& getChain() noexcept { return chain; }
    velqo::dsp::fd::fx::SpectralDelay& getDelay() noexcept { return delay; }
    velqo::dsp::fd::fx::SpectralFeedback& getFeedback() noexcept { return feedback; }
    velqo::DelayMemory& getMemory() noexcept { return memory; }
    const velqo::products::ResolutionMute& getResolutionMute() const noexcept { return mute; }
    /** The curves as the audio side last handed them to the bank. [audio side] */
    const velqo::DelayCurves& getAudioCurves() const noexcept { return audioCurves; }

    //==============================================================================
    /** The state callbacks given to the base. [message thread] */
    static void addProductValues (juce::ValueTree& parameters);
    static bool upgradeProductState (juce::ValueTree& patch, const juce::String& version);
    static void mergeProductState (const juce::ValueTree& live, juce::ValueTree& patch, bool keepViewSettings,
                                   const std::vector<juce::var>& lockedIds);

private:
    /** What the spectral chain runs per hop. */
    struct FrameEffects
    {
        VELQOAudioProcessor& owner;
        void process (velqo::dsp::fd::PhaseVocoder& frame) noexcept;
        void afterSynthesis (velqo::dsp::fd::PhaseVocoder& frame) noexcept { owner.feedback.store (frame); }
        void beforeInverse (velqo::dsp::fd::PhaseVocoder&) noexcept {}
    };

    static constexpr int gridRegularBit = 1, gridTripletBit = 2, gridDottedBit = 4;

    // Message thread: the state tree.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { readStateSettings(); }
    void valueTreeRedirected (juce::ValueTree&) override { readStateSettings(); }
    void handleAsyncUpdate() override;
    void readStateSettings();
    void readSwitches();
    void sendStoredCurve (size_t index);

    // Audio side.
    void resetAfterSetupChange() noexcept;
    void onMaxDelayChanged (float previous, float granted);
    void takeIncomingCurves() noexcept;
    void resolveAllStoredCurves() noexcept;
    void rebuildGrid (bool force) noexcept;
    void snapCurvesToNoteGrid() noexcept;
    void pushAudioCurves() noexcept;
    double minimumDelaySeconds() const noexcept;
    double audioTempo() noexcept;
    int readResolution() const;
    void reportLatency() noexcept;

    velqo::products::SpectralChain chain;
    velqo::dsp::fd::fx::SpectralDelay delay { chain.getSetup() };
    velqo::dsp::fd::fx::SpectralFeedback feedback { chain.getSetup() };
    velqo::dsp::fd::fx::KillSwitch kill;
    FrameEffects effects { *this };

    std::unique_ptr<velqo::products::SpectralCurves> curves;
    velqo::products::ResolutionMute mute;
    bool bypassResetDone = false;

    // Audio side: the curves as curve values, the stored form they came from.
    velqo::DelayCurves audioCurves {};
    velqo::DelayCurves storedCurves {};
    std::array<bool, 4> unresolved {};
    velqo::DelayCurveTimes curveTimes;
    velqo::utilities::TempoGrid noteGrid;
    CurveGrid gridValues;
    int builtGridTypes = -1;
    bool gridDirty = true;
    std::mutex audioSideMutex;

    // Message thread to audio side.
    std::array<velqo::utilities::LockFreeExchange<Curve>, 4> storedInputs;
    std::atomic<int> gridTypes { gridRegularBit };
    std::atomic<bool> zeroLatency { false };
    std::atomic<float> configuredMaxDelay { 2.0f };

    // Audio side to message thread.
    velqo::utilities::LockFreeExchange<CurveGrid> gridForEditor;
    std::atomic<bool> curvesChanged { false };
    std::atomic<float> latencyMs { 0.0f }, hopMs { 0.0f };

    // The configuration follows a change of the delay memory on the message thread.
    std::mutex pendingWriteMutex;
    float configuredAtChange = 0.0f;
    float grantedAtChange = 0.0f;
    bool writePending = false;

    juce::ValueTree liveParameters, configuration, curveBoard;
    std::unique_ptr<velqo::utilities::ValueAttachment> maxDelayAttachment;

    // Message thread: the editor's note grid and point texts.
    velqo::utilities::TempoGrid editorGrid;

    velqo::DelayMemory memory { delay, [this] (bool suspend) { suspendProcessing (suspend); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessor)
};
