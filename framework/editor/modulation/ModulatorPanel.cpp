/*
 * Builds the toggle styles and knobs that settings panels share, and converts skin rectangles and
 * pixel lengths to the GUI scale. The scale is read on each call rather than stored, so a panel
 * that uses these helpers in its resized() follows a changed scale at its next layout.
 */
#include "editor/modulation/ModulatorPanel.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
ToggleButton::Style ModulatorPanel::makeToggleStyle (std::string_view onImage, std::string_view offImage, std::string_view onTint,
                                                     std::string_view offTint)
{
    ToggleButton::Style style (onImage, offImage);
    style.onColourKey = std::string (onTint);
    style.offColourKey = std::string (offTint);
    return style;
}

std::unique_ptr<Slider> ModulatorPanel::makeKnob (const juce::ValueTree& modulatorTree, const juce::Identifier& key,
                                                  juce::UndoManager& undoManager, std::optional<juce::String> title,
                                                  const juce::String& tooltip, bool withTextBox)
{
    auto knob = std::make_unique<Slider> (velqo::utilities::getChild (modulatorTree, key), Slider::Style::rotary, "knob_tertiary", undoManager,
                                          std::move (title));
    // Since withTextBox defaults to false, a caller that names no choice gets a knob without a
    // text box.
    if (! withTextBox)
        knob->hideTextBox();
    knob->setTooltip (tooltip);
    return knob;
}

juce::Rectangle<int> ModulatorPanel::skinBounds (std::string_view key)
{
    return scaleBounds (getSkinBounds (key), getGUIScale());
}

int ModulatorPanel::scaled (float pixels)
{
    // The cast drops the fraction: 4.0f at a scale of 1.3 is 5.2 and gives 5.
    return static_cast<int> (pixels * getGUIScale());
}
} // namespace velqo::gui::components
