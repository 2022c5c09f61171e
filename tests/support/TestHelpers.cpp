#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <limits>
#include <new>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The framework's timer thread and the lock it takes at every turn (see LeftoverState.cpp).
extern void* jucesTimerThread asm ("_ZN4juce5Timer11TimerThread8instanceE");
extern juce::CriticalSection jucesTimerLock asm ("_ZN4juce5Timer11TimerThread4lockE");

namespace testing_support
{
juce::File testHome()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{
enum { answeredTrue, answeredFalse, threw };

pid_t startChild (const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The child shares this process's message socket: a callback it posted would
        // leave a wake-up there with no message behind it, and this process's loop
        // would spin on it. Without a message manager the child posts nothing.
        juce::MessageManager::deleteInstance();
        // The timer thread did not come along either, and a lock it held at the fork stays
        // held here: a timer started in the child gets a timer thread and a lock of its own.
        jucesTimerThread = nullptr;
        new (&jucesTimerLock) juce::CriticalSection();
        // Nothing may return into the test runner's copy in the child.
        try { ::_exit (body() ? answeredTrue : answeredFalse); }
        catch (...) { ::_exit (threw); }
    }
    return child;
}

std::string howChildEnded (int status)
{
    if (WIFSIGNALED (status))
        return "ended by signal " + std::to_string (WTERMSIG (status));
    if (WEXITSTATUS (status) == threw)
        return "threw an exception";
    return WEXITSTATUS (status) == answeredTrue ? "" : "answered false";
}

// A process's resident size, or its peak ("VmHWM"), in MiB; 0 when it can't be read.
double residentMiB (pid_t process, const char* field = "VmRSS:")
{
    std::ifstream status ("/proc/" + std::to_string (process) + "/status");
    std::string key;
    double kibibytes = 0;

    while (status >> key)
    {
        if (key == field && status >> kibibytes)
            return kibibytes / 1024.0;

        status.ignore (std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}
}

std::string inChildProcess (const std::function<bool()>& body)
{
    const pid_t child = startChild (body);

    int status = 0;
    if (child < 0 || ::waitpid (child, &status, 0) != child)
        return "no child process";
    return howChildEnded (status);
}

Cost costInChildProcess (const std::function<bool()>& body, double timeLimitSeconds, double memoryLimitMiB)
{
    // The child tells what it holds when it starts, and its peak when it ends: a child
    // holds fewer pages than its parent at first, so neither side's figures alone tell.
    int report[2];
    if (::pipe (report) != 0)
        return { "no pipe" };

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = startChild ([&]
    {
        ::close (report[0]);
        std::ofstream ("/proc/self/clear_refs") << "5";
        const double figures[2] = { residentMiB (::getpid()), 0.0 };
        (void) ! ::write (report[1], &figures[0], sizeof (double));
        const bool answer = body();
        const double peak = residentMiB (::getpid(), "VmHWM:");
        (void) ! ::write (report[1], &peak, sizeof (double));
        return answer;
    });
    ::close (report[1]);

    if (child < 0)
    {
        ::close (report[0]);
        return { "no child process" };
    }

    double heldAtStart = 0, peakAtEnd = 0;
    if (::read (report[0], &heldAtStart, sizeof (double)) != (ssize_t) sizeof (double))
        heldAtStart = 0;

    Cost cost;

    for (;;)
    {
        int status = 0;
        const auto ended = ::waitpid (child, &status, WNOHANG);
        cost.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        if (ended == child)
        {
            if (::read (report[0], &peakAtEnd, sizeof (double)) == (ssize_t) sizeof (double))
                cost.peakMiB = std::max (cost.peakMiB, peakAtEnd - heldAtStart);
            ::close (report[0]);

            if (cost.ended.empty())
                cost.ended = howChildEnded (status);
            return cost;
        }

        cost.peakMiB = std::max (cost.peakMiB, residentMiB (child) - heldAtStart);

        if (cost.ended.empty() && (cost.seconds > timeLimitSeconds || cost.peakMiB > memoryLimitMiB))
        {
            cost.ended = cost.seconds > timeLimitSeconds ? "ran out of time" : "ran out of memory";
            ::kill (child, SIGKILL);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

Cost costHere (const std::function<bool()>& body)
{
    // Linux starts the peak anew from what is held now.
    std::ofstream ("/proc/self/clear_refs") << "5";
    const auto heldBefore = residentMiB (::getpid());
    const auto started = std::chrono::steady_clock::now();
    Cost cost;
    cost.ended = body() ? "" : "answered false";
    cost.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    cost.peakMiB = residentMiB (::getpid(), "VmHWM:") - heldBefore;
    return cost;
}

juce::File writeFixture (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
    return file;
}

juce::File dataFile (const juce::String& relativePath)
{
    return juce::File (QUILLMERE_TEST_DATA_DIR).getChildFile (relativePath);
}

juce::String displayNumber()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    return display.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false).retainCharacters ("0123456789");
}

namespace
{
int openLockFile (const char* path)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Not with O_CREAT while the file exists: in a sticky folder, the kernel refuses
        // that for another user's file (protected_regular).
        auto fd = ::open (path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;

        fd = ::open (path, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::fchmod (fd, 0644); // whatever the umask: every user reads it
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
}

SharedLock::SharedLock (const juce::File& file, int timeoutMs)
    : fd (openLockFile (file.getFullPathName().toRawUTF8()))
{
    if (fd < 0)
        return;
    if (timeoutMs < 0)
    {
        held = ::flock (fd, LOCK_EX) == 0;
        return;
    }

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! (held = ::flock (fd, LOCK_EX | LOCK_NB) == 0) && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (100);
}

SharedLock::~SharedLock()
{
    if (fd >= 0)
        ::close (fd); // lets go of the lock
}

DisplayFocusLock::DisplayFocusLock()
    : lock (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("quillmere-focus-" + displayNumber() + ".lock"))
{
}

juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                       juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
}

// After everything else: X11's macros clash with the framework's names.
#include <X11/Xlib.h>

namespace
{
// Events that the framework's own round trips to the display read early wait in its
// queue until something new arrives on its connection: a property change on the
// window, sent from a connection of our own, is such a thing.
void wakeTheWindowsConnection (juce::ComponentPeer& peer)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
        const auto atom = XInternAtom (display, "QUILLMERE_TEST_WAKE", False);
        const unsigned char value = 1;
        XChangeProperty (display, window, atom, atom, 8, PropModeReplace, &value, 1);
        XCloseDisplay (display);
    }
}
}

namespace testing_support
{
bool takeDisplayFocus (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    window.toFront (true);
    const auto focused = pumpUntil ([&]
    {
        window.grabKeyboardFocus(); // asks the display again once the window can take it
        return peer->isFocused();
    }, 3000);

    // The display's focus event may sit in the queue already: have it handled now.
    wakeTheWindowsConnection (*peer);
    pumpFor (100);
    return focused && window.hasKeyboardFocus (true);
}
}
