/*
 * Keeps one stored camera number, the menu, an asynchronous device request and a preview component
 * in step. A menu choice only writes the number; the number's change callback then calls
 * cameraChangeHandler(), which starts a request or closes the camera, and opened() receives the
 * answer and builds the preview. The access setting passes through init(), and the later steps
 * read it again because it can change between a request and its answer. A preview is removed
 * before the device it came from is released or replaced.
 */
#include "editor/modulation/CameraPanel.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/camera/CameraBackend.h"

#include <cmath>

namespace velqo::gui::components
{
namespace
{
    const juce::Identifier cameraEnabledKey ("cameraEnabled");
    const juce::String attackTooltip ("#Attack Time\nIncrease/Decrease to change how fast the follower reacts to changes");
    const juce::String releaseTooltip ("#Release Time\nIncrease/Decrease to change how fast the follower reacts to changes");

    int toCameraNumber (float plainValue) noexcept
    {
        // Casting NaN or an infinity to int is undefined, so such a value becomes 0, the "Camera
        // Off" number. Finite values lose their fraction: 2.0 gives 2.
        return std::isfinite (plainValue) ? static_cast<int> (plainValue) : 0;
    }
} // namespace

CameraPanel::CameraPanel (juce::ValueTree& modulatorTree, juce::ValueTree& settings, juce::UndoManager& undo)
    : ModulatorPanel (true),
      globalSettings (settings),
      undoManager (undo),
      cameraNumber (velqo::utilities::getChild (modulatorTree, "cameraDevice"), &undoManager),
      access (globalSettings.getPropertyAsValue (cameraEnabledKey, nullptr)),
      background (std::nullopt, "box_tertiary", true),
      previewFrame (std::nullopt, "box_primary", true),
      message (""),
      algorithmChoice (makeCameraAlgorithmMenu (modulatorTree, &undoManager)),
      attackKnob (makeKnob (modulatorTree, "attack", undoManager, "Attack", attackTooltip)),
      releaseKnob (makeKnob (modulatorTree, "release", undoManager, "Release", releaseTooltip)),
      request ([this] (std::shared_ptr<velqo::utilities::CameraDevice> newDevice, const juce::String& error) { opened (std::move (newDevice), error); })
{
    access.callback = [this] (const juce::var& value) { init (static_cast<bool> (value)); };

    cameraChoice.setTooltip ("#Choose which camera to use. The choices depend on your system settings.");
    // Item ids are the camera number plus 1, because a ComboBox reserves id 0 for "nothing
    // selected". Off is number 0 and id 1.
    cameraChoice.addItem ("Camera Off", 1);
    cameraChoice.addSeparator();
    const auto names = velqo::utilities::getAvailableCameraDevices();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            cameraChoice.addItem (names[i], i + 2);

    algorithmChoice->setTooltip ("#Choose an algorithm to use with your camera.");
    message.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (background);
    addAndMakeVisible (previewFrame);
    addAndMakeVisible (*attackKnob);
    addAndMakeVisible (*releaseKnob);
    addAndMakeVisible (*algorithmChoice);
    // Added hidden, as is the message; init() below decides which of the two is shown.
    addChildComponent (cameraChoice);
    addChildComponent (message);

    init (isAccessAllowed());
}

CameraPanel::~CameraPanel()
{
    // The request's callback captures this, so it is cancelled before any member goes. The preview
    // is then removed by hand because it is declared before the device and would otherwise be
    // destroyed after it.
    request.cancel();
    removePreview();
}

bool CameraPanel::isAccessAllowed() const
{
    // Reads the tree on each call, so callbacks see the present setting. A missing property counts
    // as not allowed.
    return static_cast<bool> (globalSettings.getProperty (cameraEnabledKey, false));
}

void CameraPanel::init (bool enabled, juce::NotificationType)
{
    if (enabled)
    {
        cameraChoice.setVisible (true);
        cameraChoice.onChange = [this]
        {
            // The handlers stay installed after access is switched off, so each path checks the
            // setting itself.
            if (! isAccessAllowed())
                return;
            // Gives each camera choice its own undo step.
            undoManager.beginNewTransaction();
            cameraNumber.setRealValue (static_cast<float> (cameraChoice.getSelectedId() - 1));
        };
        cameraNumber.onValueChange = [this] (float value)
        {
            const auto n = toCameraNumber (value);
            // Moves the menu without a notification, since onChange would write the number back
            // and open another undo transaction.
            cameraChoice.setSelectedId (n + 1, juce::dontSendNotification);
            cameraChangeHandler (n);
        };

        // getValue() is normalised, while the menu and cameraChangeHandler() need the plain camera
        // number.
        const auto n = toCameraNumber (cameraNumber.convertFrom0To1Snapped (cameraNumber.getValue()));
        cameraChoice.setSelectedId (n + 1, juce::dontSendNotification);
        // The old text is cleared before the camera is requested, so that a failure reported by
        // opened() is not wiped afterwards.
        message.setVisible (false);
        message.setText ("");
        cameraChangeHandler (n);
        return;
    }

    cameraChoice.setVisible (false);
    // With -1 the handler cancels the request and drops the device but leaves the message alone,
    // which is then set here.
    cameraChangeHandler (-1);
    message.setVisible (true);
    message.setText ("Camera access is disabled.\nEnable in settings menu.");
}

void CameraPanel::removePreview()
{
    if (preview != nullptr)
    {
        removeChildComponent (preview.get());
        preview.reset();
    }
}

void CameraPanel::cameraChangeHandler (int n)
{
    // The preview goes first in both branches. When another camera is requested, the old device is
    // still held until opened() replaces it.
    removePreview();

    if (n > 0 && isAccessAllowed())
    {
        request.request (n - 1);
        return;
    }

    // An answer still on its way for an earlier choice must not reopen the camera.
    request.cancel();
    device.reset();
    // Clears a failure text when the camera is turned off. The access check keeps the "access is
    // disabled" text in place if the number changes to 0 while access is off.
    if (n >= 0 && message.isVisible() && isAccessAllowed())
        message.setVisible (false);
    resized();
}

void CameraPanel::opened (std::shared_ptr<velqo::utilities::CameraDevice> newDevice, const juce::String& error)
{
    removePreview();

    // Access may have been switched off while the camera was opening.
    if (! isAccessAllowed())
    {
        device.reset();
        return;
    }

    // A null device means that opening failed, and it also releases the camera held so far.
    device = std::move (newDevice);

    if (device != nullptr)
    {
        preview = device->createViewerComponent();
        // A device may come without a viewer; it is then kept and the frame stays empty.
        if (preview != nullptr)
            addAndMakeVisible (*preview);
        message.setVisible (false);
    }
    else
    {
        // Shown while access is allowed, in the preview's place.
        message.setText (("Camera open failed!\n" + error).toStdString());
        message.setVisible (true);
    }

    // A new preview has no bounds until the layout runs again.
    resized();
}

void CameraPanel::resized()
{
    background.setBounds (skinBounds ("camera_box"));
    placeKindSelector (skinBounds ("camera_kind_combo"));
    cameraChoice.setBounds (skinBounds ("camera_combo"));
    algorithmChoice->setBounds (skinBounds ("camera_algo"));
    previewFrame.setBounds (skinBounds ("camera_preview"));
    // Shares the preview's area, as the text stands in for the picture.
    message.setBounds (skinBounds ("camera_preview"));

    if (preview != nullptr)
    {
        const auto m = scaled (4.0f);
        const auto frame = previewFrame.getBounds();
        // Insets the picture by m on each side. With m = 4 a frame 100 wide leaves 92, and one 6
        // wide gives 0 instead of -2.
        preview->setBounds (frame.getX() + m, frame.getY() + m, std::max (frame.getWidth() - 2 * m, 0), std::max (frame.getHeight() - 2 * m, 0));
    }

    attackKnob->setBounds (skinBounds ("camera_attack"));
    releaseKnob->setBounds (skinBounds ("camera_release"));
}
} // namespace velqo::gui::components
