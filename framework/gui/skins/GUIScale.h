#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velqo::gui
{
/** The process-wide GUI scale: every layout multiplies the skin's rectangles
    and its own pixel constants by it. 1.0 until an editor picks a size.
    Lock-free. [any thread] */
float getGUIScale() noexcept;

/** Stores the scale when it is a finite number above 0, otherwise 1.0.
    Called by the editor when the user picks a GUI size. [any thread] */
void storeGUIScale (float scale) noexcept;

/** A rectangle at a scale: each of x, y, width and height on its own
    multiplied and truncated toward zero (at 0.7, [5, 7, 33, 10] becomes
    [3, 4, 23, 7]; the right and bottom edges are not scaled apart). */
juce::Rectangle<int> scaleBounds (juce::Rectangle<int> bounds, float scale) noexcept;

/** scaleBounds at the current GUI scale. [any thread] */
juce::Rectangle<int> scaleBounds (juce::Rectangle<int> bounds) noexcept;

/** A pixel constant of a layout or a drawing at the current GUI scale,
    truncated toward zero. [any thread] */
int scaleLength (int pixels) noexcept;

/** The smallest x distance kept between neighbouring curve points prepared
    for display: 0.02 x the GUI scale. [any thread] */
float getCurveThinningDistance() noexcept;

/** Whether an editor renders through its OpenGL context: set when it attaches
    the context, cleared when it detaches it. Lock-free. [any thread] */
bool isOpenGLActive() noexcept;
void setOpenGLActive (bool active) noexcept;
} // namespace velqo::gui
