// Drives the built program from outside, as a user would: starts it as a child
// process, finds its windows on the X display and reads their pixels.
#pragma once

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace program_driver
{
using testing_support::DisplayFocusLock;

// The program allows one instance per machine and name (its lock lives in /var/tmp): the
// programs the tests start go by a name of their own per user and display, and the tests
// that start them take turns across every test process on the same display. A turn that
// does not come within the time-out (a soak of another run, or a test program that hangs)
// fails the test with the reason, rather than waiting for ever.
class OneProgramAtATime
{
public:
    static constexpr int defaultTimeoutMs = 10 * 60 * 1000;

    static std::string defaultPath()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("quillmere-program-tests-" + testing_support::displayNumber() + ".lock")
            .getFullPathName().toStdString();
    }

    explicit OneProgramAtATime (const std::string& path = defaultPath(), int timeoutMs = defaultTimeoutMs)
        : lockPath (path), turn (juce::File (path), timeoutMs)
    {
        if (turn.isHeld())
            focus.emplace();
    }

    ~OneProgramAtATime()
    {
        focus.reset();
    }

    /** Empty once the turn has come; else why the test can't go on. */
    std::string failure() const
    {
        if (turn.isHeld())
            return {};
        if (! turn.fileOpens())
            return "the program tests' lock " + lockPath + " can't be opened";
        return "another test process held the program tests' lock " + lockPath
               + " for the whole time-out (a soak of another run, or a program test that hangs): "
                 "the program tests need the program to themselves";
    }

private:
    std::string lockPath;
    testing_support::SharedLock turn;
    std::optional<DisplayFocusLock> focus;
};

class RunningApp
{
public:
    /** The one-instance name of the programs the tests start: a Quillmere the user has
        open, and the tests of another user or display, stop none of them. */
    static std::string instanceName()
    {
        return "tests-" + std::to_string (::getuid()) + "-" + testing_support::displayNumber().toStdString();
    }

    explicit RunningApp (const char* argument = nullptr, const juce::File& log = {})
        : RunningApp (QUILLMERE_APP_PATH, { argument }, log) {}

    /** With a log file, the program's output and error streams go there (and the
        sanitizers' reports with them). */
    RunningApp (const char* program, std::vector<const char*> arguments, const juce::File& log = {})
    {
        arguments.insert (arguments.begin(), program);
        arguments.push_back (nullptr);
        // Made before the fork: the child may not allocate.
        const auto logPath = log.getFullPathName().toStdString();
        ::setenv ("QUILLMERE_INSTANCE", instanceName().c_str(), 1);
        pid = ::fork();
        if (pid == 0)
        {
            if (! logPath.empty())
            {
                const auto fd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                {
                    ::dup2 (fd, STDOUT_FILENO);
                    ::dup2 (fd, STDERR_FILENO);
                }
            }
            ::execv (program, const_cast<char* const*> (arguments.data()));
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

    /** Waits for the process to end; returns its exit code, or -1 on a time-out or a signal.
        A quit writes the document, synced to the disk, which can stall for seconds while
        other work on the machine writes a lot. */
    int waitForExit (int timeoutMs = 30000)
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
    void terminate() { signal (SIGTERM); }
    void signal (int number) { ::kill (pid, number); }
    void crash() { ::kill (pid, SIGKILL); waitForExit(); }

    pid_t pid = -1;

private:
    bool exited = false;
};

/** Notices when a file is read (opened and closed again without a write), from the
    moment it is made: the sign that a program's watcher has taken in a change. */
class FileReads
{
public:
    explicit FileReads (const juce::File& file) : fd (::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd >= 0)
            ::inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_CLOSE_NOWRITE);
    }

    ~FileReads()
    {
        if (fd >= 0)
            ::close (fd);
    }

    /** Whether the file was read before the time-out. */
    bool waitForARead (int timeoutMs)
    {
        pollfd entry { fd, POLLIN, 0 };
        return fd >= 0 && ::poll (&entry, 1, timeoutMs) == 1;
    }

private:
    int fd;
};

