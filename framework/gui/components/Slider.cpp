/*
 * Binds a JUCE slider running from 0 to 1 to a normalised parameter and draws it from a film
 * strip. A host parameter is connected through a slider attachment; a state element goes through
 * an owned parameter, with a value attachment bringing changes in and writeToElement sending them
 * out. Both constructors load the strip, run commonSetUp and end with initialise, which installs
 * the text function and the range before the texts are refreshed. A look-and-feel change reloads
 * the strip and translates the texts again.
 */
#include "gui/components/Slider.h"

#include "gui/components/SliderBinding.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"
#include "gui/utilities/Language.h"

#include <cmath>

namespace velqo::gui::components
{
namespace
{
    juce::Slider::SliderStyle toJuceStyle (Slider::Style style)
    {
        // Everything but vertical becomes a rotary slider dragged up and down; what sets endless
        // apart is done in commonSetUp and paint.
        return style == Slider::Style::vertical ? juce::Slider::LinearVertical : juce::Slider::RotaryVerticalDrag;
    }

    juce::String translate (const std::optional<juce::String>& text)
    {
        return text.has_value() ? utilities::stripHelpPrefix (*text) : juce::String();
    }
} // namespace

Slider::Slider (velqo::utilities::NormalisedAudioParameter& parameterToUse, Style styleToUse, std::string_view key,
                juce::AudioProcessorValueTreeState& state, std::optional<juce::String> titleText, std::optional<juce::String> minimumText,
                std::optional<juce::String> maximumText)
    : juce::Slider (toJuceStyle (styleToUse), juce::Slider::TextBoxBelow), parameter (parameterToUse), style (styleToUse),
      filmstripKey (key), title (std::move (titleText)), textAtMinimum (std::move (minimumText)), textAtMaximum (std::move (maximumText))
{
    filmstripImage = getSkinImage (filmstripKey);
    sliderAttachment = detail::attachToState (*this, parameter, state);
    commonSetUp();

    utilities::setModulatable (*this, true);
    setName ("Slider: " + parameter.getValueRangeRef().getName());
    utilities::setParameterProperty (*this, parameter.getParameterID());
    initialise();
}

// The style argument is ignored. ownedParameter must stay declared before parameter, because
// members are initialised in declaration order and the reference is bound to the object inside the
// optional.
Slider::Slider (juce::ValueTree element, Style, std::string_view key, juce::UndoManager& undoManager, std::optional<juce::String> titleText,
                std::optional<juce::String> minimumText, std::optional<juce::String> maximumText)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow), ownedParameter (std::in_place, element, &undoManager),
      parameter (*ownedParameter), style (Style::knob), filmstripKey (key), title (std::move (titleText)),
      textAtMinimum (std::move (minimumText)), textAtMaximum (std::move (maximumText))
{
    filmstripImage = getSkinImage (filmstripKey);
    commonSetUp();

    valueAttachment.emplace (ownedParameter->getValueObject());
    valueAttachment->callback = [this] (const juce::var& stored)
    {
        // A change that comes from the state (undo, redo, a preset) is shown,
        // never written back: rounded to float it would be another change.
        const juce::ScopedValueSetter<bool> fromState (applyingStoredValue, true);
        // The notification has to be synchronous: writeToElement then runs while the flag is still
        // set. An asynchronous one would arrive after the flag is reset and be written back.
        setValue (static_cast<double> (stored), juce::sendNotificationSync);
    };
    // This takes JUCE's onValueChange for the write-back. Replacing it from outside would cut the
    // slider off from its element; onValueChanged is the hook for owners.
    onValueChange = [this] { writeToElement(); };
    onDragStart = [&undoManager] { undoManager.beginNewTransaction(); };

    setName ("Slider (IAP)");
    initialise();
}

Slider::~Slider() = default;

