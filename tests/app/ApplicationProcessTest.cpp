// Starts the built program as a user would, under the test's own HOME, and
// checks what it leaves on disk and how it ends.
#include "TestHelpers.h"
#include "platform/TestPattern.h"
#include "platform/TextureShareDirectory.h"
#include "look/DialogComponent.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

// After the test framework: X11's macros clash with its names.
#include "ProgramDriver.h"

using namespace testing_support;
using namespace program_driver;

using ApplicationProcess = ProgramTest;

namespace
{
juce::File documents() { return testHome().getChildFile ("Documents"); }
juce::File resolume() { return documents().getChildFile ("Resolume Arena"); }
juce::File appFolder() { return documents().getChildFile ("Quillmere"); }
juce::File setupFile() { return resolume().getChildFile ("Preferences/AdvancedOutput.xml"); }

void installResolume()
{
    ASSERT_TRUE (dataFile ("resolume/main").copyDirectoryTo (resolume()));
    ASSERT_TRUE (resolume().getChildFile ("Extra Effects").createDirectory().wasOk());
}

// The preview window once it has its size, else 0: it may be made again, and is
// mapped before it takes its size, so it is looked up afresh each time.
Window sizedPreview (XDisplay& x, pid_t pid)
{
    const auto preview = x.findWindow (pid, "Preview");
    return preview != 0 && x.geometry (preview).getWidth() > 30 ? preview : 0;
}

bool documentNames (const juce::String& text)
{
    return appFolder().getChildFile ("NewQuillmereDocument.xml").loadFileAsString().contains (text);
}

// Renames a screen in the output setup and waits until the running program's watcher
// has read it: the change is merged, and the autosave is still a second away.
void renameAScreenInTheSetup()
{
    auto text = setupFile().loadFileAsString().replace ("value=\"Left\"", "value=\"Renamed Left\"");
    ASSERT_TRUE (setupFile().replaceWithText (text));
    FileReads reads (setupFile());
    setupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));
    ASSERT_TRUE (reads.waitForARead (10000)) << "the program never read the changed output setup";
}
}

TEST_F (ApplicationProcess, FirstStartWritesItsFilesAndQuitsCleanlyOnTerminate)
{
    installResolume();

    RunningApp app;
    ASSERT_GT (app.pid, 0);

    const auto document = appFolder().getChildFile ("NewQuillmereDocument.xml");
    const auto verts = appFolder().getChildFile ("preferences/verts.dat");
    ASSERT_TRUE (waitFor ([&] { return verts.existsAsFile() && documentNames ("arenaScreens"); }, 20000))
        << "no autosave";

    auto root = readXml (document);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Quillmere");
    EXPECT_EQ (root->getStringAttribute ("version"), "1.3.0");
    EXPECT_NE (root->getChildByName ("looks"), nullptr);
    EXPECT_EQ (root->getChildByName ("data"), nullptr);

    auto preferences = readXml (appFolder().getChildFile ("preferences/preferences.xml"));
    ASSERT_NE (preferences, nullptr);
    auto* lastUsed = preferences->getChildByName ("lastusedfile");
    ASSERT_NE (lastUsed, nullptr);
    EXPECT_EQ (lastUsed->getStringAttribute ("fullpathname"), document.getFullPathName());
    EXPECT_NE (preferences->getChildByName ("app"), nullptr);
    ASSERT_NE (preferences->getChildByName ("plugins"), nullptr);
    EXPECT_EQ (preferences->getChildByName ("plugins")->getStringAttribute ("version"), "1.3.0");

    const auto installed = resolume().getChildFile ("Extra Effects/Quillmere");
    EXPECT_TRUE (installed.getChildFile ("FFGLQuillmere.bundle/Contents").isDirectory());
    EXPECT_TRUE (installed.getChildFile ("FFGLQuillmereTestCard.bundle/Contents").isDirectory());

    juce::FileInputStream in (verts);
    ASSERT_TRUE (in.openedOk());
    EXPECT_TRUE (juce::ValueTree::readFromStream (in).hasType ("data"));

    // A change less than a second old (the output setup rewritten on disk and merged)
    // must still reach the document when the system asks the program to quit.
    ASSERT_FALSE (documentNames ("Renamed Left"));
    renameAScreenInTheSetup();
    ASSERT_FALSE (documentNames ("Renamed Left")) << "the autosave came first: the quit's write is not seen";

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0);
    EXPECT_TRUE (documentNames ("Renamed Left"));
}

