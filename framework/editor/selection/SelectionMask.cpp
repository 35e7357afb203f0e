/*
 * Collects the selectable widgets below the mask's parent when a mode begins, then works from that
 * list: computeAreas gives each entry a rectangle, the mouse handlers look entries up by position,
 * and paint draws them. A selection may replace a highlight, but a highlight starts only from
 * idle. Changes go out through the stored change function as they happen, so ending a selection
 * commits nothing. The fade, the throbbing frame, the long press and a pending layout all advance
 * in paint, which frameElapsed keeps requesting.
 */
#include "editor/selection/SelectionMask.h"

#include "gui/components/Slider.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
namespace
{
    constexpr juce::int64 fadeInMilliseconds = 250;
    constexpr juce::int64 longPressMilliseconds = 251;
    constexpr float depthShownAbove = 0.01f;

    juce::int64 now() { return juce::Time::currentTimeMillis(); }

    // Lists a component before its children, so an outer widget gets the lower index, which
    // findEntryAt relies on.
    void collectPreOrder (juce::Component& component, std::vector<juce::Component*>& out)
    {
        out.push_back (&component);
        for (auto* child : component.getChildren())
            collectPreOrder (*child, out);
    }

    /** An L of two arms from the corner, drawn inwards by half the thickness. */
    void strokeCorner (juce::Graphics& g, juce::Point<float> corner, float dx, float dy, float arm, float thickness)
    {
        const auto inset = thickness / 2.0f;
        const juce::Point<float> start { corner.x + dx * inset, corner.y + dy * inset };
        juce::Path path;
        path.startNewSubPath (start.x + dx * arm, start.y);
        path.lineTo (start);
        path.lineTo (start.x, start.y + dy * arm);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

SelectionMask::SelectionMask()
    : doneButton (std::make_unique<ImageButton> ("Done", "empty"))
{
    // Changes have already been reported, so Done only hides the mask. With the anchor null, paint
    // leaves a pending layout alone until the next selection supplies one.
    doneButton->onClick = [this] {
        mode = Mode::idle;
        setVisible (false);
        anchor = nullptr;
    };
    addAndMakeVisible (*doneButton);
}

SelectionMask::~SelectionMask() = default;

void SelectionMask::beginSelection (Predicate isSelectable, Predicate isSelected, DepthFunction depth,
                                    ChangeFunction changeFunction, juce::Component& anchorComponent,
                                    juce::Component* containerComponent)
{
    anchor = &anchorComponent;
    doneButton->setVisible (true);
    placeDoneButton();

    // A starting value: without a container, updateSelectionArea replaces it with the size of the
    // mask's parent; with one, it keeps the left edge and width and cuts the bottom.
    selectionArea = getTopLevelComponent()->getBounds().toFloat();
    container = containerComponent;
    updateSelectionArea();

    mode = Mode::selection;
    // collectEntries only appends, so the entries of an earlier mode must go first.
    entries.clear();
    onChange = std::move (changeFunction);
    showDepth = depth != nullptr;

    collectEntries (isSelectable, isSelected, depth);
    computeAreas();

    setInterceptsMouseClicks (true, true);
    setAlpha (1.0f);
    setVisible (true);
    repaint();
}

void SelectionMask::beginHighlight (Predicate isSelectable, Predicate isSelected, DepthFunction depth)
{
    // Hovering must not take over a running selection, whose entries and change function would be
    // lost. A second call during a highlight does not restart the fade either.
    if (mode != Mode::idle)
        return;

    mode = Mode::highlight;
    doneButton->setVisible (false);
    entries.clear();
    onChange = nullptr;
    showDepth = depth != nullptr;

    collectEntries (isSelectable, isSelected, depth);
    computeAreas();

    setInterceptsMouseClicks (false, false);
    highlightStart = now();
    // Just above zero, because JUCE skips painting a fully transparent component and it is paint
    // that raises the alpha from here.
    setAlpha (3.0f / 255.0f);
    setVisible (true);
    repaint();
}

void SelectionMask::endSelection()
{
    if (mode != Mode::selection)
        return;

    onChange = nullptr;
    mode = Mode::idle;
    setVisible (false);
}

void SelectionMask::endHighlight()
{
    if (mode != Mode::highlight)
        return;

    mode = Mode::idle;
    setVisible (false);
}

// Walks the tree from the parent down and consults the predicates only here, so later property
// changes are not seen until a mode begins again. An index from an earlier press would point into
// the old list and is dropped first. Without a parent or a selectable predicate nothing is added.
void SelectionMask::collectEntries (const Predicate& isSelectable, const Predicate& isSelected, const DepthFunction& depth)
{
    pressedEntry.reset();

    auto* parent = getParentComponent();
    if (parent == nullptr || ! isSelectable)
        return;

    std::vector<juce::Component*> components;
    collectPreOrder (*parent, components);

    for (auto* component : components)
        if (isSelectable (*component))
            entries.push_back ({ component, {}, isSelected != nullptr && isSelected (*component),
                                 depth != nullptr ? depth (*component) : 0.5f });
}

void SelectionMask::computeAreas()
{
    for (auto& entry : entries)
    {
        auto* component = entry.component.getComponent();
        if (component == nullptr)
        {
            // The entry stays in the list so that the other indices, pressedEntry among them, keep
            // their meaning; an empty rectangle contains no point.
            entry.area = {};
            continue;
        }

        const auto area = getLocalArea (component, component->getLocalBounds());

        if (dynamic_cast<const Slider*> (component) != nullptr)
        {
            // A knob is picked by its face, not by its labels.
            const auto side = std::min (0.65f * static_cast<float> (area.getWidth()), 0.65f * static_cast<float> (area.getHeight()));
            // A centred square of 65 percent of the shorter side: a 100 by 140 slider gets side
            // 65, offset by 17.5 and 37.5 before rounding.
            entry.area = juce::Rectangle<float> (static_cast<float> (area.getX()) + (static_cast<float> (area.getWidth()) - side) / 2.0f,
                                                 static_cast<float> (area.getY()) + (static_cast<float> (area.getHeight()) - side) / 2.0f,
                                                 side, side)
                             .toNearestInt();
        }
        else
        {
            entry.area = area;
        }
    }
}

void SelectionMask::updateSelectionArea()
{
    // A container deleted during the selection reads as null here, so the area widens to the whole
    // parent.
    if (container == nullptr)
    {
        if (auto* parent = getParentComponent())
            selectionArea = juce::Rectangle<int> (parent->getWidth(), parent->getHeight()).toFloat();
        return;
    }

    // The container (the modulation board) stays usable below the area.
    const auto bottom = static_cast<float> (getLocalPoint (container, juce::Point<int>()).y) - 2.0f * getGUIScale();
    // The top gives way when the container lies above it, so the height cannot turn negative. With
    // the area starting at 0, the container at 500 and a GUI scale of 1, it spans 0 to 498.
    const auto top = std::min (selectionArea.getY(), bottom);
    selectionArea = { selectionArea.getX(), top, selectionArea.getWidth(), std::max (0.0f, bottom - top) };
}

void SelectionMask::placeDoneButton()
{
    if (anchor != nullptr)
        doneButton->setBounds (getLocalArea (anchor, anchor->getLocalBounds()));
}

std::optional<size_t> SelectionMask::findEntryAt (juce::Point<int> position) const
{
    // The first collected, the outer of two nested widgets, wins.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].component != nullptr && entries[i].area.contains (position))
            return i;
    return std::nullopt;
}

juce::Rectangle<int> SelectionMask::getDepthArea (const Entry& entry) const
{
    const auto size = static_cast<int> (100.0f * scale);
    const auto& area = entry.area;

    // Enlarged only when both sides are short: at scale 1 a 40 by 40 area at (200, 100) becomes
    // 100 by 100 at (170, 70), while 120 by 30 is returned unchanged.
    if (area.getWidth() < size && area.getHeight() < size)
        return { area.getX() + area.getWidth() / 2 - size / 2, area.getY() + area.getHeight() / 2 - size / 2, size, size };

    return area;
}

bool SelectionMask::hitTest (int x, int y)
{
    // Outside the selection area a click goes to the components beneath the mask. The Done button
    // is not offered it either, as JUCE asks a parent before its children.
    switch (mode)
    {
        case Mode::selection: return selectionArea.contains (static_cast<float> (x), static_cast<float> (y));
        case Mode::highlight: return false;
        case Mode::idle: break;
    }
    return true;
}

void SelectionMask::mouseDown (const juce::MouseEvent& event)
{
    pressedEntry = findEntryAt (event.getPosition());
    pressTime = event.eventTime;
}

void SelectionMask::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mouseWasDraggedSinceMouseDown() || ! pressedEntry.has_value() || *pressedEntry >= entries.size())
        return;

