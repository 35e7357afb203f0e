/*
 * Gives preset tests a complete product on a temporary preset folder plus the preset bar that
 * drives it. A test writes its user files into the folder first, then calls the opening method,
 * which builds the product, scans and attaches the bar. From there tests act through buttons or
 * callbacks and read back what the selector shows. Parameter changes have to be flushed, and
 * posted messages pumped, before their effects can be checked.
 */
#pragma once

#include "core/parameters/ValueTreeHelpers.h"
#include "core/processor/PresetTestSupport.h"
#include "core/state/StateTree.h"
#include "editor/presets/StateManagerComponent.h"
#include "gui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velqo::test
{
/** A product in a fresh preset folder with a small factory set, and its
    preset bar. */
class PresetBarFixture : public SkinTest
{
protected:
    using Bar = gui::components::StateManagerComponent;

    static std::vector<std::string> factorySet()
    {
        return { presetDocument ({ "Deep", "Bass", 1, { { "Gain", "0.1" } } }),
                 presetDocument ({ "Airy", "Pads", 2, { { "Gain", "0.7" } } }),
                 presetDocument ({ "Bright", "Bass", 1, { { "Gain", "0.3" } } }),
                 presetDocument ({ "Other", "Bass", 10, { { "Gain", "0.9" } } }),
                 presetDocument ({ "Init", "", 0, {} }) };
    }

    void SetUp() override
    {
        SkinTest::SetUp();
    }

    // The bar was built on the product's state manager and a value in its tree, so it is destroyed
    // before the product.
    void TearDown() override
    {
        bar.reset();
        product.reset();
        SkinTest::TearDown();
    }

    /** The product, scanned, and its bar; write user presets before. */
    Bar& open()
    {
        product = std::make_unique<PresetProduct> (factorySet());
        // The scan comes before the bar is built, so the first menu already holds the files a test
        // wrote.
        product->refresh();
        bar = std::make_unique<Bar> (manager(), activePatchValue());
        bar->setSize (400, 40);
        return *bar;
    }

    juce::Value activePatchValue()
    {
        return utilities::getPropertyAsValue (utilities::getPluginConfiguration (product->getStateTree()), velqo::activePatch, nullptr);
    }

    utilities::StateManager& manager() { return product->getStateManager(); }

    /** What the selector shows: "category/name". */
    juce::String shown() const
    {
        const auto text = bar->getPresetSelector().getPresetText();
        return text.category + "/" + text.name;
    }

    /** Pending parameter values into the tree and the modification test run. */
    void flush()
    {
        product->getAudioParameterValueTree().copyState();
        product->runMessageThreadTasksForTesting();
    }

    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    static void click (juce::Button& button)
    {
        // JUCE posts this click as a message, so nothing happens until the loop runs.
        button.triggerClick();
        pump (5);
    }

    PresetFolder folder;
    std::unique_ptr<PresetProduct> product;
    std::unique_ptr<Bar> bar;
};
} // namespace velqo::test
