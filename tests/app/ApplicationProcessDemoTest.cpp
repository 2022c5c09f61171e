// The demo started as ./run.sh --demo starts it, on the programs of this build: the
// sample's slices stand on the stage, the test pattern fills them in the preview and in
// the preview's published output, and nothing it started outlives it.
#include "TestHelpers.h"
#include "document/OutputSetupReader.h"
#include "platform/TestPattern.h"

#include <gtest/gtest.h>

// After the test framework: X11's macros clash with its names.
#include "ProgramDriver.h"

#include <dirent.h>

using namespace testing_support;
using namespace program_driver;

using ApplicationProcessDemo = ProgramTest;

namespace
{
const juce::File sampleSetup = juce::File (QUILLMERE_DEMO_SCRIPT).getSiblingFile ("AdvancedOutput.xml");
// What the stage fits into the view at the start: the widest focal of the sample show
// runs from x 100 to 1820 of the composition.
constexpr float sampleContentWidth = 1720.0f;
const juce::Colour coveredSliceColour (0xff82529b);

struct SampleSlice
{
    juce::String name;
    juce::Rectangle<float> area; // in the composition, where it also stands on the stage

    // A point inside each of the sample's slices, and inside one cell of the test pattern.
    juce::Point<float> probe() const { return area.getRelativePoint (0.3f, 0.3f); }
};

std::vector<SampleSlice> sampleSlices()
{
    std::vector<SampleSlice> slices;
    for (auto& screen : parseScreens (sampleSetup))
        for (auto& slice : screen.slices)
            slices.push_back ({ slice.name, (slice.mask.isEmpty() ? slice.inputRect : slice.mask).getBounds() });
    return slices;
}

// The preview shows the slices' bounds grown by 80 on every side, stretched over its image.
juce::Point<int> inPreview (const std::vector<SampleSlice>& slices, const juce::Image& image, juce::Point<float> c)
{
    juce::Rectangle<float> shown;
    for (auto& slice : slices)
        shown = shown.isEmpty() ? slice.area : shown.getUnion (slice.area);
    shown = shown.expanded (80.0f);
    return { (int) ((c.x - shown.getX()) / shown.getWidth() * (float) image.getWidth()),
             (int) ((c.y - shown.getY()) / shown.getHeight() * (float) image.getHeight()) };
}

/** Empty when each slice shows the pattern's cell under its centre; else the first that does not. */
juce::String patternMismatch (const std::vector<SampleSlice>& slices, const juce::Image& image)
{
    for (auto& slice : slices)
    {
        const auto probe = slice.probe();
        const auto at = inPreview (slices, image, probe);
        const auto expected = TestPattern::cellColourAt (probe.x, probe.y, 1920, 1080);
        const auto shown = image.getPixelAt (at.x, at.y);
        if (! closeTo (shown, expected))
            return slice.name + " shows " + shown.toDisplayString (false) + ", the pattern " + expected.toDisplayString (false);
    }
    return {};
}

/** The demo script in a process group of its own, so that whatever it started ends with
    the test however the test ends. */
class RunningDemo
{
public:
    /** With a log file, what the script and its programs say goes there. */
    explicit RunningDemo (const juce::File& home, const juce::File& log = {})
    {
        const auto programs = juce::File (QUILLMERE_APP_PATH).getParentDirectory().getFullPathName().toStdString();
        const auto homePath = home.getFullPathName().toStdString();
        const auto logPath = log.getFullPathName().toStdString();
        ::setenv ("QUILLMERE_INSTANCE", RunningApp::instanceName().c_str(), 1);
        pid = ::fork();
        if (pid == 0)
        {
            ::setpgid (0, 0);
            if (const auto fd = logPath.empty() ? -1 : ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); fd >= 0)
            {
                ::dup2 (fd, STDOUT_FILENO);
                ::dup2 (fd, STDERR_FILENO);
            }
            ::execl ("/bin/bash", "bash", QUILLMERE_DEMO_SCRIPT, programs.c_str(), homePath.c_str(), (char*) nullptr);
            ::_exit (127);
        }
        // On both sides: no signal to the group may come before it exists.
        ::setpgid (pid, pid);
    }

    ~RunningDemo()
    {
        ::kill (-pid, SIGKILL);
        if (! exited)
            ::waitpid (pid, nullptr, 0);
    }