    auto& entry = entries[*pressedEntry];
    if (entry.component == nullptr)
        return;

    const auto area = getDepthArea (entry).toFloat();
    float t;

    // The longer side sets the axis, and a square counts as vertical, as in drawEntry. With x at 0
    // and width 102, a pointer at 51 gives t = (52 - 2) / 100 = 0.5, hence depth 0, and one at 101
    // gives depth 1.
    if (area.getWidth() > area.getHeight())
        t = ((event.position.x + 1.0f) - (area.getX() + 2.0f)) / (area.getWidth() - 2.0f);
    else // upwards is positive
        t = ((area.getHeight() - 2.0f) - ((event.position.y + 1.0f) - (area.getY() + 2.0f))) / (area.getHeight() - 2.0f);

    // A side of exactly 2 divides by zero, and the old depth is kept then. A pointer beyond the
    // area is held at -1 or 1.
    entry.depth = std::isfinite (t) ? juce::jlimit (-1.0f, 1.0f, 2.0f * t - 1.0f) : entry.depth;

    if (onChange)
        onChange (entry.component.getComponent(), entry.selected, entry.depth);
}

void SelectionMask::mouseUp (const juce::MouseEvent& event)
{
    pressedEntry.reset();

    // JUCE also counts a press held long enough as dragged, so releasing it does not toggle.
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    if (const auto index = findEntryAt (event.getPosition()))
    {
        auto& entry = entries[*index];
        entry.selected = ! entry.selected;

        if (onChange)
            onChange (entry.component.getComponent(), entry.selected, entry.depth);
    }
}

