#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velqo::gui::components
{
/** A popup menu item that shows a component made on demand, here a curve
    preset's preview. A click runs its action; an item that does not close
    the menu then makes its content anew, so that a preset applied again
    shows its next result. [message thread] */
class CurveControllerMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    using Factory = std::function<std::unique_ptr<juce::Component>()>;

    CurveControllerMenuItem (int width, int height, Factory factory, std::function<void()> onClick, bool closesMenu);
    ~CurveControllerMenuItem() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    bool closesMenuOnClick() const noexcept { return closesMenu; }

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    int width, height;
    Factory factory;
    std::unique_ptr<juce::Component> content;
    std::function<void()> onClick;
    bool closesMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveControllerMenuItem)
};
} // namespace velqo::gui::components
