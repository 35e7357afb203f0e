/*
 * Opens real editors on a test processor and checks what a user would meet: window size, skin,
 * language, layout, messages, help and OpenGL state. The editor reads its plugin configuration and
 * the global settings while it is being built, so a test that depends on stored values writes them
 * before calling openEditor(). Scale and skin are also process-wide state, which is why some
 * checks compare the editor's own value with the one the gui functions report. Work that arrives
 * through the message queue is checked after the dispatch loop has run for a few milliseconds, and
 * per-frame work after runFrame().
 */
#include "EditorFixture.h"

#include "core/processor/StateManager.h"
#include "core/state/Identifiers.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::test
{
namespace
{
using gui::GUISize;

class EditorTest : public EditorFixture
{
};

// With nothing stored, the editor must come up at its base of 900 x 600. The other tests derive
// their sizes from that base, so a change here moves their expected numbers too.
TEST_F (EditorTest, FreshInstanceOpensAtScaleOneInDefaultSkinAndEnglish)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 600);
    EXPECT_FLOAT_EQ (e.getGUISize(), 1.0f);
    EXPECT_EQ (e.getSkinName(), "Default");
    EXPECT_EQ (gui::getCurrentSkinName(), "Default");
    EXPECT_EQ (e.getLanguage(), gui::Language::English);
    EXPECT_EQ (e.getFrameRate(), 30);
    ASSERT_NE (e.getVelqoLookAndFeel(), nullptr);
    // A JUCE component without a look and feel of its own borrows its parent's or the default one.
    // Comparing addresses proves that the editor has installed its own.
    EXPECT_EQ (&e.getLookAndFeel(), e.getVelqoLookAndFeel());
}

// One scale to apply and the window size it must give for the editor opened under `key`.
struct SizeCase
{
    const char* key;
    GUISize size;
    int width, height;
};

TEST_F (EditorTest, EverySizeGivesTheBaseTimesItsScaleTruncated)
{
    // Both keys share the 900 x 600 base, as the two Tiny rows show. Small gives 630 x 420, a
    // scale of 0.7. That scale has no exact float, and 900 times it lies just below 630: a float
    // product rounds back to 630, while a double product would truncate to 629.
    const SizeCase cases[] {
        { "plugin", GUISize::Huge, 1800, 1200 },
        { "plugin", GUISize::Tiny, 450, 300 },
        { "plugin", GUISize::Large, 1350, 900 },
        { "plugin", GUISize::Standard, 900, 600 },
        { "odd", GUISize::Small, 630, 420 },
        { "odd", GUISize::Tiny, 450, 300 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (gui::getLabel (c.size));
        auto& e = openEditor (c.key);
        // Both flags are set, so the scale must reach the plugin configuration as well as the
        // global settings. Each case sets its scale explicitly and so does not depend on what the
        // previous one stored.
        e.setGUIScale (gui::getScale (c.size), true, true);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_FLOAT_EQ (gui::getGUIScale(), gui::getScale (c.size));
        EXPECT_FLOAT_EQ (e.getVelqoLookAndFeel()->getScale(), gui::getScale (c.size));
        // The float is widened to double before comparing. A stored literal 0.7 would fail here,
        // because 0.7f widened is about 0.699999988.
        EXPECT_DOUBLE_EQ (static_cast<double> (pluginConfiguration()[velqo::guiSize]), static_cast<double> (gui::getScale (c.size)));
        EXPECT_DOUBLE_EQ (static_cast<double> (globalSettings()[velqo::guiSize]), static_cast<double> (gui::getScale (c.size)));
    }
}

TEST_F (EditorTest, OpensAtTheStoredSizeSkinAndLanguage)
{
    // Size and skin are stored with the plugin, the language with the global settings. Written
    // after openEditor(), they would come too late for the constructor.
    pluginConfiguration().setProperty (velqo::guiSize, 1.5, nullptr);
    pluginConfiguration().setProperty (velqo::skin, "Bright", nullptr);
    globalSettings().setProperty (velqo::language, "gr", nullptr);

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1350);
    EXPECT_EQ (e.getHeight(), 900);
    EXPECT_EQ (e.getSkinName(), "Bright");
    EXPECT_EQ (gui::getCurrentSkinName(), "Bright");
    EXPECT_EQ (e.getLanguage(), gui::Language::Greek);
    // juce::translate looks in the process-wide mappings, so this shows that opening the editor
    // also installed the language. Escaped UTF-8 bytes keep the expected text independent of the
    // source file's encoding.
    EXPECT_EQ (juce::translate ("#Undo"), juce::String (juce::CharPointer_UTF8 ("\xce\x91\xce\xbd\xce\xb1\xce\xaf\xcf\x81\xce\xb5\xcf\x83\xce\xb7")));
    // The header is laid out at the stored scale.
    EXPECT_EQ (e.getHeader().getBounds(), gui::scaleBounds (gui::getSkinBounds ("header"), 1.5f));
    // 48 is the header's base height of 32 times 1.5.
    EXPECT_EQ (e.getHeader().getHeight(), 48);
}

