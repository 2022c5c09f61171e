// Seeded random real input on the built program, thousands of events at a time: it
// must stay alive, end cleanly on SIGTERM, leave a document that parses and start
// again on it. Runs when QUILLMERE_SOAK_EVENTS is set; QUILLMERE_SOAK_SEED picks the
// seed (else one from the clock, printed), QUILLMERE_SOAK_SHOW ("small" or "large")
// one of the two shows, and QUILLMERE_SOAK_REPLAY plays back the actions file a run
// wrote instead of random input.
#include "TestHelpers.h"

#include <gtest/gtest.h>

// After the test framework: X11's macros clash with its names.
#include "ProgramDriver.h"
#include "SoakActions.h"
#include "StartAgain.h"

#include <deque>
#include <iostream>

using namespace testing_support;
using namespace program_driver;

namespace
{
juce::String environment (const char* name)
{
    auto* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

const char* sizeName (GeneratedShow::Size size) { return size == GeneratedShow::Size::small ? "small" : "large"; }

struct SoakSettings
{
    std::uint32_t seed = 0;
    int events = 0;
    juce::StringArray replay;
};

class Soak
{
public:
    Soak (GeneratedShow::Size showSize, SoakSettings settings)
        : size (showSize), seed (settings.seed), events (settings.events), replay (settings.replay),
          show (showSize, settings.seed)
    {
        folder.createDirectory();
        actionsFile.replaceWithText ("# " + juce::String (sizeName (size)) + " show, seed " + juce::String (seed) + "\n");
    }

    void run()
    {
        show.write (testHome());
        std::cout << "soak: " << sizeName (size) << " show, seed " << seed << ", "
                  << (replay.isEmpty() ? juce::String (events) + " events" : "replay of " + juce::String (replay.size()) + " actions")
                  << "; actions in " << actionsFile.getFullPathName() << std::endl;

        app = std::make_unique<RunningApp> (QUILLMERE_APP_PATH, std::vector<const char*> {}, logFile);
        SoakUser user (x, app->pid);
        ASSERT_TRUE (waitFor ([&] { return user.mainWindow() != 0 || ! app->isRunning(); }, 60000)) << "no main window";
        ASSERT_TRUE (app->isRunning()) << failure ("the program ended while it started");
        SoakActions actions (seed, SoakTargets (x.geometry (user.mainWindow()), show));

        int dialogOpenFor = 0;
        const int count = replay.isEmpty() ? events : replay.size();
        for (int event = 0; event < count; ++event)
        {
            juce::StringArray lines;
            if (! replay.isEmpty())
                lines.add (replay[event]);
            else if (auto open = user.dialog(); open.first != 0 && actions.attendTo (dialogOpenFor++))
                lines.addLines (actions.forDialog (open.second, x.geometry (open.first)));
            else
                lines.addLines (actions.next());
            if (user.dialog().first == 0)
                dialogOpenFor = 0;

            if (shotEvery > 0 && event % shotEvery == 0)
                screenshot (user, event);

            for (auto& line : lines)
            {
                if (line.startsWith ("#"))
                    continue;
                record (line);
                ++attempted;
                delivered += user.perform (line) ? 1 : 0;
                juce::Thread::sleep (40);
                ASSERT_TRUE (app->isRunning()) << failure ("the program ended at event " + juce::String (event + 1));
            }
        }

        // A line is lost now and then when a dialog closes or the focus moves under it,
        // never many: then the input was not reaching the program.
        std::cout << "soak: " << delivered << " of " << attempted << " actions delivered" << std::endl;
        EXPECT_GE (delivered * 100, attempted * 95)
            << failure ("only " + juce::String (delivered) + " of " + juce::String (attempted) + " actions were delivered");

        // The quit writes what the autosave has not yet.
        closeDialogs (user);
        ASSERT_TRUE (app->isRunning()) << failure ("the program ended after the last event");
        app->terminate();
        EXPECT_EQ (app->waitForExit (30000), 0) << failure ("SIGTERM did not end the program cleanly");
        ASSERT_EQ (sanitizerReport (logFile), "") << failure ("a sanitizer report");

        for (auto& problem : startAgain (x, restartLogFile))
            ADD_FAILURE() << failure (problem);
    }

private:
    // With QUILLMERE_SOAK_SHOTS=N, the main window is kept as a picture every N events.
    void screenshot (SoakUser& user, int event)
    {
        if (const auto w = user.mainWindow())
        {
            juce::FileOutputStream out (folder.getChildFile (stem + "-" + juce::String (event).paddedLeft ('0', 5) + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (x.capture (w), out);
        }
    }

    void record (const juce::String& line)
    {
        actionsFile.appendText (line + "\n");
        recent.push_back (line);
        if (recent.size() > 25)
            recent.pop_front();
    }

    juce::String failure (const juce::String& what)
    {
        if (app != nullptr && app->isRunning() == false)
            juce::Thread::sleep (500); // the report is still being written
        juce::String text;
        text << what << " (" << sizeName (size) << " show, seed " << (juce::int64) seed << ")\nlast actions:\n";
        for (auto& line : recent)
            text << "  " << line << "\n";
        text << "all actions: " << actionsFile.getFullPathName() << " (play back with QUILLMERE_SOAK_REPLAY)\n";
        for (auto* log : { &logFile, &restartLogFile })
            if (auto report = sanitizerReport (*log); report.isNotEmpty())
                text << report << "\n";
        return text;
    }

    // Dialogs left open are closed as a user would: Escape, then their buttons.
    void closeDialogs (SoakUser& user)
    {
        for (int attempt = 0; attempt < 12 && user.dialog().first != 0; ++attempt)
        {
            const auto area = x.geometry (user.dialog().first);
            const auto line = attempt < 4 ? juce::String ("dialog key Escape")
                                          : "dialog move " + juce::String (area.getWidth() * (12 - attempt) / 9) + " "
                                                + juce::String (area.getHeight() - 45) + " ; click 1";
            record (line);
            user.perform (line);
            juce::Thread::sleep (300);
        }
        EXPECT_EQ (user.dialog().first, 0u) << failure ("a dialog that neither Escape nor its buttons close: "
                                                        + user.dialog().second);
    }

    GeneratedShow::Size size;
    std::uint32_t seed;
    int events;
    juce::StringArray replay;
    GeneratedShow show;
    juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("soak");
    juce::String stem = juce::String (sizeName (size)) + "-" + juce::String ((juce::int64) seed)
                        + (replay.isEmpty() ? "" : "-replay");
    juce::File actionsFile = folder.getChildFile (stem + ".actions"), logFile = folder.getChildFile (stem + ".log"),
               restartLogFile = folder.getChildFile (stem + "-restart.log");
    std::deque<juce::String> recent;
    int attempted = 0, delivered = 0;
    int shotEvery = environment ("QUILLMERE_SOAK_SHOTS").getIntValue();
    XDisplay x;
    std::unique_ptr<RunningApp> app;
};

void soak (GeneratedShow::Size size)
{
    SoakSettings settings;
    settings.events = environment ("QUILLMERE_SOAK_EVENTS").getIntValue();
    const auto replayPath = environment ("QUILLMERE_SOAK_REPLAY");
    if (replayPath.isNotEmpty())
    {
        // The first line names the show and the seed it was made from.
        auto lines = juce::StringArray::fromLines (juce::File (replayPath).loadFileAsString().trim());
        if (! lines[0].startsWith ("# " + juce::String (sizeName (size))))
            GTEST_SKIP() << "the replay is for the other show";
        settings.seed = (std::uint32_t) lines[0].fromLastOccurrenceOf ("seed ", false, false).getLargeIntValue();
        lines.remove (0);
        settings.replay = lines;
    }
    else if (settings.events <= 0)
    {
        GTEST_SKIP() << "set QUILLMERE_SOAK_EVENTS to run the soak";
    }
    else if (const auto only = environment ("QUILLMERE_SOAK_SHOW"); only.isNotEmpty() && only != sizeName (size))
    {
        GTEST_SKIP() << "QUILLMERE_SOAK_SHOW names the other show";
    }
    else
    {
        const auto seed = environment ("QUILLMERE_SOAK_SEED");
        settings.seed = seed.isNotEmpty() ? (std::uint32_t) seed.getLargeIntValue()
                                          : (std::uint32_t) juce::Time::currentTimeMillis();
    }

    OneProgramAtATime oneProgramAtATime;
    ASSERT_EQ (oneProgramAtATime.failure(), "");
    Soak (size, settings).run();
}
} // namespace

TEST (ApplicationProcessSoak, RandomInputOnASmallShow) { soak (GeneratedShow::Size::small); }

TEST (ApplicationProcessSoak, RandomInputOnALargeShow) { soak (GeneratedShow::Size::large); }

// The start again after a soak must notice a document that the program does not take
// back: here one of a version too old, which it sets aside for a new document.
TEST (ApplicationProcessSoak, StartingAgainNoticesADocumentThatDidNotLoad)
{
    OneProgramAtATime oneProgramAtATime;
    ASSERT_EQ (oneProgramAtATime.failure(), "");
    XDisplay x;
    GeneratedShow (GeneratedShow::Size::small, 7).write (testHome());
    const auto app = testHome().getChildFile ("Documents/Quillmere");
    writeFixture (app.getChildFile ("preferences/preferences.xml"),
                  "<preferences><lastusedfile fullpathname=\"" + app.getChildFile ("NewQuillmereDocument.xml").getFullPathName()
                      + "\"/></preferences>");
    const juce::TemporaryFile log;
    EXPECT_EQ (startAgain (x, log.getFile()).joinIntoString ("\n"), "");

    auto document = readXml (lastDocument());
    ASSERT_NE (document, nullptr);
    document->setAttribute ("version", "1.0.0");
    ASSERT_TRUE (document->writeTo (lastDocument()));
    const auto problems = startAgain (x, log.getFile()).joinIntoString ("\n");
    EXPECT_TRUE (problems.contains ("left the document")) << problems;
}

// The program runs with the sanitizers' options as the suite sets them: its leak check
// at exit stays on (the sanitizer build keeps the GL driver loaded for it).
TEST (ApplicationProcessSoak, TheProgramKeepsItsLeakCheck)
{
    const auto before = environment ("ASAN_OPTIONS");
    ::setenv ("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1", 1);
    const juce::TemporaryFile log;
    RunningApp shell ("/bin/sh", { "-c", "echo \"$ASAN_OPTIONS\"" }, log.getFile());
    EXPECT_EQ (shell.waitForExit(), 0);
    if (before.isEmpty())
        ::unsetenv ("ASAN_OPTIONS");
    else
        ::setenv ("ASAN_OPTIONS", before.toRawUTF8(), 1);
    EXPECT_EQ (log.getFile().loadFileAsString().trim(), "detect_leaks=1:abort_on_error=1");
}