void Slider::commonSetUp()
{
    // A parameter with choices takes no typed text. This must come before setTextBoxStyle below,
    // which reads the flag back through isTextBoxEditable.
    if (parameter.getValueRangeRef().getChoices().size() > 0)
        setTextBoxIsEditable (false);

    // The last argument lets a drag run past the end of the turn instead of stopping there.
    if (style == Style::endless)
        setRotaryParameters (0.0f, juce::MathConstants<float>::twoPi, false);

    setTextBoxStyle (juce::Slider::TextBoxAbove, ! isTextBoxEditable(), getTextBoxWidth(), textBoxHeight);
}

void Slider::writeToElement()
{
    if (applyingStoredValue || ! valueAttachment.has_value())
        return;

    // Rounded to float precision before it is stored, so a slider value of 0.1 is written as about
    // 0.1000000015.
    valueAttachment->getWatchedValue().setValue (static_cast<double> (static_cast<float> (getValue())));
}

void Slider::initialise()
{
    detail::beginBinding (*this, parameter);

    // A text function that is already there is kept, so running this again does not undo
    // setValueToText.
    if (textFromValueFunction == nullptr)
    {
        // The range is captured as a copy, while the end texts are read through this at each call
        // and so follow a new translation.
        textFromValueFunction = [this, range = parameter.getValueRange()] (double value)
        {
            // The comparison is exact: 0.0001 still shows as a number, and only the end stop
            // itself shows the text.
            if (value == 0.0 && textAtMinimum.has_value())
                return translatedTextAtMinimum;

            if (value == 1.0 && textAtMaximum.has_value())
                return translatedTextAtMaximum;

            return range.getText (static_cast<float> (value), 0);
        };
    }

    // Stepped parameters get a snapping range, without moving the parameter while it is being
    // bound; the others get an interval of 0, which is continuous.
    if (const auto interval = detail::getStepInterval (parameter); interval > 0.0)
        setInterval (static_cast<float> (interval), false);
    else
        setNormalisableRange ({ 0.0, 1.0, 0.0 });

    detail::finishBinding (*this, parameter);
    // Comes last because it updates the text box, which needs the text function and range set
    // above.
    refreshTexts();
}

void Slider::setInterval (float interval, bool snapParameter)
{
    const auto snap = [interval] (double start, double end, double value)
    {
        const auto startF = static_cast<float> (start);
        const auto endF = static_cast<float> (end);
        const auto valueF = static_cast<float> (value);
        // Rounds to the nearest step counted from the start: with an interval of 0.25, 0.6 gives
        // floor (2.9) = 2 steps, so 0.5. An interval of 0 or less leaves the value unrounded.
        const auto rounded = interval > 0.0f ? std::floor ((valueF - startF) / interval + 0.5f) * interval + startF : valueF;

        if (rounded <= startF || endF <= startF)
            return static_cast<double> (startF);

        // Rounding up can pass the end when the interval does not divide the range: with 0.6, a
        // value of 1 rounds to 1.2 and is cut back to 1.
        return static_cast<double> (std::min (endF, rounded));
    };

    // Both conversions return their input because the value already is the proportion from 0 to 1;
    // only the snap function makes the steps.
    juce::NormalisableRange<double> range (
        0.0, 1.0, [] (double, double, double v) { return v; }, [] (double, double, double v) { return v; }, snap);
    setNormalisableRange (range);

    if (snapParameter)
    {
        const auto snapped = static_cast<float> (snap (0.0, 1.0, static_cast<double> (parameter.getValue())));
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (snapped);
        parameter.endChangeGesture();
    }
}

void Slider::setLayout (juce::Rectangle<int> bounds, juce::Rectangle<int> textBox, juce::Rectangle<int> knob, juce::Rectangle<int> label)
{
    // The areas are stored first because setBounds may call resized() at once.
    textBoxArea = textBox;
    knobArea = knob;
    labelArea = label;
    setBounds (bounds);
    // JUCE skips resized() when the size is unchanged, so without this call new areas inside the
    // same size would not be laid out.
    resized();
}

void Slider::setColourKey (std::string_view key)
{
    colourKey = std::string (key);
}

void Slider::setTextColourKey (std::string_view key)
{
    textColourKey = std::string (key);
}

void Slider::hideTextBox()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

std::optional<float> Slider::getModulation() const noexcept
{
    if (parameter.isModulated())
        return parameter.getModulationOffset();

    return std::nullopt;
}

