// The program's start and its rest, through the application object itself: its start
// (the controller reading the show, the main window built, put on the desktop and
// painted) until the window is idle, and then the program at rest with the window open:
// the share of a core it uses and how often its threads wake.
// On the 16 x 8 x 200 show, and on a first start without an output setup (the stage
// empty, its animation playing). The process's first start also pays what a program
// pays once (the fonts, the framework's first window, anything kept for the process):
// run alone for that figure, --benchmark_filter=Program.
// Targets: start within 1 s; at rest under 0.5 % of a core and 100 wake-ups a second.
#include "ShowFiles.h"
#include "app/QuillmereApplication.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

namespace juce
{
// The message loop's own step: handles one pending message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** A home of its own for the program, with the show or without a setup, so that the
    other benchmarks' controllers don't open it. HOME points at it while this lives. */
struct ProgramHome
{
    explicit ProgramHome (bool withShow)
    {
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        if (withShow)
            ok = generated_show::writeShowFiles (home.getChildFile ("Documents/Generated Show.xml"));
    }

    ~ProgramHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    juce::File home = juce::File (previous).getNonexistentChildFile ("program-home", "", false);
    bool ok = true;
};

// Until nothing is left to handle and the window's paint has gone to the display.
void untilIdle (QuillmereApplication& app)
{
    for (int round = 0; round < 2; ++round)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (auto* window = app.getMainWindow(); window != nullptr && window->getPeer() != nullptr)
            window->getPeer()->performAnyPendingRepaintsNow();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void start (benchmark::State& state, bool withShow)
{
    ProgramHome home (withShow);
    if (! home.ok)
    {
        state.SkipWithError ("can't write the show");
        return;
    }

    for (auto _ : state)
    {
        auto app = std::make_unique<QuillmereApplication>();
        const auto begin = std::chrono::steady_clock::now();
        app->initialise ({});
        untilIdle (*app);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count());

        app->shutdown();
        app = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

double seconds (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; }

// As the program's loop runs: asleep until something comes (the framework's own
// runDispatchLoopUntil looks again every millisecond).
void runLikeTheProgramFor (std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;

    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Each iteration lets the open program be for a second; the counters are per second.
void rest (benchmark::State& state, bool withShow)
{
    ProgramHome home (withShow);
    if (! home.ok)
    {
        state.SkipWithError ("can't write the show");
        return;
    }

    QuillmereApplication app;
    app.initialise ({});
    // Past the start's own work and its first save.
    runLikeTheProgramFor (std::chrono::milliseconds (2500));

    double cpu = 0, wakeUps = 0, switches = 0, elapsed = 0;

    for (auto _ : state)
    {
        rusage before {}, after {};
        ::getrusage (RUSAGE_SELF, &before);
        const auto begin = std::chrono::steady_clock::now();
        runLikeTheProgramFor (std::chrono::milliseconds (1000));
        const auto time = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
        ::getrusage (RUSAGE_SELF, &after);

        state.SetIterationTime (time);
        elapsed += time;
        cpu += seconds (after.ru_utime) - seconds (before.ru_utime) + seconds (after.ru_stime) - seconds (before.ru_stime);
        wakeUps += (double) (after.ru_nvcsw - before.ru_nvcsw);
        switches += (double) (after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw - before.ru_nivcsw);
    }

    state.counters["cpu%"] = cpu / elapsed * 100.0;
    state.counters["wakeups/s"] = wakeUps / elapsed;
    state.counters["switches/s"] = switches / elapsed;

    app.shutdown();
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("Program/firstStart/16x8x200", [] (benchmark::State& s) { start (s, true); })
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);

    for (auto withShow : { true, false })
    {
        const std::string show = withShow ? "16x8x200" : "noSetup";
        benchmark::RegisterBenchmark (("Program/start/" + show).c_str(), [withShow] (benchmark::State& s) { start (s, withShow); })
            ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3)->Repetitions (3)->ReportAggregatesOnly (true);
        benchmark::RegisterBenchmark (("Program/rest/" + show).c_str(), [withShow] (benchmark::State& s) { rest (s, withShow); })
            ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
    }
    return true;
}();
}
