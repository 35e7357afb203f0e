/*
 * Writes and appends to real files in a temporary folder, then compares what is on disk with what
 * was asked for. A successful write must leave exactly the new content, and a failed one must
 * report it and leave the existing files and folders as they were. Several tests also list the
 * whole folder tree afterwards, which would reveal a helper file left beside the target.
 */
#include "core/files/SafeFile.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

namespace velqo::utilities
{
namespace
{
using test::readBytes;
using test::readUtf8;

class SafeFile : public ::testing::Test
{
protected:
    /** Every file in the folder tree, to show that no temporary file is left behind. */
    juce::StringArray allFileNames() const
    {
        juce::StringArray names;

        // Searches subfolders too but returns files only, so created folders do not appear in the
        // list. Sorting makes the result independent of the order in which the system lists them.
        for (const auto& f : temp.get().findChildFiles (juce::File::findFiles, true))
            names.add (f.getRelativePathFrom (temp.get()));

        names.sort (false);
        return names;
    }

    test::ScopedTemporaryFolder temp;
};

TEST_F (SafeFile, WritesUtf8TextAndCreatesMissingFolders)
{
    const auto target = temp.get().getChildFile ("a/b/settings.global");
    // Mixes two-byte characters with both kinds of line end, so a change of encoding or of line
    // ends would alter the bytes.
    const auto text = juce::String::fromUTF8 ("<x name=\"Gr\xc3\xbc\xc3\x9f\"/>\nline2\r\n");

    const auto result = writeFileAtomically (target, text);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    const auto bytes = readBytes (target);
    EXPECT_EQ (bytes, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())); // no BOM, no line-end changes
    // The expected path is built the same way as the listed ones, so the separator matches on each
    // platform.
    EXPECT_EQ (allFileNames(), juce::StringArray (target.getRelativePathFrom (temp.get())));
}

TEST_F (SafeFile, ReplacesLongerContentCompletely)
{
    const auto target = temp.get().getChildFile ("f.txt");
    // 12 characters repeated 1000 times give 12000 bytes; writing 3 bytes over them without
    // shortening the file would leave a long tail.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old content ", 1000)));

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("new")).wasOk());

    EXPECT_EQ (readUtf8 (target), "new");
    EXPECT_EQ (allFileNames(), juce::StringArray ("f.txt"));
}

TEST_F (SafeFile, BinaryVariantKeepsEveryByteIncludingEmpty)
{
    const auto target = temp.get().getChildFile ("data.bin");
    juce::MemoryBlock data;

    // Gives 300 * 256 = 76800 bytes with every byte value, so zero bytes and line-end bytes are
    // covered as well.
    for (int repeat = 0; repeat < 300; ++repeat)
        for (int b = 0; b < 256; ++b)
        {
            const auto byte = static_cast<juce::uint8> (b);
            data.append (&byte, 1);
        }

    ASSERT_TRUE (writeFileAtomically (target, data).wasOk());
    EXPECT_EQ (readBytes (target), data);

    // Empty data is a valid content: it must replace the 76800 bytes, not count as nothing to do.
    ASSERT_TRUE (writeFileAtomically (target, juce::MemoryBlock()).wasOk());
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (allFileNames(), juce::StringArray ("data.bin"));
}

TEST_F (SafeFile, ParentThatIsAFileFailsAndChangesNothing)
{
    const auto blocker = temp.get().getChildFile ("Velqo");
    ASSERT_TRUE (blocker.replaceWithText ("i am a file"));

    const auto result = writeFileAtomically (blocker.getChildFile ("Quillot/settings.global"), juce::String ("x"));

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_EQ (readUtf8 (blocker), "i am a file");
    EXPECT_EQ (allFileNames(), juce::StringArray ("Velqo"));
}

TEST_F (SafeFile, TargetThatIsAFolderIsRefused)
{
    const auto target = temp.get().getChildFile ("folder");
    ASSERT_TRUE (target.createDirectory().wasOk());
    ASSERT_TRUE (target.getChildFile ("inside.txt").replaceWithText ("keep"));
    // An empty folder is tried as well, since a delete or rename could remove it where a filled
    // one would resist.
    ASSERT_TRUE (target.getChildFile ("empty").createDirectory().wasOk());

    EXPECT_TRUE (writeFileAtomically (target, juce::String ("x")).failed());
    EXPECT_TRUE (writeFileAtomically (target.getChildFile ("empty"), juce::String ("x")).failed());

    EXPECT_TRUE (target.getChildFile ("empty").isDirectory());
    EXPECT_EQ (readUtf8 (target.getChildFile ("inside.txt")), "keep");
}

TEST_F (SafeFile, UnwritableFolderFailsAndKeepsTheOldContent)
{
    const auto folder = temp.get().getChildFile ("locked");
    const auto target = folder.getChildFile ("settings.global");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_TRUE (folder.setReadOnly (true));

    // Shows whether the lock works for this user, by trying to create a file. It has to run while
    // the folder is still read-only.
    const bool folderReallyLocked = ! folder.getChildFile ("probe").create().wasOk();
    folder.getChildFile ("probe").deleteFile();

    const auto result = writeFileAtomically (target, juce::String ("new"));
    // Unlocked before any check can leave the test, or the temporary folder could not be removed
    // with its content.
    folder.setReadOnly (false);

    if (! folderReallyLocked)
        GTEST_SKIP() << "read-only folders are writable for this user (running as root?)";

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (readUtf8 (target), "old");
}

TEST_F (SafeFile, NoFileGivenFails)
{
    EXPECT_TRUE (writeFileAtomically (juce::File(), juce::String ("x")).failed());
    EXPECT_TRUE (appendToFile (juce::File(), "x").failed());
}

TEST_F (SafeFile, AppendCreatesFileAndKeepsEarlierContent)
{
    const auto target = temp.get().getChildFile ("logs/errors.txt");

    // The "logs" folder does not exist yet, so this first append has to make it along with the
    // file.
    ASSERT_TRUE (appendToFile (target, "first\n").wasOk());
    ASSERT_TRUE (appendToFile (target, juce::String::fromUTF8 ("zw\xc3\xb6lf\n")).wasOk());
    // Appending nothing counts as success and adds no bytes.
    ASSERT_TRUE (appendToFile (target, {}).wasOk());

    EXPECT_EQ (readUtf8 (target), juce::String::fromUTF8 ("first\nzw\xc3\xb6lf\n"));
}

TEST_F (SafeFile, AppendFailuresAreReported)
{
    const auto blocker = temp.get().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("file"));
    ASSERT_TRUE (temp.get().getChildFile ("dir").createDirectory().wasOk());

    // Two different obstacles: here the parent is a file, below the target itself is a folder.
    EXPECT_TRUE (appendToFile (blocker.getChildFile ("errors.txt"), "x").failed());
    EXPECT_TRUE (appendToFile (temp.get().getChildFile ("dir"), "x").failed());
    EXPECT_EQ (readUtf8 (blocker), "file");
    EXPECT_TRUE (temp.get().getChildFile ("dir").isDirectory());
}
} // namespace
} // namespace velqo::utilities
