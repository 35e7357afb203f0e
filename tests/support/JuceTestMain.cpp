#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** JUCE is initialised once per test program, as a host would. */
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

/** Points the application-data base (VELQO_APP_DATA_BASE) at a fresh temporary
    folder for the whole program, so that no test reads or writes the real
    user folders; the variable also reaches plug-ins the tests load. */
class TemporaryApplicationData final
{
public:
    TemporaryApplicationData()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("velqo-tests-app-data-" + juce::Uuid().toString()))
    {
        if (const auto created = folder.createDirectory(); created.failed())
        {
            std::fprintf (stderr, "Cannot create %s: %s\n", folder.getFullPathName().toRawUTF8(), created.getErrorMessage().toRawUTF8());
            std::abort();
        }

       #if JUCE_WINDOWS
        _wputenv_s (L"VELQO_APP_DATA_BASE", folder.getFullPathName().toWideCharPointer());
       #else
        ::setenv ("VELQO_APP_DATA_BASE", folder.getFullPathName().toRawUTF8(), 1);
       #endif
    }

    ~TemporaryApplicationData() { folder.deleteRecursively(); }

private:
    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    const TemporaryApplicationData applicationData;

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
