/*
 * Draws the curve board in a list of prepared looks and checks that each picture has the right
 * width and is not blank. render() builds a new processor, board and editor for each picture, sets
 * skin and scale, applies the look, lets messages run and takes a snapshot. A normal run covers
 * the current skin at the standard size. When VELQO_CURVE_BOARD_PICTURES names a folder, the same
 * loop covers the public skins and the menu's sizes and writes PNG files there. The presets menu
 * is painted by hand along with the first look.
 */
#include "TarneloCurveBoard.h"

#include "editor/GUISize.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "products/ProductFixture.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
using velqo::gui::components::CurveBoard;

/** The board's looks, each set up on a fresh board. */
struct Look
{
    // Also part of the picture's file name, so two looks with one name would overwrite each other.
    const char* name;
    std::function<void (CurveBoard&, VELQOAudioProcessor&)> setUp;
};

const std::vector<Look>& looks()
{
    // Built once, so references to its elements stay valid and the test can recognise the first
    // look by its address.
    static const std::vector<Look> all {
        { "editing", [] (CurveBoard&, VELQOAudioProcessor&) {} },
        { "notEditing", [] (CurveBoard& board, VELQOAudioProcessor&) { board.getController (0).getEditButton().onClick(); } },
        { "soloC", [] (CurveBoard& board, VELQOAudioProcessor&) { board.getController (2).getSoloToggle().setToggleState (true, false); } },
        { "stepGrid",
          [] (CurveBoard& board, VELQOAudioProcessor&) {
              board.setCurve (0, { { 0.0f, 0.3f }, { 0.4f, 0.7f }, { 1.0f, 0.5f } });
              board.setStepMode (true);
              board.setGrid ({ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f });
          } },
        { "modulatedPad",
          [] (CurveBoard&, VELQOAudioProcessor& processor) {
              // The parameter's own value stays as it is. The board's first pull function adds the
              // offset and clamps to 0..1, while the second reads the value alone, so the two
              // points part by up to 0.3 in x.
              auto& x = processor.getParameter (velqo::CurveBoard_Position_X);
              x.setModulated (true);
              x.setModulationOffset (0.3f);
          } },
        { "infoBox",
          [] (CurveBoard& board, VELQOAudioProcessor&) {
              // Set before the mouse event is sent. A point (0.15, 0.85) gives the text "0.15 /
              // 0.85".
              board.getInfoText = [] (juce::Point<float> p, juce::String& text) {
                  text = juce::String (p.x, 2) + " / " + juce::String (p.y, 2);
              };
              auto& editor = board.getEditor();
              editor.mouseMove (velqo::test::makeMouseEvent (editor, editor.toPixel ({ 0.15f, 0.85f })));
          } },
        { "noMorePoints", [] (CurveBoard& board, VELQOAudioProcessor&) { board.getEditor().showMessage ("No more points may be added."); } },
    };
    return all;
}

/** The six presets of curve A's menu, as the open menu shows them, in its two columns. */
juce::Image renderPresetsMenu (CurveBoard& board)
{
    auto& controller = board.getController (0);
    auto menu = controller.makePresetsMenu();

    // The null image returned here has no pixels, so the caller's check for visible ones fails.
    if (! menu.has_value())
        return {};

    // One cell's side in whole pixels. At scale 1.5 it is 66, and the image is 132 by 198.
    const auto side = static_cast<int> (44.0f * velqo::gui::getGUIScale());
    juce::Image image (juce::Image::ARGB, 2 * side, 3 * side, true);
    juce::Graphics g (image);
    g.fillAll (velqo::gui::getSkinColour ("menu_closed"));
    int index = 0;

    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        // Entries without a custom component are passed over and take no cell.
        if (auto* item = it.getItem().customComponent.get())
        {
            // The item is painted outside any window and has no parent to inherit a look from, so
            // it borrows the board's and gives it back after painting.
            item->setLookAndFeel (&board.getLookAndFeel());
            item->setBounds (0, 0, side, side);
            // setOrigin() adds to the current origin, so each cell must start from the restored
            // state.
            const juce::Graphics::ScopedSaveState saved (g);
            // Fills the columns from top to bottom: index 4 goes to the second column, second row.
            g.setOrigin ((index / 3) * side, (index % 3) * side);
            item->paintEntireComponent (g, false);
            item->setLookAndFeel (nullptr);
            ++index;
        }
    }

    return image;
}

