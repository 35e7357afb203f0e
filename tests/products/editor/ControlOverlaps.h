#pragma once

// Which of an editor content's controls lie over one another: a control the
// mouse reaches but another covers cannot be seen whole or used.

#include "editor/curves/CurveBoard.h"
#include "editor/modulation/ModulationBoard.h"
#include "gui/skins/GUIScale.h"
#include "gui/components/ToggleButton.h"
#include "gui/skins/SkinAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace velqo::test
{
/** Two controls, by their skin keys, whose rectangles may meet: the one is
    meant to lie over the other. */
struct AllowedOverlap
{
    const char* product;
    const char* first;
    const char* second;
    const char* reason;
};

/** The skin key whose rectangle at the GUI scale is the component's bounds,
    else its class and bounds. */
inline std::string describeControl (const juce::Component& control)
{
    if (const auto skin = gui::findSkin (gui::getCurrentSkinName()))
        for (const auto& [key, bounds] : skin->bounds)
            if (gui::scaleBounds (gui::getSkinBounds (key)) == control.getBounds())
                return key;
    return typeid (control).name() + std::string (" at ") + control.getBounds().toString().toStdString();
}

/** A widget a user works as one; other components that hold controls are
    looked into. */
inline bool isControl (juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return label->isEditableOnSingleClick() || label->isEditableOnDoubleClick();
    return dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::Slider*> (&component) != nullptr
           || dynamic_cast<juce::ComboBox*> (&component) != nullptr || dynamic_cast<juce::TextEditor*> (&component) != nullptr
           || dynamic_cast<gui::components::ToggleButton*> (&component) != nullptr
           || dynamic_cast<gui::components::CurveBoard*> (&component) != nullptr
           || dynamic_cast<gui::components::ModulationBoard*> (&component) != nullptr;
}

/** Visible, reached by the mouse, and a control or holding one. */
inline bool holdsControl (juce::Component& component)
{
    if (! component.isVisible() || component.getBounds().isEmpty())
        return false;
    bool self = true, children = true;
    component.getInterceptsMouseClicks (self, children);
    // JUCE reads the children's flag only when the component itself ignores the mouse.
    if (! self && ! children)
        return false;
    if (isControl (component))
        return true;
    const auto& all = component.getChildren();
    return std::any_of (all.begin(), all.end(), [] (juce::Component* child) { return holdsControl (*child); });
}

/** Every pair of controls (or components holding controls) under one parent,
    anywhere below the root, whose rectangles intersect, by skin key. */
inline std::vector<std::pair<std::string, std::string>> findOverlappingControls (juce::Component& root)
{
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<juce::Component*> controls;
    for (auto* child : root.getChildren())
    {
        if (! holdsControl (*child))
            continue;
        controls.push_back (child);
        if (! isControl (*child))
            for (auto& pair : findOverlappingControls (*child))
                found.push_back (std::move (pair));
    }

    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->getBounds().intersects (controls[j]->getBounds()))
                found.emplace_back (describeControl (*controls[i]), describeControl (*controls[j]));
    return found;
}

/** The pairs found that the list does not allow for the product, one a line. */
inline std::string unexpectedOverlaps (const std::vector<std::pair<std::string, std::string>>& found, const char* product,
                                       const std::vector<AllowedOverlap>& allowed)
{
    std::string text;
    for (const auto& [first, second] : found)
    {
        const auto isAllowed = std::any_of (allowed.begin(), allowed.end(), [&, f = first, s = second] (const AllowedOverlap& a) {
            return std::string (a.product) == product
                   && ((f == a.first && s == a.second) || (f == a.second && s == a.first));
        });
        if (! isAllowed)
            text += first + " / " + second + "\n";
    }
    return text;
}
} // namespace velqo::test
