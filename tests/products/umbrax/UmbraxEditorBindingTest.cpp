/*
 * Drives the open Umbrax editor as a user and then as a host, and checks that widget and parameter
 * agree in both directions. The one test runs once per Widget kind and loops over the channels
 * inside a single editor, so what one channel leaves behind is the next one's starting state. For
 * a channel, parameterOf finds the parameter, operate moves the widget under a ParameterWatch,
 * some channels are undone, and then the host sets a value that shown reads back from the widget.
 * Channel numbers are zero-based; those from Editor::numSingleControls up are pad axes, two to a
 * pad.
 */
#include "UmbraxEditorFixture.h"

#include <set>

namespace
{
using namespace velqo;
using velqo::test::ParameterWatch;

/** A widget of one channel and how a user moves it. */
enum class Widget
{
    // The order of the enumerators matters: nameOf uses their integer values as indices into its
    // name array.
    value,
    mute,
    solo,
    channelCombo,
    ccNumber
};

// parameterOf, operate and shown each switch over Widget, so a new kind needs a case in all three,
// as well as a name in nameOf and an entry in the instantiation.
class UmbraxEditorBinding : public velqo::test::UmbraxEditorFixture, public ::testing::WithParamInterface<Widget>
{
protected:
    Parameters parameterOf (int channel, Widget widget)
    {
        const auto slot = static_cast<size_t> (channel);
        switch (widget)
        {
            case Widget::value: return getCCValueParameters()[slot].index;
            case Widget::mute: return getMuteParameters()[slot].index;
            case Widget::solo: return getSoloParameters()[slot].index;
            case Widget::channelCombo: return getMidiChannelParameters()[slot].index;
            case Widget::ccNumber: return getCCNumberParameters()[slot].index;
        }
        // All five enumerators return above, so this is reached only with a value outside the
        // enum.
        return numParameters;
    }

    /** Moves the widget as a user does. */
    void operate (int channel, Widget widget)
    {
        const auto onPad = channel >= Editor::numSingleControls;
        // With 20 single controls, channel 20 gives axis 0 (x) and 21 gives axis 1 (y). For a
        // single control the remainder can be negative and wraps to a huge size_t, so axis may be
        // used only where onPad is true.
        const auto axis = static_cast<size_t> ((channel - Editor::numSingleControls) % 2);
        auto& block = content->getControlHolding (channel);

        // The mode is tested first because toggling a block that is already in edit mode would
        // leave it again. A pad's second axis meets this case, since the first one has switched
        // the shared block over.
        if ((widget == Widget::channelCombo || widget == Widget::ccNumber) && ! block.isEditMode())
            block.toggleEditMode();

        switch (widget)
        {
            case Widget::value:
                // A single control without a value widget is not dragged. The caller notices,
                // because it expects the parameter to have changed.
                if (onPad)
                {
                    auto& pad = content->getPad ((channel - Editor::numSingleControls) / 2).getPad();
                    // Each axis from where the other left it.
                    const auto sign = axis == 0 ? 1.0f : -1.0f;
                    // The x channel drags right and down, the y channel left and up. On a pad 200
                    // wide that is 60 to the right, then 60 to the left, so the second drag does
                    // not push further towards the same corner.
                    drag (pad, { sign * pad.getWidth() * 0.3f, sign * pad.getHeight() * 0.3f });
                }
                else if (auto* widgetComponent = content->getChannelControl (channel).getValueWidget())
                {
                    // Channels 18 and 19 are dragged to the right by 30% of the width; the lower
                    // ones are dragged upwards, which is a negative y in JUCE.
                    const auto horizontal = channel >= 18;
                    drag (*widgetComponent, horizontal ? juce::Point<float> (widgetComponent->getWidth() * 0.3f, 0.0f)
                                                       : juce::Point<float> (0.0f, -widgetComponent->getHeight() * 0.3f));
                }
                break;
            case Widget::mute:
                clickToggle (block.getMuteButton());
                break;
            case Widget::solo:
                clickToggle (block.getSoloButton());
                break;
            case Widget::channelCombo:
            {
                auto& combo = onPad ? content->getPad ((channel - Editor::numSingleControls) / 2).getAxis (axis).channelCombo
                                    : content->getChannelControl (channel).getChannelCombo();
                // The target always differs from the current selection: 16 goes to 3, anything
                // else to 16. Selecting the same id again would send no change.
                combo.setSelectedId (combo.getSelectedId() == 16 ? 3 : 16, juce::sendNotificationSync);
                break;
            }
            case Widget::ccNumber:
            {
                // The cast gives both branches of the conditional one common type, juce::Slider&.
                juce::Slider& slider = onPad ? static_cast<juce::Slider&> (content->getPad ((channel - Editor::numSingleControls) / 2).getAxis (axis).ccNumberSlider)
                                             : content->getChannelControl (channel).getCCNumberSlider();
                drag (slider, { 0.0f, -40.0f });
                break;
            }
        }
    }