// The two bad values fall back separately. A size of -1.0 becomes scale 1, and a skin name without
// a match becomes the first public skin, which is not the "Default" that a fresh instance gets.
TEST_F (EditorTest, UnknownSkinAndNonPositiveSizeFallBack)
{
    pluginConfiguration().setProperty (velqo::guiSize, -1.0, nullptr);
    pluginConfiguration().setProperty (velqo::skin, "No such skin", nullptr);
    auto& e = openEditor();
    EXPECT_FLOAT_EQ (e.getGUISize(), 1.0f);
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (gui::getCurrentSkinName(), "Bright"); // the first public skin by name
}

TEST_F (EditorTest, OpeningNeitherStoresGlobalValuesNorNotifies)
{
    auto& e = openEditor();
    // A property that is absent and one that holds zero or an empty string both count as "nothing
    // chosen", so either passes.
    EXPECT_FALSE (globalSettings().hasProperty (velqo::guiSize) && static_cast<double> (globalSettings()[velqo::guiSize]) > 0.0);
    EXPECT_FALSE (globalSettings().hasProperty (velqo::skin) && globalSettings()[velqo::skin].toString().isNotEmpty());
    // The last argument decides whether the choice also goes to the global settings. The same skin
    // is set twice, first without and then with it, so only that flag can explain the difference.
    e.setSkin ("Bright", true, false);
    EXPECT_EQ (pluginConfiguration()[velqo::skin].toString(), "Bright");
    EXPECT_NE (globalSettings()[velqo::skin].toString(), "Bright");
    e.setSkin ("Bright", true, true);
    EXPECT_EQ (globalSettings()[velqo::skin].toString(), "Bright");
}

// Skin and scale exist once per process but are stored per instance. The test follows both sides:
// an open editor picks up the other one's choice at its next layout, and a newly built editor
// brings back its own stored choice.
TEST_F (EditorTest, TwoInstancesShareTheLastChoiceAndReopenWithTheirOwn)
{
    TestProductSetup setup;
    setup.withParameters = true;
    LiveProcessor<TestProduct> otherProcessor (std::move (setup));
    // Builds an editor outside the fixture, because openEditor() serves the fixture's own
    // processor and two editors must be open at once here.
    const auto makeEditor = [] (TestProduct& product) {
        return std::make_unique<gui::VELQOAudioProcessorEditor> (product, "plugin", "editor", std::make_shared<juce::Component>(),
                                                                 nullptr, nullptr);
    };

    auto& first = openEditor();
    auto second = makeEditor (otherProcessor);
    first.setSkin ("Bright", true, false);
    first.setGUIScale (2.0f, true, false);

    // The other editor keeps its size, but lays out at the process-wide scale and skin.
    EXPECT_EQ (second->getWidth(), 900);
    // Changing the first editor does not lay out the second, so the test does it by hand. The
    // header then takes the shared scale, 32 x 2 = 64, although the window is still 900 wide.
    second->resized();
    EXPECT_EQ (second->getHeader().getHeight(), 64);
    EXPECT_EQ (gui::getCurrentSkinName(), "Bright");

    // Reopened, each takes its own choice again.
    second = makeEditor (otherProcessor);
    EXPECT_EQ (second->getWidth(), 900);
    EXPECT_EQ (second->getSkinName(), "Default");
    EXPECT_EQ (gui::getCurrentSkinName(), "Default");
    EXPECT_EQ (second->getHeader().getHeight(), 32);
    // The first instance stored 2.0 and "Bright" in its plugin configuration, so both return even
    // though its choice was kept out of the global settings.
    auto& reopened = openEditor();
    EXPECT_EQ (reopened.getWidth(), 1800);
    EXPECT_EQ (reopened.getSkinName(), "Bright");
}

