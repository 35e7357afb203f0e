#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace velqo::gui::components
{
/** The vertical scale beside a range radio: the upper bound (maximum plus
    value) in a box at the top, the lower bound at the bottom, the value's
    text in the middle and a ruler of one tick per step behind them, the
    tick of zero shift highlighted. Takes no mouse input. [message thread] */
class Legend : public juce::Component
{
public:
    Legend();
    ~Legend() override;

    /** `steps` ticks each side of zero over maximum .. minimum; 0 steps
        shows only the centre text. No repaint of its own. */
    void setRange (int steps, float maximum, float minimum);

    /** The value, in the units of maximum and minimum, and its text. */
    void setValue (float value, const juce::String& text);

    int getSteps() const noexcept { return steps; }
    float getMaximum() const noexcept { return maximum; }
    float getMinimum() const noexcept { return minimum; }
    float getValue() const noexcept { return value; }
    juce::String getText() const { return juce::String::fromUTF8 (text.c_str()); }

    /** The texts of the top and bottom boxes: the bounds shifted by the value,
        signed, without decimals (halves to the even neighbour). */
    juce::String getUpperText() const;
    juce::String getLowerText() const;

    /** Where the zero tick lies, in ticks from the top of the ruler: the value
        counted in steps (value x steps / maximum), plus steps. */
    float getZeroTickPosition() const noexcept;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

private:
    juce::Colour background, box, regularLine, centreLine, textColour;
    int steps = 2;
    float maximum = 2.0f;
    float minimum = -2.0f;
    std::string text { "0" };
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Legend)
};
} // namespace velqo::gui::components
