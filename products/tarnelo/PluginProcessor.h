#pragma once

#include "Parameters.h"

#include "dsp/effects/CPXFilter.h"
#include "dsp/effects/PitchShift.h"
#include "common/SpectralProduct.h"
#include "common/spectral/ResolutionMute.h"
#include "common/spectral/SpectralChain.h"
#include "common/spectral/CurveBoardFollower.h"
#include "common/spectral/SpectralCurves.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace velqo
{
class Editor;
}

/** Tarnelo: shifts pitch and frequency per frequency band along four curves
    mixed on a pad. */
class VELQOAudioProcessor : public velqo::products::SpectralProduct<velqo::Parameters>
{
public:
    VELQOAudioProcessor();
    ~VELQOAudioProcessor() override;

    void prepareResources (bool sampleRateChanged, bool blockSizeChanged, bool inputsChanged, bool outputsChanged) override;
    void updateParameters() override;
    void processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer& midi) override;

    using Curve = velqo::utilities::Curve;
    using Grid = velqo::utilities::CurveGrid;

    /** The framework editor around Tarnelo's content. */
    juce::AudioProcessorEditor* createEditor() override;

    /** The content over the `curveBoard` tree, the five setting nodes (step
        mode, grids A to C, pitch offset stepping) and the board's callbacks. */
    static std::unique_ptr<velqo::Editor> makeEditorContent (
        bool collapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepNode, juce::ValueTree gridANode,
        juce::ValueTree gridBNode, juce::ValueTree gridCNode, juce::ValueTree stepLockNode,
        std::function<void (std::size_t, const Curve&)> curveEdited, std::function<void (Curve&, juce::Point<float>&)> fetchCurveDisplay,
        std::function<void (Curve&, juce::Point<float>&)> fetchSpreadDisplay, std::function<void (Grid&, bool, bool, bool)> makeGridValues,
        std::function<void (bool, const Grid*)> setCurveGrid, VELQOAudioProcessor& processor);

    /** Hands an edited curve (0..3 for A..D) to the audio side; never waits. */
    void curveEdited (std::size_t index, const Curve& curve) noexcept;
    /** The applied curve or spread when the audio side published a new one
        (else `curve` stays), and the pad at its modulated position. */
    void fetchCurveDisplay (Curve& curve, juce::Point<float>& pad) noexcept;
    void fetchSpreadDisplay (Curve& curve, juce::Point<float>& pad) noexcept;
    /** k/8, k/16 or k/24 for the first grid that is on; empty when none is. */
    static void makeGridValues (Grid& grid, bool gridA, bool gridB, bool gridC);
    /** The grid (null: none) and step mode for the audio side. */
    void setCurveGrid (bool stepEnabled, const Grid* grid);

    /** A curve board point's text: its frequency and nearest note, then the
        pitch and frequency shift at its height (y moves to the grid while
        one is on). [message thread] */
    void formatCurvePointText (const float& x, float& y, juce::String& text) const;

    /** The ranges chosen by `PitchRange` (octaves) and `FrequencyRange` (Hz)
        in the last block. [any thread] */
    float getPitchRange() const noexcept { return pitchRange.load(); }
    float getFrequencyRange() const noexcept { return frequencyRange.load(); }
    /** `PitchOffset` in semitones and `FrequencyOffset` in Hz, as last set
        on the message thread. [any thread] */
    float getPitchOffset() const noexcept { return pitchOffset.load(); }
    float getFrequencyOffset() const noexcept { return frequencyOffset.load(); }

    velqo::products::SpectralCurves& getCurves() noexcept { return *curves; }
    velqo::products::SpectralChain& getChain() noexcept { return chain; }
    velqo::dsp::fd::fx::PitchShift& getPitchShift() noexcept { return pitchShift; }
    const velqo::products::ResolutionMute& getResolutionMute() const noexcept { return mute; }

private:
    /** What the spectral chain runs per hop. */
    struct FrameEffects
    {
        VELQOAudioProcessor& owner;
        void process (velqo::dsp::fd::PhaseVocoder& frame) noexcept { owner.pitchShift.process (frame); }
        void afterSynthesis (velqo::dsp::fd::PhaseVocoder&) noexcept {}
        void beforeInverse (velqo::dsp::fd::PhaseVocoder& frame) noexcept;
    };

    void resetAfterSetupChange() noexcept;
    int readResolution() const;

    velqo::products::SpectralChain chain;
    velqo::dsp::fd::fx::PitchShift pitchShift { chain.getSetup() };
    velqo::dsp::fd::fx::CPXFilter shelves { chain.getSetup() };
    FrameEffects effects { *this };

    static constexpr std::array<float, 4> pitchRanges { 0.0f, 1.0f / 6.0f, 1.0f, 2.0f };
    static constexpr std::array<float, 4> frequencyRanges { 0.0f, 100.0f, 1000.0f, 5000.0f };

    std::unique_ptr<velqo::utilities::ValueAttachment> pitchOffsetAttachment, frequencyOffsetAttachment;
    std::atomic<float> pitchRange { 1.0f }, frequencyRange { 0.0f };
    std::atomic<float> pitchOffset { 0.0f }, frequencyOffset { 0.0f };

    std::unique_ptr<velqo::products::SpectralCurves> curves;
    std::unique_ptr<velqo::products::CurveBoardFollower> curveFollower;
    velqo::products::ResolutionMute mute;
    std::optional<Grid> editorGrid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessor)
};