namespace
{
// The last used document, in a folder of its own.
juce::File documentInItsOwnFolder()
{
    const auto document = writeFixture (testHome().getChildFile ("Show/Show.xml"),
                                        "<?xml version=\"1.0\"?>\n<Quillmere version=\"1.3.0\"/>\n");
    writeFixture (appFolder().getChildFile ("preferences/preferences.xml"),
                  "<preferences><lastusedfile fullpathname=\"" + document.getFullPathName() + "\"/></preferences>");
    return document;
}

// Once the running program has written the document: its folder goes away (kept elsewhere,
// with the last good file) and the output setup renames a screen, an edit the autosave then
// fails to write. Returns the moved folder.
juce::File loseTheFolderThenEdit (const juce::File& document)
{
    EXPECT_TRUE (waitFor ([&] { return document.loadFileAsString().contains ("arenaScreens"); }, 20000)) << "no autosave";
    const auto moved = testHome().getChildFile ("Show moved");
    EXPECT_TRUE (document.getParentDirectory().moveFileTo (moved));

    // Unwritten changes, whether or not the autosave has tried them yet.
    renameAScreenInTheSetup();
    return moved;
}

// A signal has nobody to ask: the program ends with 1, says why and touches no file.
void expectSignalLeavesTheLastGoodFile (RunningApp& app, const juce::File& document, const juce::File& moved,
                                        const juce::File& errors, int signal)
{
    const auto lastGood = moved.getChildFile (document.getFileName()).loadFileAsString();

    app.signal (signal);
    EXPECT_EQ (app.waitForExit(), 1);
    const auto said = errors.loadFileAsString();
    EXPECT_TRUE (said.contains (document.getFullPathName()) && said.contains ("could not be written")) << said;
    EXPECT_TRUE (said.contains ("That file can't be reached, so whatever it last held is left as it was.")) << said;
    EXPECT_EQ (moved.getChildFile (document.getFileName()).loadFileAsString(), lastGood);
    EXPECT_FALSE (document.exists());

    auto preferences = readXml (appFolder().getChildFile ("preferences/preferences.xml"));
    auto* lastUsed = preferences != nullptr ? preferences->getChildByName ("lastusedfile") : nullptr;
    ASSERT_NE (lastUsed, nullptr);
    EXPECT_EQ (lastUsed->getStringAttribute ("fullpathname"), document.getFullPathName());
}
}

TEST_F (ApplicationProcess, ChangesThatCannotBeWrittenHoldAQuitAndASignalLeavesTheLastGoodFile)
{
    installResolume();
    const auto document = documentInItsOwnFolder();
    const auto errors = testHome().getChildFile ("stderr.txt");

    RunningApp app (nullptr, errors);
    const auto moved = loseTheFolderThenEdit (document);

    // Closing the window asks first: the program stays, with a dialog. (The window is
    // made again once it has its title bar: looked up once it has settled.)
    Window mainWindow = 0;
    ASSERT_TRUE (waitFor ([&] { return (mainWindow = sizedMainWindow (x, app.pid)) != 0; }, 20000)) << "no main window";
    ASSERT_TRUE (waitUntilSettled (x, app.pid, mainWindow));
    const auto windowsBefore = x.countWindows (app.pid);
    x.requestClose (mainWindow);
    EXPECT_TRUE (waitFor ([&] { return x.countWindows (app.pid) > windowsBefore; }, 5000)) << "no dialog";
    EXPECT_TRUE (app.isRunning());

    expectSignalLeavesTheLastGoodFile (app, document, moved, errors, SIGINT);
}