TEST_F (EditorTest, LayoutFollowsTheSkinAndTheScale)
{
    auto& e = openEditor();
    // 0.7 is the case that exposes rounding: the header becomes 22 (from 22.4), the side padding
    // 397 (from 397.6) and the logo's lift 4 (from 4.9).
    for (const auto scale : { 1.0f, 2.0f, 0.7f })
    {
        SCOPED_TRACE (scale);
        e.setGUIScale (scale, true, false);
        const auto headerHeight = static_cast<int> (32.0f * scale);
        EXPECT_EQ (e.getHeader().getHeight(), headerHeight);
        // The viewport takes the height the header leaves over, so the two meet without a gap. At
        // 0.7 that is 420 - 22 = 398.
        EXPECT_EQ (e.getViewport().getBounds(), juce::Rectangle<int> (0, headerHeight, e.getWidth(), e.getHeight() - headerHeight));
        // 568 is 600 less the 32 of the header, but it is scaled and truncated by itself. At 0.7
        // the padding is 397 high, one pixel less than the viewport, so neither size can be
        // derived from the other.
        EXPECT_EQ (e.getSidePadding().getBounds(),
                   juce::Rectangle<int> (0, 0, static_cast<int> (900.0f * scale), static_cast<int> (568.0f * scale)));
        // The logo is sized in header heights and sits in the bottom right corner, lifted by 7
        // scaled pixels. At scale 2 it starts at x = 1800 - 192 = 1608 and y = 1200 - 64 - 14 =
        // 1122.
        EXPECT_EQ (e.getLogo().getBounds(),
                   juce::Rectangle<int> (e.getWidth() - 3 * headerHeight, e.getHeight() - headerHeight - static_cast<int> (7.0f * scale),
                                         3 * headerHeight, headerHeight));
        for (auto* overlay : std::initializer_list<juce::Component*> { &e.getTooltipMask(), &e.getModalMessage(), &e.getChoiceDialog() })
            EXPECT_EQ (overlay->getBounds(), e.getLocalBounds());
    }
    // Bottom to top: content, header, logo, then the overlays.
    EXPECT_EQ (e.getIndexOfChildComponent (&e.getViewport()), 0);
    EXPECT_LT (e.getIndexOfChildComponent (&e.getHeader()), e.getIndexOfChildComponent (&e.getTooltipMask()));
    EXPECT_LT (e.getIndexOfChildComponent (&e.getChoiceDialog()), e.getIndexOfChildComponent (&e.getModalMessage()));
    // The logo lies above the content, so it must refuse hits for clicks to reach what is beneath
    // it.
    EXPECT_FALSE (e.getLogo().hitTest (10, 10));
}

TEST_F (EditorTest, ExtraHeightSwitchesTheContentKeyAndBack)
{
    auto& e = openEditor();
    e.setGUIScale (2.0f, false, false);
    e.setExtraHeight (120);
    EXPECT_EQ (e.getContentBoundsKey(), "editor_expanded");
    EXPECT_EQ (e.getWidth(), 1800);
    // The extra height is given unscaled: (600 + 120) x 2 = 1440.
    EXPECT_EQ (e.getHeight(), 1440);
    // The padding does not grow with the window. 1336 is 2 x 668, which is 100 more than the
    // normal 568 at scale 1, while the window gained 120.
    EXPECT_EQ (e.getSidePadding().getHeight(), 1336);
    e.setExtraHeight (0);
    EXPECT_EQ (e.getContentBoundsKey(), "editor");
    EXPECT_EQ (e.getWidth(), 1800);
    EXPECT_EQ (e.getHeight(), 1200);
    EXPECT_EQ (e.getSidePadding().getHeight(), 1136);
}

TEST_F (EditorTest, TheSameExtraHeightAgainKeepsTheContentScaled)
{
    // A panel that stores its open state hears its own change later and sets the height again.
    auto& e = openEditor();
    e.setGUIScale (2.0f, false, false);
    e.setExtraHeight (120);
    // The repeated call must not leave the padding at its unscaled size, which would be 900 x 668.
    e.setExtraHeight (120);
    EXPECT_EQ (e.getSidePadding().getWidth(), 1800);
    EXPECT_EQ (e.getSidePadding().getHeight(), 1336);
}