void Slider::frameElapsed()
{
    // No modulation and an offset of 0 are different states here, so a repaint also follows when
    // modulation starts or ends at offset 0.
    if (const auto modulation = getModulation(); modulation != shownModulation)
    {
        shownModulation = modulation;
        repaint();
    }
}

int Slider::getKnobFrameIndex (int numFrames, double value) noexcept
{
    if (numFrames < 1)
        return 0;

    const auto start = static_cast<int> (0.625 * numFrames);
    const auto span = static_cast<float> (static_cast<int> (-0.75 * numFrames));
    // span is negative, so subtracting moves forward through the strip: with 64 frames, value 0.5
    // gives 40 + 24 = 64, which wraps to frame 0.
    const auto index = start - static_cast<int> (span * static_cast<float> (value));
    // Adding numFrames before the second modulo brings a negative index back into range, since %
    // keeps the sign: -8 of 64 becomes 56.
    return ((index % numFrames) + numFrames) % numFrames;
}

juce::Image Slider::getKnobFrame (double value, const juce::Image& strip, std::string_view key)
{
    if (! strip.isValid() || strip.getHeight() == 0)
        return {};

    // Frames are squares side by side, so a strip of 4096 x 64 holds 64. A strip narrower than its
    // height gives 0 and is refused below.
    const auto numFrames = strip.getWidth() / strip.getHeight();

    if (numFrames == 0)
        return {};

    return getFilmstripFrame (getKnobFrameIndex (numFrames, value), strip, key);
}

juce::Image Slider::getKnobFrame (double value) const
{
    return getKnobFrame (value, filmstripImage, filmstripKey);
}

void Slider::valueChanged()
{
    if (onValueChanged != nullptr)
        onValueChanged (static_cast<float> (getValue()));
}

void Slider::setValueToText (std::function<juce::String (double)> valueToText)
{
    // Keeps refreshTexts from putting the parameter's unit back. JUCE appends the suffix to the
    // function's text, so a unit already in the text would appear twice.
    ownValueText = true;
    textFromValueFunction = std::move (valueToText);
    setTextValueSuffix ({});
    updateText();
}

// Translates from the untranslated members each time, so it can be repeated after any change
// without working on its own output.
void Slider::refreshTexts()
{
    if (const auto& label = parameter.getValueRangeRef().getLabel(); label.isNotEmpty() && ! ownValueText)
        setTextValueSuffix (utilities::stripHelpPrefix (label));

    if (title.has_value())
        translatedTitle = translate (title);

    if (textAtMinimum.has_value())
        translatedTextAtMinimum = translate (textAtMinimum);

    if (textAtMaximum.has_value())
        translatedTextAtMaximum = translate (textAtMaximum);

    updateText();
}

void Slider::lookAndFeelChanged()
{
    if (textColourKey.has_value())
    {
        // Set before the base class call below, which builds the text box anew from the slider's
        // colours.
        setColour (juce::Slider::textBoxTextColourId, getSkinColour (*textColourKey));
        setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    }

    filmstripImage = getSkinImage (filmstripKey);
    cacheFilmstripFrames (filmstripImage, filmstripKey);

    juce::Slider::lookAndFeelChanged();
    // Runs after the base call so that the new text box receives the current text.
    refreshTexts();
}

void Slider::paint (juce::Graphics& g)
{
    // An endless slider bypasses JUCE's painting and hands its value to the look and feel as the
    // position over a full turn. This works because the range is 0 to 1.
    if (style != Style::endless)
    {
        juce::Slider::paint (g);
        return;
    }

    // Only the framework's look and feel can supply this drawing; under another one an endless
    // slider paints nothing.
    if (auto* framework = dynamic_cast<gui::LookAndFeel*> (&getLookAndFeel()))
    {
        const auto layout = framework->getSliderLayout (*this);
        const auto& area = layout.sliderBounds;
        framework->drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), static_cast<float> (getValue()), 0.0f,
                                       juce::MathConstants<float>::twoPi, *this);
    }
}
} // namespace velqo::gui::components