TEST_F (ApplicationProcess, PreviewClosedOverChangesThatCannotBeWrittenComesBackOnCancel)
{
    installResolume();
    const auto document = documentInItsOwnFolder();
    const auto errors = testHome().getChildFile ("stderr.txt");

    RunningApp app ("-preview", errors);
    Window preview = 0;
    auto findSizedPreview = [&] { return (preview = sizedPreview (x, app.pid)) != 0; };
    ASSERT_TRUE (waitFor (findSizedPreview, 20000));
    const auto moved = loseTheFolderThenEdit (document);

    // The close button in the top-right corner: the window goes, a dialog asks.
    ASSERT_TRUE (findSizedPreview());
    x.click (preview, x.geometry (preview).getWidth() - 15, 15);
    Window dialog = 0;
    ASSERT_TRUE (waitFor ([&] { dialog = x.findWindow (app.pid, "");
                                return dialog != 0 && x.geometry (dialog).getWidth() == 800; }, 5000)) << "no dialog";
    EXPECT_EQ (x.findWindow (app.pid, "Preview"), 0u);

    // "Cancel" is the rightmost button of the row at the bottom: the user stays with the preview.
    x.click (dialog, 740, 405);
    EXPECT_TRUE (waitFor (findSizedPreview, 10000)) << "the preview did not come back";
    EXPECT_TRUE (app.isRunning());

    expectSignalLeavesTheLastGoodFile (app, document, moved, errors, SIGHUP);
}

namespace
{
// A click of the real pointer, as a user makes it.
void clickWithThePointer (Window window, juce::Point<int> p)
{
    ASSERT_TRUE (xdotool ({ "mousemove", "--window", juce::String ((juce::int64) window), juce::String (p.x),
                            juce::String (p.y), "click", "1" })) << "xdotool is missing or hangs";
}

// Waits until the document has stayed the same for longer than the autosave waits.
bool waitUntilWritten (const juce::File& document)
{
    juce::String last;
    return waitFor ([&]
    {
        const auto now = document.loadFileAsString();
        const bool same = now == last;
        last = now;
        juce::Thread::sleep (1500);
        return same;
    }, 20000);
}

// The bounds of a button of the save-error dialog, in the dialog, laid out as the program lays it out.
juce::Rectangle<int> saveErrorButton (const juce::String& text)
{
    DialogComponent dialog ("Oh no! Save error...", "-", { "Cancel", "Discard", "Save As..." });
    for (auto* b : dialog.buttons)
        if (b->getButtonText() == text)
            return b->getBounds();
    return {};
}
}

