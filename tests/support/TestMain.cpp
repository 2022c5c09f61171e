// Test entry point: brings JUCE's GUI up the way a standalone app does, and
// gives every test a fresh, temporary HOME.
#include "HeldInput.h"
#include "LeftoverState.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <cstdio>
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

// Tests that need the display's keyboard focus or pointer to themselves: the program
// tests and those named with "Focus". Each folder's executable runs twice, once with
// "--part=shared" beside other folders' and once with "--part=solo" alone, and this
// one pattern decides for both, so that every test runs in exactly one of them.
constexpr const char* soloTests = "*Focus*:ApplicationProcess*";

// ctest counts this exit code as a skip: a folder without a solo test, say.
constexpr int nothingToRun = 77;

/** Takes "--part=solo" or "--part=shared" out of the arguments and filters by it;
    returns the part, empty without one, or null when the arguments clash. */
const char* takePart (int& argc, char** argv)
{
    const char* part = "";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--part=", 7) != 0)
            continue;
        part = argv[i] + 7;
        std::copy (argv + i + 1, argv + argc, argv + i);
        --argc;
        --i;
    }
    if (*part == 0)
        return part;

    if (GTEST_FLAG_GET (filter) != "*" || (std::strcmp (part, "solo") != 0 && std::strcmp (part, "shared") != 0))
        return nullptr;

    GTEST_FLAG_SET (filter, std::strcmp (part, "solo") == 0 ? soloTests : std::string ("-") + soloTests);
    return part;
}

/** How many tests the part holds, read before the framework starts for nothing. */
int countInPart (const char* part)
{
    const auto soloWanted = std::strcmp (part, "solo") == 0;
    const auto patterns = juce::StringArray::fromTokens (soloTests, ":", "");
    const auto& tests = *::testing::UnitTest::GetInstance();
    int count = 0;
    for (int i = 0; i < tests.total_test_suite_count(); ++i)
        for (int j = 0; j < tests.GetTestSuite (i)->total_test_count(); ++j)
        {
            const auto* test = tests.GetTestSuite (i)->GetTestInfo (j);
            const auto name = juce::String (test->test_suite_name()) + "." + test->name();
            const bool solo = std::any_of (patterns.begin(), patterns.end(),
                                           [&] (auto& pattern) { return name.matchesWildcard (pattern, false); });
            count += solo == soloWanted ? 1 : 0;
        }
    return count;
}
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const auto* part = takePart (argc, argv);
    if (part == nullptr)
    {
        std::fprintf (stderr, "use --part=solo or --part=shared, and not together with --gtest_filter\n");
        return 2;
    }

    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    if (*part != 0 && countInPart (part) == 0)
    {
        std::printf ("No test here belongs to the %s part.\n", part);
        return nothingToRun;
    }

    // The tests open windows, click and type: never on the user's desktop, which DISPLAY
    // names (and without it the framework takes :0). Only on a server the suite started
    // or the user named for them.
    const auto* testDisplay = std::getenv ("QUILLMERE_TEST_DISPLAY");
    if (testDisplay == nullptr || *testDisplay == 0)
    {
        std::fprintf (stderr, "These tests drive a display, and run only on one of their own: start them through ./test.sh"
                              " or tools/on-test-display.sh, or name an X server for them with QUILLMERE_TEST_DISPLAY=:N.\n");
        return 2;
    }
    ::setenv ("DISPLAY", testDisplay, 1);

    // The server never resets, so a client that ended in the middle of a drag (an xdotool
    // chain its time-out killed) leaves its keys and buttons down for every later test.
    std::string stillHeld;
    const auto released = testing_support::releaseHeldInput (stillHeld);
    if (! released.empty())
        std::printf ("Let go of %s, left held on the display by an earlier client.\n", released.c_str());
    if (! stillHeld.empty())
    {
        std::fprintf (stderr, "The tests need the display with no key or button held: %s.\n", stillHeld.c_str());
        return 1;
    }

    auto* perTest = new FreshHomePerTest();
    perTest->outerHome = makeTempHome();
    pointHomeAt (perTest->outerHome);
    ::testing::UnitTest::GetInstance()->listeners().Append (perTest);
    // Appended last, so that it sees each test's end first, while its HOME still exists.
    ::testing::UnitTest::GetInstance()->listeners().Append (new testing_support::LeftoverStateCheck());

    juce::JUCEApplicationBase::createInstance = &noApplication;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
    }
    perTest->outerHome.deleteRecursively();

    // A filter that matches nothing is a mistake in the filter, not a pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0)
    {
        std::printf ("No test matches the filter %s.\n", GTEST_FLAG_GET (filter).c_str());
        return *part != 0 ? nothingToRun : 1;
    }
    return result;
}