void SelectionMask::mouseExit (const juce::MouseEvent&)
{
    pressedEntry.reset();
}

void SelectionMask::frameElapsed()
{
    // The fade ends after 250 ms, but repaints go on to 500 ms so that a late frame can still draw
    // the mask fully opaque.
    if (mode == Mode::highlight && now() - highlightStart <= 2 * fadeInMilliseconds)
        repaint();
    else if (mode == Mode::selection && (pressedEntry.has_value() || layoutPending))
        repaint();
    else if (mode == Mode::selection && doneButton != nullptr)
        repaint (doneButton->getBounds().expanded (2));
}

void SelectionMask::paint (juce::Graphics& g)
{
    // Laid out before anything is drawn, so this very paint uses the new areas. Without an anchor
    // the flag stays set.
    if (layoutPending && anchor != nullptr)
    {
        if (getParentComponent() != nullptr)
            computeAreas();
        placeDoneButton();
        updateSelectionArea();
        layoutPending = false;
    }

    if (mode == Mode::highlight)
        setAlpha (juce::jlimit (0.0f, 1.0f, static_cast<float> (now() - highlightStart) / static_cast<float> (fadeInMilliseconds)));
    else
        setAlpha (1.0f);

    if (mode == Mode::selection)
    {
        const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        // Truncated before the multiplication, so the radius moves in steps of 4: scale 1.3 gives
        // 2 * 4 = 8, scale 1.5 gives 12.
        const auto corner = static_cast<float> (static_cast<int> (2.0f * scale) * 4);
        constexpr float darker = 0.5263158f;
        const auto shade = juce::Colour (static_cast<juce::uint8> (static_cast<float> (background.getRed()) * darker),
                                         static_cast<juce::uint8> (static_cast<float> (background.getGreen()) * darker),
                                         static_cast<juce::uint8> (static_cast<float> (background.getBlue()) * darker),
                                         static_cast<juce::uint8> (204));
        g.setColour (shade);
        g.fillRoundedRectangle (selectionArea, corner);
        g.setColour (background);
        g.drawRoundedRectangle (selectionArea, corner, 2.0f * scale);

        const auto frame = doneButton->getBounds().toFloat();
        g.setColour (juce::Colours::orange.withBrightness (pulse).withAlpha (static_cast<juce::uint8> (178)));
        g.drawRoundedRectangle (frame, 2.0f, 2.0f);
        g.setColour (juce::Colours::lightgoldenrodyellow.withBrightness (pulse));
        g.drawRoundedRectangle (frame, 2.0f, 1.0f);

        // The frame throbs with each repaint.
        pulse -= 0.05f;
        // A full cycle takes about 20 paints, so its speed follows the repaint rate.
        if (pulse <= 0.0f)
            pulse = 1.0f;
    }

    const auto header = getOptionalSkinBounds ("header").value_or (juce::Rectangle<int>());
    // From here on nothing is drawn over the skin's header; the shade and the Done frame above are
    // already painted. Without such a skin entry the excluded strip is empty.
    g.excludeClipRegion ({ 0, 0, getWidth(), static_cast<int> (static_cast<float> (header.getHeight()) * getGUIScale()) });

    // Checked in paint because a pointer held still need not send mouse events; frameElapsed keeps
    // repainting during a press, so the time limit is noticed. Without depths a held press has no
    // such effect.
    if (showDepth && pressedEntry.has_value() && *pressedEntry < entries.size() && entries[*pressedEntry].component != nullptr
        && (juce::Time::getCurrentTime() - pressTime).inMilliseconds() >= longPressMilliseconds)
    {
        // A long press selects the widget and shows only it, over its depth area.
        auto& entry = entries[*pressedEntry];

        // Paint runs repeatedly during the held press, and this test lets the selection be
        // reported only once.
        if (! entry.selected)
        {
            entry.selected = true;
            if (onChange)
                onChange (entry.component.getComponent(), true, entry.depth);
        }

        drawEntry (g, entry, getDepthArea (entry));
        return;
    }

    for (const auto& entry : entries)
        if (entry.component != nullptr)
            drawEntry (g, entry, entry.area);
}

