/*
 * Shows a follower's value before and after its output range and lets the user set or learn the
 * ranges. The knobs, range slider and learn toggle work on parameters in the modulator's tree,
 * while the scopes read live values from the shared ModulatorDSP. Ending a learn run copies the
 * range the modulator has seen into the input range. Reset also ends learning, but uses the
 * resetting flag to keep that copy from happening and stores the full range instead.
 */
#include "editor/modulation/FollowerPanel.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    const juce::String attackTooltip ("#Attack Time\nIncrease/Decrease to change how fast the follower reacts to changes");
    const juce::String releaseTooltip ("#Release Time\nIncrease/Decrease to change how fast the follower reacts to changes");

    std::unique_ptr<Oscilloscope> makeScope (std::string_view colourKey, std::function<float()> source, const juce::String& name)
    {
        auto scope = std::make_unique<Oscilloscope> (colourKey);
        scope->sampleSource = std::move (source);
        scope->setName (name);
        // The scopes only display, so mouse clicks pass through them.
        scope->setInterceptsMouseClicks (false, false);
        return scope;
    }
} // namespace

FollowerPanel::FollowerPanel (juce::ValueTree& modulatorTree, std::shared_ptr<dsp::modulation::ModulatorDSP> dsp,
                              juce::UndoManager& undoManager)
    : ModulatorPanel (true),
      background (std::nullopt, "box_tertiary", true),
      rangeBox (juce::String(), "box_primary", true),
      sourcesImage ("follower_sources"),
      modulatorDSP (std::move (dsp)),
      learn (velqo::utilities::getChild (modulatorTree, "learn"), &undoManager),
      inputMinimum (velqo::utilities::getChild (modulatorTree, "inputRangeMin"), &undoManager),
      inputMaximum (velqo::utilities::getChild (modulatorTree, "inputRangeMax"), &undoManager),
      outputMinimum (velqo::utilities::getChild (modulatorTree, "outputRangeMin"), &undoManager),
      outputMaximum (velqo::utilities::getChild (modulatorTree, "outputRangeMax"), &undoManager),
      sourceKnob (makeKnob (modulatorTree, "followerSource", undoManager, "Source",
                            "#Follower Source\nChoose between Input (I), SideChainA (SCA), SideChainB (SCB) or Output (O)")),
      attackKnob (makeKnob (modulatorTree, "attack", undoManager, "Attack", attackTooltip)),
      releaseKnob (makeKnob (modulatorTree, "release", undoManager, "Release", releaseTooltip)),
      inputScope (makeScope ("input_oscilloscope", [d = modulatorDSP] { return d->getDisplayValuePreOutputRange (false); }, "Input OSC")),
      outputScope (makeScope ("output_oscilloscope", [d = modulatorDSP] { return d->getDisplayValue (0, false); }, "Output OSC")),
      rangeSlider (outputMinimum, outputMaximum, undoManager),
      resetButton ("Reset", "reset"),
      learnToggle (velqo::utilities::getChild (modulatorTree, "learn"), &undoManager, makeToggleStyle ("learn", "learn"), "")
{
    // Both scopes have the same bounds, and this one lies underneath, so it carries the background
    // for the pair.
    inputScope->setBackgroundColourKey ("dark_details");
    rangeSlider.setName ("FollowerPanel.RangeSlider: " + modulatorTree.getProperty (velqo::id).toString());
    rangeSlider.setTooltip ("#Adjust the range using the min and max sliders. The green curve represents the output with the range applied. "
                            "If your range is small try using 'Learn' first.");
    resetButton.setStyle ("inactive_toggle", "active_toggle");
    resetButton.setTooltip ("#Reset\nReturn to the default state");
    learnToggle.setStyle ("active_toggle", "inactive_toggle");
    learnToggle.setTooltip ("#Learn\nAutomatically adjust the range by looking at the current values in the Oscilloscope");

    learnToggle.onToggle = [this] (bool on) { learnChanged (on); };
    resetButton.onClick = [this] { resetClicked(); };

    // The order is also the drawing order: boxes first, the sources image below its knob, and the
    // input scope below the output scope.
    for (auto* child : std::initializer_list<juce::Component*> { &background, &rangeBox, &sourcesImage, sourceKnob.get(), attackKnob.get(),
                                                                 releaseKnob.get(), inputScope.get(), outputScope.get(), &rangeSlider,
                                                                 &resetButton, &learnToggle })
        addAndMakeVisible (child);
}

FollowerPanel::~FollowerPanel() = default;

void FollowerPanel::setInputRange (std::pair<float, float> range)
{
    // Both ends are normalised and stored as given; their order is not checked here, so the caller
    // passes the minimum first.
    inputMinimum.setNormalisedValue (range.first);
    inputMaximum.setNormalisedValue (range.second);
}

