/*
 * Turns a four-way parameter into a stack of switches and keeps both in step. A click goes through
 * onToggle to choose, which writes the parameter as one gesture, while a change of the parameter
 * arrives through the attachment; both paths end in update. There shownChoice is set before the
 * switch values are written, and onToggle relies on that order to tell a click from a switch that
 * update itself turned on. Painting reads shownChoice and the parameter's modulation afresh.
 */
#include "editor/FourRadio.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
FourRadio::FourRadio (velqo::utilities::NormalisedAudioParameter& parameterToUse, juce::AudioProcessorValueTreeState& state,
                      std::array<ToggleButton::Style, 4> styles, std::array<std::string, 4> tooltips, bool shouldRoundLeft,
                      std::string_view selectionKey)
    : parameter (parameterToUse), attachment (parameterToUse.getValueObject()), undoManager (state.undoManager),
      tooltipKeys (std::move (tooltips)), roundLeft (shouldRoundLeft), selectionColourKey (selectionKey)
{
    for (std::size_t i = 0; i < switches.size(); ++i)
    {
        values[i] = juce::Value (false);
        switches[i] = std::make_unique<ToggleButton> (values[i], styles[i], juce::String());
    }

    modulationColour = getSkinColour ("slider_modulation");
    // Needs the switches built above, since update dereferences them. It replaces the initial -1
    // with 0..3 before onToggle is set, and onChange is still empty, so this first pass reports to
    // nobody.
    update (parameter.getValueRangeRef().convertFrom0To1 (parameter.getValue()), false);

    for (std::size_t i = 0; i < switches.size(); ++i)
    {
        // The switches also turn on when update shows a choice; only a switch
        // other than the shown one can have been clicked.
        switches[i]->onToggle = [this, i] (bool on)
        {
            if (on && static_cast<int> (i) != shownChoice)
                choose (static_cast<int> (i));
        };
        switches[i]->setTooltip (tooltipKeys[i]);
        addAndMakeVisible (*switches[i]);
    }

    attachment.callback = [this] (const juce::var& normalised)
    { update (parameter.getValueRangeRef().convertFrom0To1 (static_cast<float> (normalised)), false); };

    utilities::setModulatable (*this, true);
    setName ("FourRadio: " + parameter.getValueRangeRef().getName());
    utilities::setParameterProperty (*this, parameter.getParameterID());
}

FourRadio::~FourRadio() = default;

int FourRadio::nearestChoice (float choice) noexcept
{
    // Rounding NaN or infinity to an integer has no defined result, so both show choice 0.
    if (! std::isfinite (choice))
        return 0;

    // Halves round away from zero: 1.5 gives 2, -0.5 gives -1 and is clamped to 0, and 7 gives 3.
    return std::clamp (static_cast<int> (std::lround (choice)), 0, 3);
}

void FourRadio::choose (int index)
{
    const auto normalised = index == 0 ? 0.0f : parameter.getValueRangeRef().convertTo0To1 (static_cast<float> (index));
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
    update (static_cast<float> (index), true);
}

void FourRadio::update (float choice, bool newTransaction)
{
    // Runs after the parameter was written, so the finished change stays in the old step and the
    // next one starts its own.
    if (newTransaction && undoManager != nullptr)
        undoManager->beginNewTransaction();

    shownChoice = nearestChoice (choice);

    for (std::size_t i = 0; i < switches.size(); ++i)
    {
        const auto on = static_cast<int> (i) == shownChoice;
        if (static_cast<bool> (values[i].getValue()) != on)
            values[i].setValue (on);
        // The switch that is on lets clicks through, so clicking the current choice cannot turn it
        // off and leave none on.
        switches[i]->setInterceptsMouseClicks (! on, ! on);
    }

    repaint();

    if (onChange != nullptr)
        onChange (static_cast<float> (shownChoice));
}

std::optional<int> FourRadio::getModulatedChoice() const noexcept
{
    if (! parameter.isModulated())
        return std::nullopt;

    // The offset is added in the 0..1 range and clamped there: 0.9 with an offset of 0.3 becomes
    // 1.0, the top of the range.
    const auto modulated = std::clamp (parameter.getValue() + parameter.getModulationOffset(), 0.0f, 1.0f);
    return nearestChoice (parameter.convertFrom0To1Snapped (modulated));
}

void FourRadio::lookAndFeelChanged()
{
    modulationColour = getSkinColour ("slider_modulation");

    for (std::size_t i = 0; i < switches.size(); ++i)
        if (! tooltipKeys[i].empty())
            switches[i]->setTooltip (tooltipKeys[i]);
}

juce::Path FourRadio::makeSelectionShape (juce::Rectangle<float> area) const
{
    const auto corner = 2.0f * getGUIScale();
    juce::Path shape;
    // The flags run top left, top right, bottom left, bottom right, so one side is round and the
    // other square.
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, corner, roundLeft, ! roundLeft,
                               roundLeft, ! roundLeft);
    return shape;
}

void FourRadio::paint (juce::Graphics& g)
{
    const auto s = getGUIScale();
    const auto& chosen = *switches[static_cast<std::size_t> (std::max (0, shownChoice))];
    g.setColour (getSkinColour (selectionColourKey));
    g.fillPath (makeSelectionShape (chosen.getBounds().toFloat()));

    if (const auto modulated = getModulatedChoice())
    {
        // The stroke is 2s wide and centred on its path, so shrinking by s keeps its outer edge on
        // the switch's bounds.
        auto area = switches[static_cast<std::size_t> (*modulated)]->getBounds().toFloat().reduced (s);
        area.setSize (std::max (0.0f, area.getWidth()), std::max (0.0f, area.getHeight()));
        g.setColour (modulationColour);
        g.strokePath (makeSelectionShape (area), juce::PathStrokeType (2.0f * s));
    }
}

void FourRadio::resized()
{
    const auto w = getWidth();
    const auto q = getHeight() / 4;
    auto r = getHeight();

    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto a = std::min (r, q);
        switches[i]->setBounds (0, r - a + (a - w) / 2, w, w);
        r -= a;
    }

    // The top cell takes the rest of the height, rounding included: at width 20 and height 102 the
    // lower cells are 25 high with switches at y 79, 54 and 29, and the top one, 27 high, puts its
    // switch at y 3.
    switches[3]->setBounds (0, (r - w) / 2, w, w);
}
} // namespace velqo::gui::components