/** A Tarnelo instance of its own for each picture: a look changes the state. */
struct Instance : velqo::test::ProductFixture<VELQOAudioProcessor>
{
    // Test classes are abstract without a body. This empty one lets render() create an instance as
    // a plain object, and the using lines below make the members it needs public.
    void TestBody() override {}
    using ProductFixture::prepare;
    using ProductFixture::processBlock;
    using ProductFixture::processor;
    using ProductFixture::sine;
};

class TarneloCurveBoardPictures : public ::testing::Test
{
protected:
    /** The board in one look, in the skin and at the scale given, on a
        fresh instance that has processed a block of a sine. */
    static juce::Image render (const Look& look, const std::string& skin, float scale, juce::Image* presets = nullptr)
    {
        // Declared before the board and the editor, so it is destroyed after them and they never
        // outlive their processor.
        Instance instance;
        instance.prepare (48000.0, 512);
        instance.processBlock ([&instance] (juce::int64 n) { return instance.sine (n); });
        auto& processor = instance.processor;
        auto board = velqo::test::makeTarneloCurveBoard (processor);
        auto editor = velqo::test::makeTarneloBoardEditor (processor, board);
        auto& framework = dynamic_cast<velqo::gui::VELQOAudioProcessorEditor&> (*editor);
        // Skin and scale come before the look, because a look may turn curve points into pixels,
        // as "infoBox" does.
        framework.setSkin (skin, false, false);
        framework.setGUIScale (scale, true, false);
        look.setUp (*board, processor);
        // Gives updates that were posted as messages time to run before the picture is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        if (presets != nullptr)
            *presets = renderPresetsMenu (*board);

        // A factor of 1 keeps the picture at the board's own size, which already includes the GUI
        // scale.
        return board->createComponentSnapshot (board->getLocalBounds(), true, 1.0f);
    }
};

// Looks at every third pixel of every third row, so a very small mark can be missed. An image
// without size counts as blank.
bool hasVisiblePixels (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

TEST_F (TarneloCurveBoardPictures, EveryLookDrawsInEverySkinAndSize)
{
    // A full set of pictures only when asked for; otherwise one skin and size.
    const auto* folderName = std::getenv ("VELQO_CURVE_BOARD_PICTURES");
    const auto allOfThem = folderName != nullptr && *folderName != '\0';
    const auto folder = allOfThem ? juce::File (folderName) : juce::File();
    // Exists before the skin names are read and until the test ends, so there is an instance alive
    // between two renders as well.
    const Instance holdingTheSkins;
    const auto skins = allOfThem ? velqo::gui::getPublicSkinNames() : std::vector<std::string> { velqo::gui::getCurrentSkinName() };
    std::vector<velqo::gui::GUISize> sizes { velqo::gui::GUISize::Standard };
    ASSERT_FALSE (skins.empty());

    if (allOfThem)
    {
        folder.createDirectory();
        sizes.assign (velqo::gui::guiSizeMenuOrder.begin(), velqo::gui::guiSizeMenuOrder.end());
    }

    for (const auto& skin : skins)
        for (const auto size : sizes)
            for (const auto& look : looks())
            {
                const auto scale = velqo::gui::getScale (size);
                // Compares addresses, so the loop must take the looks by reference. A copy would
                // never match.
                const auto first = &look == &looks().front();
                juce::Image presets;
                const auto image = render (look, skin, scale, first ? &presets : nullptr);
                // The product is cut to whole pixels, not rounded: 796 at scale 1.25 gives 995.
                EXPECT_EQ (image.getWidth(), static_cast<int> (796.0f * scale)) << look.name;
                EXPECT_TRUE (hasVisiblePixels (image)) << look.name << " in " << skin;
                EXPECT_TRUE (! first || hasVisiblePixels (presets));

                if (allOfThem)
                {
                    const auto stem = juce::String (skin) + "-" + velqo::gui::getLabel (size).trim() + "-";
                    // The menu picture is valid for the first look only. For the others it is null
                    // and skipped below.
                    for (const auto& [name, picture] : { std::pair { juce::String (look.name), image }, std::pair { juce::String ("presetsMenu"), presets } })
                    {
                        if (! picture.isValid())
                            continue;

                        juce::FileOutputStream out (folder.getChildFile (stem + name + ".png"));
                        // The stream opens an existing file at its end, so without these two calls
                        // a second run would append to the old picture.
                        out.setPosition (0);
                        out.truncate();
                        juce::PNGImageFormat().writeImageToStream (picture, out);
                    }
                }
            }
}
} // namespace
