/*
 * Checks the layout of the components laid over or around the editor's content: the message box,
 * the choice dialog and the side padding. Each is given a fixed size directly, so the expected
 * rectangles follow from that size and, for the dialog, from the fixture's skin. Message text also
 * sets the font height, which must be worked out again when the box is resized.
 */
#include "EditorFixture.h"

#include "editor/components/SidePadding.h"
#include "gui/skins/GUIScale.h"

namespace velqo::test
{
namespace
{
class OverlaysTest : public EditorFixture
{
};

TEST_F (OverlaysTest, ModalMessageBoxInTheEditor)
{
    auto& message = openEditor().getModalMessage();
    message.setBounds (0, 0, 800, 600);
    message.show ("Something happened");
    EXPECT_EQ (message.getCloseButton().getBounds(), juce::Rectangle<int> (520, 465, 80, 35));
    // The label ends at 106 + 353 = 459, leaving 6 pixels above the close button at 465.
    EXPECT_EQ (message.getLabel().getBounds(), juce::Rectangle<int> (206, 106, 388, 353));
    EXPECT_TRUE (message.isVisible());

    // Three lines share the label's height, at most 32 pixels each.
    message.show ("one\ntwo\nthree");
    EXPECT_LE (message.getLabel().getFont().getHeight(), 353.0f / 3.0f);
    // Shrinking the box with the text unchanged must refit the font. The small allowance covers
    // rounding in the division.
    message.setBounds (0, 0, 800, 120);
    EXPECT_LE (message.getLabel().getFont().getHeight(), static_cast<float> (message.getLabel().getHeight()) / 3.0f + 0.01f);
    message.setBounds (0, 0, 800, 600);
    message.show ("one line");
    // One line could fill the whole label, so here the 32 pixel cap decides.
    EXPECT_FLOAT_EQ (message.getLabel().getFont().getHeight(), 32.0f);
}

TEST_F (OverlaysTest, ChoiceDialogBoxIsCentredFromTheSkin)
{
    // The skin's 300 x 150 box in 800 x 600 starts at (800 - 300) / 2 = 250 and (600 - 150) / 2 =
    // 225. The skin's button and text positions are relative to that corner: the left button at
    // (2, 101) lands at (252, 326).
    auto& dialog = openEditor().getChoiceDialog();
    dialog.setBounds (0, 0, 800, 600);
    dialog.show ("Question", "Yes", "No");
    // The 300 x 150 box at (250, 225).
    EXPECT_EQ (dialog.getLeftButton().getBounds(), juce::Rectangle<int> (252, 326, 147, 47));
    EXPECT_EQ (dialog.getRightButton().getBounds(), juce::Rectangle<int> (401, 326, 147, 47));
    EXPECT_EQ (dialog.getLabel().getBounds(), juce::Rectangle<int> (252, 227, 296, 97));
    EXPECT_EQ (dialog.getLeftButton().getButtonText(), "Yes");
}

TEST_F (OverlaysTest, SidePaddingCentresTheContent)
{
    struct Case
    {
        float padding;
        juce::Rectangle<int> content;
    };
    // The padding is the share of the width left free, split evenly between the sides. At 0.5, 200
    // of the 400 pixels are free, so the content starts at 100 and is 200 wide; at 1.0 it has no
    // width but is still centred.
    const Case cases[] { { 0.0f, { 0, 0, 400, 100 } }, { 0.5f, { 100, 0, 200, 100 } }, { 1.0f, { 200, 0, 0, 100 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.padding);
        auto child = std::make_shared<juce::Component>();
        gui::components::SidePadding padding (child, c.padding);
        padding.setSize (400, 100);
        EXPECT_EQ (child->getBounds(), c.content);
        EXPECT_EQ (child->getParentComponent(), &padding);
    }
}
} // namespace
} // namespace velqo::test