// Finds a top-level window of a process by its title and clicks into it.
class XDisplay
{
public:
    // Windows of other processes come and go while the tree is walked: their errors are ignored.
    XDisplay() : previousHandler (XSetErrorHandler (ignoreErrors)),
                 display (XOpenDisplay (nullptr))
    {
        // A window manager makes these names exist before any program starts; the program
        // only looks them up, and on a bare X server would then never hear a close request.
        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
                XInternAtom (display, name, False);
    }

    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);

        // A handler set since (the framework's, made with its first window in this
        // process) stays: putting back the one found would leave Xlib's, which ends the
        // process at the first error the framework expects and ignores.
        const auto current = XSetErrorHandler (previousHandler);
        if (current != ignoreErrors)
            XSetErrorHandler (current);
    }

    static int ignoreErrors (::Display*, XErrorEvent*) { return 0; }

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

    /** Every window of the process that shows, with its title, the bottom one first. */
    std::vector<std::pair<Window, juce::String>> windowsOf (pid_t pid)
    {
        std::vector<std::pair<Window, juce::String>> found;
        forEachWindow (DefaultRootWindow (display), [&] (Window w)
        {
            if (windowPid (w) == pid && isViewable (w))
                found.push_back ({ w, windowTitle (w) });
        });
        return found;
    }

    /** How many windows of the process show. */
    int countWindows (pid_t pid)
    {
        return (int) windowsOf (pid).size();
    }

    /** The window's area on the screen: under a window manager its position is the
        frame's, not the screen's, and only the root's coordinates compare across windows. */
    juce::Rectangle<int> geometry (Window w)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, w, &attributes);
        int x = attributes.x, y = attributes.y;
        Window child = None;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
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

    /** Asks the window to close, as a window manager's close button does. */
    void requestClose (Window w)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, w, False, NoEventMask, &event);
        XFlush (display);
    }

    /** The window's pixels as the X server holds them. */
    juce::Image capture (Window w)
    {
        const auto area = geometry (w);
        juce::Image image (juce::Image::RGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true);
        if (auto* x = XGetImage (display, w, 0, 0, (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            for (int row = 0; row < area.getHeight(); ++row)
                for (int column = 0; column < area.getWidth(); ++column)
                {
                    const auto pixel = XGetPixel (x, column, row);
                    image.setPixelAt (column, row, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                                 (juce::uint8) ((pixel >> 8) & 0xff),
                                                                 (juce::uint8) (pixel & 0xff)));
                }
            XDestroyImage (x);
        }
        return image;
    }

    /** Whether keys typed now reach the window or a child of it: it or a child has the
        focus, or with the focus following the pointer (as on a server without a window
        manager), the pointer is in it. */
    bool keysReach (Window target) { return isWithin (keyboardFocus(), target); }

    /** Whether the window is the other one or lies inside it. */
    bool isWithin (Window w, Window outer)
    {
        for (; w != None && w != DefaultRootWindow (display); w = parentOf (w))
            if (w == outer)
                return true;
        return false;
    }

    /** Whether the window manager leaves the window alone: the framework's menus, and
        every window it makes as temporary, the program's own dialogs among them. */
    bool isOverrideRedirect (Window w)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.override_redirect;
    }

    /** Whether a button pressed now reaches the window or a child of it: it is one of
        the windows under the pointer, from the top-level window down, so no other
        window (another window of the same program included) covers the spot. */
    bool pointerReaches (Window target)
    {
        Window root = 0, child = 0;
        int rootX, rootY, x, y;
        unsigned int buttons;
        for (auto w = DefaultRootWindow (display);
             XQueryPointer (display, w, &root, &child, &rootX, &rootY, &x, &y, &buttons) && child != None; w = child)
            if (child == target)
                return true;
        return false;
    }

    /** Whether the window is there and shows. */
    bool isViewable (Window w)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ::Display* display;

private:
    /** The window with the keyboard focus, or with the focus following the pointer, the
        one under it; None for none. */
    Window keyboardFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        if (focus == PointerRoot)
        {
            Window root = 0;
            int rootX, rootY, x, y;
            unsigned int buttons;
            XQueryPointer (display, DefaultRootWindow (display), &root, &focus, &rootX, &rootY, &x, &y, &buttons);
        }
        return focus == PointerRoot ? None : focus;
    }

    Window parentOf (Window w)
    {
        Window root, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return None;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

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

public:
    /** The window's title; empty for none. */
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
};

/** A test of the built program: the program to itself, and a connection to the display
    that finds, reads and captures its windows. */
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (oneProgramAtATime.failure(), "");
        ASSERT_NE (x.display, nullptr) << "no display";
    }

    OneProgramAtATime oneProgramAtATime;
    XDisplay x;
};

constexpr int stageSide = 92680;

// Window positions from the documented layout: a 50 high tool bar, a 120 wide side bar,
// a 350 wide inspector, and the stage fitted to its content, centred in the view below the tool bar.
struct Layout
{
    int width = 0, height = 0;
    float zoom = 1.0f;
    juce::Point<float> composition { 1920.0f, 1080.0f };

    Layout (juce::Rectangle<int> window, float contentWidth) : width (window.getWidth()), height (window.getHeight())
    {
        const auto factor = (float) (stageSide / juce::roundToInt (contentWidth));
        zoom = (float) width / (float) stageSide * factor * 0.75f;
    }

    int toolBar() const { return std::min (height, 50); }
    int inspectorX() const { return width - std::min (width - std::min (width, 120), 350); }

