#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** The framework's knob: a juce::Slider over one normalised parameter (a host
    parameter or an internal setting), drawn by the framework look and feel
    from a film strip of the current skin, with its value as text (unit,
    title and end texts translated) and marked for the modulation board and
    the randomiser.

    The slider works in normalised units: its range is 0..1 and its value the
    parameter's normalised value; real values appear only in its texts.
    Everything else (drags, wheel, text box, focus) is JUCE's. The parameter,
    state and undo manager it is given are borrowed and must outlive it.
    [message thread] */
class Slider : public juce::Slider
{
public:
    enum class Style
    {
        rotary = 0,   ///< a knob, as `knob`
        vertical,     ///< a vertical linear slider
        knob,         ///< the knob every product editor uses
        endless       ///< a whole turn without stops, painted by the slider itself
    };

    /** Bound to a host parameter (or an internal one) of `state`: drags are
        host gestures, each one undo transaction of the state's undo manager.
        A state that does not hold the parameter's id leaves the slider
        unattached: it shows the value it had, and its changes go nowhere.
        Sets "modulatable", "parameter" and "randomiser". Product editors pass
        "knob_primary", "knob_secondary" or "knob_tertiary". */
    Slider (velqo::utilities::NormalisedAudioParameter& parameter, Style style, std::string_view filmstripKey,
            juce::AudioProcessorValueTreeState& state, std::optional<juce::String> title = std::nullopt,
            std::optional<juce::String> textAtMinimum = std::nullopt, std::optional<juce::String> textAtMaximum = std::nullopt);

    /** Bound to the `value` of a ranged state element, always a `knob`: each
        drag is one undo transaction of the undo manager, and only what the
        user changes is written back. Sets "randomiser" only. The minimum and
        maximum texts show instead of the value at exactly 0 and 1. */
    Slider (juce::ValueTree element, Style style, std::string_view filmstripKey, juce::UndoManager& undoManager,
            std::optional<juce::String> title = std::nullopt, std::optional<juce::String> textAtMinimum = std::nullopt,
            std::optional<juce::String> textAtMaximum = std::nullopt);

    ~Slider() override;

    /** Runs with the new (normalised) value after every change. */
    std::function<void (float)> onValueChanged;

    /** The range 0..1 in steps of `interval`; with `snapParameter` the
        parameter moves to the new grid at once, as one host gesture. */
    void setInterval (float interval, bool snapParameter);

    /** Sets the bounds (in the parent) and the text box, knob and title areas
        (in the slider, already scaled), and lays the slider out at once. */
    void setLayout (juce::Rectangle<int> bounds, juce::Rectangle<int> textBoxArea, juce::Rectangle<int> knobArea,
                    juce::Rectangle<int> labelArea);

    /** The skin colour the look and feel draws the slider's title in. Set it
        before the slider is shown: it is read at the next look-and-feel change. */
    void setColourKey (std::string_view key);
    /** The skin colour of the value text; read at the next look-and-feel change. */
    void setTextColourKey (std::string_view key);

    /** No text box at all. */
    void hideTextBox();

    /** Replaces the value text (of the normalised value) with the owner's
        whole text, unit included, and shows it at once. */
    void setValueToText (std::function<juce::String (double)> valueToText);

    /** The binding steps both constructors end with; run it again after
        replacing the text functions (it keeps functions already installed). */
    void initialise();

    Style getStyle() const noexcept { return style; }
    velqo::utilities::NormalisedAudioParameter& getParameter() const noexcept { return parameter; }
    std::optional<std::string> getColourKey() const { return colourKey; }
    std::optional<std::string> getTextColourKey() const { return textColourKey; }
    std::optional<juce::Rectangle<int>> getTextBoxArea() const { return textBoxArea; }
    std::optional<juce::Rectangle<int>> getKnobArea() const { return knobArea; }
    std::optional<juce::Rectangle<int>> getLabelArea() const { return labelArea; }
    const juce::String& getTranslatedTitle() const noexcept { return translatedTitle; }
    const juce::String& getTranslatedTextAtMinimum() const noexcept { return translatedTextAtMinimum; }
    const juce::String& getTranslatedTextAtMaximum() const noexcept { return translatedTextAtMaximum; }
    const std::string& getFilmstripKey() const noexcept { return filmstripKey; }
    /** The film strip of the current skin, as last loaded. */
    const juce::Image& getFilmstripImage() const noexcept { return filmstripImage; }

    /** The parameter's modulation offset while it is modulated. [reads atomics] */
    std::optional<float> getModulation() const noexcept;

    /** The frame of the slider's film strip that shows the value (0..1);
        an empty picture for a strip without square frames. */
    juce::Image getKnobFrame (double value) const;

    /** The frame of a strip that shows the value: a strip holds one whole
        turn, value 0 sits at five eighths of it and the values span three
        quarters of a turn (64 frames: 0 is frame 40, 1 is frame 24). */
    static juce::Image getKnobFrame (double value, const juce::Image& strip, std::string_view key);

    /** The index behind getKnobFrame for a strip of that many frames (0 for none). */
    static int getKnobFrameIndex (int numFrames, double value) noexcept;

    void valueChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

private:
    void commonSetUp();
    void refreshTexts();
    void writeToElement();

    int textBoxHeight = 18;
    std::optional<velqo::utilities::InternalAudioParameter> ownedParameter;
    velqo::utilities::NormalisedAudioParameter& parameter;
    Style style;
    std::string filmstripKey;
    juce::Image filmstripImage;
    std::unique_ptr<juce::SliderParameterAttachment> sliderAttachment;
    std::optional<velqo::utilities::ValueAttachment> valueAttachment;
    std::optional<juce::String> title;
    std::optional<std::string> textColourKey;
    std::optional<std::string> colourKey;
    juce::String translatedTitle;
    std::optional<juce::String> textAtMinimum;
    juce::String translatedTextAtMinimum;
    std::optional<juce::String> textAtMaximum;
    juce::String translatedTextAtMaximum;
    std::optional<juce::Rectangle<int>> textBoxArea;
    std::optional<juce::Rectangle<int>> knobArea;
    std::optional<juce::Rectangle<int>> labelArea;
    bool applyingStoredValue = false;
    bool ownValueText = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
} // namespace velqo::gui::components
