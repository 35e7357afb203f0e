/*
 * Maps the mouse on a pad to two values from 0 to 1 and writes them to two parameters, either
 * borrowed from the host or owned here over state trees. The pointers x and y lead to whichever
 * pair is in use, so reading and painting need no distinction, while writes and gestures branch on
 * it. Mouse positions pass through setFromMouse and setPositionAndNotify to writePosition. The
 * mapping depends on the area that resized computes.
 */
#include "editor/curves/XY.h"

#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/GUIScale.h"
#include "gui/utilities/ComponentProperties.h"
#include "gui/utilities/Randomiser.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    const juce::Colour transparentWhite (0x00ffffff);

    float clampUnit (float value) noexcept
    {
        return value < 0.0f ? 0.0f : std::min (value, 1.0f);
    }
} // namespace

XY::XY (std::pair<juce::ValueTree, juce::ValueTree> trees, juce::UndoManager* undo)
    : undoManager (undo)
{
    cornerColours.fill (transparentWhite);
    ownedX.emplace (trees.first, undoManager);
    ownedY.emplace (trees.second, undoManager);
    // These point into this object's own members. They stay valid because the pad cannot be copied
    // and the optionals are not filled again.
    x = &*ownedX;
    y = &*ownedY;

    // Keeps the parameter object equal to its tree after undo, redo or a load.
    for (auto* owned : { &*ownedX, &*ownedY })
        owned->onValueChange = [owned] (float plain) { owned->setValue (owned->getValueRangeRef().convertTo0To1 (plain)); };

    // In this mode the proxies are neither added as children nor given bounds.
    for (auto* proxy : { &xAxisProxy, &yAxisProxy })
    {
        utilities::setModulatable (*proxy, false);
        utilities::setRandomisable (*proxy, false);
    }

    // Keeps a drag on the pad from also scrolling a viewport around it.
    setViewportIgnoreDragFlag (true);
}

// Both pointers are dereferenced here and on every later read, so they must not be null and must
// outlive the pad.
XY::XY (std::pair<velqo::utilities::NormalisedAudioParameter*, velqo::utilities::NormalisedAudioParameter*> parameters)
    : x (parameters.first), y (parameters.second)
{
    jassert (x != nullptr && y != nullptr);
    cornerColours.fill (transparentWhite);
    setUpProxy (xAxisProxy, "XY X Axis: ", *x);
    setUpProxy (yAxisProxy, "XY Y Axis: ", *y);
    setViewportIgnoreDragFlag (true);
}

XY::~XY() = default;

void XY::setUpProxy (juce::Component& proxy, const juce::String& prefix, velqo::utilities::NormalisedAudioParameter& parameter)
{
    // Added without being made visible, so the proxy draws nothing and leaves the mouse to the
    // pad.
    addChildComponent (proxy);
    utilities::setModulatable (proxy, true);
    utilities::setRandomisable (proxy, true);
    proxy.setName (prefix + parameter.getValueRangeRef().getName());
    utilities::setParameterProperty (proxy, parameter.getParameterID());
    utilities::setRandomiser (proxy, parameter);
}

void XY::setRandomisable (bool randomisable)
{
    utilities::setRandomisable (xAxisProxy, randomisable);
    utilities::setRandomisable (yAxisProxy, randomisable);
}

juce::Point<float> XY::getValue() const
{
    return { x->getCurrentValue(), y->getCurrentValue() };
}

std::optional<juce::Point<float>> XY::getModulatedPosition() const
{
    if (! x->isModulated() && ! y->isModulated())
        return std::nullopt;

    // An axis without modulation adds nothing, and the sum is held in range: 0.9 with an offset of
    // 0.3 gives 1.
    const auto offsetX = x->isModulated() ? x->getModulationOffset() : 0.0f;
    const auto offsetY = y->isModulated() ? y->getModulationOffset() : 0.0f;
    return juce::Point<float> (std::clamp (x->getCurrentValue() + offsetX, 0.0f, 1.0f),
                               std::clamp (y->getCurrentValue() + offsetY, 0.0f, 1.0f));
}

// Opens no gesture itself; the mouse handlers put beginGestures and endGestures around it.
void XY::writePosition (juce::Point<float> position)
{
    if (usesInternalParameters())
    {
        ownedX->setNormalisedValue (position.x);
        ownedY->setNormalisedValue (position.y);
        // The trees reach the parameters later; the handle follows at once.
        ownedX->setValue (position.x);
        ownedY->setValue (position.y);
        return;
    }

    x->setValueNotifyingHost (position.x);
    y->setValueNotifyingHost (position.y);
}

void XY::setValue (juce::Point<float> position)
{
    writePosition (position);
}