void SelectionMask::drawEntry (juce::Graphics& g, const Entry& entry, juce::Rectangle<int> area) const
{
    const auto bounds = area.toFloat();
    const auto corner = 2.0f * scale;

    if (entry.selected)
    {
        g.setColour (juce::Colours::yellow.withAlpha (static_cast<juce::uint8> (102)));
        g.fillRoundedRectangle (bounds, corner);
    }
    else if (mode == Mode::selection)
    {
        g.setColour (juce::Colours::lightgrey.withAlpha (static_cast<juce::uint8> (76)));
        g.fillRoundedRectangle (bounds, corner);
    }

    const auto depthShown = showDepth && entry.selected && std::abs (entry.depth) > depthShownAbove;

    if (depthShown)
    {
        const auto magnitude = std::abs (entry.depth);
        g.setColour ((entry.depth < 0.0f ? juce::Colours::red : juce::Colours::green).withAlpha (static_cast<juce::uint8> (102)));

        // The bar grows from the centre, right or up for positive depths, matching the drag.
        // Counted from the left edge, a width of 80 with depth 0.5 is covered from 40 to 60, with
        // -0.5 from 20 to 40.
        if (bounds.getWidth() > bounds.getHeight())
        {
            const auto half = bounds.getWidth() / 2.0f;
            const auto length = std::min (half * magnitude, half);
            const auto x = entry.depth < 0.0f ? bounds.getCentreX() - length : bounds.getCentreX();
            g.fillRect (juce::Rectangle<float> (x, bounds.getY(), length, bounds.getHeight()));
        }
        else
        {
            const auto half = bounds.getHeight() / 2.0f;
            const auto length = std::min (half * magnitude, half);
            const auto y = entry.depth < 0.0f ? bounds.getCentreY() : bounds.getCentreY() - length;
            g.fillRect (juce::Rectangle<float> (bounds.getX(), y, bounds.getWidth(), length));
        }
    }

    if (mode == Mode::selection)
    {
        g.setColour (juce::Colours::yellow.withAlpha (static_cast<juce::uint8> (178)));
        const auto arm = 5.0f * scale;
        const auto thickness = 2.0f * scale;
        strokeCorner (g, bounds.getTopLeft(), 1.0f, 1.0f, arm, thickness);
        strokeCorner (g, bounds.getBottomRight(), -1.0f, -1.0f, arm, thickness);
    }

    if (depthShown)
    {
        g.setColour (juce::Colours::white);
        g.setFont (g.getCurrentFont().withHeight (20.0f * scale));
        g.drawText (entry.depth > 0.0f ? "+" : "-", bounds, juce::Justification::centred, false);
    }
}

void SelectionMask::resized()
{
    scale = getGUIScale();

    // The widgets settle in their own resized calls first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SelectionMask> (this)] {
        // The mask may be deleted before the message runs; the safe pointer is null then.
        if (auto* mask = safe.getComponent())
        {
            if (mask->getParentComponent() != nullptr)
                mask->computeAreas();
            mask->updateSelectionArea();
            mask->placeDoneButton();
        }
    });
}
} // namespace velqo::gui::components