TEST_F (EditorTest, UserMessagesAppearOnePerFrame)
{
    auto& e = openEditor();
    processor->pushUserMessage ("first");
    processor->pushUserMessage ("second");
    // Pushing only queues the message; a frame has to run before anything is shown.
    EXPECT_FALSE (e.getModalMessage().isVisible());
    e.runFrame();
    EXPECT_TRUE (e.getModalMessage().isVisible());
    EXPECT_EQ (e.getModalMessage().getText(), "first");
    // The next frame replaces the text although the first message was never closed.
    e.runFrame();
    EXPECT_EQ (e.getModalMessage().getText(), "second");
    e.getModalMessage().getCloseButton().triggerClick();
    // triggerClick() posts the click to the message queue, so the button's handler runs inside
    // this loop and not before it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (e.getModalMessage().isVisible());
}

// Suppressing drops messages instead of postponing them. The frame still takes the message off the
// queue, so nothing appears later when suppression ends.
TEST_F (EditorTest, SuppressedMessagesAreConsumedUnseen)
{
    auto& e = openEditor();
    e.setSuppressUserMessages (true);
    processor->pushUserMessage ("hidden");
    e.runFrame();
    EXPECT_FALSE (e.getModalMessage().isVisible());
    e.setSuppressUserMessages (false);
    e.runFrame();
    EXPECT_FALSE (e.getModalMessage().isVisible());
    EXPECT_FALSE (processor->popUserMessage().has_value());
}

TEST_F (EditorTest, FrameRateFileSetsTheTimer)
{
    struct Case
    {
        const char* text;
        int rate;
    };
    // Leading spaces and trailing text are ignored, and a negative number becomes 0. Text without
    // a number, or an empty file, gives the default of 30, so 0 and "unreadable" stay distinct.
    const Case cases[] { { "15", 15 }, { "  42fps", 42 }, { "0", 0 }, { "-3", 0 }, { "fast", 30 }, { "", 30 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto folder = processor->getStateManager().getAppDataFolder();
        ASSERT_TRUE (folder.has_value());
        ASSERT_TRUE (folder->createDirectory().wasOk());
        // The file has to be written before openEditor(), so each case opens a new editor to have
        // it read again.
        ASSERT_TRUE (folder->getChildFile ("framerate.txt").replaceWithText (c.text));
        EXPECT_EQ (openEditor().getFrameRate(), c.rate);
    }
}

// No frame and no message loop runs between opening and checking, so the hint must be up by the
// time the constructor returns.
TEST_F (EditorTest, HelpModeShowsItsHintAtOnceInTheBottomStrip)
{
    globalSettings().setProperty (velqo::tooltipsEnabled, true, nullptr);
    auto& e = openEditor();
    const auto& bubble = e.getTooltipMask().getMessage();
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.text, "Help Enabled");
    EXPECT_EQ (bubble.getBounds(), e.getTooltipMask().getBottomArea().toNearestInt());
}

TEST_F (EditorTest, CameraAndHelpSettingsAreSavedGlobally)
{
    auto& e = openEditor();
    const auto settingsFile = processor->getStateManager().getAppDataFolder()->getChildFile ("settings.global");
    // Deleting the file before each setter makes its existence proof that this setter saved.
    // Without the second deletion the help check would pass on the file left by the camera.
    settingsFile.deleteFile();
    e.setCameraEnabled (! e.isCameraEnabled());
    EXPECT_TRUE (settingsFile.existsAsFile());
    settingsFile.deleteFile();
    e.setTooltipsEnabled (true, true);
    EXPECT_TRUE (e.areTooltipsEnabled());
    EXPECT_TRUE (settingsFile.existsAsFile());
}

TEST_F (EditorTest, OpenGLToggleIsKeptAndTheSettingTurnedOffDetaches)
{
    globalSettings().setProperty ("openGLEnabledInCapableDAWs", false, nullptr);
    globalSettings().setProperty ("openGLEnabledInProblemDAWs", false, nullptr);
    auto& e = openEditor();
    EXPECT_FALSE (e.isOpenGLAttached());
    // Either of the two keys counts as "on", so the test does not depend on which of them the
    // toggle writes.
    const auto setting = [this] {
        return static_cast<bool> (globalSettings()["openGLEnabledInCapableDAWs"]) || static_cast<bool> (globalSettings()["openGLEnabledInProblemDAWs"]);
    };

    EXPECT_TRUE (e.toggleOpenGL());
    EXPECT_TRUE (e.isOpenGLAttached());
    EXPECT_TRUE (gui::isOpenGLActive());
    EXPECT_TRUE (setting());

    // Turned off elsewhere (and saved, as the settings file is read again): the editor lets go of its context.
    globalSettings().setProperty ("openGLEnabledInCapableDAWs", false, nullptr);
    globalSettings().setProperty ("openGLEnabledInProblemDAWs", false, nullptr);
    processor->getStateManager().saveGlobalSettings();
    // The editor reacts to the changed settings through the message loop, so it still holds its
    // context until this has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (e.isOpenGLAttached());
    EXPECT_FALSE (gui::isOpenGLActive());

    // Turned on elsewhere: nothing until the next toggle or editor.
    globalSettings().setProperty ("openGLEnabledInCapableDAWs", true, nullptr);
    globalSettings().setProperty ("openGLEnabledInProblemDAWs", true, nullptr);
    processor->getStateManager().saveGlobalSettings();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The setting is followed in one direction: turning it off detaches a running editor, turning
    // it on does not attach one.
    EXPECT_FALSE (e.isOpenGLAttached());
}

