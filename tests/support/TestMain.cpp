// Test entry point: brings JUCE's GUI up the way a standalone app does, and
// gives every test a fresh, temporary HOME.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
juce::File makeTempHome()
{
    // A random name: test processes start side by side, and two that picked the same
    // free name would share (and delete) each other's home.
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("quillmere-test-home-" + juce::Uuid().toString());
    home.createDirectory();
    return home;
}

void pointHomeAt (const juce::File& home)
{
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Nothing below HOME may be redirected elsewhere by the caller's session.
    for (auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR" })
        ::unsetenv (name);

    // Texture-share servers are listed per user across programs: each test (and
    // the programs it starts) gets a runtime folder of its own.
    const auto runtime = home.getChildFile ("run");
    ::mkdir (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
}

// Each test gets its own empty HOME, removed again afterwards.
class FreshHomePerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override
    {
        home = makeTempHome();
        pointHomeAt (home);
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        home.deleteRecursively();
        pointHomeAt (outerHome);
    }

    juce::File outerHome, home;
};

// JUCE installs its X error handler (and calls XInitThreads) only for what it
// believes is a standalone app; without it, desktop windows die with BadAtom.
juce::JUCEApplicationBase* noApplication() { return nullptr; }

bool onlyListing (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (onlyListing (argc, argv))
        return RUN_ALL_TESTS();

    auto* perTest = new FreshHomePerTest();
    perTest->outerHome = makeTempHome();
    pointHomeAt (perTest->outerHome);
    ::testing::UnitTest::GetInstance()->listeners().Append (perTest);

    juce::JUCEApplicationBase::createInstance = &noApplication;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
    }
    perTest->outerHome.deleteRecursively();
    return result;
}
