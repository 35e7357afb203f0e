/*
 * Keeps two patch buttons and a copy button in step with one position and runs the copy animation.
 * A click only calls onSwitch or onCopy; the position changes when setPosition() is called. A copy
 * click stamps copyStartTime, frameElapsed() requests repaints while the stamp is set, and paint()
 * moves and fades the picture, then clears the stamp.
 */
#include "editor/presets/PatchSwitch.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    const juce::String activePatchTip ("#Active Patch\nQuickly compare different settings by switching between patch A and B. "
                                       "You can also load different presets into each patch.");
    const juce::String inactivePatchTip ("#Inactive Patch\nQuickly compare two different settings by switching between patches. "
                                         "You can also load different presets into each patch.");
    const juce::String copyAToBTip ("#Copy Patch A to Patch B\n"
                                    "This is useful if you like the current settings but you still want to tweak a bit and compare later");
    const juce::String copyBToATip ("#Copy Patch B to Patch A\n"
                                    "This is useful if you like the current settings but you still want to tweak a bit and compare later");
} // namespace

PatchSwitch::PatchSwitch (const juce::String& nameA, const juce::String& nameB, Position initial)
    : buttonA (nameA, "patch_select_left_active", "patch_select_left_inactive"),
      buttonB (nameB, "patch_select_right_active", "patch_select_right_inactive"),
      copyButton ({}, "preset_a_to_b", "preset_b_to_a"),
      copyAnimationAToB ({}, "preset_a_to_b_animation"),
      copyAnimationBToA ({}, "preset_b_to_a_animation")
{
    for (auto* button : { &buttonA, &buttonB, &copyButton, &copyAnimationAToB, &copyAnimationBToA })
        button->setColourKeys ("icon_colour", "icon_colour");

    for (auto* animation : { &copyAnimationAToB, &copyAnimationBToA })
    {
        // The pictures are added after the buttons and lie over them, so without this they would
        // swallow the buttons' clicks.
        animation->setInterceptsMouseClicks (false, false);
        // Visibility only selects the direction; alpha 0 is what hides the picture until a copy
        // starts.
        animation->setAlpha (0.0f);
    }

    setPosition (initial, true);

    buttonA.onClick = [this] {
        // A click on the patch that is already active is ignored, so onSwitch reports only real
        // changes.
        if (! buttonA.isActive() && onSwitch)
            onSwitch (Position::A);
    };
    buttonB.onClick = [this] {
        if (! buttonB.isActive() && onSwitch)
            onSwitch (Position::B);
    };
    copyButton.onClick = [this] {
        // Stamped before the callback, so the animation runs even when onCopy is not set, and time
        // spent in onCopy counts towards its duration.
        copyStartTime = juce::Time::currentTimeMillis();
        if (onCopy)
            onCopy (position == Position::A ? Position::B : Position::A);
    };

    addAndMakeVisible (buttonA);
    addAndMakeVisible (buttonB);
    addAndMakeVisible (copyButton);
    addAndMakeVisible (copyAnimationAToB);
    addChildComponent (copyAnimationBToA);
}

PatchSwitch::~PatchSwitch() = default;

void PatchSwitch::setPosition (Position p, bool dontRepaint)
{
    position = p;
    const auto isA = p == Position::A;

    buttonA.setActive (isA);
    buttonA.setTooltip (isA ? activePatchTip : inactivePatchTip);
    buttonB.setActive (! isA);
    buttonB.setTooltip (isA ? inactivePatchTip : activePatchTip);

    copyButton.setActive (isA);
    copyButton.setTooltip (isA ? copyAToBTip : copyBToATip);

    copyAnimationAToB.setVisible (isA);
    copyAnimationBToA.setVisible (! isA);
    // Must follow the assignment to position, since both getCopyAnimation() and activeButton()
    // choose by it.
    getCopyAnimation().setBounds (activeButton().getBounds());

    if (! dontRepaint)
        repaint();
}

void PatchSwitch::frameElapsed()
{
    if (isCopyAnimating())
        repaint();
}

void PatchSwitch::paint (juce::Graphics&)
{
    // A stamp of 0 means that no copy is being shown.
    if (copyStartTime <= 0)
        return;

    // t is the elapsed share of the duration: 125 ms after the click it is 0.5, which puts the
    // picture halfway at alpha 0.5.
    const auto t = static_cast<float> (juce::Time::currentTimeMillis() - copyStartTime) / static_cast<float> (copyAnimationMilliseconds);
    const auto from = activeButton().getBounds();
    const auto to = otherButton().getBounds();
    auto& animation = getCopyAnimation();

    // The limit of 1 stops the picture on the target button when a frame comes late, say at t =
    // 1.2.
    animation.setBounds (from.getX() + static_cast<int> (static_cast<float> (to.getX() - from.getX()) * std::min (t, 1.0f)),
                         from.getY(), from.getWidth(), from.getHeight());
    animation.setAlpha (juce::jlimit (0.0f, 1.0f, 1.0f - t));

    // Cleared only after a frame past the end has set alpha to 0, so the picture is not left
    // partly faded.
    if (t > 1.0f)
        copyStartTime = 0;
}

void PatchSwitch::resized()
{
    auto area = getLocalBounds();
    // The copy button takes the rounding remainder: a width of 100 gives 33, 34 and 33.
    const auto third = getWidth() / 3;

    buttonA.setBounds (area.removeFromLeft (std::min (area.getWidth(), third)));
    buttonB.setBounds (area.removeFromRight (std::min (area.getWidth(), third)));
    copyButton.setBounds (area);
    // Placing the current direction's picture is enough, as setPosition() places the other one
    // when it takes over.
    getCopyAnimation().setBounds (activeButton().getBounds());
}
} // namespace velqo::gui::components
