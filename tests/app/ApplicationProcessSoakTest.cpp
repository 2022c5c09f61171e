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
#include <dlfcn.h>
#include <iostream>
#include <sanitizer/lsan_interface.h>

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
        // The targets follow the window's final size: it is made, then sized to the display.
        auto window = user.mainWindow();
        ASSERT_TRUE (waitUntilSettled (x, app->pid, window)) << failure ("the main window never settled");
        SoakActions actions (seed, SoakTargets (x.geometry (window), show));

        int dialogOpenFor = 0;
        const int count = replay.isEmpty() ? events : replay.size();
        for (int event = 0; event < count; ++event)
        {
            juce::StringArray lines;
            if (! replay.isEmpty())
                lines.add (replay[event]);
            else if (auto open = user.dialog(); open.first != 0)
            {
                // Where the open windows leave nothing of the main window to click, the user deals with them.
                const auto past = actions.attendTo (dialogOpenFor++) ? juce::String() : actions.clickPast (user.areasOver (user.mainWindow()));
                lines.addLines (past.isNotEmpty() ? past
                                                  : actions.forDialog (open.second, x.geometry (open.first), user.covered (open.first)));
            }
            else
                lines.addLines (actions.next (user.areasOver (user.mainWindow())));
            if (user.dialog().first == 0)
                dialogOpenFor = 0;

            if (shotEvery > 0 && event % shotEvery == 0)
                screenshot (user, event);

            for (auto& line : lines)
            {
                if (line.startsWith ("#"))
                    continue;
                record (line);
                const auto delivery = user.perform (line);
                tally.count (line, delivery, user.lastLineWasForAMenu());
                juce::Thread::sleep (40);
                ASSERT_TRUE (app->isRunning()) << failure ("the program ended at event " + juce::String (event + 1));
            }
        }

        std::cout << "soak: actions delivered of those sent, by kind: " << tally.summary() << std::endl;
        // A run's shares tell over its hundreds of lines, not over a replay's few: a replay
        // is rather played again when its lines did not all arrive.
        if (replay.isEmpty())
            EXPECT_EQ (tally.failure(), "") << failure (tally.failure());
        else if (! tally.allDelivered())
            std::cout << "soak: not every action of the replay was delivered, so it may not have shown its fault" << std::endl;

        // The quit writes what the autosave has not yet.
        closeDialogs (user);
        EXPECT_EQ (user.faults(), "") << failure (user.faults());
        ASSERT_TRUE (app->isRunning()) << failure ("the program ended after the last event");
        app->terminate();
        EXPECT_EQ (app->waitForExit (30000), 0) << failure ("SIGTERM did not end the program cleanly");
        ASSERT_EQ (sanitizerReport (logFile), "") << failure ("a sanitizer report");

        for (auto& problem : startAgain (x, restartLogFile))
            ADD_FAILURE() << failure (problem);
    }

private:
    // With QUILLMERE_SOAK_SHOTS=N, the main window is kept as a picture every N events.
public:
    /** What became of the lines played. */
    const SoakTally& lines() const { return tally; }

private:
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
    SoakTally tally;
    int shotEvery = environment ("QUILLMERE_SOAK_SHOTS").getIntValue();
    XDisplay x;
    std::unique_ptr<RunningApp> app;
};

/** The show, seed and actions of a run's actions file: its first line names the show
    and the seed the show was made from. */
std::pair<GeneratedShow::Size, SoakSettings> replayOf (const juce::File& actions)
{
    auto lines = juce::StringArray::fromLines (actions.loadFileAsString().trim());
    SoakSettings settings;
    settings.seed = (std::uint32_t) lines[0].fromLastOccurrenceOf ("seed ", false, false).getLargeIntValue();
    const auto size = lines[0].startsWith ("# small") ? GeneratedShow::Size::small : GeneratedShow::Size::large;
    lines.remove (0);
    settings.replay = lines;
    return { size, settings };
}

