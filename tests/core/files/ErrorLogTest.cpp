/*
 * Runs appendToLog against real files and reads each log back as UTF-8 text. Every test has its
 * own temporary folder, set as the application-data base, so the logs land under Velqo/Quillot
 * inside it. Where messages hold no line feed, parseEntries turns the text back into pairs of time
 * and message; the other tests compare text or look at what exists on disk. Cases where no log can
 * be written expect a quiet return and an unchanged folder tree.
 */
#include "core/files/ErrorLog.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace velqo::utilities
{
namespace
{
using test::readUtf8;

class ErrorLog : public ::testing::Test
{
protected:
    juce::File productFolder() const { return temp.get().getChildFile ("Velqo").getChildFile ("Quillot"); }

    /** Splits a log into (time, message) pairs, failing on anything not an entry. */
    static std::vector<std::pair<juce::int64, std::string>> parseEntries (const juce::String& log)
    {
        // Fits only messages without a line feed: of "5\ntwo\nlines\n" it would take "5\ntwo\n"
        // and leave "lines\n" as junk. A time starting with 0 does not match either.
        static const std::regex entry ("([1-9][0-9]*)\n([^\n]*)\n");
        std::vector<std::pair<juce::int64, std::string>> entries;
        const auto text = log.toStdString();
        size_t consumed = 0;

        for (std::sregex_iterator it (text.begin(), text.end(), entry), end; it != end; ++it)
        {
            // The iterator searches ahead and silently skips text that does not match, so each
            // match must begin where the last one ended. After "5\na\n", which is 4 characters
            // long, the next entry has to start at 4.
            EXPECT_EQ (static_cast<size_t> (it->position()), consumed) << "junk before an entry";
            entries.emplace_back (std::stoll ((*it)[1].str()), (*it)[2].str());
            consumed = static_cast<size_t> (it->position() + it->length());
        }

        // An empty log passes with no entries, so callers must check the count themselves.
        EXPECT_EQ (consumed, text.size()) << "junk after the last entry";
        return entries;
    }

    test::ScopedTemporaryFolder temp;
    // Declared after temp because it needs the folder's path. Destruction runs in reverse, so the
    // old base is back before the folder is deleted.
    test::ScopedApplicationDataOverride scoped { temp.get() };
};

TEST_F (ErrorLog, EntryIsMillisecondsLineFeedMessageLineFeed)
{
    EXPECT_EQ (formatLogEntry (1681234567890, "x"), "1681234567890\nx\n");
    // A line feed within the message is written as it is, not escaped.
    EXPECT_EQ (formatLogEntry (0, "two\nlines"), "0\ntwo\nlines\n");
}

TEST_F (ErrorLog, FirstEntryCreatesFolderPathAndFile)
{
    // The two clock readings bracket the call, so the logged time can be checked without knowing
    // it exactly.
    const auto before = juce::Time::currentTimeMillis();
    appendToLog ("Quillot", errorLogFileName, "x");
    const auto after = juce::Time::currentTimeMillis();

    const auto file = productFolder().getChildFile ("errors.txt");
    ASSERT_TRUE (file.existsAsFile());

    const auto entries = parseEntries (readUtf8 (file));
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_GE (entries[0].first, before);
    EXPECT_LE (entries[0].first, after);
    EXPECT_EQ (entries[0].second, "x");
}

TEST_F (ErrorLog, EntriesAreAppendedInCallOrder)
{
    const auto file = productFolder().getChildFile ("updateErrors.txt");

    appendToLog ("Quillot", updateErrorLogFileName, "first");
    // Keeping the text after the first call lets startsWith prove that the second call left the
    // earlier bytes alone.
    const auto afterFirst = readUtf8 (file);
    appendToLog ("Quillot", updateErrorLogFileName, "second");
    const auto afterSecond = readUtf8 (file);

    EXPECT_TRUE (afterSecond.startsWith (afterFirst));
    const auto entries = parseEntries (afterSecond);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].second, "first");
    EXPECT_EQ (entries[1].second, "second");
    // Both calls can fall into the same millisecond, so equal times are accepted.
    EXPECT_LE (entries[0].first, entries[1].first);
    EXPECT_FALSE (productFolder().getChildFile ("errors.txt").exists());
}

