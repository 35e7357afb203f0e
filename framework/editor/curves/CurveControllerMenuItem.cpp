/*
 * Sizes, paints and clicks a menu item whose content comes from a factory. The content is painted
 * by hand and not added as a child, so the item itself gets the mouse.
 */
#include "editor/curves/CurveControllerMenuItem.h"

namespace velqo::gui::components
{
// Members initialise in declaration order, so the factory is in place before the content is made
// from it. An empty factory leaves the content null.
CurveControllerMenuItem::CurveControllerMenuItem (int w, int h, Factory makeContent, std::function<void()> click, bool closes)
    : juce::PopupMenu::CustomComponent (false),
      width (w),
      height (h),
      factory (std::move (makeContent)),
      content (factory != nullptr ? factory() : nullptr),
      onClick (std::move (click)),
      closesMenu (closes)
{
}

CurveControllerMenuItem::~CurveControllerMenuItem() = default;

void CurveControllerMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = width;
    idealHeight = height;
}

void CurveControllerMenuItem::paint (juce::Graphics& g)
{
    if (content == nullptr)
        return;

    content->setBounds (getLocalBounds());
    content->paintEntireComponent (g, false);
}

// The action runs before any rebuild, so the new content can show its result.
void CurveControllerMenuItem::mouseUp (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();

    if (closesMenu)
    {
        // Only an item inside a shown menu has a menu to close.
        if (getParentComponent() != nullptr)
            triggerMenuItem();

        return;
    }

    if (factory != nullptr)
        content = factory();

    repaint();
}
} // namespace velqo::gui::components
