#pragma once

#include "editor/GUISize.h"
#include "editor/components/ChoiceDialog.h"
#include "editor/components/Header.h"
#include "editor/components/Logo.h"
#include "editor/components/ModalMessage.h"
#include "editor/components/SidePadding.h"
#include "editor/components/TooltipMask.h"
#include "editor/components/Viewport.h"
#include "editor/selection/SelectionMask.h"
#include "gui/services/SelectionMaskCalls.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/utilities/Language.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velqo
{
class VELQOAudioProcessorBase;
}

namespace velqo::utilities
{
class ValueAttachment;
}

namespace velqo::gui
{
/** The one plug-in editor of every product: the header across the top, the
    product content below it in a viewport, the logo in the bottom-right
    corner and the dialogs and overlays over everything. It owns the look and
    feel, applies the GUI size, skin and hint language, drives the OpenGL
    renderer and runs the frame timer that shows the processor's messages and
    keeps the picture current: each frame repaints the whole editor after a
    parameter, the state or the mouse moved, else only what its animated
    components (gui::FrameAnimated) report, so that an idle frame draws
    nothing. It borrows the processor. [message thread] */
class VELQOAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public SelectionMaskOwner,
                                  private juce::Timer,
                                  private juce::AudioProcessorListener,
                                  private juce::ValueTree::Listener
{
public:
    using ContentBoundsKey = std::function<std::string (int, int)>;
    using AddMenuItems = std::function<void (juce::PopupMenu&)>;

    /** editorBoundsKey names the skin rectangle whose size is the editor's at
        scale 1; contentBoundsKey the one the content takes until
        getContentBoundsKey names another for an extra height. */
    VELQOAudioProcessorEditor (VELQOAudioProcessorBase& processor, std::string_view editorBoundsKey,
                               std::string_view contentBoundsKey, std::shared_ptr<juce::Component> content,
                               ContentBoundsKey getContentBoundsKey, AddMenuItems addMenuItems);
    ~VELQOAudioProcessorEditor() override;

    VELQOAudioProcessorBase& getProcessor() const noexcept { return velqoProcessor; }

    //==============================================================================
    /** Applies a scale (0 or below counts as 1) to the process and this
        instance; reapplySkin rebuilds the look and feel and tells the host;
        storeGlobal keeps it for new instances. */
    void setGUIScale (float scale, bool reapplySkin, bool storeGlobal);
    /** This instance's scale; 1 when none was chosen. */
    float getGUISize() const;

    void setSkin (std::string_view name, bool notifyHost, bool storeGlobal);
    std::string getSkinName() const;

    void setLanguage (Language language, bool notifyHost);
    Language getLanguage() const;

    void setTooltipsEnabled (bool on, bool notifyHost);
    bool areTooltipsEnabled() const;

    void setCameraEnabled (bool on);
    bool isCameraEnabled() const;

    /** The height a panel adds below the content (0 when none does). */
    void setExtraHeight (int extraHeight);

    void attachOpenGL (juce::Component* target);
    juce::Component* detachOpenGL();
    bool isOpenGLAttached() const;
    /** Switches the renderer and keeps the choice in the global settings. */
    bool toggleOpenGL();

    void showModalMessage (const juce::String& text);
    void setSuppressUserMessages (bool suppress) noexcept { suppressUserMessages = suppress; }
    void showChoiceDialog (const juce::String& text, std::string_view leftText, std::string_view rightText,
                           std::function<void (bool)> callback);

    components::SelectionMask& getSelectionMask() override { return selectionMask; }
    void selectRandomisableParameters (juce::Component& anchor) override;
    void fadeInRandomisableParameters() override;

    /** Saves the global settings file; a failure is logged by the state manager. */
    void saveGlobalSettings();

    //==============================================================================
    components::Header& getHeader() noexcept { return header; }
    components::Logo& getLogo() noexcept { return logo; }
    components::Viewport& getViewport() noexcept { return viewport; }
    components::SidePadding& getSidePadding() noexcept { return *sidePadding; }
    components::TooltipMask& getTooltipMask() noexcept { return tooltipMask; }
    components::ModalMessage& getModalMessage() noexcept { return *modalMessage; }
    components::ChoiceDialog& getChoiceDialog() noexcept { return *choiceDialog; }
    const std::string& getContentBoundsKey() const noexcept { return contentBoundsKey; }
    /** The frame timer's rate; 0 when it does not run. */
    int getFrameRate() const noexcept { return frameRate; }
    LookAndFeel* getVelqoLookAndFeel() const noexcept { return lookAndFeel.get(); }

    /** One frame of the timer; for tests, which drive frames themselves. */
    void runFrame() { timerCallback(); }
    /** Has the next frame repaint the whole editor. [any thread] */
    void repaintWholeNextFrame() noexcept { wholeRepaintPending.store (true, std::memory_order_relaxed); }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    /** Mouse events anywhere in the editor: hover looks change without a parameter. */
    struct MouseWatcher : juce::MouseListener
    {
        explicit MouseWatcher (VELQOAudioProcessorEditor& e) : editor (e) {}
        void mouseMove (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseEnter (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseExit (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseDown (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseUp (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseDoubleClick (const juce::MouseEvent&) override { editor.repaintWholeNextFrame(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.repaintWholeNextFrame(); }
        VELQOAudioProcessorEditor& editor;
    };

    void timerCallback() override;
    // Parameter changes may come from the audio thread: they only raise the flag.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { repaintWholeNextFrame(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { repaintWholeNextFrame(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { repaintWholeNextFrame(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { repaintWholeNextFrame(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { repaintWholeNextFrame(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { repaintWholeNextFrame(); }
    void valueTreeRedirected (juce::ValueTree&) override { repaintWholeNextFrame(); }
    void installLookAndFeel (std::unique_ptr<LookAndFeel> next);
    juce::Rectangle<int> computeSize (float scale) const;
    void notifyHost();

    VELQOAudioProcessorBase& velqoProcessor;
    juce::Colour backgroundColour;
    components::Logo logo;
    components::Viewport viewport;
    std::shared_ptr<components::SidePadding> sidePadding;
    std::string contentBoundsKey;
    AddMenuItems addMenuItems;
    components::Header header;
    components::SelectionMask selectionMask;
    components::TooltipMask tooltipMask;
    bool suppressUserMessages = false;
    std::unique_ptr<components::ChoiceDialog> choiceDialog;
    std::unique_ptr<components::ModalMessage> modalMessage;
    std::unique_ptr<LookAndFeel> lookAndFeel;
    juce::Rectangle<int> baseSize;
    ContentBoundsKey getContentBoundsKeyFunction;
    int extraWidth = 0;
    int extraHeight = 0;
    int frameRate = 0;
    juce::OpenGLContext openGLContext;
    std::unique_ptr<velqo::utilities::ValueAttachment> tooltips, camera, language, guiSize, skin;
    std::unique_ptr<velqo::utilities::ValueAttachment> openGLEnabled;
    std::atomic<bool> wholeRepaintPending { true };
    juce::ValueTree watchedState;
    MouseWatcher mouseWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessorEditor)
};

namespace utilities
{
    /** The framework editor that holds the component: its outermost parent,
        else the first editor among that parent's descendants; null when there
        is none. */
    VELQOAudioProcessorEditor* findAudioProcessorEditor (juce::Component& component);
} // namespace utilities
} // namespace velqo::gui