TEST_F (ErrorLog, MessageBytesAreKeptUnchanged)
{
    const auto message = juce::String::fromUTF8 ("Error loading preset file 'N\xc3\xa4he.velqo': line 1\nline 2");
    appendToLog ("Quillot", errorLogFileName, message);

    const auto log = readUtf8 (productFolder().getChildFile ("errors.txt"));
    // The message holds a line feed of its own, so the raw end of the log is compared instead of
    // parsed entries.
    EXPECT_TRUE (log.endsWith ("\n" + message + "\n")) << log;
    EXPECT_FALSE (log.containsChar ('\r'));
}

TEST_F (ErrorLog, EmptyMessageWritesNothing)
{
    appendToLog ("Quillot", errorLogFileName, {});

    EXPECT_FALSE (temp.get().getChildFile ("Velqo").exists());
}

TEST_F (ErrorLog, WithoutApplicationDataFolderNothingIsWritten)
{
    const auto cwdLog = juce::File::getCurrentWorkingDirectory().getChildFile ("errors.txt");
    // A log without a base folder could end up in the working directory. A file of that name may
    // already be there, so only a change in its existence counts.
    const auto cwdLogExisted = cwdLog.exists();

    {
        // Holds an empty File, which differs from having no override. The end of the block puts
        // the fixture's folder back.
        const test::ScopedApplicationDataOverride none { juce::File() };
        EXPECT_NO_THROW (appendToLog ("Quillot", errorLogFileName, "x"));
    }

    EXPECT_FALSE (temp.get().getChildFile ("Velqo").exists());
    EXPECT_EQ (cwdLog.exists(), cwdLogExisted);
}

TEST_F (ErrorLog, BlockedPathsLeaveEverythingUnchanged)
{
    // "Velqo" is a file, so the product folder cannot be made.
    const auto blocker = temp.get().getChildFile ("Velqo");
    ASSERT_TRUE (blocker.replaceWithText ("blocker"));
    EXPECT_NO_THROW (appendToLog ("Quillot", errorLogFileName, "x"));
    EXPECT_EQ (readUtf8 (blocker), "blocker");
    // The same path has to become a folder for the second half.
    ASSERT_TRUE (blocker.deleteFile());

    // The log's name is taken by a folder.
    const auto folderInTheWay = productFolder().getChildFile ("errors.txt");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());
    EXPECT_NO_THROW (appendToLog ("Quillot", errorLogFileName, "x"));
    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_EQ (folderInTheWay.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ErrorLog, FileNameCannotLeaveTheFolder)
{
    ASSERT_TRUE (productFolder().createDirectory().wasOk());

    // From Velqo/Quillot, "../escaped.txt" would land in Velqo and "sub/errors.txt" in a new
    // folder, while "" and "." name the product folder itself.
    for (const auto* name : { "../escaped.txt", "sub/errors.txt", "", "." })
        appendToLog ("Quillot", name, "x");

    EXPECT_FALSE (temp.get().getChildFile ("Velqo/escaped.txt").exists());
    EXPECT_FALSE (productFolder().getChildFile ("sub").exists());
    EXPECT_EQ (productFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ErrorLog, ConcurrentWritersNeverInterleave)
{
    constexpr int numThreads = 4, entriesPerThread = 50;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([t]
        {
            // The 200 trailing characters make each entry long, so that a write done in pieces has
            // more chance to mix with another thread's.
            for (int i = 0; i < entriesPerThread; ++i)
                appendToLog ("Quillot", errorLogFileName, "thread " + juce::String (t) + " entry " + juce::String (i)
                                                                  + " " + juce::String::repeatedString ("y", 200));
        });

    for (auto& thread : threads)
        thread.join();

    const auto entries = parseEntries (readUtf8 (productFolder().getChildFile ("errors.txt")));
    ASSERT_EQ (entries.size(), static_cast<size_t> (numThreads * entriesPerThread));

    // Holds the index expected next from each thread. Threads may take turns in any order, but
    // within one thread the indices must run 0, 1, 2 up to 49.
    std::vector<int> nextEntry (numThreads, 0);

    for (const auto& [time, message] : entries)
    {
        int thread = -1, index = -1;
        ASSERT_EQ (std::sscanf (message.c_str(), "thread %d entry %d", &thread, &index), 2) << message;
        ASSERT_TRUE (thread >= 0 && thread < numThreads);
        EXPECT_EQ (index, nextEntry[static_cast<size_t> (thread)]++) << "entries of one thread stay in call order";
    }
}
} // namespace
} // namespace velqo::utilities
