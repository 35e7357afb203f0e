/*
 * Checks how the per-product data folder is found. The tests set up the possible sources in turn,
 * namely an override set in code, an environment variable and JUCE's user folder, and compare the
 * resulting path or expect none. The scoped helpers limit each setting to its block, so the order
 * in which they are declared and destroyed decides which source a check sees. Paths are only
 * computed and compared; the tests don't write to the folders.
 */
#include "core/files/ApplicationData.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

namespace velqo::utilities
{
namespace
{
using test::ScopedApplicationDataOverride;
using test::ScopedEnvironmentVariable;
using test::ScopedTemporaryFolder;

// No override is set here, so this checks the setup of the test program itself: its base must
// already lie below the temporary folder.
TEST (ApplicationData, TestProgramNeverSeesTheRealUserFolder)
{
    const auto base = getApplicationDataBase();
    // ASSERT ends the test here, since the lines below dereference the optional.
    ASSERT_TRUE (base.has_value());
    EXPECT_NE (*base, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    EXPECT_TRUE (base->isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
        << base->getFullPathName();
}

TEST (ApplicationData, OverrideGivesMakerAndProductFolderWithoutCreatingIt)
{
    const ScopedTemporaryFolder temp;
    const ScopedApplicationDataOverride scoped (temp.get());

    const auto folder = getApplicationDataFolder ("Quillot");

    ASSERT_TRUE (folder.has_value());
    EXPECT_EQ (*folder, temp.get().getChildFile ("Velqo").getChildFile ("Quillot"));
    // Checking the outer folder is enough: if it doesn't exist, the product folder inside can't
    // either.
    EXPECT_FALSE (temp.get().getChildFile ("Velqo").exists());
}

TEST (ApplicationData, OverrideWinsOverEnvironmentAndCanBeRemoved)
{
    // Two different folders, so that the result shows which source was used.
    const ScopedTemporaryFolder fromSetter, fromEnvironment;
    const ScopedEnvironmentVariable variable (applicationDataBaseVariable, fromEnvironment.get().getFullPathName());

    {
        const ScopedApplicationDataOverride scoped (fromSetter.get());
        EXPECT_EQ (getApplicationDataFolder ("Tarnelo"), fromSetter.get().getChildFile ("Velqo/Tarnelo"));
    }

    // An empty optional means no override at all, which lets the variable set above take effect.
    const ScopedApplicationDataOverride none (std::nullopt);
    EXPECT_EQ (getApplicationDataFolder ("Tarnelo"), fromEnvironment.get().getChildFile ("Velqo/Tarnelo"));
}

TEST (ApplicationData, WithoutOverrideOrVariableUsesJucesUserFolder)
{
    // Both earlier sources are switched off, which leaves only the system's folder.
    const ScopedApplicationDataOverride none (std::nullopt);
    const ScopedEnvironmentVariable variable (applicationDataBaseVariable, std::nullopt);
    const auto system = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Some systems report no usable user folder. The lookup must then give nothing instead of a
    // path at the root.
    if (system == juce::File() || system.isRoot())
        EXPECT_FALSE (getApplicationDataFolder ("Umbrax").has_value());
    else
        EXPECT_EQ (getApplicationDataFolder ("Umbrax"), system.getChildFile ("Velqo").getChildFile ("Umbrax"));
}

TEST (ApplicationData, EmptyVariableCountsAsUnset)
{
    const ScopedApplicationDataOverride none (std::nullopt);
    const auto system = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const ScopedEnvironmentVariable variable (applicationDataBaseVariable, juce::String());

    // Without a usable system folder there is nothing to compare with, and the test passes without
    // a check.
    if (system != juce::File() && ! system.isRoot())
    {
        EXPECT_EQ (getApplicationDataFolder ("Ferrusk"), system.getChildFile ("Velqo/Ferrusk"));
    }
}

TEST (ApplicationData, UnusableBasesTurnTheFolderOff)
{
    const auto root = test::fileSystemRoot();
    const auto rootPath = root.getFullPathName();
    const auto separator = juce::File::getSeparatorString();

    {
        // An empty file is a set override, unlike std::nullopt, and must turn the folder off
        // instead of falling back. The braces matter: with parentheses this line would declare a
        // function.
        const ScopedApplicationDataOverride scoped { juce::File() };
        EXPECT_FALSE (getApplicationDataFolder ("Quillot").has_value()) << "empty override";
    }
    {
        const ScopedApplicationDataOverride scoped (root);
        EXPECT_FALSE (getApplicationDataFolder ("Quillot").has_value()) << "root override";
    }

    // The override is removed so that the paths below, set through the variable, are the ones
    // tested.
    const ScopedApplicationDataOverride none (std::nullopt);
    const juce::String badPaths[] {
        // The root itself, the root with a dot added, a path that climbs two levels from a child
        // of the temporary folder, and a relative path. With /tmp the third folds to the root;
        // with /var/tmp it folds to /var, which is a usable base.
        rootPath,
        rootPath + (rootPath.endsWith (separator) ? "" : separator) + ".",
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x").getFullPathName() + separator + ".." + separator + "..",
        "relative" + separator + "folder",
    };

    for (const auto& path : badPaths)
    {
        const ScopedEnvironmentVariable variable (applicationDataBaseVariable, path);

        if (path.contains (".."))
        {
            // Only unusable when it really folds to the root (temp directly under the root).
            const auto tempParent = juce::File::getSpecialLocation (juce::File::tempDirectory).getParentDirectory();
            // The folded path is an ordinary folder on this system, so the expectation below
            // wouldn't hold.
            if (! tempParent.isRoot())
                continue;
        }

        EXPECT_FALSE (getApplicationDataFolder ("Quillot").has_value()) << path;
    }
}

TEST (ApplicationData, ProductNameMustBeAPlainFolderName)
{
    // The base is a usable one, so a missing result can only come from the product name.
    const ScopedTemporaryFolder temp;
    const ScopedApplicationDataOverride scoped (temp.get());

    // Both kinds of slash are refused on every platform, as are the names that would stay in the
    // parent folder or climb out of it.
    for (const auto* bad : { "", ".", "..", "a/b", "a\\b", "../Quillot" })
        EXPECT_FALSE (getApplicationDataFolder (bad).has_value()) << "'" << bad << "'";
}
} // namespace
} // namespace velqo::utilities