    /** The script's exit code once it has ended, or -1 on a time-out or a signal. */
    int waitForExit (int timeoutMs)
    {
        int code = -1;
        waitFor ([&]
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) != pid)
                return false;
            exited = true;
            code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            return true;
        }, timeoutMs);
        return code;
    }

    /** A process of the group whose command line is exactly these words (the program's
        full path first), or -1. */
    pid_t find (const juce::StringArray& commandLine) const
    {
        auto* proc = ::opendir ("/proc");
        pid_t found = -1;
        while (auto* entry = proc != nullptr ? ::readdir (proc) : nullptr)
        {
            const auto candidate = (pid_t) std::atoi (entry->d_name);
            if (candidate > 0 && ::getpgid (candidate) == pid && commandLineOf (candidate) == commandLine)
                found = candidate;
        }
        if (proc != nullptr)
            ::closedir (proc);
        return found;
    }

    /** Whether any process the demo started is still there. */
    bool anyLeft() const { return ::kill (-pid, 0) == 0; }

    void signal (int number) { ::kill (pid, number); }

private:
    static juce::StringArray commandLineOf (pid_t process)
    {
        // The words, each ended by a zero byte.
        juce::MemoryBlock bytes;
        juce::File ("/proc/" + juce::String (process) + "/cmdline").loadFileAsData (bytes);
        juce::StringArray words;
        const auto* text = static_cast<const char*> (bytes.getData());
        for (size_t start = 0, end = 0; end < bytes.getSize(); ++end)
            if (text[end] == 0)
            {
                words.add (juce::String::fromUTF8 (text + start, (int) (end - start)));
                start = end + 1;
            }
        return words;
    }

    pid_t pid = -1;
    bool exited = false;
};

struct DemoPrograms
{
    pid_t publisher = -1, main = -1, preview = -1;
};

// The preview-only program starts once the main program has settled: on a loaded machine
// with the sanitizers that takes a while.
DemoPrograms waitForThePrograms (const RunningDemo& demo)
{
    const juce::String app (QUILLMERE_APP_PATH);
    DemoPrograms found;
    waitFor ([&]
    {
        found = { demo.find ({ QUILLMERE_SHARE_TOOL_PATH, "publish" }), demo.find ({ app }), demo.find ({ app, "-preview" }) };
        return found.publisher > 0 && found.main > 0 && found.preview > 0;
    }, 120000);
    return found;
}

/** What a program of the demo is doing, for a failure's message: whether it still runs
    (its state letter, from /proc) and every window of it that shows, with title and area. */
juce::String describeProgram (XDisplay& x, pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    if (stat.isEmpty())
        return "process " + juce::String (pid) + " has ended";
    // The state follows the command's closing bracket.
    juce::String text = "process " + juce::String (pid) + " state " + stat.fromLastOccurrenceOf (")", false, false).trim().substring (0, 1)
                        + ", windows:";
    for (auto& [w, title] : x.windowsOf (pid))
        text << " \"" << title << "\" " << x.geometry (w).toString() << ";";
    return text;
}

void clickInto (Window window, juce::Point<int> p)
{
    EXPECT_TRUE (xdotool ({ "mousemove", "--window", juce::String ((juce::int64) window), juce::String (p.x),
                            juce::String (p.y), "click", "1" }));
    juce::Thread::sleep (300);
}
}

