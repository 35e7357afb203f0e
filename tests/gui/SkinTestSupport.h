#pragma once

#include "gui/resources/ResourceOverrides.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "support/FixtureResources.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velqo::test
{
/** Sets the developer override variable for one test and removes it after. */
class ScopedOverrideVariable
{
public:
    explicit ScopedOverrideVariable (const juce::String& value) { set (value); }
    ~ScopedOverrideVariable() { ::unsetenv (gui::resourceOverrideVariable); }

    void set (const juce::String& value) { ::setenv (gui::resourceOverrideVariable, value.toRawUTF8(), 1); }
};

/** A fresh folder under the temporary folder, deleted after the test. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velqo-skin-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

    juce::File write (const juce::String& name, const std::string& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** Both skin documents as the fixture has them: an override folder must
        hold every resource that is read. */
    void writeDocuments() const
    {
        write ("skins.json", fixtureResources::getDefault ("skins_json"));
        write ("common.json", fixtureResources::getDefault ("common_json"));
    }

private:
    juce::File folder;
};

/** Each test starts from the fixture's default resources with the skins
    unloaded, and leaves them so. */
class SkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixtureResources::reset();
        ::unsetenv (gui::resourceOverrideVariable);
        ASSERT_EQ (gui::getSkinUserCount(), 0) << "an earlier test left the skins loaded";
    }

    void TearDown() override
    {
        while (gui::getSkinUserCount() > 0)
            gui::releaseSkins();

        gui::storeGUIScale (1.0f);
        fixtureResources::reset();
    }

    /** Loads the skins and expects the documents to load. */
    void loadValidSkins()
    {
        const auto result = gui::loadSkins();
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    static juce::String readResource (std::string_view name)
    {
        return gui::getResourceText (*gui::findResourceIndex (name));
    }
};
} // namespace velqo::test
