// Cost of the mapping data against its geometric kernels, of the coverage, of the
// triangulator, and of recording an edit and saving it, on generated shows.
// Run by hand: build/release/bench/quillmere_bench
#include "controllers/TavrelController.h"
#include "mapping/EarClipper.h"
#include "mapping/PathClipping.h"
#include "mapping/VertexData.h"
#include "mapping/VertexDataCache.h"
#include "model/ArenaScreen.h"
#include "model/Look.h"
#include "GeneratedShow.h"
#include "HistoryStepBench.h"
#include "ShowFiles.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace generated_show;

namespace
{
// One (focal, slice) pair in the slice's frame, ready for the kernels.
struct Pair
{
    juce::Path slice, focal;
};

std::vector<Pair> collectPairs (const TavrelController& c)
{
    std::map<juce::int64, const ArenaSlice*> slices;
    for (auto* screen : c.screens)
        for (auto* slice : screen->slices)
            slices[slice->uid] = slice;

    std::vector<Pair> pairs;

    for (auto* look : c.looks)
    {
        for (auto* focal : look->focals)
        {
            for (auto uid : focal->covered)
            {
                auto& slice = *slices[uid];
                Pair pair { slice.shape, focal->shape };
                pair.focal.applyTransform (focal->transform.affine
                                               .translated ((float) (width / 2 - stageCentre), (float) (height / 2 - stageCentre))
                                               .followedBy (slice.transform.affine.inverted()));
                pairs.push_back (std::move (pair));
            }
        }
    }
    return pairs;
}

std::vector<std::vector<juce::Point<float>>> rings (const juce::Path& path)
{
    std::vector<std::vector<juce::Point<float>>> result;

    for (juce::PathFlatteningIterator it (path, {}, 0.6f); it.next();)
    {
        if (result.empty() || it.subPathIndex == 0)
            result.emplace_back();
        result.back().push_back ({ it.x1, it.y1 });
    }
    return result;
}

// The geometric work that the mapping data does per pair: containment, clipping
// when needed, flattening and triangulation.
size_t runKernels (const std::vector<Pair>& pairs)
{
    size_t triangles = 0;

    for (auto& pair : pairs)
    {
        auto path = pathContainsPath (pair.focal, pair.slice) ? pair.slice : intersectPaths (pair.slice, pair.focal);

        for (auto& ring : rings (path))
        {
            EarClipper clipper;
            clipper.triangulate ({ ring });
            triangles += clipper.indices.size();
        }
    }
    return triangles;
}

std::vector<juce::Point<float>> wavyRing (int points)
{
    std::vector<juce::Point<float>> ring;

    for (int i = 0; i < points; ++i)
    {
        auto angle = juce::MathConstants<double>::twoPi * i / points;
        auto radius = 100.0 * (1.0 + 0.3 * std::sin (7.0 * angle));
        ring.push_back ({ (float) (radius * std::cos (angle)), (float) (radius * std::sin (angle)) });
    }
    return ring;
}

// Keeps every run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // The median of the repetitions: the first run of a show also pays for fresh memory.
        for (auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime()
                                                     * benchmark::GetTimeUnitMultiplier (benchmark::kMillisecond)
                                                     / benchmark::GetTimeUnitMultiplier (run.time_unit);
    }

    void printRatios (const std::vector<ShowSize>& shows) const
    {
        printEditCosts (shows);
        printWindowCosts();

        std::printf ("\n%-22s %12s %12s %8s %14s %10s\n", "show", "data ms", "kernels ms", "ratio", "coverage ms", "of 1/4 frame");

        for (auto& show : shows)
        {
            auto name = show.name();
            auto data = find ("buildVertexData/" + name), kernels = find ("kernels/" + name), coverage = find ("updateCoverage/" + name);
            std::printf ("%-22s %12.3f %12.3f %8.2f %14.3f %10.2f\n", name.toRawUTF8(), data, kernels,
                         kernels > 0 ? data / kernels : 0.0, coverage, coverage / (1000.0 / 60.0 / 4.0));
        }
        std::printf ("Targets: ratio within 1.5; coverage at 16x8x200 within 1.0 of a quarter frame (4.17 ms).\n");
    }