void FollowerPanel::learnChanged (bool on)
{
    // Stored first, in both directions, before the learned range is read.
    learn.setNormalisedValue (on ? 1.0f : 0.0f);

    // Only a learn run ended by the user stores its result. If it saw 0.2 to 0.7, those become the
    // input minimum and maximum; without a current modulator the range stays as it was.
    if (! on && ! resetting)
    {
        if (auto modulator = modulatorDSP->getCurrentModulator())
            setInputRange (modulator->getOutputRange());
    }
    else
    {
        // Clears the flag after one use, so that the next learn run stores its range again.
        resetting = false;
    }
}

void FollowerPanel::resetClicked()
{
    if (learnToggle.getToggleState())
    {
        // Raised before the toggle moves, so that a learnChanged (false) coming from it does not
        // store the learned range.
        resetting = true;
        learnToggle.setToggleState (false, false);
    }

    // Written last, so the full range stands whatever the toggle change did before.
    setInputRange ({ 0.0f, 1.0f });
}

void FollowerPanel::resized()
{
    const auto m = scaled (4.0f);
    const auto r = scaled (20.0f);
    const auto k = scaled (70.0f);
    const auto b = scaled (16.0f);

    // Leaves a gap of m at the right edge, or takes the whole width when the panel is narrower
    // than that.
    const auto w = getWidth() - std::min (getWidth(), m);
    background.setBounds (0, 0, w, getHeight());
    placeKindSelector ({ 0, 0, w, r });

    const auto iw = std::max (w - 2 * m, 0);
    const auto ih = std::max (getHeight() - 2 * m, 0);
    // Three quarters hold knobs, and the range section takes the rest, including what the division
    // drops. For iw = 395 the columns are 98 wide and the rest is 101.
    const auto quarter = iw / 4;
    const auto c1 = std::min (iw, quarter);
    const auto c2 = std::min (iw - c1, quarter);
    const auto c3 = std::min (iw - c1 - c2, quarter);

    // Each knob is k wide and centred in its column. With m = 4, k = 70 and columns of 98, the
    // three start at 18, 116 and 214.
    sourcesImage.setBounds (m + (c1 - k) / 2, m, k, ih);
    sourceKnob->setBounds (m + (c1 - k) / 2, m, k, ih);
    attackKnob->setBounds (m + c1 + (c2 - k) / 2, m, k, ih);
    releaseKnob->setBounds (m + c1 + c2 + (c3 - k) / 2, m, k, ih);

    const auto x0 = m + c1 + c2 + c3;
    const auto rest = iw - c1 - c2 - c3;
    // Keeps a strip of up to r free above the range box.
    const auto t = std::min (ih, r);
    const auto y0 = m + t;
    const auto height = ih - t;
    rangeBox.setBounds (x0, y0, rest, height);

    // The button row takes the bottom of the box, and the scopes get the height above it.
    const auto q = std::min (height, r);
    const auto rowTop = y0 + height - q;
    const auto gap = std::min (rest, m);
    const auto learnColumn = std::min (rest - gap, b);
    // Centres a b-sized button in a column that may have shrunk below b, so the button keeps its
    // size on a narrow panel.
    const auto centred = [b, q, rowTop] (int x, int column) { return juce::Rectangle<int> (x + (column - b) / 2, rowTop + (q - b) / 2, b, b); };
    learnToggle.setBounds (centred (x0 + gap, learnColumn));
    // Each gap and column takes only what the ones before it left over, with zero as the lower
    // limit.
    const auto gap2 = std::min (std::max (0, rest - gap - learnColumn), m);
    const auto resetColumn = std::min (std::max (0, rest - gap - learnColumn - gap2), b);
    resetButton.setBounds (centred (x0 + gap + learnColumn + gap2, resetColumn));

    const auto sh = std::max (height - q - 2 * m, 0);
    const auto inner = std::max (rest - 2 * m, 0);
    // The scope is square while there is width for it. With height = 80, q = 20 and m = 4, sh is
    // 52, and an inner width of 90 gives a scope of 52 by 52.
    const auto sw = std::min (inner, sh);
    inputScope->setBounds (x0 + m, y0 + m, sw, sh);
    // Exactly the input scope's bounds, so the two curves can be compared on one scale.
    outputScope->setBounds (x0 + m, y0 + m, sw, sh);

    const auto g = std::min (inner - sw, m);
    // The slider takes at most 25 scaled units of what the scope and gap leave: 90 - 52 - 4 = 34
    // gives 25 at a scale of 1.
    const auto sliderWidth = std::min (inner - sw - g, scaled (25.0f));
    rangeSlider.setBounds (x0 + m + sw + g, y0 + m, sliderWidth, sh);

    // Shrinks the box to its contents now that their widths are known. The three margins lie left
    // of the scope, between scope and slider, and right of the slider: 25 + 12 + 52 = 89.
    rangeBox.setBounds (rangeBox.getX(), rangeBox.getY(), std::max (0, sliderWidth + 3 * m + sw), rangeBox.getHeight());
}
} // namespace velqo::gui::components