TEST_F (ApplicationProcess, EveryQuitSignalWritesTheLastEditOrSaysWhatTheFileKeeps)
{
    installResolume();

    struct Case { int signal; const char* name; bool readOnly; };
    const Case cases[] = {
        { SIGTERM, "SIGTERM", false },
        { SIGINT, "SIGINT (Ctrl+C)", false },
        { SIGHUP, "SIGHUP (the terminal closed)", false },
        { SIGINT, "SIGINT over a read-only document", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto document = documentInItsOwnFolder();
        const auto errors = testHome().getChildFile ("stderr.txt");
        RunningApp app (nullptr, errors);
        Window window = 0;
        ASSERT_TRUE (waitFor ([&] { return (window = sizedMainWindow (x, app.pid)) != 0; }, 20000)) << "no main window";
        ASSERT_TRUE (waitFor ([&] { return document.loadFileAsString().contains ("arenaScreens"); }, 20000)) << "no autosave";
        ASSERT_TRUE (waitUntilWritten (document)) << "the start-up's saves never ended";

        if (c.readOnly)
            ASSERT_EQ (::chmod (document.getFullPathName().toRawUTF8(), 0444), 0);

        ASSERT_FALSE (document.loadFileAsString().contains ("Look 2"));

        // A new look from the looks list; once the tool bar shows the unsaved marker, the
        // signal, well within the autosave's second. On a busy machine the autosave can
        // come first, which would hide a signal that writes nothing: then another look.
        ASSERT_TRUE (waitUntilSettled (x, app.pid, window));
        const Layout layout (x.geometry (window), 1920.0f);
        auto toolBar = [&] { return x.capture (window).getClippedImage ({ 0, 0, layout.width, layout.toolBar() }); };
        const auto savedToolBar = toolBar();
        const auto closedPanel = x.capture (window);
        clickWithThePointer (window, layout.looksTab());
        // The panel's add bar stands where the stage showed: a hover on the tab is no panel.
        const auto addBar = layout.addLookButton (1);
        const auto panelShows = [&] { return x.capture (window).getPixelAt (addBar.x, addBar.y) != closedPanel.getPixelAt (addBar.x, addBar.y); };
        ASSERT_TRUE (waitFor (panelShows, 10000)) << "no looks panel";

        juce::String lastSaved, edit;
        for (int looks = 1; looks <= 5 && edit.isEmpty(); ++looks)
        {
            ASSERT_TRUE (waitFor ([&] { return imagesMatch (toolBar(), savedToolBar); }, 5000)) << "never saved";
            lastSaved = document.loadFileAsString();
            clickWithThePointer (window, layout.addLookButton (looks));
            // A starved message thread can write the edit before it paints the marker.
            const auto name = "Look " + juce::String (looks + 1);
            const auto saved = [&] { return document.loadFileAsString().contains (name); };
            ASSERT_TRUE (waitFor ([&] { return ! imagesMatch (toolBar(), savedToolBar) || saved(); }, 5000)) << "no edit to " << name;
            if (! saved())
                edit = name;
        }
        ASSERT_TRUE (edit.isNotEmpty()) << "the autosave came first every time: the signal's write is not seen";
        app.signal (c.signal);

        const auto said = [&errors] { return errors.loadFileAsString(); };

        if (c.readOnly)
        {
            EXPECT_EQ (app.waitForExit(), 1);
            EXPECT_EQ (document.loadFileAsString(), lastSaved);
            EXPECT_TRUE (said().contains ("(the file is read-only)")) << said();
            EXPECT_TRUE (said().contains ("That file keeps its last saved content.")) << said();
            ::chmod (document.getFullPathName().toRawUTF8(), 0644);
        }
        else
        {
            EXPECT_EQ (app.waitForExit(), 0);
            EXPECT_TRUE (document.loadFileAsString().contains (edit)) << "the edit was lost";
        }
    }
}

TEST_F (ApplicationProcess, ClosingTheWindowWhileNewAsksAboutUnwrittenChangesEndsInTheQuit)
{
    installResolume();
    const auto document = documentInItsOwnFolder();

    RunningApp app;
    Window window = 0;
    ASSERT_TRUE (waitFor ([&] { return (window = sizedMainWindow (x, app.pid)) != 0; }, 20000)) << "no main window";
    loseTheFolderThenEdit (document);
    ASSERT_TRUE (waitUntilSettled (x, app.pid, window));

    // New asks first, since the edit can't be written.
    const Layout layout (x.geometry (window), 1920.0f);
    clickWithThePointer (window, layout.fileTab());
    clickWithThePointer (window, layout.fileMenuButton (0));
    Window dialog = 0;
    ASSERT_TRUE (waitFor ([&] { dialog = x.findWindow (app.pid, "");
                                return dialog != 0 && x.geometry (dialog).getWidth() == 800; }, 5000)) << "no dialog";

    // The user closes the window meanwhile, then lets the changes go.
    x.requestClose (window);
    juce::Thread::sleep (500);
    EXPECT_TRUE (app.isRunning()) << "quit before the question was answered";
    const auto discard = saveErrorButton ("Discard");
    ASSERT_FALSE (discard.isEmpty());
    clickWithThePointer (dialog, discard.getCentre());

    EXPECT_EQ (app.waitForExit(), 0) << "the quit asked for was lost";
}

TEST_F (ApplicationProcess, PreviewModeShowsOnlyThePreviewAndEndsWhenItCloses)
{
    installResolume();

    RunningApp app ("-preview");
    Window preview = 0;
    auto findSizedPreview = [&] { return (preview = sizedPreview (x, app.pid)) != 0; };
    ASSERT_TRUE (waitFor (findSizedPreview, 20000));
    EXPECT_EQ (x.findWindow (app.pid, "Quillmere"), 0u);
    ASSERT_TRUE (waitFor ([&] { return documentNames ("arenaScreens"); }, 20000)) << "no autosave";

    // A merge less than a second old when the window closes still reaches the document.
    renameAScreenInTheSetup();
    ASSERT_FALSE (documentNames ("Renamed Left")) << "the autosave came first: the quit's write is not seen";

    int exitCode = -1;
    for (int attempt = 0; attempt < 3 && exitCode == -1 && findSizedPreview(); ++attempt)
    {
        const auto area = x.geometry (preview);
        x.click (preview, area.getWidth() - 15, 15); // the close button in the top-right corner
        exitCode = app.waitForExit (4000);
    }
    EXPECT_EQ (exitCode, 0);
    EXPECT_TRUE (documentNames ("Renamed Left"));
}

TEST_F (ApplicationProcess, OtherCaseOfPreviewOpensTheMainWindow)
{
    RunningApp app ("-Preview");
    EXPECT_TRUE (waitFor ([&] { return x.findWindow (app.pid, "Quillmere") != 0; }, 20000));
    EXPECT_EQ (x.findWindow (app.pid, "Preview"), 0u);

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0);
}