void soak (GeneratedShow::Size size)
{
    SoakSettings settings;
    settings.events = environment ("QUILLMERE_SOAK_EVENTS").getIntValue();
    const auto replayPath = environment ("QUILLMERE_SOAK_REPLAY");
    if (replayPath.isNotEmpty())
    {
        auto replay = replayOf (juce::File (replayPath));
        if (replay.first != size)
            GTEST_SKIP() << "the replay is for the other show";
        settings = replay.second;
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

// The shortest actions of each fault a soak found, played back: the program must pass
// every check of the soak on them.
TEST (ApplicationProcessSoak, TheFaultsSoaksFoundStayMended)
{
    OneProgramAtATime oneProgramAtATime;
    ASSERT_EQ (oneProgramAtATime.failure(), "");
    const auto failures = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    for (const auto& entry : juce::RangedDirectoryIterator (dataFile ("soak"), false, "*.actions"))
    {
        SCOPED_TRACE (entry.getFile().getFileName());
        auto [size, settings] = replayOf (entry.getFile());
        const auto verdict = replayVerdict (3, [&, size = size, settings = settings]
        {
            const auto before = failures();
            Soak soak (size, settings);
            soak.run();
            return ReplayPlay { failures() != before, soak.lines() };
        });
        EXPECT_EQ (verdict, juce::String());
    }
}

// The start again after a soak must notice a program that does not take the document
// back as it was: one that shows a dialog (here, about plugins it can't install), or
// one that sets the document aside (here, one of a version too old).
TEST (ApplicationProcessSoak, StartingAgainNoticesWhatWentWrong)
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
    startAgain (x, log.getFile()); // writes the generated document in the program's own form
    EXPECT_EQ (startAgain (x, log.getFile()).joinIntoString ("\n"), "");

    // A file where the plugins' folder belongs: the program says it can't unpack them.
    const auto plugins = testHome().getChildFile ("Documents/Resolume Arena/Extra Effects/Quillmere");
    ASSERT_TRUE (plugins.deleteRecursively());
    writeFixture (plugins, "");
    auto problems = startAgain (x, log.getFile()).joinIntoString ("\n");
    EXPECT_TRUE (problems.contains ("a dialog")) << problems;
    ASSERT_TRUE (plugins.deleteFile());

    auto document = readXml (lastDocument());
    ASSERT_NE (document, nullptr);
    document->setAttribute ("version", "1.0.0");
    ASSERT_TRUE (document->writeTo (lastDocument()));
    problems = startAgain (x, log.getFile()).joinIntoString ("\n");
    EXPECT_TRUE (problems.contains ("left the document")) << problems;
}

// Any part of the document that changed across the start again shows, apart from what
// a start changes and the slice renamed meanwhile.
TEST (StartAgainCheck, SeesEveryChangeButWhatAStartMakes)
{
    const auto before = juce::parseXML (R"(<Quillmere version="1.3.0">
  <looks>
    <Look name="Look 1" uid="20" x="1920" y="1080">
      <focals>
        <slice name="Focal 21" uid="21">
          <shape path="m 0 0 l 100 0 100 50 0 50 z"><transform t="1,0,46000,0,1,46000" r="0.0"/></shape>
          <focal distribution="1" flip="0" extend="1" cover="0"><excluded><slice uid="11"/></excluded></focal>
        </slice>
      </focals>
    </Look>
    <Look name="Look 2" uid="30" x="1920" y="1080"><focals/></Look>
    <Look name="Look 3" uid="40" x="1920" y="1080"><focals/></Look>
  </looks>
  <state><folded><item id="20"/><item id="40"/></folded><hidden><item id="21"/></hidden><locked/><selected><item id="21"/></selected></state>
  <arenaScreens>
    <screen name="Screen 1" uid="1">
      <slice name="S1" uid="11" flip="0">
        <inputPath path="m 10 20 l 90 20 90 80 10 80 z"><transform t="1,0,10,0,1,20" r="0.0"/></inputPath>
      </slice>
      <slice name="S2" uid="12" flip="0">
        <inputPath path="m 0 0 l 10 0 10 10 0 10 z"><transform t="1,0,0,0,1,0" r="0.0"/></inputPath>
      </slice>
    </screen>
  </arenaScreens>
</Quillmere>)");
    ASSERT_NE (before, nullptr);
    const SliceRename rename { "11", "S1", "Started again 1" };

    const auto focal = [] (juce::XmlElement& d)
    {
        return d.getChildByName ("looks")->getChildByName ("Look")->getChildByName ("focals")->getChildByName ("slice");
    };
    const auto slice = [] (juce::XmlElement& d, const char* uid)
    {
        return d.getChildByName ("arenaScreens")->getChildByName ("screen")->getChildByAttribute ("uid", uid);
    };
    const auto state = [] (juce::XmlElement& d, const char* list) { return d.getChildByName ("state")->getChildByName (list); };

    // Each case changes the document as the program writes it after a start: the rename
    // taken, the first look unfolded and the others folded, nothing selected.
    struct Case { const char* what; std::function<void (juce::XmlElement&)> edit; const char* seen; };
    const Case cases[] = {
        { "nothing else", [] (auto&) {}, "" },
        { "the rename not taken", [&] (auto& d) { slice (d, "11")->setAttribute ("name", "S1"); }, "S1" },
        { "another slice renamed", [&] (auto& d) { slice (d, "12")->setAttribute ("name", "S3"); }, "S3" },
        { "a focal's shape", [&] (auto& d) { focal (d)->getChildByName ("shape")->setAttribute ("path", "m 0 0 l 1 0 1 1 z"); }, "path" },
        { "a focal's placement",
          [&] (auto& d) { focal (d)->getChildByName ("shape")->getChildByName ("transform")->setAttribute ("t", "1,0,0,0,1,0"); },
          "transform" },
        { "an exclusion", [&] (auto& d) { focal (d)->getChildByName ("focal")->getChildByName ("excluded")->deleteAllChildElements(); },
          "excluded" },
        { "a slice's transform",
          [&] (auto& d) { slice (d, "12")->getChildByName ("inputPath")->getChildByName ("transform")->setAttribute ("t", "2,0,0,0,2,0"); },
          "inputPath" },
        { "a focal shown", [&] (auto& d) { state (d, "hidden")->deleteAllChildElements(); }, "hidden" },
        { "another look unfolded", [&] (auto& d) { state (d, "folded")->getChildElement (1)->setAttribute ("id", "21"); }, "folded" },
    };
    for (auto& c : cases)
    {
        juce::XmlElement after (*before);
        slice (after, "11")->setAttribute ("name", rename.to);
        state (after, "folded")->getChildElement (0)->setAttribute ("id", "30");
        state (after, "selected")->deleteAllChildElements();
        c.edit (after);
        const auto change = documentChange (*before, after, rename);
        if (*c.seen == 0)
            EXPECT_EQ (change, "") << c.what;
        else
            EXPECT_TRUE (change.contains (c.seen)) << c.what << ": " << change;
    }
}

namespace
{
/** A shell command that prints ASAN_OPTIONS and LSAN_OPTIONS, one a line. */
const char* const printOptions = "printf '%s\\n%s\\n' \"$ASAN_OPTIONS\" \"$LSAN_OPTIONS\"";

juce::StringArray printedOptions (const juce::String& output)
{
    return juce::StringArray::fromLines (output.upToLastOccurrenceOf ("\n", false, false));
}

/** ASAN_OPTIONS and LSAN_OPTIONS as the suite's setup script exports them for the
    sanitizer pass (test.sh and tools/on-test-display.sh both take them from it). */
juce::StringArray suiteSanitizerOptions()
{
    juce::ChildProcess bash;
    const auto setup = dataFile ("../../tools/setup.sh").getFullPathName();
    if (! bash.start ({ "bash", "-c", juce::String ("source \"$0\" && qm_sanitizer_options && ") + printOptions, setup },
                      juce::ChildProcess::wantStdOut))
        return {};
    return printedOptions (bash.readAllProcessOutput());
}

/** The value of a variable in the running process's environment, empty without it. */
juce::String environmentOf (pid_t pid, const std::string& name)
{
    juce::MemoryBlock data;
    juce::File ("/proc/" + juce::String (pid) + "/environ").loadFileAsData (data);
    const std::string entries (static_cast<const char*> (data.getData()), data.getSize());
    for (size_t start = 0, end = 0; start < entries.size(); start = end + 1)
    {
        end = std::min (entries.find ('\0', start), entries.size());
        if (entries.compare (start, name.size() + 1, name + "=") == 0)
            return juce::String (entries.substr (start + name.size() + 1, end - start - name.size() - 1));
    }
    return {};
}
}

// The program's leak check at exit works with the sanitizers' options the suite gives it:
// this test process was started with them, and the program started as the tests start it
// gets them and reports a block lost in it (by a library preloaded into it) when SIGTERM
// ends it, as the soak ends it. A program that turns its own leak check off fails this.
TEST (ApplicationProcessSoak, TheProgramKeepsItsLeakCheck)
{
   #if ! defined (__SANITIZE_ADDRESS__) || ! defined (QUILLMERE_LOSES_A_BLOCK_PATH)
    GTEST_SKIP() << "only the sanitizer build checks for leaks";
   #else
    const auto suite = suiteSanitizerOptions();
    ASSERT_EQ (suite.size(), 2) << "tools/setup.sh gave no sanitizer options";
    EXPECT_EQ (environment ("ASAN_OPTIONS") + "\n" + environment ("LSAN_OPTIONS"), suite.joinIntoString ("\n"))
        << "the test process was not started with the suite's sanitizer options";

    OneProgramAtATime oneProgramAtATime;
    ASSERT_EQ (oneProgramAtATime.failure(), "");
    XDisplay x;
    GeneratedShow (GeneratedShow::Size::small, 7).write (testHome());
    // The sanitizers' runtime comes first among the libraries of a sanitized program.
    Dl_info runtime {};
    ASSERT_NE (dladdr (reinterpret_cast<void*> (&__lsan_do_leak_check), &runtime), 0);
    ::setenv ("LD_PRELOAD", (juce::String (runtime.dli_fname) + " " + QUILLMERE_LOSES_A_BLOCK_PATH).toRawUTF8(), 1);
    const juce::TemporaryFile log;
    RunningApp app (QUILLMERE_APP_PATH, {}, log.getFile());
    ::unsetenv ("LD_PRELOAD");

    ASSERT_TRUE (waitFor ([&] { return sizedMainWindow (x, app.pid) != 0 || ! app.isRunning(); }, 60000));
    ASSERT_TRUE (app.isRunning()) << "the program ended as it started:\n" << log.getFile().loadFileAsString();
    EXPECT_EQ (environmentOf (app.pid, "ASAN_OPTIONS") + "\n" + environmentOf (app.pid, "LSAN_OPTIONS"), suite.joinIntoString ("\n"))
        << "the options were not passed on unchanged";
    app.terminate();
    EXPECT_NE (app.waitForExit (30000), 0);
    const auto output = log.getFile().loadFileAsString();
    EXPECT_TRUE (output.contains ("ERROR: LeakSanitizer: detected memory leaks") && output.contains ("loseABlockForTheLeakCheck"))
        << "no leak report naming the lost block:\n" << output;
   #endif
}

// What a system library hands the program and the program loses is reported: no
// suppression names the whole library (which would hide it).
TEST (ApplicationProcessSoak, TheLeakCheckSeesBlocksSystemLibrariesHandOver)
{
   #if ! defined (__SANITIZE_ADDRESS__) || ! defined (QUILLMERE_LEAK_CANARY_PATH)
    GTEST_SKIP() << "only the sanitizer build checks for leaks";
   #else
    const auto suite = suiteSanitizerOptions();
    ASSERT_EQ (suite.size(), 2) << "tools/setup.sh gave no sanitizer options";
    const struct
    {
        const char* lost;
        const char* seen;
    } cases[] = {
        { "x11", "XStringListToTextProperty" },
        { "glib", "libglib-2.0.so" },
    };
    for (auto& c : cases)
    {
        const juce::TemporaryFile log;
        RunningApp canary (QUILLMERE_LEAK_CANARY_PATH, { c.lost }, log.getFile());
        EXPECT_NE (canary.waitForExit(), 0) << c.lost;
        const auto output = log.getFile().loadFileAsString();
        const auto given = juce::StringArray::fromLines (output);
        EXPECT_EQ (given[0] + "\n" + given[1], suite.joinIntoString ("\n")) << c.lost << ": the options were not passed on unchanged";
        EXPECT_TRUE (output.contains ("ERROR: LeakSanitizer: detected memory leaks") && output.contains (c.seen))
            << c.lost << ": no leak report naming " << c.seen << ":\n" << output;
    }
   #endif
}

// Each case of the leak check stands for the suppression line that would hide its block:
// with that line back in the suite's suppressions, the block goes unreported. A case still
// reported then shows nothing about the line it is for.
TEST (ApplicationProcessSoak, EachLeakCaseHangsOnTheLineItGuards)
{
   #if ! defined (__SANITIZE_ADDRESS__) || ! defined (QUILLMERE_LEAK_CANARY_PATH)
    GTEST_SKIP() << "only the sanitizer build checks for leaks";
   #else
    const auto options = environment ("LSAN_OPTIONS");
    const auto suppressions = options.fromFirstOccurrenceOf ("suppressions=", false, false).upToFirstOccurrenceOf (":", false, false);
    ASSERT_TRUE (juce::File (suppressions).existsAsFile()) << options;
    const struct
    {
        const char* lost;
        const char* lines;
    } cases[] = {
        { "x11", "leak:libX11.so" },
        { "glib", "leak:libglib-2.0.so" },
    };
    for (auto& c : cases)
    {
        const juce::TemporaryFile withTheLine (".supp");
        ASSERT_TRUE (withTheLine.getFile().replaceWithText (juce::File (suppressions).loadFileAsString() + c.lines + "\n"));
        ::setenv ("LSAN_OPTIONS", options.replace (suppressions, withTheLine.getFile().getFullPathName()).toRawUTF8(), 1);
        const juce::TemporaryFile log;
        RunningApp canary (QUILLMERE_LEAK_CANARY_PATH, { c.lost }, log.getFile());
        const auto status = canary.waitForExit();
        ::setenv ("LSAN_OPTIONS", options.toRawUTF8(), 1);
        EXPECT_EQ (status, 0) << c.lost << ": still reported with " << c.lines << " back:\n" << log.getFile().loadFileAsString();
    }
   #endif
}