void XY::setPositionAndNotify (juce::Point<float> position)
{
    writePosition (position);

    if (onValueChange != nullptr)
        onValueChange (this, position);
}

void XY::setFromMouse (juce::Point<float> mouse)
{
    const auto nx = clampUnit ((mouse.x - static_cast<float> (area.getX())) / static_cast<float> (area.getWidth()));
    // Screen y grows downwards, so it is flipped. In a 100 by 100 area at (10, 10), the mouse at
    // (35, 30) gives 0.25 and 0.8.
    const auto ny = clampUnit (1.0f - (mouse.y - static_cast<float> (area.getY())) / static_cast<float> (area.getHeight()));

    // A cursor that moves on outside the area often clamps to the same values, which then cause no
    // write and no callback.
    if (nx == x->getCurrentValue() && ny == y->getCurrentValue())
        return;

    setPositionAndNotify ({ nx, ny });
}

// Over trees, a new undo transaction collects all writes up to the next one. Over host parameters,
// each call needs a matching endGestures.
void XY::beginGestures()
{
    if (usesInternalParameters())
    {
        if (undoManager != nullptr)
            undoManager->beginNewTransaction();
        return;
    }

    x->beginChangeGesture();
    y->beginChangeGesture();
}

void XY::endGestures()
{
    if (usesInternalParameters())
        return;

    x->endChangeGesture();
    y->endChangeGesture();
}

void XY::mouseDown (const juce::MouseEvent& event)
{
    // A pad too small for its margins has no mapping: any value would be NaN.
    gestureIgnored = area.isEmpty();

    if (gestureIgnored)
        return;

    beginGestures();
    const auto position = event.getPosition().toFloat();

    // A second press almost on the spot of the last one leaves the handle alone. With a radius of
    // 1, a press one pixel away does not move it, though a drag from there will.
    if (position.getDistanceFrom (lastPressPosition) >= 2.0f * clickRadius)
        setFromMouse (position);

    lastPressPosition = position;

    if (onDragChange != nullptr)
        onDragChange (true);
}

void XY::mouseDrag (const juce::MouseEvent& event)
{
    // The area is tested again because a resize during the gesture may have emptied it.
    if (gestureIgnored || area.isEmpty())
        return;

    setFromMouse (event.getPosition().toFloat());

    if (onDragChange != nullptr)
        onDragChange (true);
}

void XY::mouseUp (const juce::MouseEvent&)
{
    // Only the flag from the press counts here, so a gesture that was begun is ended even if the
    // area has since become empty.
    if (gestureIgnored)
        return;

    endGestures();

    if (onDragChange != nullptr)
        onDragChange (false);
}

// Returns the handle to the centre. JUCE calls this after the mouseUp of the second press, so that
// gesture is already closed and this one opens its own.
void XY::mouseDoubleClick (const juce::MouseEvent&)
{
    beginGestures();
    setPositionAndNotify ({ 0.5f, 0.5f });
    endGestures();
}

void XY::resized()
{
    scale = getGUIScale();
    const auto m = static_cast<int> (8.0f * scale);
    const auto left = border.getLeft(), top = border.getTop();
    const auto width = getWidth() - border.getLeftAndRight(), height = getHeight() - border.getTopAndBottom();

    if (! usesInternalParameters())
    {
        // The proxies form a strip along the bottom and one along the left that do not overlap.
        // For 200 by 100 without a border at scale 1, x gets (48, 80) sized 152 by 20 and y gets
        // (0, 0) sized 40 by 72.
        xAxisProxy.setBounds (left + m + width / 5, top + 4 * (height / 5), std::max (0, width - m - width / 5),
                              std::max (0, height - 4 * (height / 5)));
        yAxisProxy.setBounds (left, top, std::max (0, width - 4 * (width / 5)), std::max (0, height - m - height / 5));
    }

    area = { left + m, top + m, std::max (0, width - 2 * m), std::max (0, height - 2 * m) };
}

void XY::paint (juce::Graphics& g)
{
    const auto corner = 5.0f * scale;
    auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel());

    // The pad is drawn by the framework's own look and feel; under another one nothing is painted.
    if (framework == nullptr)
        return;

    if (backgroundColour.has_value())
    {
        g.setColour (*backgroundColour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    }

    const auto value = getValue();
    const auto modulated = getModulatedPosition();
    auto handle = pointColour;

    // The callback judges the modulated position when there is one, and its colour replaces the
    // fixed point colour.
    if (getPointColour != nullptr)
        handle = getPointColour (modulated.value_or (value), pointColour.value_or (transparentWhite));

    framework->drawXYPad (g, value, modulated, getLocalBounds(), area, cornerColours[0], cornerColours[1], cornerColours[2],
                            cornerColours[3], corner, handle, ! isEnabled(), showCornerPoints);
}
} // namespace velqo::gui::components