// A Quillmere the user has open holds the one-instance lock under the program's own
// name; the programs the tests start go by a name of their own and still run.
TEST_F (ApplicationProcess, AQuillmereTheUserHasOpenStopsNoProgramOfTheTests)
{
    juce::InterProcessLock usersQuillmere ("juceAppLock_Quillmere");
    usersQuillmere.enter (0); // else the user's own holds it already

    RunningApp app;
    EXPECT_TRUE (waitFor ([&] { return x.findWindow (app.pid, "Quillmere") != 0 || ! app.isRunning(); }, 20000));
    ASSERT_TRUE (app.isRunning()) << "the program took the user's Quillmere for another instance of itself";

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0);
}

TEST (ProgramTestLock, ATurnThatDoesNotComeFailsWithTheReason)
{
    const juce::TemporaryFile lock;
    const auto path = lock.getFile().getFullPathName();
    OneProgramAtATime first (path.toRawUTF8(), 0);
    ASSERT_EQ (first.failure(), "");

    OneProgramAtATime second (path.toRawUTF8(), 300);
    EXPECT_NE (second.failure().find ("held the program tests' lock"), std::string::npos) << second.failure();
}

// The lock file of the program tests' turns may have been made by another user (in /tmp,
// open to all): reading it is all a turn needs. As root, a child process takes its turn
// as nobody; otherwise a file without write permission stands in for another user's.
TEST (ProgramTestLock, ALockFileOfAnotherUserServesToo)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    ASSERT_EQ (::chmod (folder.getFile().getFullPathName().toRawUTF8(), 01777), 0); // sticky, as /tmp
    const auto path = folder.getFile().getChildFile ("turns.lock").getFullPathName().toStdString();
    {
        OneProgramAtATime first (path.c_str(), 0);
        ASSERT_EQ (first.failure(), "");
    }

    const bool asRoot = ::geteuid() == 0;
    if (! asRoot)
        ASSERT_EQ (::chmod (path.c_str(), 0444), 0);
    EXPECT_EQ (inChildProcess ([&]
    {
        if (asRoot && (::setgid (65534) != 0 || ::setuid (65534) != 0))
            return false;
        return OneProgramAtATime (path.c_str(), 0).failure().empty();
    }), "");
}

// Whatever the umask of the first user, the lock file is readable by every other.
TEST (ProgramTestLock, ALockFileIsMadeReadableByAll)
{
    const juce::TemporaryFile lock;
    const auto path = lock.getFile().getFullPathName().toStdString();
    EXPECT_EQ (inChildProcess ([&]
    {
        ::umask (077);
        OneProgramAtATime turn (path.c_str(), 0);
        struct stat made {};
        return turn.failure().empty() && ::stat (path.c_str(), &made) == 0 && (made.st_mode & 0444) == 0444;
    }), "");
}

