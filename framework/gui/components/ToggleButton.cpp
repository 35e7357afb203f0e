/*
 * Joins one picture button to either a watched juce::Value or a parameter attachment; the
 * constructor used decides which of the two optionals is filled, and later code branches on that.
 * With a value, a click writes the value, and boundValueChanged then brings the button, picture
 * and onToggle up to date. With a parameter, the attachment handles the click and its callback
 * does the same work. Colour and image keys are kept as strings, so that pictures and background
 * colours can be looked up again whenever the skin or the style changes.
 */
#include "gui/components/ToggleButton.h"

#include "core/state/Identifiers.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"
#include "gui/utilities/Randomiser.h"

namespace velqo::gui::components
{
namespace
{
    // Turns an empty key into "no tint". The view points into the given string, so it must be used
    // before that string changes or goes away.
    std::optional<std::string_view> tintOf (const std::string& key)
    {
        if (key.empty())
            return std::nullopt;

        return std::string_view (key);
    }
} // namespace

ToggleButton::Style::Style (std::string_view onImage, std::string_view offImage) : onImageKey (onImage), offImageKey (offImage)
{
}

ToggleButton::ToggleButton (juce::Value value, const Style& styleToUse, const juce::String& text)
    : style (styleToUse), button (text), valueAttachment (std::in_place, value)
{
    setName ("ToggleButton from Value: " + text);
    button.setTooltip (text);
    commonInit (static_cast<bool> (valueAttachment->getValue()));
}

// The undo manager is used twice: the property value records its writes in it, and the click
// handler opens a new transaction on it.
ToggleButton::ToggleButton (juce::ValueTree tree, juce::UndoManager* undoManagerToUse, const Style& styleToUse,
                            const juce::String& text)
    : style (styleToUse), undoManager (undoManagerToUse), button (text),
      valueAttachment (std::in_place, tree.getPropertyAsValue (velqo::value, undoManagerToUse))
{
    setName ("ToggleButton: " + (text.isNotEmpty() ? text : tree.getType().toString()));
    button.setTooltip (text);
    commonInit (static_cast<bool> (valueAttachment->getValue()));
}

ToggleButton::ToggleButton (velqo::utilities::NormalisedAudioParameter& parameterToUse, const Style& styleToUse, bool modulatable,
                            bool inverted, juce::UndoManager* undoManagerToUse)
    : style (styleToUse), parameter (&parameterToUse), button (parameterToUse.getValueRangeRef().getName())
{
    const auto& name = parameterToUse.getValueRangeRef().getName();
    button.setTooltip (name);
    setName ("ToggleButton: " + name);
    utilities::setParameterProperty (*this, parameterToUse.getParameterID());

    if (modulatable)
    {
        utilities::setModulatable (*this, true);
        utilities::setRandomiser (*this, parameterToUse);
    }

    parameterAttachment.emplace (parameterToUse, inverted, button, undoManagerToUse);
    // Set before commonInit, which fills the button and loads its pictures. The silent flag holds
    // back only onToggle; the picture is updated either way.
    parameterAttachment->onParameterChanged = [this] (juce::Button& changed)
    {
        showCurrentImage();

        if (!silent && onToggle != nullptr)
            onToggle (changed.getToggleState());
    };

    // The second comparison flips the state for an inverted toggle: a value of 1 starts on
    // normally and off when inverted, a value of 0 the other way round.
    commonInit ((parameterToUse.getValue() != 0.0f) != inverted);
}

ToggleButton::~ToggleButton() = default;

// The shared last step of the constructors. It must run after the attachments are made, because it
// tests valueAttachment to decide whether the click handler is its own job.
void ToggleButton::commonInit (bool initialState)
{
    button.setToggleState (initialState, juce::dontSendNotification);
    button.setClickingTogglesState (true);
    button.onLongPress = [this]
    {
        if (onLongPress != nullptr)
            onLongPress();
    };

    if (valueAttachment.has_value())
    {
        button.onClick = [this]
        {
            // Opened before the write, so the change falls into the new transaction instead of
            // joining the previous one.
            if (undoManager != nullptr)
                undoManager->beginNewTransaction();

            auto& value = valueAttachment->getWatchedValue();
            // Negates the stored value, not the button's state, which the click has already
            // flipped. With false stored, the button turns on first, true is written, and both
            // agree again.
            value.setValue (!static_cast<bool> (value.getValue()));
        };
        valueAttachment->callback = [this] (const juce::var&) { boundValueChanged(); };
    }

    updateImages();
    showCurrentImage();
    addAndMakeVisible (button);
}

void ToggleButton::boundValueChanged()
{
    const auto state = static_cast<bool> (valueAttachment->getValue());
    // No notification here: a click message would run onClick, which would negate the value that
    // has just arrived.
    button.setToggleState (state, juce::dontSendNotification);
    showCurrentImage();

    if (onToggle != nullptr)
        onToggle (state);
}

bool ToggleButton::getToggleState() const
{
    if (valueAttachment.has_value())
        return static_cast<bool> (valueAttachment->getValue());

    return button.getToggleState();
}

// Relies on the button being in step with the bound state. JUCE ignores a request for the state
// the button already has; otherwise it sends a click, and a value toggle then negates its value,
// which gives the requested state.
void ToggleButton::setToggleState (bool state, bool shouldBeSilent)
{
    // Restores the former flag on return, so it covers only what runs inside the synchronous call
    // below. Only the parameter callback reads it.
    const juce::ScopedValueSetter<bool> quiet (silent, shouldBeSilent);
    button.setToggleState (state, juce::sendNotificationSync);
}

void ToggleButton::setTooltip (const juce::String& text)
{
    button.setTooltip (text);
}

void ToggleButton::setColourKeys (std::string_view onColourKey, std::string_view offColourKey)
{
    style.onColourKey = onColourKey;
    style.offColourKey = offColourKey;
    updateImages();
    showCurrentImage();
}

void ToggleButton::setStyle (std::string_view onBackgroundKey, std::string_view offBackgroundKey,
                             std::optional<std::string_view> onTintKey, std::optional<std::string_view> offTintKey)
{
    backgroundColourKeys.emplace (std::string (onBackgroundKey), std::string (offBackgroundKey));
    readBackgroundColours();

    // One tint key alone is ignored, and the former tints stay.
    if (onTintKey.has_value() && offTintKey.has_value())
    {
        style.onColourKey = *onTintKey;
        style.offColourKey = *offTintKey;
    }

    updateImages();
    showCurrentImage();
}

// The flags shape the filled background only; the outline drawn while off is rounded at all four
// corners.
void ToggleButton::setFlags (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
}

void ToggleButton::setOutlineWhenOff (bool outline)
{
    outlineWhenOff = outline;
}

void ToggleButton::readBackgroundColours()
{
    if (backgroundColourKeys.has_value())
        backgroundColours.emplace (getSkinColour (backgroundColourKeys->first), getSkinColour (backgroundColourKeys->second));
}

void ToggleButton::updateImages()
{
    onDrawable = getCachedSkinDrawable (style.onImageKey, tintOf (style.onColourKey));
    // Without an off picture the on picture is loaded again with the off tint, so one image can
    // serve both states in two colours.
    offDrawable = getCachedSkinDrawable (style.offImageKey.empty() ? style.onImageKey : style.offImageKey, tintOf (style.offColourKey));
}

// Picks from the pointers updateImages has loaded, so after a change of keys or skin that must run
// first. If the picture for the state is missing, the button keeps the one it had.
void ToggleButton::showCurrentImage()
{
    if (const auto& picture = button.getToggleState() ? onDrawable : offDrawable)
        button.setImages (picture.get());
}

void ToggleButton::lookAndFeelChanged()
{
    if (backgroundColours.has_value())
        readBackgroundColours();

    updateImages();
    showCurrentImage();
}

void ToggleButton::paint (juce::Graphics& g)
{
    const auto on = button.getToggleState();
    const auto s = getGUIScale();
    const auto bounds = getLocalBounds().toFloat();

    if (style.blinkWhenOn && on)
    {
        // Each paint lowers the opacity by 0.02, so one pulse from 0.5 takes about 25 paints and
        // its speed follows the repaint rate. The reset keeps the value from going negative before
        // it is converted to an unsigned byte.
        blinkAlpha -= 0.02f;

        if (blinkAlpha < 0.0f)
            blinkAlpha = 0.5f;

        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (juce::roundToInt (255.0f * blinkAlpha))));
        g.fillRect (bounds);
    }

    if (!backgroundColours.has_value())
        return;

    g.setColour (on ? backgroundColours->first : backgroundColours->second);

    if (!on && outlineWhenOff)
    {
        // Half the stroke width, so that the stroke's outer edge meets the bounds instead of being
        // clipped: at scale 2 the inset is 1.5 and the stroke 3. The size is held at zero or more
        // for tiny bounds.
        const auto inset = 0.75f * s;
        const juce::Rectangle<float> outline (bounds.getX() + inset, bounds.getY() + inset, std::max (0.0f, bounds.getWidth() - 2.0f * inset),
                                              std::max (0.0f, bounds.getHeight() - 2.0f * inset));
        g.drawRoundedRectangle (outline, 2.0f * s, 1.5f * s);
        return;
    }

    juce::Path path;
    path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 2.0f * s, 2.0f * s, roundTopLeft,
                              roundTopRight, roundBottomLeft, roundBottomRight);
    g.fillPath (path);
}

void ToggleButton::resized()
{
    button.setBounds (getLocalBounds());
}
} // namespace velqo::gui::components
