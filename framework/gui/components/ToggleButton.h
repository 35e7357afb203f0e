#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "gui/components/DrawableButton.h"
#include "gui/utilities/ButtonParameterAttachment.h"
#include "gui/utilities/FrameAnimated.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velqo::gui::components
{
/** The framework's on/off switch: one DrawableButton showing an "on" or an
    "off" picture of the current skin, optionally on a rounded background of
    two skin colours, kept in step with a juce::Value, the `value` of a state
    element, or a host parameter. The power switch, radio groups, the slot
    switches and many product toggles are built from it.

    The value, tree, parameter and undo manager are borrowed and must outlive
    the toggle. A skin change reaches it through lookAndFeelChanged, which
    reloads its pictures and background colours. [message thread] */
class ToggleButton : public juce::Component, public FrameAnimated
{
public:
    /** The pictures and their tints. */
    struct Style
    {
        Style() = default;
        /** Untinted pictures, no blinking. */
        Style (std::string_view onImage, std::string_view offImage);

        std::string onImageKey;    ///< shown while on
        std::string offImageKey;   ///< shown while off; empty: the on picture
        std::string onColourKey;   ///< tint of the on picture; empty: none
        std::string offColourKey;  ///< tint of the off picture; empty: none
        bool blinkWhenOn = false;  ///< a white layer pulses while on
    };

    /** Bound to a value read as bool. The text is the button's name and tooltip. */
    ToggleButton (juce::Value value, const Style& style, const juce::String& text);

    /** Bound to the tree's `value`, each click one undo step of the undo
        manager (when given). */
    ToggleButton (juce::ValueTree tree, juce::UndoManager* undoManager, const Style& style, const juce::String& text);

    /** Bound to a host parameter: on while it is at 0.5 or more (below 0.5
        when inverted); at construction any value but 0 counts as on. Sets the
        "parameter" property; with `modulatable` also "modulatable" and the
        "randomiser" function. Each click is one host gesture. */
    ToggleButton (velqo::utilities::NormalisedAudioParameter& parameter, const Style& style, bool modulatable, bool inverted,
                  juce::UndoManager* undoManager);

    ~ToggleButton() override;

    /** Runs with the new state after every change of the bound state; not
        after a silent change of a parameter toggle. */
    std::function<void (bool)> onToggle;

    /** Runs every 200 ms while the button is held, from half a second on. */
    std::function<void()> onLongPress;

    /** The bound value (value and tree toggles) or the button's state
        (parameter toggles). */
    bool getToggleState() const;

    /** Switches the toggle as a click would, so the bound state follows.
        With `silent` a parameter toggle does not run onToggle (radio groups
        switch their other members off so). */
    void setToggleState (bool state, bool silent);

    void setTooltip (const juce::String& text);

    /** Replaces the pictures' tints and reloads the pictures. */
    void setColourKeys (std::string_view onColourKey, std::string_view offColourKey);

    /** A background of the two skin colours (on, off); when both tint keys
        are given they replace the pictures' tints. Reloads the pictures. */
    void setStyle (std::string_view onBackgroundKey, std::string_view offBackgroundKey,
                   std::optional<std::string_view> onTintKey = std::nullopt,
                   std::optional<std::string_view> offTintKey = std::nullopt);

    /** Which corners of the background are rounded (all by default). */
    void setFlags (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);

    /** While off, the background is an outline instead of a fill. */
    void setOutlineWhenOff (bool outline = true);

    /** The visible child button. */
    DrawableButton& getButton() noexcept { return button; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Repaints while blinking. */
    void frameElapsed() override;

private:
    void commonInit (bool initialState);
    void updateImages();
    void showCurrentImage();
    void boundValueChanged();
    void readBackgroundColours();

    Style style;
    std::shared_ptr<juce::Drawable> onDrawable, offDrawable;
    velqo::utilities::NormalisedAudioParameter* parameter = nullptr;
    juce::UndoManager* undoManager = nullptr;   // tree toggles: a transaction per click
    DrawableButton button;
    std::optional<velqo::utilities::ValueAttachment> valueAttachment;
    std::optional<utilities::ButtonParameterAttachment> parameterAttachment;
    std::optional<std::pair<std::string, std::string>> backgroundColourKeys;
    std::optional<std::pair<juce::Colour, juce::Colour>> backgroundColours;
    bool roundBottomRight = true, roundBottomLeft = true, roundTopRight = true, roundTopLeft = true;
    bool outlineWhenOff = false;
    bool silent = false;
    float blinkAlpha = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};
} // namespace velqo::gui::components
