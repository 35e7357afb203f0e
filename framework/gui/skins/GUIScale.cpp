/*
 * Keeps the process-wide GUI scale and OpenGL flag in atomics and converts layout pixels with the
 * scale. Conversions read the scale at the time of the call, so results computed earlier have to
 * be computed again after a change.
 */
#include "gui/skins/GUIScale.h"

#include <atomic>
#include <cmath>

namespace velqo::gui
{
namespace
{
    std::atomic<float> guiScale { 1.0f };
    std::atomic<bool> openGLActive { false };

    // The cast drops the fraction: 10 at 1.25 gives 12, and -5 at 0.7 gives -3.
    int scaleNumber (int value, float scale) noexcept
    {
        return static_cast<int> (static_cast<float> (value) * scale);
    }
} // namespace

float getGUIScale() noexcept { return guiScale.load(); }

void storeGUIScale (float scale) noexcept
{
    // An infinite scale would make every layout overflow.
    guiScale.exchange (std::isfinite (scale) && scale > 0.0f ? scale : 1.0f);
}

juce::Rectangle<int> scaleBounds (juce::Rectangle<int> bounds, float scale) noexcept
{
    return { scaleNumber (bounds.getX(), scale), scaleNumber (bounds.getY(), scale),
             scaleNumber (bounds.getWidth(), scale), scaleNumber (bounds.getHeight(), scale) };
}

// The scale is read once and passed on, so a change from another thread cannot mix two scales
// within one rectangle.
juce::Rectangle<int> scaleBounds (juce::Rectangle<int> bounds) noexcept { return scaleBounds (bounds, getGUIScale()); }

int scaleLength (int pixels) noexcept { return scaleNumber (pixels, getGUIScale()); }

float getCurveThinningDistance() noexcept { return getGUIScale() * 0.02f; }

bool isOpenGLActive() noexcept { return openGLActive.load(); }

void setOpenGLActive (bool active) noexcept { openGLActive.exchange (active); }
} // namespace velqo::gui
