#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "gui/utilities/FrameAnimated.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace velqo::gui::components
{
/** A linear slider over a normalised host parameter, drawn by the framework
    look and feel as a track with a thumb picture whose size class (its
    importance) the editor picks. No film strip, texts or text box. Starts
    horizontal; the editor sets the JUCE style for a vertical one. Bound as
    the framework knob is: host gestures, one undo transaction per drag,
    unattached when the state holds no such id. The parameter and state are
    borrowed. [message thread] */
class ThumbSlider : public juce::Slider, public FrameAnimated
{
public:
    enum class Importance
    {
        primary = 0,
        secondary,
        tertiary
    };

    ThumbSlider (velqo::utilities::NormalisedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state, Importance importance);
    ~ThumbSlider() override;

    /** Fill the track from its centre to the thumb (bipolar controls). */
    void showCentreFill();

    Importance getImportance() const noexcept { return importance; }
    bool isCentreFill() const noexcept { return centreFill; }
    velqo::utilities::NormalisedAudioParameter& getParameter() const noexcept { return parameter; }

    /** The parameter's modulation offset while it is modulated. [reads atomics] */
    std::optional<float> getModulation() const noexcept;

    /** Repaints when the modulation shown would change. */
    void frameElapsed() override;

private:
    void initialise();

    velqo::utilities::NormalisedAudioParameter& parameter;
    std::optional<float> shownModulation;
    std::unique_ptr<juce::SliderParameterAttachment> sliderAttachment;
    std::optional<velqo::utilities::ValueAttachment> valueAttachment;
    Importance importance;
    bool centreFill = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbSlider)
};
} // namespace velqo::gui::components
