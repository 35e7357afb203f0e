/*
 * Builds and runs the plug-in window: it reads the stored settings into attachments, sizes itself,
 * then applies language and skin and starts the frame timer. Size, skin and language changes go
 * through setters that write the attachment and rebuild or lay out what depends on it; some also
 * save the global file or tell the host. Resizing takes the OpenGL context off first and puts it
 * back on the same target. Listeners on the processor, the state tree and the mouse only raise a
 * flag, which the next timer frame turns into one repaint.
 */
#include "editor/VELQOAudioProcessorEditor.h"

#include "core/parameters/ValueAttachment.h"
#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "editor/selection/RandomisableSelection.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentTree.h"
#include "gui/utilities/FrameAnimated.h"

#include <algorithm>

namespace velqo::gui
{
namespace
{
    // The null undo manager keeps changes to these settings out of any undo history.
    std::unique_ptr<velqo::utilities::ValueAttachment> attach (juce::ValueTree tree, const juce::Identifier& property)
    {
        return VELQOAudioProcessorBase::makeValueAttachment (tree.getPropertyAsValue (property, nullptr));
    }

    // The cast cuts the fraction off, so 101 at scale 0.5 gives 50.
    int scaled (int length, float scale) { return static_cast<int> (static_cast<float> (length) * scale); }
} // namespace

// Members are built in the order of their declaration, not of this list. The header is handed a
// copy of the member addMenuItems, so that member must stay declared before it. The attachments
// are still null while the header is built, so its constructor must not ask the editor for a
// setting.
VELQOAudioProcessorEditor::VELQOAudioProcessorEditor (VELQOAudioProcessorBase& processorToEdit, std::string_view editorBoundsKey,
                                                      std::string_view initialContentBoundsKey,
                                                      std::shared_ptr<juce::Component> content,
                                                      ContentBoundsKey contentBoundsKeyFunction, AddMenuItems menuItems)
    : juce::AudioProcessorEditor (processorToEdit),
      velqoProcessor (processorToEdit),
      backgroundColour (getSkinColour ("bg")),
      logo ("velqo_logo_small", 0.25f),
      sidePadding (std::make_shared<components::SidePadding> (std::move (content), 0.0f)),
      contentBoundsKey (initialContentBoundsKey),
      addMenuItems (std::move (menuItems)),
      header ("background", *this, processorToEdit.getStateManager(), processorToEdit.getParameterManager(),
              *dynamic_cast<velqo::utilities::NormalisedAudioParameter*> (processorToEdit.getBypassParameter()),
              velqo::utilities::getPluginConfiguration (processorToEdit.getStateTree()).getPropertyAsValue (velqo::activePatch, nullptr),
              processorToEdit.getParameterLocks(), addMenuItems),
      tooltipMask ([this] { return areTooltipsEnabled(); }),
      baseSize (getSkinBounds (editorBoundsKey).withPosition (0, 0)),
      getContentBoundsKeyFunction (std::move (contentBoundsKeyFunction))
{
    // The attachments must exist before the first sizing: setGUIScale writes through guiSize, and
    // the header's layout asks areTooltipsEnabled, which reads through tooltips.
    const auto& state = velqoProcessor.getStateTree();
    const auto global = velqo::utilities::getGlobalSettings (state);
    const auto configuration = velqo::utilities::getPluginConfiguration (state);
    tooltips = attach (global, velqo::tooltipsEnabled);
    camera = attach (global, velqo::cameraEnabled);
    language = attach (global, velqo::language);
    guiSize = attach (configuration, velqo::guiSize);
    skin = attach (configuration, velqo::skin);
    openGLEnabled = VELQOAudioProcessorBase::makeValueAttachment (
        VELQOAudioProcessorBase::getOpenGLEnabledValue (state, velqoProcessor.getPluginHostType()));

    // Turning the setting on elsewhere waits for the next editor or toggle.
    openGLEnabled->callback = [this] (const juce::var& on)
    {
        if (! static_cast<bool> (on))
            detachOpenGL();
    };

    // The size comes from the skin and the GUI scale alone, so the host and the user get no resize
    // handle.
    setResizable (false, false);
    setGUIScale (static_cast<float> (static_cast<double> (guiSize->getValue())), false, false);
    // Attached once sized: every attachment is a new native context, and
    // Mesa's software renderer never frees the shared memory of one detached
    // before its first frame.
    if (static_cast<bool> (openGLEnabled->getValue()))
        attachOpenGL (getTopLevelComponent());

    // The shared pointer keeps owning the side padding, so the viewport is told not to delete it.
    viewport.setViewedComponent (sidePadding.get(), false);
    viewport.setScrollBarsShown (false, false, false, false);
    viewport.onVisibleAreaChanged = [this] (const juce::Rectangle<int>&) { selectionMask.layoutPending = true; };

    // Later children lie in front: the header covers the viewport, the masks cover both, and the
    // modal message is on top of everything. The selection mask and the two dialogs start hidden.
    addAndMakeVisible (viewport);
    addAndMakeVisible (header);
    addAndMakeVisible (logo);
    addChildComponent (selectionMask);
    addAndMakeVisible (tooltipMask);
    choiceDialog = std::make_unique<components::ChoiceDialog>();
    modalMessage = std::make_unique<components::ModalMessage>();
    addChildComponent (*choiceDialog);
    addChildComponent (*modalMessage);

    setTooltipsEnabled (static_cast<bool> (tooltips->getValue()), false);
    // The language before the skin, so that one look and feel (every picture
    // reloaded once) serves both: the stored language's code, its translation.
    language->getWatchedValue() = utilities::languageToCode (getLanguage());
    utilities::loadTranslation (getLanguage());
    const auto skinName = skin->getValue().toString();
    // An empty stored name becomes Default, which setSkin also writes back to the attachment.
    setSkin (skinName.isEmpty() ? std::string ("Default") : skinName.toStdString(), false, false);
    // The dialogs came after the first sizing: an unchanged size lays nothing out again.
    resized();

    frameRate = velqoProcessor.getStateManager().readFrameRate().value_or (30);

    auto& updateChecker = velqoProcessor.getUpdateChecker();
    // The status callback holds a safe pointer, not this, so a result that comes after the editor
    // has gone finds null and does nothing. It is set before the check is scheduled, so that a
    // quick result is not missed.
    juce::Component::SafePointer<VELQOAudioProcessorEditor> safe (this);
    updateChecker.onStatus = [safe] (velqo::utilities::UpdateStatus status)
    {
        if (auto* editor = safe.getComponent())
        {
            editor->header.setUpdateAvailable (status == velqo::utilities::UpdateStatus::UpdateAvailable);
            editor->header.repaint();
        }
    };
    updateChecker.scheduleCheckForUpdate();

    velqoProcessor.addListener (this);
    // JUCE keeps listeners on the ValueTree object, not on the data it shares. This member handle
    // must therefore live as long as the registration, and the destructor must remove the listener
    // from the same handle.
    watchedState = velqoProcessor.getStateTree();
    watchedState.addListener (this);
    // The true asks for the events of all nested children as well, not just those of the editor's
    // own surface.
    addMouseListener (&mouseWatcher, true);

    // At 30 frames per second the interval is 1000 / 30 = 33 ms. Rates above 1000 would divide to
    // 0, so the interval is held at 1 ms. A rate below 1 leaves the timer off and is reported as
    // 0.
    if (frameRate >= 1)
        startTimer (std::max (1, 1000 / frameRate));
    else
        frameRate = 0;
}

VELQOAudioProcessorEditor::~VELQOAudioProcessorEditor()
{
    // Everything that can call back into the editor is cut off first, while the members are still
    // whole. The look and feel is cleared before its owner is destroyed, and the attachments go
    // last because clearing it sends lookAndFeelChanged through the component tree.
    stopTimer();
    removeMouseListener (&mouseWatcher);
    watchedState.removeListener (this);
    velqoProcessor.removeListener (this);
    // No result of a check still running may reach this editor.
    velqoProcessor.getUpdateChecker().clearOnStatus();
    detachOpenGL();
    setLookAndFeel (nullptr);
    openGLEnabled.reset();
    skin.reset();
    guiSize.reset();
    language.reset();
    camera.reset();
    tooltips.reset();
}

//==============================================================================
juce::Rectangle<int> VELQOAudioProcessorEditor::computeSize (float scale) const
{
    // The extra and base lengths are cut to whole pixels separately, then added. At scale 0.5 an
    // extra height of 25 and a base of 101 give 12 + 50 = 62, not the 63 that scaling their sum
    // would give. The position is kept as it is.
    return { getX(), getY(), scaled (extraWidth, scale) + scaled (baseSize.getWidth(), scale),
             scaled (extraHeight, scale) + scaled (baseSize.getHeight(), scale) };
}

void VELQOAudioProcessorEditor::setGUIScale (float scale, bool reapplySkin, bool storeGlobal)
{
    // Layout uses the corrected scale, but the attachment keeps the raw one, so a stored 0 stays 0
    // and getGUISize reads it as 1.
    const auto effective = scale > 0.0f ? scale : 1.0f;
    // Stored before the resize below, because resized and setSkin both read it back through
    // getGUIScale.
    storeGUIScale (effective);
    guiSize->getWatchedValue() = static_cast<double> (scale);

    if (const auto size = computeSize (effective); size.getWidth() != getWidth() || size.getHeight() != getHeight())
    {
        // Gives null when no context was attached, and attachOpenGL ignores null, so a resize does
        // not switch the renderer on.
        auto* target = detachOpenGL();
        setSize (size.getWidth(), size.getHeight());
        attachOpenGL (target);
    }

    if (reapplySkin)
    {
        // The look and feel is built for one scale and has to be made anew. setSkin is told not to
        // notify, so that the host hears of the change once, from the next call.
        setSkin (getSkinName(), false, false);
        notifyHost();
    }

    utilities::resizeAllDescendants (*this);

    if (storeGlobal)
    {
        // The attachment writes to this instance's configuration only; the global tree needs its
        // own write, then a save to reach the file.
        velqo::utilities::getGlobalSettings (velqoProcessor.getStateTree()).setProperty (velqo::guiSize, static_cast<double> (scale), nullptr);
        saveGlobalSettings();
    }
}

float VELQOAudioProcessorEditor::getGUISize() const
{
    const auto size = static_cast<float> (static_cast<double> (guiSize->getValue()));
    return size > 0.0f ? size : 1.0f;
}

void VELQOAudioProcessorEditor::installLookAndFeel (std::unique_ptr<LookAndFeel> next)
{
    // After the swap the parameter holds the previous look and feel and destroys it when the call
    // ends. Clearing or swapping first would leave the components pointing at a deleted object.
    if (next.get() != lookAndFeel.get())
        setLookAndFeel (next.get());
    // The old one goes only once nothing refers to it.
    std::swap (lookAndFeel, next);
}

void VELQOAudioProcessorEditor::setSkin (std::string_view name, bool shouldNotifyHost, bool storeGlobal)
{
    // Built anew even when the name is unchanged, since setGUIScale relies on this to pick up a
    // new scale.
    installLookAndFeel (std::make_unique<LookAndFeel> (name, getGUIScale(), static_cast<int> (getLanguage())));
    const auto skinName = juce::String (std::string (name));
    skin->getWatchedValue() = skinName;

    if (shouldNotifyHost)
        notifyHost();
    if (getWidth() > 0 && getHeight() > 0)
        utilities::resizeAllDescendants (*this);

    if (storeGlobal)
    {
        velqo::utilities::getGlobalSettings (velqoProcessor.getStateTree()).setProperty (velqo::skin, skinName, nullptr);
        saveGlobalSettings();
    }
}

std::string VELQOAudioProcessorEditor::getSkinName() const { return skin->getValue().toString().toStdString(); }

void VELQOAudioProcessorEditor::setLanguage (Language newLanguage, bool shouldNotifyHost)
{
    // Written first, because the new look and feel gets its language from getLanguage, which reads
    // this value back.
    language->getWatchedValue() = utilities::languageToCode (newLanguage);
    utilities::loadTranslation (newLanguage);
    installLookAndFeel (std::make_unique<LookAndFeel> (getSkinName(), getGUIScale(), static_cast<int> (getLanguage())));
    if (shouldNotifyHost)
        notifyHost();
}

Language VELQOAudioProcessorEditor::getLanguage() const { return utilities::languageFromCode (language->getValue().toString()); }

void VELQOAudioProcessorEditor::setTooltipsEnabled (bool on, bool shouldNotifyHost)
{
    // A setting that was never stored reads as off, but being void it still counts as changed. The
    // first opening thus writes false and saves once; later openings with the same value save
    // nothing.
    const auto changed = areTooltipsEnabled() != on || tooltips->getValue().isVoid();
    tooltips->getWatchedValue() = on;
    if (on)
        tooltipMask.showText ("#Help Enabled", false);
    if (shouldNotifyHost)
        notifyHost();
    // Opening the editor rewrites nothing: a synced write on the message
    // thread at every open would stall the host's window on a slow disk.
    if (changed || shouldNotifyHost)
        saveGlobalSettings();
}

bool VELQOAudioProcessorEditor::areTooltipsEnabled() const { return static_cast<bool> (tooltips->getValue()); }

void VELQOAudioProcessorEditor::setCameraEnabled (bool on)
{
    // A void value reads as off, so switching off for the first time must still get through to
    // store the choice.
    if (isCameraEnabled() == on && ! camera->getValue().isVoid())
        return;
    camera->getWatchedValue() = on;
    saveGlobalSettings();
}

bool VELQOAudioProcessorEditor::isCameraEnabled() const { return static_cast<bool> (camera->getValue()); }

void VELQOAudioProcessorEditor::setExtraHeight (int newExtraHeight)
{
    // Without a function, or when it returns an empty key, the content keeps the bounds key it
    // had.
    if (getContentBoundsKeyFunction)
    {
        if (auto key = getContentBoundsKeyFunction (0, newExtraHeight); ! key.empty())
            contentBoundsKey = std::move (key);
    }

    extraWidth = 0;
    extraHeight = newExtraHeight;

    // With a base height of 600, an extra height of 100 and scale 1.5, the editor becomes 150 +
    // 900 = 1050 high.
    if (const auto size = computeSize (getGUISize()); size.getWidth() != getWidth() || size.getHeight() != getHeight())
    {
        auto* target = detachOpenGL();
        setSize (size.getWidth(), size.getHeight());
        attachOpenGL (target);
    }
    else
    {
        // The content key may have changed: lay it out at the GUI scale.
        resized();
    }
    utilities::resizeAllDescendants (*this);
}

//==============================================================================
void VELQOAudioProcessorEditor::attachOpenGL (juce::Component* target)
{
    // Null is what detachOpenGL returns when nothing was attached, so a detach, resize and attach
    // sequence can pass its result on unchecked.
    if (target == nullptr)
        return;
    // Frames are drawn when something was repainted, never on the context's own.
    openGLContext.setContinuousRepainting (false);
    openGLContext.attachTo (*target);
    setOpenGLActive (true);
}

juce::Component* VELQOAudioProcessorEditor::detachOpenGL()
{
    if (! isOpenGLAttached())
        return nullptr;
    // Read before detaching, since the context forgets its target then; callers need it to attach
    // again to the same component.
    auto* target = openGLContext.getTargetComponent();
    openGLContext.detach();
    setOpenGLActive (false);
    return target;
}

bool VELQOAudioProcessorEditor::isOpenGLAttached() const { return openGLContext.getTargetComponent() != nullptr; }

bool VELQOAudioProcessorEditor::toggleOpenGL()
{
    if (isOpenGLAttached())
        detachOpenGL();
    else
        attachOpenGL (getTopLevelComponent());

    // The state actually reached is stored, not the one asked for. If the write below triggers the
    // attachment's callback with off, detachOpenGL finds nothing attached and returns at once.
    const auto attached = isOpenGLAttached();
    openGLEnabled->getWatchedValue() = attached;
    saveGlobalSettings();
    return attached;
}

//==============================================================================
void VELQOAudioProcessorEditor::showModalMessage (const juce::String& text)
{
    // A suppressed message is dropped, not kept for later.
    if (! suppressUserMessages)
        modalMessage->show (text);
}

void VELQOAudioProcessorEditor::showChoiceDialog (const juce::String& text, std::string_view leftText, std::string_view rightText,
                                                  std::function<void (bool)> callback)
{
    // Replaces the callback of any question still open, which then gets no answer.
    choiceDialog->onChoice = std::move (callback);
    choiceDialog->show (text.toStdString(), leftText, rightText);
}

void VELQOAudioProcessorEditor::selectRandomisableParameters (juce::Component& anchor)
{
    components::selectRandomisableParameters (selectionMask, velqoProcessor.getParameterManager(), anchor);
}

void VELQOAudioProcessorEditor::fadeInRandomisableParameters()
{
    components::fadeInRandomisableParameters (selectionMask, velqoProcessor.getParameterManager());
}

void VELQOAudioProcessorEditor::saveGlobalSettings() { velqoProcessor.getStateManager().saveGlobalSettings(); }

void VELQOAudioProcessorEditor::notifyHost()
{
    // Marks the change as one outside the parameters, which the host could not otherwise notice.
    velqoProcessor.notifyHostOfStateChange (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
void VELQOAudioProcessorEditor::timerCallback()
{
    // Takes at most one message per frame. Popping comes before the suppress test, so suppressed
    // messages are used up and do not appear later.
    if (auto text = velqoProcessor.popUserMessage(); text && ! suppressUserMessages)
        modalMessage->show (*text);

    advanceAnimatedFrames (*this);

    // Reading and clearing are one atomic step, so a change flagged from the audio thread
    // meanwhile is kept for the next frame. Relaxed order is enough because the flag carries no
    // other data.
    if (wholeRepaintPending.exchange (false, std::memory_order_relaxed))
        repaint();
}

void VELQOAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto scale = getGUIScale();

    // The dialogs are still null during the first sizing in the constructor.
    for (auto* overlay : std::initializer_list<juce::Component*> { &selectionMask, &tooltipMask, choiceDialog.get(), modalMessage.get() })
        if (overlay != nullptr)
            overlay->setBounds (0, 0, width, height);

    header.setBounds (scaleBounds (getSkinBounds ("header"), scale));
    const auto headerHeight = header.getHeight();
    // An editor lower than its header gives the viewport a height of 0, not a negative one.
    viewport.setBounds (0, headerHeight, width, std::max (0, height - headerHeight));

    const auto content = getSkinBounds (contentBoundsKey);
    // Only the skin rectangle's y is ignored: the viewport already starts below the header, so the
    // content sits at its top.
    sidePadding->setBounds (scaled (content.getX(), scale), 0, scaled (content.getWidth(), scale), scaled (content.getHeight(), scale));

    // Sits against the right edge, 7 scaled pixels above the bottom. In an 800 by 600 editor with
    // a 40 pixel header at scale 1, it is 120 by 40 at x 680, y 553.
    logo.setBounds (width - 3 * headerHeight, height - headerHeight - static_cast<int> (7.0f * getGUISize()), 3 * headerHeight,
                    headerHeight);
}

void VELQOAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (backgroundColour); }

// paint uses a cached colour, so it has to be fetched again whenever the skin changes.
void VELQOAudioProcessorEditor::lookAndFeelChanged() { backgroundColour = getSkinColour ("bg"); }

void VELQOAudioProcessorEditor::parentHierarchyChanged()
{
    // The scale is shared by the process and another instance may have set its own, so this one's
    // is applied again once it is on screen.
    if (isVisible() && isShowing())
        setGUIScale (static_cast<float> (static_cast<double> (guiSize->getValue())), false, false);
}

//==============================================================================
VELQOAudioProcessorEditor* utilities::findAudioProcessorEditor (juce::Component& component)
{
    // The outermost parent first, then its children in order, depth first.
    return findDescendantOfType<VELQOAudioProcessorEditor> (component.getTopLevelComponent());
}
} // namespace velqo::gui
