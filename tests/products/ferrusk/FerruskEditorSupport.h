#pragma once

#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "core/files/ApplicationData.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/utilities/ComponentTree.h"

#include <gtest/gtest.h>

#include <memory>

namespace velqo::test
{
/** Ferrusk's processor, with its window opened on demand as a host opens it,
    over a product folder without global settings. The processor outlives the
    window. */
class FerruskEditorFixture : public ::testing::Test
{
protected:
    FerruskEditorFixture() { clearProductFolder(); }

    ~FerruskEditorFixture() override
    {
        closeWindow();
        others.clear();
        processor.reset();
        clearProductFolder();
    }

    static void clearProductFolder()
    {
        if (const auto folder = utilities::getApplicationDataFolder ("Ferrusk"))
            folder->deleteRecursively();
    }

    static std::unique_ptr<VELQOAudioProcessor> makeProcessor()
    {
        return std::unique_ptr<VELQOAudioProcessor> (dynamic_cast<VELQOAudioProcessor*> (createPluginFilter()));
    }

    /** The window, sized as the host shows it, and its content. */
    Editor& openWindow()
    {
        closeWindow();
        window.reset (dynamic_cast<gui::VELQOAudioProcessorEditor*> (processor->createEditor()));
        EXPECT_NE (window, nullptr);
        auto* found = gui::utilities::findDescendantOfType<Editor> (window.get());
        EXPECT_NE (found, nullptr);
        return *found;
    }

    void closeWindow() { window.reset(); }

    /** Runs what was posted: the host's message loop between two calls. */
    static void deliverMessages (int milliseconds = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    std::unique_ptr<VELQOAudioProcessor> processor = makeProcessor();
    std::vector<std::unique_ptr<VELQOAudioProcessor>> others;
    std::unique_ptr<gui::VELQOAudioProcessorEditor> window;
};
} // namespace velqo::test
