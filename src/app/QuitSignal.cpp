#include "app/QuitSignal.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> quitRequested { false };

extern "C" void onQuitSignal (int) { quitRequested.store (true); }

constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };
constexpr size_t numQuitSignals = sizeof (quitSignals) / sizeof (quitSignals[0]);

class QuitSignalWatcher : public juce::Timer
{
public:
    explicit QuitSignalWatcher (std::function<void()> callback) : onQuit (std::move (callback))
    {
        quitRequested.store (false);
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);

        for (size_t i = 0; i < numQuitSignals; ++i)
            sigaction (quitSignals[i], &action, &previous[i]);

        startTimer (50);
    }

    ~QuitSignalWatcher() override
    {
        stopTimer();

        for (size_t i = 0; i < numQuitSignals; ++i)
            sigaction (quitSignals[i], &previous[i], nullptr);
    }

    void timerCallback() override
    {
        if (quitRequested.exchange (false) && onQuit)
            onQuit();
    }

private:
    std::function<void()> onQuit;
    struct sigaction previous[numQuitSignals] {};
};
}

std::unique_ptr<juce::Timer> watchForQuitSignal (std::function<void()> onQuit)
{
    return std::make_unique<QuitSignalWatcher> (std::move (onQuit));
}