    juce::Point<int> stageCentre() const
    {
        return { juce::roundToInt (width * 0.5f), toolBar() + juce::roundToInt ((height - toolBar()) * 0.5f) };
    }

    juce::Point<int> onStage (juce::Point<float> c) const
    {
        const auto centre = stageCentre().toFloat();
        return { juce::roundToInt (centre.x + (c.x - composition.x / 2) * zoom),
                 juce::roundToInt (centre.y + (c.y - composition.y / 2) * zoom) };
    }

    // A point inside a slice away from its centre, where the name is drawn on hover.
    juce::Point<int> inside (juce::Rectangle<float> r) const
    {
        return onStage ({ r.getX() + r.getWidth() * 0.2f, r.getY() + r.getHeight() * 0.25f });
    }

    // Side bar tabs are 50 high from the top of the side bar: the file menu is the first,
    // the looks list the fourth.
    juce::Point<int> fileTab() const { return { 60, toolBar() + 25 }; }
    juce::Point<int> looksTab() const { return { 60, toolBar() + 3 * 50 + 25 }; }
    // The file menu floats right of the side bar: "New", "Load", "Save As..." 50 high each, 135 wide.
    juce::Point<int> fileMenuButton (int index) const { return { 120 + 67, toolBar() + index * 50 + 25 }; }
    // The looks panel floats right of the side bar; a look row is 50 high, the add bar 40,
    // its "+ Look" the rightmost 120 of the panel's 240.
    juce::Point<int> addLookButton (int looks) const { return { 120 + 240 - 60, toolBar() + looks * 50 + 20 }; }
    // Tool bar from the left after a margin of 5: 120 empty, the zoom control 110, 20 empty,
    // a separator 1, 12 empty, the hand 40, then the magnet 40 wide between y 15 and 35.
    juce::Point<int> magnet() const { return { 5 + 120 + 110 + 20 + 1 + 12 + 40 + 20, 25 }; }
    juce::Point<int> emptyToolBar() const { return { 60, 25 }; }

    // Inspector: look panel 110 high (no input presets), position panel 260, focal options below.
    juce::Point<int> lookButton (int fromRight) const
    {
        return { inspectorX() + 10 + 330 - 30 * fromRight + 15, toolBar() + 10 + 30 };
    }
    juce::Point<int> addFocalButton() const { return lookButton (3); }
    juce::Point<int> nextLookButton() const { return lookButton (1); }
    int positionPanelY() const { return toolBar() + 110; }
    juce::Point<int> centreField (int axis) const { return { inspectorX() + 110 + 115 * axis + 57, positionPanelY() + 115 }; }
    juce::Point<int> rotationField() const { return { inspectorX() + 135 + 44, positionPanelY() + 235 }; }
    juce::Point<int> flipBox() const { return { inspectorX() + 135 + 100, positionPanelY() + 260 + 85 }; }
};

/** Runs xdotool with the arguments (commands may be chained) and waits for it; true
    only when it ran and every command succeeded. The output goes to the test's log. */
inline bool xdotool (juce::StringArray arguments, int timeoutMs = 10000)
{
    arguments.insert (0, "xdotool");
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdErr))
        return false;
    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        std::cerr << "xdotool " << arguments.joinIntoString (" ", 1) << ": still running after " << timeoutMs << " ms\n";
        return false;
    }
    if (const auto complaint = process.readAllProcessOutput(); complaint.isNotEmpty())
        std::cerr << "xdotool " << arguments.joinIntoString (" ", 1) << ": " << complaint;
    if (const auto code = process.getExitCode(); code != 0)
    {
        std::cerr << "xdotool " << arguments.joinIntoString (" ", 1) << ": exit code " << code << "\n";
        return false;
    }
    return true;
}

inline bool waitFor (const std::function<bool()>& condition, int timeoutMs)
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

// The main window once it has its title bar and its size (it is made again before that).
inline Window sizedMainWindow (XDisplay& x, pid_t pid)
{
    const auto window = x.findWindow (pid, "Quillmere");
    return window != 0 && x.geometry (window).getWidth() > 400 ? window : 0;
}

inline bool imagesMatch (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Waits until the main window is the same window, drawn the same, half a second apart.
inline bool waitUntilSettled (XDisplay& x, pid_t pid, Window& window)
{
    juce::Image last;
    return waitFor ([&]
    {
        const auto before = window;
        window = sizedMainWindow (x, pid);
        auto now = window != 0 ? x.capture (window) : juce::Image();
        const bool settled = window != 0 && window == before && last.isValid() && imagesMatch (now, last);
        last = now;
        juce::Thread::sleep (500);
        return settled;
    }, 15000);
}

inline std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    return juce::XmlDocument::parse (file.loadFileAsString());
}

inline bool closeTo (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12
           && std::abs (a.getBlue() - b.getBlue()) < 12;
}
}
