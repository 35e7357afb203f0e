/*
 * Shows a hint bubble for the component under a resting mouse while help mode is on. mouseMove()
 * hears moves through a listener on the top-level component and records their time, position and
 * hint; the timer polls these and calls showText() after a long enough rest. The bubble then stays
 * until the mouse changes position or clicks it. resized() places the two strips the bubble can
 * use and renews the listener.
 */
#include "editor/components/TooltipMask.h"

#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/Language.h"

#include <algorithm>

namespace velqo::gui::components
{
TooltipMask::Message::Message()
    : icon ("help")
{
    addAndMakeVisible (icon);
    icon.setInterceptsMouseClicks (false, false);
}

void TooltipMask::Message::resized()
{
    const auto scale = getGUIScale();
    const auto column = std::min (32.0f * scale, static_cast<float> (getWidth()));
    const auto side = std::min ({ 32.0f * scale, static_cast<float> (getWidth()), static_cast<float> (getHeight()) });
    icon.setBounds (juce::Rectangle<float> (side, side)
                        .withCentre ({ column * 0.5f, static_cast<float> (getHeight()) * 0.5f })
                        .toNearestInt());
}

void TooltipMask::Message::paint (juce::Graphics& g)
{
    const auto scale = getGUIScale();
    const auto area = getLocalBounds().toFloat();
    g.setColour (getSkinColour ("tooltipmask_background"));
    g.fillRoundedRectangle (area, 4.0f * scale);

    // The look and feel's tooltip font holds the letters of the hint language.
    auto* velqoLookAndFeel = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    const auto font = velqoLookAndFeel != nullptr ? velqoLookAndFeel->getTooltipFont().withHeight (16.0f * scale) : juce::Font (16.0f * scale);
    juce::AttributedString attributed;
    attributed.append (text, font, getSkinColour ("tooltipmask_text"));
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);

    // The centred text leaves 30 scaled units free on each side, about the width of the icon's
    // column; the lower limit keeps the line width positive in a narrow bubble.
    const auto lineWidth = std::max (1.0f, area.getWidth() - 60.0f * scale);
    juce::TextLayout layout;
    layout.createLayout (attributed, lineWidth);
    layout.draw (g, area.withSizeKeepingCentre (lineWidth, area.getHeight()));
}

void TooltipMask::Message::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

//==============================================================================
TooltipMask::TooltipMask (std::function<bool()> helpEnabled)
    : isHelpEnabled (std::move (helpEnabled))
{
    // The mask itself lets clicks through to the editor, but its child, the bubble, still receives
    // them and hides when clicked.
    setInterceptsMouseClicks (false, true);
    addChildComponent (message);
    startTimer (timerMilliseconds);
}

TooltipMask::~TooltipMask()
{
    // The top-level component is the host's window and may outlive the mask.
    stopListening();
}

void TooltipMask::stopListening()
{
    if (auto* component = listened.getComponent())
        component->removeMouseListener (this);
    listened = nullptr;
}

void TooltipMask::listenToTopLevel()
{
    // The previous registration goes first, so repeated calls leave no more than one listener.
    stopListening();
    // Without a parent the mask is its own top level and listens to nothing.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        top->addMouseListener (this, true);
        listened = top;
    }
}

void TooltipMask::parentHierarchyChanged()
{
    // A new window means a new top level: the old one must not keep a listener to us.
    if (listened.getComponent() != getTopLevelComponent())
        listenToTopLevel();
}

void TooltipMask::resized()
{
    listenToTopLevel();

    const auto scale = getGUIScale();
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto reduce = [scale] (juce::Rectangle<float> strip)
    {
        const auto dx = 30.0f * scale;
        const auto dy = 10.0f * scale;
        return juce::Rectangle<float> (strip.getX() + dx, strip.getY() + dy, std::max (0.0f, strip.getWidth() - 2.0f * dx),
                                       std::max (0.0f, strip.getHeight() - 2.0f * dy));
    };

    const auto topHeight = std::min (72.0f * scale, height);
    // The top strip takes its height first: at scale 1 and a height of 100 the strips get 72 and
    // 28, which the margins reduce to 52 and 8.
    const auto bottomHeight = std::min (72.0f * scale, height - topHeight);
    topArea = reduce ({ 0.0f, 0.0f, width, topHeight });
    bottomArea = reduce ({ 0.0f, height - bottomHeight, width, bottomHeight });
}

void TooltipMask::mouseMove (const juce::MouseEvent& event)
{
    lastMoveTime = juce::Time::currentTimeMillis();
    {
        const std::lock_guard lock (hintLock);
        // A component without a tooltip leaves the hint empty, so resting on it shows nothing.
        hoveredHint.reset();
        if (auto* client = dynamic_cast<juce::TooltipClient*> (event.eventComponent))
            if (auto tip = client->getTooltip(); tip.isNotEmpty())
                hoveredHint = tip;
    }

    const auto position = event.getEventRelativeTo (this).position;
    // A move event can arrive with the position unchanged; it must not hide the bubble.
    if (message.isVisible() && position != lastMousePosition)
        message.setVisible (false);
    lastMousePosition = position;
}

void TooltipMask::timerCallback()
{
    if (message.isVisible() || juce::Time::currentTimeMillis() - lastMoveTime <= restMilliseconds)
        return;

    std::optional<juce::String> hint;
    {
        const std::lock_guard lock (hintLock);
        hint = hoveredHint;
    }

    if (hint && hint->isNotEmpty() && isHelpEnabled && isHelpEnabled())
    {
        // At scale 1 and a height of 600 the strips end at 62 and begin at 538. A mouse at 500 is
        // 438 from the top one and 38 from the bottom one, so the hint goes to the top; equal
        // distances choose the bottom.
        const auto belowTop = lastMousePosition.y - topArea.getBottom();
        const auto aboveBottom = bottomArea.getY() - lastMousePosition.y;
        showText (*hint, belowTop > aboveBottom);
    }
}

void TooltipMask::showText (const juce::String& hint, bool atTop)
{
    message.text = utilities::stripHelpPrefix (hint);
    message.setBounds ((atTop ? topArea : bottomArea).toNearestInt());
    message.setVisible (true);
    // If the bubble is already visible with the same bounds, the calls above cause no repaint and
    // the old text would stay.
    message.repaint();
}
} // namespace velqo::gui::components
