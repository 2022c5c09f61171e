#include "updates/RestartWaiter.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Everything the waiting child needs, prepared before the fork: after it, a
// child of a threaded process may only make plain system calls.
struct WaitPlan
{
    pid_t processToOutlive = 0;
    juce::MemoryBlock executablePath;
    juce::MemoryBlock statPath; // "/proc/<pid>/stat", to see a process that has ended but is not yet reaped
    int highestDescriptor = 1024;
};

bool hasEnded (const WaitPlan& plan)
{
    if (::kill (plan.processToOutlive, 0) != 0 && errno == ESRCH)
        return true;

   #if JUCE_LINUX
    int fd = ::open (static_cast<const char*> (plan.statPath.getData()), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false; // no /proc to look at: kill alone decides

    char buffer[512];
    auto length = ::read (fd, buffer, sizeof (buffer));
    ::close (fd);

    // The state follows the last ')' that closes the command name.
    for (auto i = length - 1; i > 0; --i)
        if (buffer[i] == ')')
            return i + 2 < length && (buffer[i + 2] == 'Z' || buffer[i + 2] == 'X');
   #endif

    return false;
}

void detachFromParent (const WaitPlan& plan)
{
    ::setsid();

    int devNull = ::open ("/dev/null", O_RDWR);

    if (devNull >= 0)
    {
        ::dup2 (devNull, 0);
        ::dup2 (devNull, 1);
        ::dup2 (devNull, 2);
    }

   #ifdef SYS_close_range
    if (::syscall (SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
   #endif

    for (int fd = 3; fd <= plan.highestDescriptor; ++fd)
        ::close (fd);
}

[[noreturn]] void waitThenStart (const WaitPlan& plan)
{
    detachFromParent (plan);

    const timespec pause { 0, 20 * 1000 * 1000 };

    for (int waited = 0; ! hasEnded (plan); waited += 20)
    {
        if (waited >= RestartWaiter::maxWaitMs)
            ::_exit (1);

        ::nanosleep (&pause, nullptr);
    }

    auto* path = static_cast<char*> (const_cast<void*> (plan.executablePath.getData()));
    char* const arguments[] = { path, nullptr };
    ::execv (path, arguments);
    ::_exit (127);
}

juce::MemoryBlock nulTerminated (const juce::String& text)
{
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return block;
}

int highestDescriptor()
{
    rlimit limit {};

    if (::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return (int) juce::jmin<rlim_t> (limit.rlim_cur, 1 << 20);

    return 1024;
}
}

namespace RestartWaiter
{
bool launch (int processToOutlive, const juce::File& executable)
{
    if (processToOutlive <= 0 || ! executable.existsAsFile()
        || ::access (executable.getFullPathName().toRawUTF8(), X_OK) != 0)
        return false;

    WaitPlan plan;
    plan.processToOutlive = (pid_t) processToOutlive;
    plan.executablePath = nulTerminated (executable.getFullPathName());
    plan.statPath = nulTerminated ("/proc/" + juce::String (processToOutlive) + "/stat");
    plan.highestDescriptor = highestDescriptor();

    auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // A second fork, so that the waiter belongs to nobody and we need not reap it.
        auto waiter = ::fork();

        if (waiter == 0)
            waitThenStart (plan);

        ::_exit (waiter > 0 ? 0 : 1);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
}
