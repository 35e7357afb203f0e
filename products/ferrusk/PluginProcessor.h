#pragma once

#include "AdaptiveFilter.h"
#include "Parameters.h"
#include "SpectralFrame.h"

#include "dsp/phasevocoder/MultiResolutionSTFT.h"
#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralProcessingManager.h"
#include "common/SpectralProduct.h"
#include "common/spectral/CurveBoardFollower.h"
#include "common/spectral/SpectralCurves.h"

#include <atomic>
#include <memory>

namespace velqo
{
/** The meter value of a linear peak: -30 dBFS and below 0, 0 dBFS and above 1. [any thread] */
float levelToIndicator (float peak) noexcept;
} // namespace velqo

/** Ferrusk: filters the main input towards the spectral envelope of side
    chain A, per bin and frame. */
class VELQOAudioProcessor : public velqo::products::SpectralProduct<velqo::Parameters>
{
public:
    VELQOAudioProcessor();
    ~VELQOAudioProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;

    /** A curve-board point as text: its frequency (50 Hz at x = 0, 20 kHz
        from x = 1 on, log-spaced between) with the nearest note's name, then
        its height in percent, which is also written back to y. */
    static void formatCurvePointText (const float& x, float& y, juce::String& text);

    /** The settings menu's "Hints" submenu. */
    void addSettingsMenuItems (juce::PopupMenu& menu);

    void prepareResources (bool sampleRateChanged, bool blockSizeChanged, bool inputsChanged, bool outputsChanged) override;
    void updateParameters() override;
    void processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer& midi) override;

    /** The five meter values, 0..1. */
    struct Levels
    {
        float inputRaw = 0.0f, input = 0.0f, sidechainRaw = 0.0f, sidechain = 0.0f, output = 0.0f;
    };

    /** [any thread] */
    Levels getLevels() const noexcept;

    /** What the output carries instead of the filtered input: the main
        input's spectrum, or else the side chain's (silence while there is
        none). Both off is normal filtering. [any thread] */
    void setMonitoring (bool input, bool sidechain) noexcept;
    bool isMonitoringInput() const noexcept { return monitorInput.load(); }
    bool isMonitoringSidechain() const noexcept { return monitorSidechain.load(); }

    /** [any thread] */
    void setCurveStepEnabled (bool shouldStep) noexcept { curves->setStepMode (shouldStep); }
    bool isCurveStepEnabled() const noexcept { return curves->isStepMode(); }

    /** The latency and the hop of the last preparation, in ms. [any thread] */
    float getLatencyMs() const noexcept { return latencyMs.load(); }
    float getHopMs() const noexcept { return hopMs.load(); }

    const velqo::dsp::fd::SpectralProcessingSetup& getSetup() const noexcept { return manager.getSetup(); }
    velqo::dsp::fd::fx::AdaptiveFilter& getFilter() noexcept { return filter; }
    velqo::products::SpectralCurves& getCurves() noexcept { return *curves; }
    float getSideChainGain() const noexcept { return sideChainGain; }
    bool isSwapped() const noexcept { return swapInputs; }

private:
    void processHop (bool hasSideChain, int sideChainChannels) noexcept;
    void forward (juce::dsp::AudioBlock<float> time, velqo::products::SpectralFrame& into, int numChannels) noexcept;

    velqo::dsp::fd::SpectralProcessingManager manager;
    velqo::dsp::fd::FrameInputBuffer inputBuffer { manager.getSetup() };
    velqo::dsp::fd::OverlapAddBuffer outputBuffer { manager.getSetup() };
    velqo::products::SpectralFrame inputFrame { manager.getSetup() };
    velqo::dsp::fd::MultiResolutionSTFT stft;
    velqo::dsp::fd::FrameInputBuffer sideChainBuffer { manager.getSetup() };
    velqo::products::SpectralFrame sideChainFrame { manager.getSetup() };
    velqo::dsp::fd::fx::AdaptiveFilter filter { manager.getSetup() };

    std::atomic<float> inputLevelRaw { 0.0f }, inputLevel { 0.0f }, sidechainLevelRaw { 0.0f }, sidechainLevel { 0.0f }, outputLevel { 0.0f };

    float amount = 1.0f;
    float sideChainGain = 1.0f;
    bool swapInputs = false;

    std::unique_ptr<velqo::products::SpectralCurves> curves;
    std::unique_ptr<velqo::products::CurveBoardFollower> curveFollower;

    std::atomic<float> latencyMs { 0.0f }, hopMs { 0.0f };
    std::atomic<bool> monitorInput { false }, monitorSidechain { false };

    int numInputs = 2, numOutputs = 2;
    /** Fed to the side-chain FIFO while the bus is off, so that it stays in step with the input's. */
    juce::AudioBuffer<float> silence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessor)
};
