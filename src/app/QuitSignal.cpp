#include "app/QuitSignal.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Written by the handler, read by the watcher's thread.
int signalPipe[2] = { -1, -1 };

extern "C" void onQuitSignal (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = savedErrno;
}

constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };
constexpr size_t numQuitSignals = sizeof (quitSignals) / sizeof (quitSignals[0]);

class QuitSignalWatcher : private juce::Thread
{
public:
    explicit QuitSignalWatcher (std::function<void()> callback)
        : juce::Thread ("Quit signal watcher"),
          onQuit (std::make_shared<std::function<void()>> (std::move (callback)))
    {
        if (::pipe (signalPipe) != 0)
            return;

        // The handler never blocks, and programs started later (the update's restart)
        // don't inherit the pipe.
        ::fcntl (signalPipe[1], F_SETFL, O_NONBLOCK);
        for (auto fd : signalPipe)
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);

        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);

        for (size_t i = 0; i < numQuitSignals; ++i)
            sigaction (quitSignals[i], &action, &previous[i]);

        startThread (juce::Thread::Priority::low);
    }

    ~QuitSignalWatcher() override
    {
        if (signalPipe[0] < 0)
            return;

        for (size_t i = 0; i < numQuitSignals; ++i)
            sigaction (quitSignals[i], &previous[i], nullptr);

        // Woken as a signal would wake it, to find that it should end.
        signalThreadShouldExit();
        onQuitSignal (0);
        stopThread (-1);

        for (auto& fd : signalPipe)
        {
            ::close (fd);
            fd = -1;
        }
    }

private:
    // Signals that come together make one request.
    void run() override
    {
        char bytes[64];

        while (! threadShouldExit())
        {
            const auto got = ::read (signalPipe[0], bytes, sizeof (bytes));

            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || threadShouldExit())
                return;

            juce::MessageManager::callAsync ([callback = std::weak_ptr<std::function<void()>> (onQuit)]
            {
                if (auto quit = callback.lock(); quit != nullptr && *quit)
                    (*quit)();
            });
        }
    }

    // Shared with the requests on their way, which find it gone once the watcher is.
    std::shared_ptr<std::function<void()>> onQuit;
    struct sigaction previous[numQuitSignals] {};
};
}

std::shared_ptr<void> watchForQuitSignal (std::function<void()> onQuit)
{
    return std::make_shared<QuitSignalWatcher> (std::move (onQuit));
}
