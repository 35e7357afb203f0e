#pragma once

#include "WidgetFixture.h"

#include "editor/curves/CurveEditor.h"

#include <vector>

namespace velqo::test
{
/** A 116 x 116 curve editor at scale 1, whose plot area is (8, 8, 100, 100):
    one pixel is 0.01. Records what it hands to its owner. */
class CurveEditorFixture : public WidgetFixture
{
protected:
    using Curve = utilities::Curve;

    struct Delivery
    {
        Curve curve;
        bool dragging;
    };

    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
        useLookAndFeel (editor);
        editor.setBounds (0, 0, 116, 116);
        editor.onCurveChanged = [this] (gui::components::CurveEditor*, Curve curve, bool dragging) {
            deliveries.push_back ({ curve, dragging });
        };
        editor.onInactiveClick = [this] { ++inactiveClicks; };
    }

    void TearDown() override
    {
        editor.setLookAndFeel (nullptr);
        WidgetFixture::TearDown();
    }

    /** Dense curves need a wider plot: 1000 pixels, 0.001 a pixel. */
    void widen()
    {
        editor.setBounds (0, 0, 1016, 116);
        plotWidth = 1000.0f;
    }

    juce::Point<float> pixelOf (juce::Point<float> normalised) const
    {
        return { 8.0f + plotWidth * normalised.x, 8.0f + 100.0f * (1.0f - normalised.y) };
    }

    juce::MouseEvent at (juce::Point<float> normalised, juce::ModifierKeys modifiers = {}, int clicks = 1)
    {
        return mouseEvent (editor, pixelOf (normalised), clicks, modifiers);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}) { editor.mouseDown (at (p, mods)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {}) { editor.mouseDrag (at (p, mods)); }
    void release (juce::Point<float> p) { editor.mouseUp (at (p)); }
    void doubleClick (juce::Point<float> p) { editor.mouseDoubleClick (at (p, {}, 2)); }

    /** Press, two drag steps and release, as a hand does it. */
    void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        press (from, mods);
        dragTo ((from + to) / 2.0f, mods);
        dragTo (to, mods);
        release (to);
    }

public:
    /** A flat curve at y of n points spread evenly from 0 to 1. */
    static Curve flatCurve (std::size_t n, float y = 0.5f)
    {
        Curve curve;
        for (std::size_t i = 0; i < n; ++i)
            curve.push_back ({ static_cast<float> (i) / static_cast<float> (n - 1), y });
        return curve;
    }

protected:
    static void expectCurveNear (const Curve& actual, const Curve& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_NEAR (actual[i].x, expected[i].x, 1.0e-4f) << "point " << i;
            EXPECT_NEAR (actual[i].y, expected[i].y, 1.0e-4f) << "point " << i;
        }
    }

    gui::components::CurveEditor editor;
    std::vector<Delivery> deliveries;
    int inactiveClicks = 0;
    float plotWidth = 100.0f;
};
} // namespace velqo::test
