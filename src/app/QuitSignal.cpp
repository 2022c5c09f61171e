#include "app/QuitSignal.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> quitRequested { false };

extern "C" void onQuitSignal (int) { quitRequested.store (true); }

class QuitSignalWatcher : public juce::Timer
{
public:
    explicit QuitSignalWatcher (std::function<void()> callback) : onQuit (std::move (callback))
    {
        quitRequested.store (false);
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, &previous);
        startTimer (50);
    }

    ~QuitSignalWatcher() override
    {
        stopTimer();
        sigaction (SIGTERM, &previous, nullptr);
    }

    void timerCallback() override
    {
        if (quitRequested.exchange (false) && onQuit)
            onQuit();
    }

private:
    std::function<void()> onQuit;
    struct sigaction previous {};
};
}

std::unique_ptr<juce::Timer> watchForQuitSignal (std::function<void()> onQuit)
{
    return std::make_unique<QuitSignalWatcher> (std::move (onQuit));
}
