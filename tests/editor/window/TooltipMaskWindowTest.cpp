#include "editor/components/TooltipMask.h"

#include "WindowTestSupport.h"

#include <cstring>
#include <memory>
#include <new>

namespace velqo::test
{
namespace
{
using gui::components::TooltipMask;

/** A mask that counts the mouse moves it hears. */
class CountingMask : public TooltipMask
{
public:
    using TooltipMask::TooltipMask;

    void mouseMove (const juce::MouseEvent& event) override
    {
        ++moves;
        TooltipMask::mouseMove (event);
    }

    int moves = 0;
};

struct TipComponent : juce::Component, juce::SettableTooltipClient
{
};

/** What an editor holds: a widget with a hint, one without, and the mask over both. */
struct Content : juce::Component
{
    explicit Content (bool& helpMode)
        : mask ([&helpMode] { return helpMode; })
    {
        setSize (300, 200);
        tip.setTooltip ("#Undo");
        tip.setBounds (100, 80, 100, 40);
        plain.setBounds (0, 80, 90, 40);
        addAndMakeVisible (tip);
        addAndMakeVisible (plain);
        addAndMakeVisible (mask);
        mask.setBounds (getLocalBounds());
    }

    TipComponent tip;
    juce::Component plain;
    CountingMask mask;
};

void moveMouse (juce::Component& window, juce::Point<float> position)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
}

/** Rests the mouse long enough for a hint, then runs the hint timer once. */
void rest (TooltipMask& mask)
{
    juce::Thread::sleep (static_cast<int> (TooltipMask::restMilliseconds) + 20);
    mask.checkHover();
}

TEST (TooltipMaskWindow, HintOfTheWidgetUnderTheRestingMouse)
{
    struct Case
    {
        bool helpMode;
        juce::Point<float> position;
        bool shown;
    };
    const Case cases[] {
        { true, { 150.0f, 100.0f }, true },
        { false, { 150.0f, 100.0f }, false },
        { true, { 40.0f, 100.0f }, false }, // no tooltip
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString() + (c.helpMode ? " help" : ""));
        auto helpMode = c.helpMode;
        Content content (helpMode);
        TestWindow window (content);
        moveMouse (window.get(), c.position);
        rest (content.mask);
        EXPECT_EQ (content.mask.getMessage().isVisible(), c.shown);
        if (c.shown)
        {
            EXPECT_EQ (content.mask.getMessage().text, "Undo");
            // The mouse is in the upper half: the bubble takes the bottom strip.
            EXPECT_EQ (content.mask.getMessage().getBounds(), content.mask.getBottomArea().toNearestInt());
            moveMouse (window.get(), c.position + juce::Point<float> (1.0f, 0.0f));
            EXPECT_FALSE (content.mask.getMessage().isVisible());
        }
    }
}

TEST (TooltipMaskWindow, ListensOnlyToItsCurrentWindow)
{
    auto helpMode = true;
    Content content (helpMode);
    juce::Component holderA, holderB;
    holderA.setSize (300, 200);
    holderB.setSize (300, 200);
    TestWindow windowA (holderA), windowB (holderB);
    windowB.get().setTopLeftPosition (400, 0);
    TestWindow::wait();

    holderA.addAndMakeVisible (content);
    EXPECT_EQ (content.mask.getListenedComponent(), &windowA.get());
    moveMouse (windowA.get(), { 10.0f, 10.0f });
    const auto heardInA = content.mask.moves;
    EXPECT_GE (heardInA, 1);

    holderB.addAndMakeVisible (content);
    EXPECT_EQ (content.mask.getListenedComponent(), &windowB.get());
    moveMouse (windowA.get(), { 20.0f, 20.0f });
    EXPECT_EQ (content.mask.moves, heardInA);
    moveMouse (windowB.get(), { 20.0f, 20.0f });
    EXPECT_GT (content.mask.moves, heardInA);
}

TEST (TooltipMaskWindow, WindowOutlivingTheMaskTakesMouseMoves)
{
    // A host's window outlives the editor: the next move must reach no
    // deleted mask. The mask's memory is wiped after its destruction, so that
    // a call into it crashes instead of passing unnoticed.
    auto helpMode = true;
    juce::Component holder;
    holder.setSize (300, 200);
    TestWindow window (holder);

    alignas (Content) unsigned char storage[sizeof (Content)];
    auto* content = new (storage) Content (helpMode);
    holder.addAndMakeVisible (*content);
    moveMouse (window.get(), { 150.0f, 100.0f });
    EXPECT_GE (content->mask.moves, 1);
    content->~Content();
    std::memset (storage, 0, sizeof (storage));

    moveMouse (window.get(), { 160.0f, 100.0f });
    moveMouse (window.get(), { 170.0f, 110.0f });
    EXPECT_EQ (holder.getNumChildComponents(), 0);
}
} // namespace
} // namespace velqo::test
