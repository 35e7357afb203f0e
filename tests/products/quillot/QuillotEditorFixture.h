/*
 * Gives the editor tests a processor with a fixed machine memory, an editor opened on demand, and
 * further processors that can be alive at the same time. A test normally calls prepareWith first
 * and then openEditor, after which content() finds the product's component inside the framework's
 * window. Teardown runs in the opposite direction, from editor to memory override.
 */
#pragma once

#include "PhysicalMemory.h"
#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velqo::test
{
/** A Quillot and its framework editor with the product's content, the
    machine's memory overridden, and other live Quillots when a test needs
    them. */
class QuillotEditorFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    // The cast is to a reference, so a factory that returned another type would throw here instead
    // of leaving a bad reference.
    QuillotEditorFixture()
        : owner (createPluginFilter()),
          processor (*dynamic_cast<VELQOAudioProcessor*> (owner.get()))
    {
        overridePhysicalMemoryMegabytes (8192);
    }

    // The editor goes first because it works on the processor, which is still alive here. Messages
    // then run before the other instances go, and the override is cleared so that it does not
    // carry into the next test.
    ~QuillotEditorFixture() override
    {
        editor.reset();
        runMessages (20);
        others.clear();
        overridePhysicalMemoryMegabytes (std::nullopt);
    }

    static juce::ValueTree configurationOf (VELQOAudioProcessor& quillot)
    {
        return utilities::getPluginConfiguration (quillot.getStateTree());
    }

    /** Prepares a processor holding `seconds` of delay memory. */
    static void prepareWith (VELQOAudioProcessor& quillot, float seconds, double rate = sampleRate)
    {
        // The length is written before prepareToPlay, so that preparation finds it in the
        // configuration.
        configurationOf (quillot).setProperty (velqo::maxDelayTime, static_cast<double> (seconds), nullptr);
        quillot.prepareToPlay (rate, blockSize);
    }

    /** Another live Quillot holding `seconds`. */
    void addOther (float seconds)
    {
        others.emplace_back (createPluginFilter());
        prepareWith (*dynamic_cast<VELQOAudioProcessor*> (others.back().get()), seconds);
    }

    void openEditor()
    {
        editor.reset (processor.createEditor());
        editor->setVisible (true);
    }

    gui::VELQOAudioProcessorEditor& frameworkEditor() { return *dynamic_cast<gui::VELQOAudioProcessorEditor*> (editor.get()); }

    /** The product's content inside the framework editor. */
    Editor& content()
    {
        // Needs an open editor, as the pointer is dereferenced.
        auto* found = findContent (*editor);
        jassert (found != nullptr);
        return *found;
    }

    // Searches depth first, the parent before its children, and gives null when the tree holds no
    // match.
    static Editor* findContent (juce::Component& parent)
    {
        if (auto* asContent = dynamic_cast<Editor*> (&parent))
            return asContent;
        for (auto* child : parent.getChildren())
            if (auto* found = findContent (*child))
                return found;
        return nullptr;
    }

    static void runMessages (int milliseconds = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }


    // Must stay declared before the reference below, which is bound from it during construction.
    std::unique_ptr<juce::AudioProcessor> owner;
    VELQOAudioProcessor& processor;
    std::vector<std::unique_ptr<juce::AudioProcessor>> others;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace velqo::test