TEST_F (EditorTest, OpeningWritesNoSettingsFile)
{
    const auto settingsFile = processor->getStateManager().getAppDataFolder()->getChildFile ("settings.global");
    settingsFile.deleteFile();
    // Both help states are tried, because opening with help on also shows the hint and could save
    // the settings on the way.
    for (const auto help : { false, true })
    {
        globalSettings().setProperty (velqo::tooltipsEnabled, help, nullptr);
        openEditor();
        EXPECT_FALSE (settingsFile.existsAsFile());
    }
}

TEST_F (EditorTest, ChoiceDialogAnswersThroughTheCallback)
{
    auto& e = openEditor();
    std::vector<bool> answers;
    for (const auto left : { true, false })
    {
        // The dialog must already be hidden when the callback runs, which leaves the callback free
        // to show another one. The captured references stay valid because the click is delivered
        // within the same pass of the loop.
        e.showChoiceDialog ("Keep?", "Yes", "No", [&answers, &e] (bool answer) {
            EXPECT_FALSE (e.getChoiceDialog().isVisible());
            answers.push_back (answer);
        });
        EXPECT_TRUE (e.getChoiceDialog().isVisible());
        (left ? e.getChoiceDialog().getLeftButton() : e.getChoiceDialog().getRightButton()).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    // Left answers true and right false. Comparing the whole list also catches a callback that ran
    // twice or not at all.
    EXPECT_EQ (answers, (std::vector<bool> { true, false }));
}

TEST_F (EditorTest, FindsItsEditorFromAnyDescendant)
{
    auto& e = openEditor();
    EXPECT_EQ (gui::utilities::findAudioProcessorEditor (*content), &e);
    EXPECT_EQ (gui::utilities::findAudioProcessorEditor (e.getHeader().getUndoRedo()), &e);

    juce::Component window;
    // With a parent above the editor, the search must stop at the editor and not run on to the
    // topmost component.
    window.addChildComponent (e);
    EXPECT_EQ (gui::utilities::findAudioProcessorEditor (*content), &e);
    // The fixture owns the editor and `window` is local, so the editor is taken out before the
    // window goes.
    window.removeChildComponent (&e);

    juce::Component loose;
    EXPECT_EQ (gui::utilities::findAudioProcessorEditor (loose), nullptr);
}

TEST_F (EditorTest, RandomiserSelectionRunsOnTheEditorsMask)
{
    auto& e = openEditor();
    auto& mask = e.getSelectionMask();
    EXPECT_FALSE (mask.isVisible());
    e.fadeInRandomisableParameters();
    EXPECT_EQ (mask.getMode(), gui::components::SelectionMask::Mode::highlight);
    // Highlight and selection share one mask, so the first mode is ended before the second begins.
    mask.endHighlight();

    auto& anchor = e.getHeader().getRandomiser().getSelectButton();
    e.selectRandomisableParameters (anchor);
    EXPECT_EQ (mask.getMode(), gui::components::SelectionMask::Mode::selection);
    EXPECT_TRUE (mask.isVisible());
    EXPECT_EQ (mask.getBounds(), e.getLocalBounds());
    mask.endSelection();
}

// The update checker belongs to the processor and outlives the editor. A callback left behind
// would run on a destroyed editor when a late result came in, so closing must clear it.
TEST_F (EditorTest, UpdateResultAfterTheCloseReachesNoEditor)
{
    openEditor();
    auto& checker = processor->getUpdateChecker();
    EXPECT_TRUE (static_cast<bool> (checker.onStatus));
    editor.reset();
    EXPECT_FALSE (static_cast<bool> (checker.onStatus));
}
} // namespace
} // namespace velqo::test
