#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "dsp/camera/CameraDevice.h"
#include "dsp/camera/CameraDeviceRequest.h"
#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/Label.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/Slider.h"

#include <memory>

namespace velqo::gui::components
{
/** A camera modulator: which camera feeds it, the analysis, attack and
    release, and a live preview of the chosen camera. While camera access
    (`cameraEnabled`) is off, no camera is opened and a message says how to
    allow it. [message thread] */
class CameraPanel : public ModulatorPanel
{
public:
    CameraPanel (juce::ValueTree& modulatorTree, juce::ValueTree& globalSettings, juce::UndoManager& undoManager);
    ~CameraPanel() override;

    /** Switches between access allowed and not allowed. */
    void init (bool enabled, juce::NotificationType notification = juce::dontSendNotification);
    /** Replaces the preview for a camera number (0 none, n camera n - 1; -1 access off). */
    void cameraChangeHandler (int cameraNumber);

    juce::ComboBox& getCameraChoice() noexcept { return cameraChoice; }
    CameraAlgorithmMenu& getAlgorithmChoice() noexcept { return *algorithmChoice; }
    Label& getMessage() noexcept { return message; }
    juce::Component* getPreview() const noexcept { return preview.get(); }
    const std::shared_ptr<velqo::utilities::CameraDevice>& getDevice() const noexcept { return device; }
    Slider& getAttackKnob() noexcept { return *attackKnob; }
    Slider& getReleaseKnob() noexcept { return *releaseKnob; }

    void resized() override;

private:
    bool isAccessAllowed() const;
    void removePreview();
    void opened (std::shared_ptr<velqo::utilities::CameraDevice> newDevice, const juce::String& error);

    juce::ValueTree globalSettings;
    juce::UndoManager& undoManager;
    velqo::utilities::InternalAudioParameter cameraNumber;
    velqo::utilities::ValueAttachment access;
    Box background;
    Box previewFrame;
    std::unique_ptr<juce::Component> preview;
    Label message;
    juce::ComboBox cameraChoice;
    std::unique_ptr<CameraAlgorithmMenu> algorithmChoice;
    std::shared_ptr<velqo::utilities::CameraDevice> device;
    std::unique_ptr<Slider> attackKnob;
    std::unique_ptr<Slider> releaseKnob;
    velqo::utilities::CameraDeviceRequest request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CameraPanel)
};
} // namespace velqo::gui::components