    // The whole window beside the stage alone, when they ran.
    void printWindowCosts() const
    {
        const auto step = find ("MainWindow/dragStep"), stage = find ("DragStep/16x8x200"), undo = find ("MainWindow/undoFocalMove");

        if (step <= 0 && undo <= 0)
            return;

        std::printf ("\n%-22s %14s %14s %14s %14s\n", "window", "drag step ms", "DragStep ms", "all open ms", "undo ms");
        std::printf ("%-22s %14.3f %14.3f %14.3f %14.3f\n", "16x8x200/rect", step, stage, find ("MainWindow/dragStep/allLooksOpen"), undo);
        std::printf ("Targets: a drag step through the whole window within 3 ms; undo of a focal move, key to idle, within 50 ms.\n");
    }

    // What recording an edit costs against a full rebuild of the mapping data.
    void printEditCosts (const std::vector<ShowSize>& shows) const
    {
        std::printf ("\n%-22s %10s %10s %10s %8s %10s %8s %12s %9s\n", "show", "rebuild ms", "kernels ms", "select ms", "ratio",
                     "move ms", "ratio", "autosave ms", "save ms");

        for (auto& show : shows)
        {
            auto name = show.name();
            auto rebuild = find ("fullRebuild/" + name);

            if (rebuild <= 0)
                continue;

            auto selection = find ("updateState/selection/" + name), move = find ("updateState/moveFocal/" + name);
            std::printf ("%-22s %10.3f %10.3f %10.3f %7.2f%% %10.3f %7.2f%% %12.3f %9.3f\n", name.toRawUTF8(), rebuild,
                         find ("kernels/" + name), selection, 100.0 * selection / rebuild, move, 100.0 * move / rebuild,
                         find ("autosave/" + name), find ("save/" + name));
        }
        std::printf ("Targets: rebuild within 2.5 x its kernels; selection within 1 %% of a rebuild, one focal moved "
                     "within 15 %%; the autosave's message-thread share within 50 ms.\n");
    }

private:
    double find (const juce::String& name) const
    {
        auto it = milliseconds.find (name.toStdString());
        return it != milliseconds.end() ? it->second : 0.0;
    }

    std::map<std::string, double> milliseconds;
};

void registerShow (TavrelController& c, ShowSize size)
{
    auto name = size.name().toStdString();

    benchmark::RegisterBenchmark (("buildVertexData/" + name).c_str(), [&c, size] (benchmark::State& state)
    {
        generateShow (c, size);
        for (auto _ : state)
            benchmark::DoNotOptimize (buildVertexData (c));

        // One node per number: what the tree's share of the time is spent on.
        auto data = buildVertexData (c);
        auto nodes = 1 + data.getNumChildren();
        for (const auto& look : data)
            nodes += look.getNumChildren();
        state.counters["nodes"] = (double) nodes;
    })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

    benchmark::RegisterBenchmark (("kernels/" + name).c_str(), [&c, size] (benchmark::State& state)
    {
        generateShow (c, size);
        auto pairs = collectPairs (c);
        state.counters["pairs"] = (double) pairs.size();
        for (auto _ : state)
            benchmark::DoNotOptimize (runKernels (pairs));
    })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

    benchmark::RegisterBenchmark (("updateCoverage/" + name).c_str(), [&c, size] (benchmark::State& state)
    {
        generateShow (c, size);
        for (auto _ : state)
            c.updateCoverage();
    })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
}

// Recording edits and saving them, on the shows whose edit cost is watched.
void registerEditCosts (TavrelController& c, ShowSize size)
{
    auto name = size.name().toStdString();

    // Every look built afresh into the mapping file's bytes.
    benchmark::RegisterBenchmark (("fullRebuild/" + name).c_str(), [&c, size] (benchmark::State& state)
    {
        generateShow (c, size);
        const auto source = mappingSourceOf (c);

        for (auto _ : state)
        {
            VertexDataCache cache;
            benchmark::DoNotOptimize (cache.update (source));
        }

        VertexDataCache cache;
        cache.update (source);
        state.counters["MB"] = (double) cache.getBytes().getSize() / 1.0e6;
    })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

    // A click that only changes the selection, then records the state.
    benchmark::RegisterBenchmark (("updateState/selection/" + name).c_str(), [&c, size] (benchmark::State& state)
    {
        generateShow (c, size);
        c.updateState();
        bool on = false;

        for (auto _ : state)
        {
            on = ! on;
            c.selected.clearQuick();
            if (on)
                c.selected.add (c.looks[0]->focals[0]->uid);
            c.updateState();
        }
    })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

    // A drag of one focal ends: its coverage follows (not timed), then the state is recorded.
    benchmark::RegisterBenchmark (("updateState/moveFocal/" + name).c_str(), [&c, size] (benchmark::State& state)
    {
        generateShow (c, size);
        c.updateState();
        auto* focal = c.looks[3]->focals[2];
        float step = 10.0f;

        for (auto _ : state)
        {
            state.PauseTiming();
            step = -step;
            focal->transform.affine = focal->transform.affine.translated (step, 0.0f);
            c.updateCoverage();
            state.ResumeTiming();
            c.updateState();
        }
    })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

    // One autosave after a focal moved: the message thread's share (taking what is
    // to be written), and the whole save with its writes.
    for (bool whole : { false, true })
    {
        benchmark::RegisterBenchmark (((whole ? "save/" : "autosave/") + name).c_str(), [&c, size, whole] (benchmark::State& state)
        {
            generateShow (c, size);
            c.updateState();
            c.save();
            auto* focal = c.looks[3]->focals[2];
            float step = 10.0f;

            for (auto _ : state)
            {
                state.PauseTiming();
                c.waitForWrites();
                step = -step;
                focal->transform.affine = focal->transform.affine.translated (step, 0.0f);
                c.updateCoverage();
                c.updateState();
                state.ResumeTiming();

                if (whole)
                    c.save();
                else
                    c.saveInBackground();
            }

            c.waitForWrites();
        })->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
    }
}