    /** What the widget shows of its parameter, normalised. */
    float shown (int channel, Widget widget)
    {
        const auto onPad = channel >= Editor::numSingleControls;
        const auto axis = static_cast<size_t> ((channel - Editor::numSingleControls) % 2);
        auto& block = content->getControlHolding (channel);

        switch (widget)
        {
            case Widget::value:
                if (onPad)
                {
                    const auto position = content->getPad ((channel - Editor::numSingleControls) / 2).getPad().getValue();
                    return axis == 0 ? position.x : position.y;
                }
                return static_cast<float> (dynamic_cast<juce::Slider&> (*content->getChannelControl (channel).getValueWidget()).getValue());
            case Widget::mute:
                return block.getMuteButton().getToggleState() ? 1.0f : 0.0f;
            case Widget::solo:
                return block.getSoloButton().getToggleState() ? 1.0f : 0.0f;
            case Widget::channelCombo:
            {
                auto& combo = onPad ? content->getPad ((channel - Editor::numSingleControls) / 2).getAxis (axis).channelCombo
                                    : content->getChannelControl (channel).getChannelCombo();
                // The item ids are the MIDI channel numbers themselves, so the parameter's own
                // range turns the selected id into a normalised value.
                return parameter (parameterOf (channel, widget)).getValueRangeRef().convertTo0To1 (static_cast<float> (combo.getSelectedId()));
            }
            case Widget::ccNumber:
            {
                juce::Slider& slider = onPad ? static_cast<juce::Slider&> (content->getPad ((channel - Editor::numSingleControls) / 2).getAxis (axis).ccNumberSlider)
                                             : content->getChannelControl (channel).getCCNumberSlider();
                return static_cast<float> (slider.getValue());
            }
        }
        // Lies outside 0 to 1, so it can never pass for a value the host has set.
        return -1.0f;
    }
};

TEST_P (UmbraxEditorBinding, AUserMovesTheParameterInOneGestureAndTheWidgetFollowsTheHost)
{
    const auto widget = GetParam();
    openEditor();

    // One control of each kind is undone; every channel is driven.
    const std::set<int> undone { 0, 1, 18, 20, 23 };

    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel + 1));
        const auto id = parameterOf (channel, widget);
        const auto before = value (id);

        {
            // The watch lives only in this inner scope, so the undo and the host change further
            // down are not counted as the user's.
            ParameterWatch watch (parameter (id));
            operate (channel, widget);
            EXPECT_NE (value (id), before) << "the user's move reaches the parameter";
            EXPECT_GE (watch.gestureBegins, 1);
            // A gesture that was begun but never ended would make these counts differ.
            EXPECT_EQ (watch.gestureBegins, watch.gestureEnds);
            EXPECT_EQ (watch.changesOutsideGestures, 0);
        }

        if (undone.count (channel) > 0 && widget != Widget::solo && widget != Widget::ccNumber)
        {
            // The undo manager records changes of the state tree, so the parameter's new value has
            // to arrive there before undo can take it back.
            waitForStateOf (id);
            ASSERT_TRUE (processor->getUndoManager().undo());
            EXPECT_NEAR (value (id), before, 1.0e-6f) << "one undo step takes the move back";
        }

        // The host sets a legal value; the widget shows it.
        const auto& range = parameter (id).getValueRangeRef();
        // Going through the real value makes hostValue one the parameter can hold. On a range of 0
        // to 127 in whole steps, 0.25 would be 31.75, snap to 32 and return as about 0.252, which
        // is already further off than the tolerance below.
        const auto hostValue = range.convertTo0To1 (range.snapToLegalValue (range.convertFrom0To1 (widget == Widget::value ? 0.25f : 1.0f)));
        setFromHost (id, hostValue);
        velqo::test::pumpMessages (1);
        EXPECT_NEAR (shown (channel, widget), hostValue, 1.0e-3f);

        // Flushed before the next user move, which then is an undo step of its own.
        if (undone.count (channel + 1) > 0)
            waitForStateOf (id);
    }
}

std::string nameOf (const ::testing::TestParamInfo<Widget>& info)
{
    // One entry per enumerator, in the order of Widget. GoogleTest needs these suffixes to be
    // unique and without spaces.
    static const char* names[] = { "Value", "Mute", "Solo", "ChannelCombo", "CCNumber" };
    return names[static_cast<int> (info.param)];
}

INSTANTIATE_TEST_SUITE_P (EveryChannel, UmbraxEditorBinding,
                          ::testing::Values (Widget::value, Widget::mute, Widget::solo, Widget::channelCombo, Widget::ccNumber), nameOf);
} // namespace