TEST_F (ApplicationProcessDemo, ShowsTheSampleOnTheStageAndThePatternInThePreviewAndEndsWithTheMainWindow)
{
    const auto slices = sampleSlices();
    ASSERT_EQ (slices.size(), 6u) << "the sample setup " << sampleSetup.getFullPathName() << " did not read";
    const auto home = testHome().getChildFile ("demo");
    RunningDemo demo (home);
    const auto programs = waitForThePrograms (demo);
    ASSERT_GT (programs.main, 0) << "no main program";
    ASSERT_GT (programs.preview, 0) << "no preview-only program";
    ASSERT_GT (programs.publisher, 0) << "no test pattern";

    // The stage: every slice of the sample stands where its setup puts it, covered by a focal.
    // (Seen with the main window in front: the preview opens over it.)
    Window mainWindow = 0;
    ASSERT_TRUE (waitFor ([&] { return (mainWindow = sizedMainWindow (x, programs.main)) != 0; }, 60000)) << "no main window";
    ASSERT_TRUE (waitUntilSettled (x, programs.main, mainWindow)) << "the main window never settled";
    const Layout layout (x.geometry (mainWindow), sampleContentWidth);
    juce::String missing;
    EXPECT_TRUE (waitFor ([&]
    {
        XRaiseWindow (x.display, mainWindow);
        XSync (x.display, False);
        const auto shot = x.capture (mainWindow);
        missing = {};
        for (auto& slice : slices)
            if (const auto at = layout.onStage (slice.probe()); ! closeTo (shot.getPixelAt (at.x, at.y), coveredSliceColour))
                missing = slice.name + " shows " + shot.getPixelAt (at.x, at.y).toDisplayString (false);
        return missing.isEmpty();
    }, 20000)) << missing;

    // The preview window: the pattern through every slice. The window shows at its size
    // before its GL driver has started; on a loaded machine the first frame takes a while.
    Window preview = 0;
    ASSERT_TRUE (waitFor ([&] { preview = x.findWindow (programs.preview, "Preview");
                                return preview != 0 && x.geometry (preview).getWidth() > 30; }, 30000))
        << "no preview: " << describeProgram (x, programs.preview) << "; main program: " << describeProgram (x, programs.main)
        << "; the demo script's exit code (-1 while it runs): " << demo.waitForExit (0);
    juce::String mismatch;
    EXPECT_TRUE (waitFor ([&]
    {
        XRaiseWindow (x.display, preview);
        XSync (x.display, False);
        mismatch = patternMismatch (slices, x.capture (preview));
        return mismatch.isEmpty();
    }, 50000)) << "in the preview window: " << mismatch;

    // The main window's own preview, published from the side bar's "Preview" tab: its "Syphon"
    // (the second button of the panel that opens right of the side bar).
    const juce::Point<int> syphon (120 + 67, layout.toolBar() + 50 + 25);
    XRaiseWindow (x.display, mainWindow);
    const auto underThePanel = x.capture (mainWindow).getPixelAt (syphon.x, syphon.y);
    clickInto (mainWindow, { 60, layout.toolBar() + 4 * 50 + 25 });
    ASSERT_TRUE (waitFor ([&] { return x.capture (mainWindow).getPixelAt (syphon.x, syphon.y) != underThePanel; }, 20000))
        << "the preview panel did not open";
    clickInto (mainWindow, syphon);
    const auto frameFile = testHome().getChildFile ("frame.png");
    juce::Image frame;
    EXPECT_TRUE (waitFor ([&]
    {
        juce::ChildProcess save;
        frameFile.deleteFile();
        mismatch = "no frame";
        if (! save.start (juce::StringArray { QUILLMERE_SHARE_TOOL_PATH, "save", "Quillmere", "Preview",
                                              frameFile.getFullPathName(), "--wait-ms", "2000" })
            || ! save.waitForProcessToFinish (30000) || save.getExitCode() != 0)
            return false;
        frame = juce::ImageFileFormat::loadFrom (frameFile);
        mismatch = frame.isValid() ? patternMismatch (slices, frame) : "no image";
        return mismatch.isEmpty();
    }, 30000)) << "in the published output: " << mismatch;

    // The programs kept to the demo's home.
    EXPECT_TRUE (home.getChildFile ("Documents/Quillmere/preferences/verts.dat").existsAsFile());
    EXPECT_FALSE (testHome().getChildFile ("Documents").exists());

    // Closing the main window ends the demo, the preview and the pattern with it.
    x.requestClose (mainWindow);
    EXPECT_EQ (demo.waitForExit (60000), 0);
    EXPECT_TRUE (waitFor ([&] { return ! demo.anyLeft(); }, 30000)) << "a program of the demo outlived it";
}

TEST_F (ApplicationProcessDemo, EndsEveryProgramItStartedWhenItIsStopped)
{
    RunningDemo demo (testHome().getChildFile ("demo"));
    const auto programs = waitForThePrograms (demo);
    ASSERT_GT (programs.preview, 0) << "the demo did not start all of its programs";

    demo.signal (SIGTERM);
    EXPECT_EQ (demo.waitForExit (60000), 143);
    EXPECT_TRUE (waitFor ([&] { return ! demo.anyLeft(); }, 30000)) << "a program of the demo outlived it";
}

TEST_F (ApplicationProcessDemo, LeavesAFolderItDidNotMakeAlone)
{
    // Its home is emptied at every start: a wrong argument must not empty a real folder.
    const auto folder = testHome().getChildFile ("Work");
    const auto kept = writeFixture (folder.getChildFile ("show.xml"), "<Quillmere/>");
    const auto log = testHome().getChildFile ("demo.log");
    RunningDemo demo (folder, log);
    EXPECT_EQ (demo.waitForExit (30000), 1);
    EXPECT_TRUE (log.loadFileAsString().contains ("is not a demo home")) << log.loadFileAsString();
    EXPECT_EQ (kept.loadFileAsString(), "<Quillmere/>");
}
