#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/ValueAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace velqo::gui::components
{
/** A vertical two-value slider (a minimum and a maximum thumb) over a range
    kept in two internal settings, such as a follower's input range. The
    framework look and feel draws it as a track with two arrows. Each drag is
    one undo transaction; only the value the user moved is written back, and
    changes that come from the settings (undo, presets) are only shown. The
    settings and the undo manager are borrowed. [message thread] */
class DoubleSlider : public juce::Slider
{
public:
    DoubleSlider (velqo::utilities::InternalAudioParameter& minimum, velqo::utilities::InternalAudioParameter& maximum,
                  juce::UndoManager& undoManager);
    ~DoubleSlider() override;

    /** Runs with the minimum and maximum after every change, the user's or
        the settings'. */
    std::function<void (float, float)> onRangeChanged;

    void valueChanged() override;

private:
    void initialise();
    void showStored (bool minimumThumb, const juce::var& stored);
    void writeChangedValues();

    velqo::utilities::InternalAudioParameter& minimum;
    velqo::utilities::InternalAudioParameter& maximum;
    std::optional<velqo::utilities::ValueAttachment> minimumAttachment, maximumAttachment;
    double shownMinimum = 0.0, shownMaximum = 0.0;   // what the thumbs last showed of the settings

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleSlider)
};
} // namespace velqo::gui::components
