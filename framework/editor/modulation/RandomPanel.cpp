/*
 * Shows a random source's settings in one box, with the glide toggle in the left half and the step
 * size knob in the right. The menu drives the knob: the constructor and each later menu change go
 * through showStepSizeFor(), which shows it for the random walk only.
 */
#include "editor/modulation/RandomPanel.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "dsp/modulation/generators/Random.h"

#include <algorithm>

namespace velqo::gui::components
{
RandomPanel::RandomPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager)
    : ModulatorPanel (false),
      background (std::nullopt, "box_tertiary", true),
      typeMenu (makeDistributionMenu (modulatorTree, &undoManager)),
      glideToggle (velqo::utilities::getChild (modulatorTree, "glide"), &undoManager, makeToggleStyle ("random_smooth", "random_jump"),
                   "#Change to the next value smoothly or jump instantly"),
      stepSizeKnob (makeKnob (modulatorTree, "stepSize", undoManager, "Step Size", "#Step Size\nDefines the step size of the random walk"))
{
    typeMenu->setTooltip ("#Random Type\nChoose between different kinds of random generators");
    glideToggle.setColourKeys ("icon_colour", "icon_colour");

    addAndMakeVisible (background);
    addAndMakeVisible (*typeMenu);
    addAndMakeVisible (glideToggle);
    // Added without being shown, because showStepSizeFor() decides below whether it appears.
    addChildComponent (*stepSizeKnob);

    typeMenu->onEnumChanged = [this] (dsp::modulation::RandomDistribution distribution)
    {
        // Menu ids lie one above the enum values, so this gives the same form as getSelectedId()
        // below.
        showStepSizeFor (static_cast<int> (distribution) + 1);
    };
    showStepSizeFor (typeMenu->getSelectedId());
}

RandomPanel::~RandomPanel() = default;

void RandomPanel::showStepSizeFor (int selectedId)
{
    stepSizeKnob->setVisible (selectedId == static_cast<int> (dsp::modulation::RandomDistribution::RandomWalk) + 1);
}

void RandomPanel::resized()
{
    const auto m = scaled (4.0f);
    const auto w = std::max (0, getWidth() - 2 * m);
    const auto h = std::max (0, getHeight());

    background.setBounds (m, 0, w, h);
    typeMenu->setBounds (m, 0, w, scaled (20.0f));

    const auto b = background.getBounds();
    // At scale 1 and a panel width of 208, m is 4 and w is 200: the toggle starts at x 20 and is
    // 100 - 32 = 68 wide, the knob starts at 104 and is 100 wide. The clamps keep sizes from going
    // negative in a panel smaller than its margins.
    glideToggle.setBounds (b.getX() + 4 * m, b.getY() + 4 * m, std::max (0, std::min (b.getWidth(), w / 2) - 8 * m),
                           std::max (0, b.getHeight() - 8 * m));
    stepSizeKnob->setBounds (std::min (w, w / 2) + m, 0, w - std::min (w, w / 2), h - std::min (h, m));
}
} // namespace velqo::gui::components
