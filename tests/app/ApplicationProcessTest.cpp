// Starts the built program as a user would, under the test's own HOME, and
// checks what it leaves on disk and how it ends.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
// The program allows one instance per machine (its lock lives in /var/tmp), so
// tests that start it take turns across every test process, whatever the display.
class OneProgramAtATime
{
public:
    OneProgramAtATime() : fd (::open ("/tmp/quillmere-program-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }

    ~OneProgramAtATime()
    {
        if (fd >= 0)
            ::close (fd);
    }

private:
    int fd;
    DisplayFocusLock focus;
};

class RunningApp
{
public:
    explicit RunningApp (const char* argument = nullptr)
    {
        // In the sanitizer build: the GL driver unloads before the program's leak check
        // at exit can name its allocations. The unit tests check our own code for leaks.
        // (Set before the fork: this process's own sanitizer read its options at start.)
        juce::String asan (std::getenv ("ASAN_OPTIONS") != nullptr ? std::getenv ("ASAN_OPTIONS") : "");
        if (! asan.contains ("detect_leaks=0"))
            ::setenv ("ASAN_OPTIONS", (asan + ":detect_leaks=0").toRawUTF8(), 1);

        pid = ::fork();
        if (pid == 0)
        {
            ::execl (QUILLMERE_APP_PATH, QUILLMERE_APP_PATH, argument, (char*) nullptr);
            ::_exit (127);
        }
    }

    ~RunningApp()
    {
        if (pid > 0 && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** Waits for the process to end; returns its exit code, or -1 on a time-out or a signal. */
    int waitForExit (int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }
            juce::Thread::sleep (20);
        }
        return -1;
    }

    bool isRunning() { return ! exited && ::waitpid (pid, nullptr, WNOHANG) == 0; }
    void terminate() { ::kill (pid, SIGTERM); }

    pid_t pid = -1;

private:
    bool exited = false;
};

// Finds a top-level window of a process by its title and clicks into it.
class XDisplay
{
public:
    // Windows of other processes come and go while the tree is walked: their errors are ignored.
    XDisplay() : previousHandler (XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; })),
                 display (XOpenDisplay (nullptr)) {}

    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
        XSetErrorHandler (previousHandler);
    }

    XErrorHandler previousHandler;

    Window findWindow (pid_t pid, const char* title)
    {
        Window found = 0;
        forEachWindow (DefaultRootWindow (display), [&] (Window w)
        {
            if (found == 0 && windowPid (w) == pid && windowTitle (w) == title && isViewable (w))
                found = w;
        });
        return found;
    }

    juce::Rectangle<int> geometry (Window w)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, w, &attributes);
        return { attributes.x, attributes.y, attributes.width, attributes.height };
    }

    void click (Window w, int x, int y)
    {
        // Raised above other tests' windows, with the real pointer over the spot, so
        // the button sees the mouse over it.
        XRaiseWindow (display, w);
        XWarpPointer (display, None, w, 0, 0, 0, 0, x, y);
        XFlush (display);
        juce::Thread::sleep (200);

        for (auto type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = w;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            event.xbutton.time = CurrentTime;
            XSendEvent (display, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            XFlush (display);
            juce::Thread::sleep (100);
        }
    }

    ::Display* display;

private:
    template <typename Fn>
    void forEachWindow (Window parent, Fn&& fn)
    {
        Window root, up, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
        {
            fn (children[i]);
            forEachWindow (children[i], fn);
        }
        if (children != nullptr)
            XFree (children);
    }

    long windowPid (Window w)
    {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        long pid = -1;
        auto atom = XInternAtom (display, "_NET_WM_PID", True);
        if (atom != None && XGetWindowProperty (display, w, atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                                &items, &after, &data) == Success && data != nullptr)
        {
            if (items == 1)
                pid = (long) *reinterpret_cast<unsigned long*> (data);
            XFree (data);
        }
        return pid;
    }

    juce::String windowTitle (Window w)
    {
        // JUCE writes the title as UTF8_STRING, which XFetchName does not return.
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        juce::String title;
        if (XGetWindowProperty (display, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format,
                                &items, &after, &data) == Success && data != nullptr)
        {
            if (format == 8)
                title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);
            XFree (data);
        }
        return title;
    }

    bool isViewable (Window w)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }
};

juce::File documents() { return testHome().getChildFile ("Documents"); }
juce::File resolume() { return documents().getChildFile ("Resolume Arena"); }
juce::File appFolder() { return documents().getChildFile ("Quillmere"); }
juce::File setupFile() { return resolume().getChildFile ("Preferences/AdvancedOutput.xml"); }

void installResolume()
{
    ASSERT_TRUE (dataFile ("resolume/main").copyDirectoryTo (resolume()));
    ASSERT_TRUE (resolume().getChildFile ("Extra Effects").createDirectory().wasOk());
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    return juce::XmlDocument::parse (file.loadFileAsString());
}

bool documentNames (const juce::String& text)
{
    return appFolder().getChildFile ("NewQuillmereDocument.xml").loadFileAsString().contains (text);
}
}

TEST (ApplicationProcess, FirstStartWritesItsFilesAndQuitsCleanlyOnTerminate)
{
    OneProgramAtATime oneProgramAtATime;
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
    auto text = setupFile().loadFileAsString().replace ("value=\"Left\"", "value=\"Renamed Left\"");
    ASSERT_TRUE (setupFile().replaceWithText (text));
    setupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));
    juce::Thread::sleep (1050); // one poll of the watcher; the autosave waits a second more

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0);
    EXPECT_TRUE (documentNames ("Renamed Left"));
}

TEST (ApplicationProcess, PreviewModeShowsOnlyThePreviewAndEndsWhenItCloses)
{
    OneProgramAtATime oneProgramAtATime;
    XDisplay x;
    ASSERT_NE (x.display, nullptr);

    installResolume();

    RunningApp app ("-preview");
    // The window may be made again and is mapped before it takes its size: look it up afresh.
    Window preview = 0;
    auto findSizedPreview = [&]
    {
        preview = x.findWindow (app.pid, "Preview");
        return preview != 0 && x.geometry (preview).getWidth() > 30;
    };
    ASSERT_TRUE (waitFor (findSizedPreview, 20000));
    EXPECT_EQ (x.findWindow (app.pid, "Quillmere"), 0u);
    ASSERT_TRUE (waitFor ([&] { return documentNames ("arenaScreens"); }, 20000)) << "no autosave";

    // A merge less than a second old when the window closes still reaches the document.
    auto text = setupFile().loadFileAsString().replace ("value=\"Left\"", "value=\"Renamed Left\"");
    ASSERT_TRUE (setupFile().replaceWithText (text));
    setupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));
    juce::Thread::sleep (1050); // one poll of the watcher; the autosave waits a second more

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

TEST (ApplicationProcess, OtherCaseOfPreviewOpensTheMainWindow)
{
    OneProgramAtATime oneProgramAtATime;
    XDisplay x;
    ASSERT_NE (x.display, nullptr);

    RunningApp app ("-Preview");
    EXPECT_TRUE (waitFor ([&] { return x.findWindow (app.pid, "Quillmere") != 0; }, 20000));
    EXPECT_EQ (x.findWindow (app.pid, "Preview"), 0u);

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0);
}