// Two suites on one machine, each on its own display, start programs that do not take
// each other for another instance.
TEST (ProgramTestLock, ProgramsOnTwoDisplaysGoByNamesOfTheirOwn)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    juce::StringArray names;
    for (auto* other : { ":4242", ":4243" })
    {
        ::setenv ("DISPLAY", other, 1);
        const juce::TemporaryFile log;
        RunningApp shell ("/bin/sh", { "-c", "echo \"$QUILLMERE_INSTANCE\"" }, log.getFile());
        EXPECT_EQ (shell.waitForExit(), 0);
        names.add (log.getFile().loadFileAsString().trim());
    }
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);
    EXPECT_NE (names[0], names[1]);
}

// ... and take turns only with the tests on their own display.
TEST (ProgramTestLock, TurnsAreTakenPerDisplay)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    // Display numbers of this process's own, so that suites run side by side don't meet
    // here; each lock is taken with its display set, as a test on that display takes it.
    const auto first = ":" + std::to_string (100000 + 2 * (int) ::getpid());
    const auto second = ":" + std::to_string (100001 + 2 * (int) ::getpid());
    const auto pathFor = [] (const std::string& other)
    {
        ::setenv ("DISPLAY", other.c_str(), 1);
        return OneProgramAtATime::defaultPath();
    };
    {
        OneProgramAtATime held (pathFor (first), 0);
        EXPECT_EQ (held.failure(), "");
        EXPECT_EQ (OneProgramAtATime (pathFor (second), 0).failure(), "");
        EXPECT_NE (OneProgramAtATime (pathFor (first), 300).failure(), "");
    }
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& other : { first, second })
    {
        juce::File (pathFor (other)).deleteFile();
        temp.getChildFile ("quillmere-focus-" + testing_support::displayNumber() + ".lock").deleteFile();
    }
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);
}

namespace
{
// The bounds of what the preview draws (everything brighter than its black background).
juce::Rectangle<int> litArea (const juce::Image& image)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.2f)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}
}

TEST_F (ApplicationProcess, PreviewShowsTheFramesOfAnotherProgramAndNoticesItsEnd)
{
    // One slice whose input is the grid cell in column 1, row 1 of the pattern, drawn over the whole output.
    ASSERT_TRUE (dataFile ("resolume/share").copyDirectoryTo (resolume()));

    RunningApp publisher (QUILLMERE_SHARE_TOOL_PATH, { "publish", "--size", "1920x1080" });
    ASSERT_TRUE (waitFor ([] { return ! TextureShareDirectory::shared().servers().empty(); }, 10000));

    RunningApp app ("-preview");
    Window preview = 0;
    ASSERT_TRUE (waitFor ([&] { preview = x.findWindow (app.pid, "Preview");
                                return preview != 0 && x.geometry (preview).getWidth() > 30; }, 20000));

    const auto cell = TestPattern::cellColourAt (720.0f, 405.0f, 1920, 1080);
    juce::Colour centre;
    const bool showsTheCell = waitFor ([&]
    {
        const auto image = x.capture (preview);
        const auto lit = litArea (image);
        centre = lit.isEmpty() ? juce::Colours::black : image.getPixelAt (lit.getCentreX(), lit.getCentreY());
        return closeTo (centre, cell);
    }, 10000);
    EXPECT_TRUE (showsTheCell) << "centre " << centre.toDisplayString (false) << ", cell " << cell.toDisplayString (false);

    publisher.crash();
    EXPECT_TRUE (waitFor ([] { return TextureShareDirectory::shared().servers().empty(); }, 1000));
    EXPECT_TRUE (waitFor ([&]
    {
        const auto image = x.capture (preview);
        const auto lit = litArea (image);
        return lit.isEmpty() || ! closeTo (image.getPixelAt (lit.getCentreX(), lit.getCentreY()), cell);
    }, 5000)) << "the notice replaces the last frame";

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0);
}

// The tests' own display connection comes and goes while the framework makes its first
// window: the framework's error handler must outlive it, or the next ignored X error ends
// the whole test process.
TEST (ProgramDriverDisplay, LeavesAnErrorHandlerSetAfterItInPlace)
{
    static constexpr XErrorHandler later = [] (::Display*, XErrorEvent*) { return 0; };
    const auto original = XSetErrorHandler (nullptr);
    XSetErrorHandler (original);

    {
        XDisplay x;
        XSetErrorHandler (later);
    }

    EXPECT_EQ (XSetErrorHandler (original), later);
}