// The bench must never touch the real home folder: the controller reads and writes there.
juce::File useTemporaryHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("quillmere-bench-home", "", false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    for (auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR" })
        ::unsetenv (name);
    return home;
}

// JUCE installs its X error handler only for what it takes for a standalone
// program; without it, a desktop window dies with BadAtom.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

// "--write-show=<document>": writes a show under the current HOME for the program to
// open (bench/measure_program_*.py), and exits: 16 looks of 8 focals over 200 slices,
// or "--show=<screens>x<looks>x<slices>" with 8 focals a look.
juce::String optionValue (int argc, char** argv, const juce::String& option)
{
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]).startsWith (option))
            return juce::String (argv[i]).substring (option.length());

    return {};
}

ShowSize showToWriteSize (int argc, char** argv)
{
    const auto parts = juce::StringArray::fromTokens (optionValue (argc, argv, "--show="), "x", {});

    const ShowSize size { parts[1].getIntValue(), 8, parts[2].getIntValue(), false, parts[0].getIntValue() };

    if (parts.size() != 3 || size.looks < 1 || size.slices < 1 || size.screens < 1)
        return { 16, 8, 200, false };

    return size;
}

int main (int argc, char** argv)
{
    if (const auto document = optionValue (argc, argv, "--write-show="); document.isNotEmpty())
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return generated_show::writeShowFiles (juce::File (document), showToWriteSize (argc, argv)) ? 0 : 1;
    }

    auto home = useTemporaryHome();
    benchmark::Initialize (&argc, argv);

    const std::vector<ShowSize> shows {
        { 1, 4, 50, false }, { 1, 4, 50, true },
        { 16, 8, 200, false }, { 16, 8, 200, true },
        { 16, 16, 500, false }, { 16, 16, 500, true },
    };

    juce::JUCEApplicationBase::createInstance = &noApplication;

    {
        juce::ScopedJuceInitialiser_GUI juce;

        // The stage and window benchmarks draw through the display's windowing.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::fprintf (stderr, "quillmere_bench needs a display: set DISPLAY (for example to an Xvfb server).\n");
            home.deleteRecursively();
            return 1;
        }

        RatioReporter reporter;

        {
            TavrelController controller;

            // It shares the home of the benchmarks that rewrite the setup: following the file,
            // it merged each rewrite inside their timings.
            controller.outputSetupWatcher.onChange = nullptr;

            for (auto& show : shows)
                registerShow (controller, show);

            for (auto& show : shows)
                if (show.looks == 16 && show.slices == 200)
                    registerEditCosts (controller, show);

            for (int points : { 4, 15, 100, 1000, 10000 })
            {
                benchmark::RegisterBenchmark (("EarClipper/" + std::to_string (points)).c_str(), [points] (benchmark::State& state)
                {
                    auto ring = wavyRing (points);
                    for (auto _ : state)
                    {
                        EarClipper clipper;
                        clipper.triangulate ({ ring });
                        benchmark::DoNotOptimize (clipper.indices.data());
                    }
                })->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
            }

            benchmark::RunSpecifiedBenchmarks (&reporter);
            benchmark::ClearRegisteredBenchmarks();
            releaseHistoryScenes();
        }

        reporter.printRatios (shows);
    }

    home.deleteRecursively();
    benchmark::Shutdown();
    return 0;
}
