#pragma once

#include "gui/components/ImageButton.h"
#include "gui/utilities/FrameAnimated.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::gui::components
{
/** The two patches A and B as two buttons with a copy button between them.
    Copying slides a picture from the active patch onto the other one within
    250 ms, advanced in paint (the editor repaints every frame). Reports
    through its callbacks only. [message thread] */
class PatchSwitch : public juce::Component, public FrameAnimated
{
public:
    enum class Position
    {
        A = 0,
        B = 1
    };

    static constexpr juce::int64 copyAnimationMilliseconds = 250;

    PatchSwitch (const juce::String& nameA, const juce::String& nameB, Position initial);
    ~PatchSwitch() override;

    /** The user chose the other patch. */
    std::function<void (Position)> onSwitch;
    /** Copy the active patch onto the patch given. */
    std::function<void (Position)> onCopy;

    void setPosition (Position p, bool dontRepaint);
    Position getPosition() const noexcept { return position; }

    ImageButton& getButtonA() noexcept { return buttonA; }
    ImageButton& getButtonB() noexcept { return buttonB; }
    ImageButton& getCopyButton() noexcept { return copyButton; }
    /** The picture that slides while a copy is shown. */
    ImageButton& getCopyAnimation() noexcept { return position == Position::B ? copyAnimationBToA : copyAnimationAToB; }
    bool isCopyAnimating() const noexcept { return copyStartTime > 0; }

    void paint (juce::Graphics& g) override;
    /** Repaints while the copy animation runs. */
    void frameElapsed() override;
    void resized() override;

private:
    ImageButton& activeButton() noexcept { return position == Position::A ? buttonA : buttonB; }
    ImageButton& otherButton() noexcept { return position == Position::A ? buttonB : buttonA; }

    ImageButton buttonA, buttonB, copyButton;
    // One picture per direction, so that a skin change reloads the right one.
    ImageButton copyAnimationAToB, copyAnimationBToA;
    Position position = Position::A;
    juce::int64 copyStartTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSwitch)
};
} // namespace velqo::gui::components
