/*
 * Binds a panel of widgets to a processor's live parameters and state trees, then places them on a
 * fixed 800 x 500 layout that the GUI scale multiplies. The constructor's order matters: the scale
 * is stored, the host parameters are collected, build() creates the widgets, and the look and feel
 * and the size come last, which lead to lookAndFeelChanged() and resized(). Widgets whose
 * parameter or modulation slot is missing stay null, and resized() tests for that.
 * showModulation() changes the processor's own parameters, so the destructor undoes it.
 */
#include "Gallery.h"

#include "FrameClockScope.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <cmath>

namespace velqo::tools::gallery
{
namespace
{
    using namespace gui::components;

    // Forty knobs fill four rows: they end at 40 + 10 * 72 = 760 across and 36 + 4 * 76 = 340
    // down, just above the boxes, which start at 344. More rows or taller cells would run into
    // them.
    constexpr int columns = 10, cellWidth = 72, cellHeight = 76, gridX = 40, gridY = 36;

    const char* const knobStrips[] { "knob_primary", "knob_secondary", "knob_tertiary" };

} // namespace

Gallery::Gallery (VELQOAudioProcessorBase& processorToUse, std::string_view skin, float scale, gui::Language language)
    : processor (processorToUse)
{
    // Stored before build(), which reads it back through getGUIScale() to size the text editor's
    // font.
    gui::storeGUIScale (scale);
    lookAndFeel = std::make_unique<gui::LookAndFeel> (skin, scale, static_cast<int> (language));

    auto& tree = processor.getAudioParameterValueTree();
    // Keeps the parameters that live in the host state; an id whose state is another one is passed
    // over.
    for (const auto& id : processor.getParameterIds())
        if (auto* parameter = tree.getParameter (id); parameter != nullptr && &tree.findStateForParameter (id) == &tree.getHostState())
            hostParameters.push_back (parameter);

    const auto board = utilities::getChild (tree.getState(), velqo::modulationBoard);
    // An invalid tree when no slot has the id 0; build() then leaves out the slot's widgets.
    modulator = board.getChildWithProperty (velqo::id, 0);

    // The children must exist before setLookAndFeel(), which passes the change on to them, and
    // before setSize(), since resized() uses background, lamp, scope and others without a null
    // check.
    build();
    setLookAndFeel (lookAndFeel.get());
    setSize (gui::scaleLength (baseWidth), gui::scaleLength (baseHeight));
}

Gallery::~Gallery()
{
    // The modulation marks sit on the processor's parameters, which outlive the gallery, so they
    // are taken off while the knobs still exist.
    showModulation (false);
    // The look and feel is a member and dies before the Component base, which must not keep a
    // pointer to it.
    setLookAndFeel (nullptr);
}

utilities::NormalisedAudioParameter* Gallery::findHostParameter (int index) const
{
    // Guards the modulo below against a zero size.
    if (hostParameters.empty())
        return nullptr;

    // Indices wrap round: with 12 host parameters, index 14 gives parameter 2, so several widgets
    // can share one.
    return hostParameters[static_cast<size_t> (index) % hostParameters.size()];
}

juce::AudioProcessorValueTreeState& Gallery::stateOf (const utilities::NormalisedAudioParameter& parameter) const
{
    return processor.getAudioParameterValueTree().findStateForParameter (parameter.getParameterID());
}

void Gallery::build()
{
    auto& undoManager = processor.getUndoManager();

    // The theme backgrounds are drawn for an editor's header at the top.
    background = std::make_unique<Image> ("background", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
    addAndMakeVisible (*background);

    for (int i = 0; i < numKnobs; ++i)
    {
        auto* parameter = findHostParameter (i);

        // Happens at the first knob or not at all, as the result is null just when there are no
        // host parameters.
        if (parameter == nullptr)
            break;

        auto knob = std::make_unique<Slider> (*parameter, Slider::Style::knob, knobStrips[i % 3], stateOf (*parameter),
                                              parameter->getValueRangeRef().getName());
        knob->setTextColourKey ("edit_text_colour_primary");
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    // Added before the widgets that lie on them, because JUCE paints later children on top.
    modulationBox = std::make_unique<Box> (juce::String ("#Modulation"), "box_secondary", true);
    controlsBox = std::make_unique<Box> (juce::String ("#Controls"), "box_tertiary", false);
    addAndMakeVisible (*modulationBox);
    addAndMakeVisible (*controlsBox);

    // These four widgets are made together or not at all: resized() tests kindMenu alone for the
    // whole group.
    if (modulator.isValid())
    {
        kindMenu = makeKindMenu (modulator, &undoManager);
        addAndMakeVisible (*kindMenu);

        ToggleButton::Style power ("power_on", "power_off");
        power.onColourKey = "icon_colour";
        power.offColourKey = "icon_colour_inactive";
        slotSwitch = std::make_unique<ToggleButton> (utilities::getChild (modulator, velqo::on), &undoManager, power, "#On/Off");
        addAndMakeVisible (*slotSwitch);

        amountKnob = std::make_unique<Slider> (utilities::getChild (modulator, velqo::amount), Slider::Style::knob, "knob_secondary",
                                               undoManager, juce::String ("#Global Modulation Amount"));
        amountKnob->setTextColourKey ("edit_text_colour_primary");
        addAndMakeVisible (*amountKnob);

        // Both range ends are members declared before rangeSlider, so they are destroyed after the
        // slider built on them.
        rangeMinimum.emplace (utilities::getChild (modulator, velqo::inputRangeMin), &undoManager);
        rangeMaximum.emplace (utilities::getChild (modulator, velqo::inputRangeMax), &undoManager);
        rangeSlider = std::make_unique<DoubleSlider> (*rangeMinimum, *rangeMaximum, undoManager);
        addAndMakeVisible (*rangeSlider);
    }

    lamp = std::make_unique<SignalIndicator> ("dark_details", "modulator_highlight");
    lamp->levelSource = [] { return 0.6f; };
    addAndMakeVisible (*lamp);

    scope = std::make_unique<FrameClockScope>();
    addAndMakeVisible (*scope);

    // The endless knob and the thumb slider share this parameter with the second knob, and
    // resized() tests endlessKnob for both.
    if (auto* parameter = findHostParameter (1))
    {
        endlessKnob = std::make_unique<Slider> (*parameter, Slider::Style::endless, "knob_tertiary", stateOf (*parameter), juce::String ("#Phase"));
        endlessKnob->hideTextBox();
        addAndMakeVisible (*endlessKnob);

        thumbSlider = std::make_unique<ThumbSlider> (*parameter, stateOf (*parameter), ThumbSlider::Importance::primary);
        thumbSlider->showCentreFill();
        addAndMakeVisible (*thumbSlider);
    }

    utilities::NormalisedAudioParameter* threeWay = nullptr;
    utilities::NormalisedAudioParameter* onOff = nullptr;

    // The null checks keep the first match of each kind, in the order of getParameterIds().
    for (auto* parameter : hostParameters)
    {
        if (threeWay == nullptr && parameter->getValueRangeRef().getChoices().size() == 3)
            threeWay = parameter;

        if (onOff == nullptr && parameter->getValueRangeRef().isBoolean())
            onOff = parameter;
    }

    // Without a three-way choice the third host parameter takes its place, whatever its range, so
    // the widget is still shown.
    if (threeWay == nullptr)
        threeWay = findHostParameter (2);

    if (threeWay != nullptr)
    {
        tripleChoice = std::make_unique<TripleChoice> (*threeWay, "algorithm_percussive", "algorithm_mixed", "algorithm_tonal", &undoManager);
        tripleChoice->setTooltip ("#Algorithm");
        addAndMakeVisible (*tripleChoice);
    }

    // Null when there is no bypass parameter or it is of another type; the bypass widget is then
    // left out.
    auto* bypassParameter = dynamic_cast<utilities::NormalisedAudioParameter*> (processor.getBypassParameter());

    if (bypassParameter != nullptr)
    {
        bypass = std::make_unique<Bypass> (*bypassParameter);
        addAndMakeVisible (*bypass);
    }

    // The switch falls back to the bypass parameter, so two widgets may show the same value; if
    // that is null too, there is no switch.
    if (onOff == nullptr)
        onOff = bypassParameter;

    ToggleButton::Style sync ("sync", "");
    sync.onColourKey = "active_icon";
    sync.offColourKey = "inactive_icon";

    if (onOff != nullptr)
    {
        parameterSwitch = std::make_unique<ToggleButton> (*onOff, sync, true, false, &undoManager);
        parameterSwitch->setStyle ("active_toggle", "button_bg");
        addAndMakeVisible (*parameterSwitch);
    }

    auto globalSettings = processor.getStateTree().getChildWithName (velqo::globalSettings);
    tooltipSwitch = std::make_unique<ToggleButton> (utilities::getPropertyAsValue (globalSettings, velqo::tooltipsEnabled, nullptr),
                                                    ToggleButton::Style ("help", ""), "#Help");
    tooltipSwitch->setColourKeys ("icon_colour", "icon_colour_inactive");
    addAndMakeVisible (*tooltipSwitch);

    tintedButton = std::make_unique<ImageButton> ("#Randomise", "randomize_1");
    tintedButton->setColourKeys ("icon_colour", "icon_colour_inactive");
    addAndMakeVisible (*tintedButton);

    pairButton = std::make_unique<ImageButton> ("#Undo", "undo_active", "undo_inactive");
    pairButton->setColourKey ("icon_colour");
    pairButton->setActive (false);
    addAndMakeVisible (*pairButton);

    drawableButton = std::make_unique<DrawableButton> ("#Button");
    drawableButton->setClickingTogglesState (true);
    // Shown switched on, without telling any listener.
    drawableButton->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*drawableButton);

    logo = std::make_unique<SimpleImage> ("velqo_logo_small");
    addAndMakeVisible (*logo);

    label = std::make_unique<Label> ("#Redo", "box_primary");
    addAndMakeVisible (*label);

    textButton = std::make_unique<TextButton> ("#Cancel", "text_button_bg");
    addAndMakeVisible (*textButton);

    // In the skin's font at the GUI size, as the editor's fields set it.
    textEditor = std::make_unique<TextEditor>();
    textEditor->setFont (lookAndFeel->getMainFont().withHeight (lookAndFeel->getMainFontHeight() * gui::getGUIScale()));
    textEditor->setText ("Preset name", false);
    addAndMakeVisible (*textEditor);
}

void Gallery::showModulation (bool shouldShow)
{
    // Every fifth knob lies in the first or sixth column. For the first i % 10 is 0 and the offset
    // 0.25; for the sixth it is 5 and the offset 0.25 - 0.5 = -0.25, so both directions are seen.
    for (size_t i = 0; i < knobs.size(); i += 5)
    {
        auto& parameter = knobs[i]->getParameter();
        parameter.setModulated (shouldShow);
        parameter.setModulationOffset (shouldShow ? 0.25f - 0.1f * static_cast<float> (i % 10) : 0.0f);
    }

    // This may be a parameter already set above: with four host parameters, knob 5 wraps to index
    // 1 as well, and the offset written here wins.
    if (thumbSlider != nullptr)
    {
        thumbSlider->getParameter().setModulated (shouldShow);
        thumbSlider->getParameter().setModulationOffset (shouldShow ? -0.2f : 0.0f);
    }

    repaint();
}

void Gallery::runDisplays (int frames)
{
    scope->run (frames);
}

void Gallery::lookAndFeelChanged()
{
    // First called through setLookAndFeel() in the constructor, so the colour is there before the
    // first paint.
    backgroundColour = gui::getSkinColour ("bg");
}

void Gallery::paint (juce::Graphics& g)
{
    // Covers the whole area, as the background picture may end higher up.
    g.fillAll (backgroundColour);
}

void Gallery::resized()
{
    const auto scaled = [] (int x, int y, int w, int h) { return gui::scaleBounds ({ x, y, w, h }); };

    // Only as far down as the picture reaches, as an editor's skin places it,
    // so that the picture covers its bounds and is drawn opaque.
    const auto& picture = background->getImage();
    // Keeps the picture's proportions at full width: one of 1600 x 600 in a width of 800 gets 800
    // * 600 / 1600 = 300. Multiplying first keeps the integer division from rounding the ratio to
    // 0. A picture without width would divide by zero and takes the full height instead.
    const auto pictureHeight = picture.getWidth() > 0 ? getWidth() * picture.getHeight() / picture.getWidth() : getHeight();
    background->setBounds (0, 0, getWidth(), std::min (getHeight(), pictureHeight));

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Knob 23 lands in column 3, row 2, at x = 40 + 216 = 256 and y = 36 + 152 = 188 before
        // scaling.
        const auto column = static_cast<int> (i) % columns, row = static_cast<int> (i) / columns;
        // Titles keep a little apart, as squeezed ones would otherwise touch.
        knobs[i]->setLayout (scaled (gridX + column * cellWidth, gridY + row * cellHeight, cellWidth, cellHeight), scaled (8, 0, 56, 16),
                             scaled (14, 16, 44, 44), scaled (3, 60, 66, 16));
    }

    // The boxes are siblings of the widgets on them, not parents: all positions below are the
    // gallery's own, so moving a box means moving its widgets too.
    modulationBox->setBounds (scaled (12, 344, 380, 148));
    controlsBox->setBounds (scaled (404, 344, 384, 148));

    if (kindMenu != nullptr)
    {
        kindMenu->setBounds (scaled (24, 354, 150, 24));
        slotSwitch->setBounds (scaled (182, 354, 24, 24));
        amountKnob->setLayout (scaled (24, 388, 72, 80), scaled (8, 0, 56, 16), scaled (14, 16, 44, 44), scaled (0, 60, 72, 16));
        rangeSlider->setBounds (scaled (184, 388, 20, 76));
    }

    lamp->setBounds (scaled (214, 358, 16, 16));
    scope->setBounds (scaled (240, 354, 140, 48));

    if (endlessKnob != nullptr)
    {
        endlessKnob->setLayout (scaled (100, 388, 72, 80), {}, scaled (14, 16, 44, 44), scaled (0, 60, 72, 16));
        thumbSlider->setBounds (scaled (416, 354, 180, 24));
    }

    if (tripleChoice != nullptr)
        tripleChoice->setBounds (scaled (606, 354, 100, 30));

    if (bypass != nullptr)
        bypass->setBounds (scaled (718, 356, 24, 24));

    tooltipSwitch->setBounds (scaled (752, 356, 24, 24));

    if (parameterSwitch != nullptr)
        parameterSwitch->setBounds (scaled (416, 392, 28, 28));

    tintedButton->setBounds (scaled (454, 392, 28, 28));
    pairButton->setBounds (scaled (492, 392, 28, 28));
    drawableButton->setBounds (scaled (530, 392, 28, 28));
    logo->setBounds (scaled (572, 392, 120, 28));
    label->setBounds (scaled (416, 434, 110, 24));
    textButton->setBounds (scaled (536, 434, 100, 24));
    textEditor->setBounds (scaled (646, 434, 130, 24));
}
} // namespace velqo::tools::gallery
