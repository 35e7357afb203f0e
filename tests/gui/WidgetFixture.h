#pragma once

#include "SkinTestSupport.h"

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/RangedValueNodes.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/utilities/Language.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace velqo::test
{
/** Pixel colours the fixture's pictures carry. Film strip frame i is solid,
    its red channel telling the frame: 4 i in the knob strip (64 frames of
    10 x 10), 7 i in the modulation indicator (36 frames). */
namespace widgetPixels
{
    inline constexpr int knobFrames = 64;
    inline constexpr int indicatorFrames = 36;
    inline constexpr int frameSide = 10;

    inline int knobFrameOf (juce::Colour colour) { return colour.getRed() / 4; }
    inline int indicatorFrameOf (juce::Colour colour) { return colour.getRed() / 7; }
} // namespace widgetPixels

/** The skins of the widget tests: one public skin "Widgets" (and "Other",
    the same with other colours) whose pictures are the fixture's, with film
    strips of 64 knob frames and 36 indicator frames, and a look and feel of
    that skin. */
class WidgetFixture : public SkinTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A look and feel of the skin at a GUI scale (also stored as the GUI scale). */
    std::unique_ptr<gui::LookAndFeel> makeLookAndFeel (float scale = 1.0f, gui::Language language = gui::Language::English,
                                                       std::string_view skin = "Widgets");

    /** Draws the component (and what it holds) with the fixture's look and
        feel, as the editor's widgets are. */
    void useLookAndFeel (juce::Component& component) const { component.setLookAndFeel (lookAndFeel.get()); }

    /** The component painted offscreen at scale 1, as the editor would. */
    static juce::Image snapshot (juce::Component& component);

    /** Runs the message loop until the asynchronous value notifications have arrived. */
    static void deliverMessages();

    /** A mouse event on a component at a local position. */
    static juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1,
                                        juce::ModifierKeys modifiers = {});

    /** The real embedded font's bytes, as a product carries them. */
    static std::string readWorkSans();

    std::unique_ptr<gui::LookAndFeel> lookAndFeel;
};

/** A processor's worth of parameters: "gain" (continuous, -Inf at 0 as text
    "dB"), "mode" (a choice of three), "steps" (0..4 step 1: five steps),
    "switch" (bool) and "Off", in a value tree with an undo manager. */
struct TestParameters
{
    TestParameters();

    utilities::NormalisedAudioParameter& get (const juce::String& id) const { return *tree->getParameter (id); }
    juce::AudioProcessorValueTreeState& state() const { return tree->getHostState(); }

    utilities::AudioParameterValueTree::DummyAudioProcessor processor;
    juce::UndoManager undoManager;
    std::unique_ptr<utilities::AudioParameterValueTree> tree;
};

/** Counts a parameter's gestures and changes. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};
} // namespace velqo::test
