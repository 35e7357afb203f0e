/*
 * Keeps two slider thumbs and two stored settings in step in both directions. Stored values arrive
 * through the attachment callbacks at showStored, which moves a thumb silently; user moves arrive
 * at writeChangedValues, which compares each thumb with the value it last showed and stores it if
 * it differs. Both directions share shownMinimum and shownMaximum, so each must refresh them.
 */
#include "gui/components/DoubleSlider.h"

#include "gui/components/SliderBinding.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo::gui::components
{
DoubleSlider::DoubleSlider (velqo::utilities::InternalAudioParameter& minimumToUse, velqo::utilities::InternalAudioParameter& maximumToUse,
                            juce::UndoManager& undoManager)
    : juce::Slider (juce::Slider::TwoValueVertical, juce::Slider::NoTextBox), minimum (minimumToUse), maximum (maximumToUse)
{
    minimumAttachment.emplace (minimum.getValueObject());
    minimumAttachment->callback = [this] (const juce::var& stored) { showStored (true, stored); };
    maximumAttachment.emplace (maximum.getValueObject());
    maximumAttachment->callback = [this] (const juce::var& stored) { showStored (false, stored); };

    onValueChange = [this] { writeChangedValues(); };
    onDragStart = [&undoManager] { undoManager.beginNewTransaction(); };
    initialise();
}

DoubleSlider::~DoubleSlider() = default;

void DoubleSlider::showStored (bool minimumThumb, const juce::var& stored)
{
    // Shown without a change message, so nothing is written back; the owner
    // still hears of the change.
    if (minimumThumb)
    {
        setMinValue (static_cast<double> (stored), juce::dontSendNotification, false);
        // Read back, not copied from the stored value: the slider snaps and clamps, and the
        // comparison in writeChangedValues must see the thumb's real position.
        shownMinimum = getMinValue();
    }
    else
    {
        setMaxValue (static_cast<double> (stored), juce::dontSendNotification, false);
        shownMaximum = getMaxValue();
    }

    // The silent setters skip this hook, so it is called by hand; onValueChange, which stores,
    // stays quiet.
    valueChanged();
}

void DoubleSlider::writeChangedValues()
{
    // Only the thumb the user moved: the other one's stored value, rounded to
    // float, would be another (undoable) change.
    const auto write = [] (velqo::utilities::ValueAttachment& attachment, double& lastShown, double now)
    {
        // With 0.2 and 0.8 shown, a drag of the upper thumb to 0.9 returns here for 0.2 and stores
        // just 0.9f.
        if (now == lastShown)
            return;

        lastShown = now;
        attachment.getWatchedValue().setValue (static_cast<double> (static_cast<float> (now)));
    };

    write (*minimumAttachment, shownMinimum, getMinValue());
    write (*maximumAttachment, shownMaximum, getMaxValue());
}

void DoubleSlider::initialise()
{
    utilities::setParameterProperty (*this, minimum.getParameterID());

    auto low = static_cast<double> (minimum.getValueObject().getValue());
    auto high = static_cast<double> (maximum.getValueObject().getValue());

    if (low > high)
        std::swap (low, high);

    const auto& range = minimum.getValueRangeRef();
    textFromValueFunction = [range] (double value) { return range.getText (static_cast<float> (value), 0); };
    valueFromTextFunction = [range] (const juce::String& text) { return static_cast<double> (range.getValueForText (text)); };
    // The range is set before the values, because the slider fits values to the range it has at
    // that moment.
    setNormalisableRange ({ 0.0, 1.0, detail::getStepInterval (minimum) });

    // The slider snaps both to its range and repaints when they move.
    setMinAndMaxValues (low, high, juce::dontSendNotification);

    shownMinimum = getMinValue();
    shownMaximum = getMaxValue();

    setTextValueSuffix (minimum.getValueRangeRef().getLabel());
}

void DoubleSlider::valueChanged()
{
    // For a user move JUCE calls this before onValueChange, so the owner hears the new range
    // before it is stored.
    if (onRangeChanged != nullptr)
        onRangeChanged (static_cast<float> (getMinValue()), static_cast<float> (getMaxValue()));
}
} // namespace velqo::gui::components
