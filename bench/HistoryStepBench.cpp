// A step of the history undone and redone by its key, and a rewrite of the output setup
// taken in, in the main window on shows of screens x looks x slices (8 focals a look) that
// the program opened from their files: each timed from the key (or the watcher's report)
// until the window is idle again, the views that follow included. Also one pointer step of
// a focal drag. Counters per step: the process's CPU time (cpums), the requests sent to
// the X server (xreq) and the thousands of pixels the window painted (kpixels).
// Targets at 16x8x200: undo and redo within 15 ms, a rewrite of one slice within 20 ms of
// CPU, a drag step within 3 ms; at 20x16x2000: undo and redo within 100 ms.
// Filter with --benchmark_filter=History.
#include "HistoryStepBench.h"

#include "ShowFiles.h"
#include "XRequests.h"
#include "app/MainComponent.h"
#include "look/DialogComponent.h"
#include "look/OrvaneLookAndFeel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>

// Under callgrind (--collect-atstart=no) only the timed steps are counted.
#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define QM_COUNT_STEP CALLGRIND_TOGGLE_COLLECT
#else
 #define QM_COUNT_STEP
#endif

namespace juce
{
// The message loop's own step: handles one pending message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using generated_show::ShowSize;

struct Show
{
    int screens, looks, slices;

    ShowSize size() const { return { looks, 8, slices, false, screens }; }

    std::string name() const
    {
        return std::to_string (screens) + "x" + std::to_string (looks) + "x" + std::to_string (slices);
    }

    bool operator== (const Show& other) const
    {
        return screens == other.screens && looks == other.looks && slices == other.slices;
    }
};

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The program's look, counting the pixels the window paints: each paint of the window
// asks its look for the graphics context.
struct CountingLookAndFeel : OrvaneLookAndFeel
{
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                         const juce::RectangleList<int>& region) override
    {
        for (auto r : region)
            pixels += (double) r.getWidth() * r.getHeight();
        return OrvaneLookAndFeel::createGraphicsContext (image, origin, region);
    }

    double pixels = 0;
};

// The show as the program shows it after opening it: its files written, the controller
// made (which opens the last document and takes in the setup), the main window built
// (first look current, the others folded) and shown at 1920 x 1080 with the looks panel
// open. The setup watcher's polls are left out: a rewrite is handed over by the bench.
struct ProgramScene
{
    explicit ProgramScene (Show s) : show (s)
    {
        const auto document = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                  .getChildFile ("Shows").getChildFile (show.name() + ".xml");

        if (! generated_show::writeShowFiles (document, show.size()))
            std::abort();

        setup = juce::parseXML (generated_show::setupFile());
        controller = std::make_unique<TavrelController>();
        controller->outputSetupWatcher.onChange = nullptr;

        main = std::make_unique<MainComponent> (controller.get());
        counting.setColour (DialogComponent::backgroundColourId, juce::Colour::fromString ("FF280040"));
        main->setLookAndFeel (&counting);
        main->setBounds (0, 0, 1920, 1080);
        main->addToDesktop (0);
        main->setVisible (true);
        main->sideBar.tabs[3]->setToggleState (true, juce::sendNotification);
        settle();
    }

    ~ProgramScene()
    {
        main->setLookAndFeel (nullptr);
        main = nullptr;
        controller = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Writes what waits for the autosave, so that no save runs inside a timing, and
    // lets the display take what was painted.
    void settle()
    {
        controller->savePendingChanges();

        for (int round = 0; round < 2; ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    void untilIdle()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        main->getPeer()->performAnyPendingRepaintsNow();
    }

    void press (const juce::KeyPress& key)
    {
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        main->getPeer()->handleKeyPress (key);
        juce::ModifierKeys::currentModifiers = {};
    }

    void undo() { press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')); }
    void redo() { press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Z')); }

    void mouse (juce::Point<float> position, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        main->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 8);
    }

    // Looked up each time: a step may rebuild the model objects.
    FocalSlice& focal() const { return *controller->looks[0]->focals[3]; }
    ArenaSlice& slice (int index) const
    {
        for (auto* screen : controller->screens)
        {
            if (index < screen->slices.size())
                return *screen->slices[index];
            index -= screen->slices.size();
        }
        std::abort();
    }

    // Selects the item alone, as a click in a list does, and moves it by 40 units to the
    // right and back in turn, as a finished drag does: one step "Move Stage Items".
    void moveAlone (juce::int64 uid)
    {
        controller->select ({ uid }, true, true);
        controller->updateState();

        auto& frame = *controller->transformerManager;
        const auto bounds = frame.shape.getBoundsTransformed (frame.getTransform());
        frame.setPosition (bounds.getX() + (moves++ % 2 == 0 ? 40.0f : -40.0f), bounds.getY());
    }

    // Hides or shows a slice: one step "Update Visibility".
    void flag (juce::int64 uid)
    {
        controller->setHidden ({ uid }, ! controller->hidden.contains (uid));
    }

    // Rewrites the setup with every n-th slice renamed and its input area widened, or put
    // back in turn: the media server saved a change of those slices.
    void rewriteSetup (int every)
    {
        int index = 0;

        for (auto* screen : setup->getChildByName ("ScreenSetup")->getChildByName ("screens")->getChildIterator())
        {
            for (auto* slice : screen->getChildByName ("layers")->getChildIterator())
            {
                if (index++ % every != 0)
                    continue;

                auto* name = slice->getChildByName ("Params")->getChildByName ("Param");
                const auto base = name->getStringAttribute ("value").upToFirstOccurrenceOf (" (new)", false, false);
                name->setAttribute ("value", rewritten ? base : base + " (new)");

                // The right-hand corners: top right, bottom right.
                auto* rect = slice->getChildByName ("InputRect");

                for (int corner : { 1, 2 })
                    if (auto* v = rect->getChildElement (corner))
                        v->setAttribute ("x", v->getDoubleAttribute ("x") + (rewritten ? -8.0 : 8.0));
            }
        }

        rewritten = ! rewritten;

        if (! setup->writeTo (generated_show::setupFile()))
            std::abort();
    }

    juce::Point<float> focalCentreInWindow() const
    {
        auto outline = focal().shape;
        outline.applyTransform (focal().transform.affine);
        return main->getLocalPoint (main->zoomport.content.get(), outline.getBounds().getCentre());
    }

    Show show;
    CountingLookAndFeel counting;
    std::unique_ptr<juce::XmlElement> setup;
    std::unique_ptr<TavrelController> controller;
    std::unique_ptr<MainComponent> main;
    juce::int64 time = 1000;
    int moves = 0;
    bool rewritten = false;
};

std::unique_ptr<ProgramScene>& cachedScene()
{
    static std::unique_ptr<ProgramScene> scene;
    return scene;
}

// One scene per show, kept while the benchmarks of that show run.
ProgramScene& sceneFor (Show show)
{
    auto& scene = cachedScene();

    if (scene == nullptr || ! (scene->show == show))
    {
        scene = nullptr;
        scene = std::make_unique<ProgramScene> (show);
    }

    return *scene;
}

// Times each step from its start until the window is idle.
template <typename Prepare, typename Step>
void timeUntilIdle (benchmark::State& state, ProgramScene& scene, Prepare&& prepare, Step&& step)
{
    double cpu = 0;
    double requests = 0;
    double pixels = 0;

    for (auto _ : state)
    {
        prepare();
        scene.untilIdle();
        scene.settle();

        const auto cpuBefore = cpuSeconds();
        const auto requestsBefore = bench_x::requestsSent();
        const auto pixelsBefore = scene.counting.pixels;
        const auto start = std::chrono::steady_clock::now();
        QM_COUNT_STEP;
        step();
        scene.untilIdle();
        QM_COUNT_STEP;
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        cpu += cpuSeconds() - cpuBefore;
        requests += (double) (bench_x::requestsSent() - requestsBefore);
        pixels += scene.counting.pixels - pixelsBefore;
    }

    state.counters["cpums"] = benchmark::Counter (cpu * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["xreq"] = benchmark::Counter (requests, benchmark::Counter::kAvgIterations);
    state.counters["kpixels"] = benchmark::Counter (pixels / 1000.0, benchmark::Counter::kAvgIterations);
}

enum class Edit { sliceDrag, focalMove, flag };

void makeEdit (ProgramScene& scene, Edit edit)
{
    const auto sliceIndex = scene.show.slices / 2;

    switch (edit)
    {
        case Edit::sliceDrag: scene.moveAlone (scene.slice (sliceIndex).uid); break;
        case Edit::focalMove: scene.moveAlone (scene.focal().uid); break;
        case Edit::flag:      scene.flag (scene.slice (sliceIndex / 2).uid); break;
    }
}

void undoStep (benchmark::State& state, Show show, Edit edit)
{
    auto& scene = sceneFor (show);
    timeUntilIdle (state, scene, [&] { makeEdit (scene, edit); }, [&] { scene.undo(); });
}

void redoStep (benchmark::State& state, Show show, Edit edit)
{
    auto& scene = sceneFor (show);
    timeUntilIdle (state, scene, [&]
    {
        makeEdit (scene, edit);
        scene.untilIdle();
        scene.undo();
    }, [&] { scene.redo(); });
}

void setupRewrite (benchmark::State& state, Show show, int every)
{
    auto& scene = sceneFor (show);
    timeUntilIdle (state, scene, [&] { scene.rewriteSetup (every); }, [&] { scene.controller->handleOutputSetupChange(); });
}

// One pointer step of dragging a focal, the press held through the whole run.
void dragStep (benchmark::State& state, Show show)
{
    auto& scene = sceneFor (show);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto press = scene.focalCentreInWindow();
    scene.mouse (press, left);
    scene.untilIdle();

    int step = 0;
    timeUntilIdle (state, scene, [] {}, [&]
    {
        step = step >= 40 ? 1 : step + 1;
        scene.mouse (press + juce::Point<float> ((float) step, (float) step * 0.5f), left);
    });

    scene.mouse (press, {});
    scene.untilIdle();
}

const bool registered = []
{
    const Show shows[] = { { 1, 1, 10 }, { 10, 8, 100 }, { 16, 8, 200 }, { 20, 16, 2000 } };
    const std::pair<const char*, Edit> edits[] = { { "sliceDrag", Edit::sliceDrag },
                                                   { "focalMove", Edit::focalMove },
                                                   { "flag", Edit::flag } };

    for (auto show : shows)
    {
        const auto prefix = "History/" + show.name() + "/";
        const int iterations = show.slices >= 1000 ? 4 : 12;
        const auto add = [&] (const std::string& name, auto&& run)
        {
            benchmark::RegisterBenchmark ((prefix + name).c_str(), run)
                ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (iterations)
                ->Repetitions (3)->ReportAggregatesOnly (true);
        };

        for (auto [name, edit] : edits)
        {
            add (std::string ("undo/") + name, [show, edit = edit] (benchmark::State& s) { undoStep (s, show, edit); });
            add (std::string ("redo/") + name, [show, edit = edit] (benchmark::State& s) { redoStep (s, show, edit); });
        }

        add ("setup/oneSlice", [show] (benchmark::State& s) { setupRewrite (s, show, show.slices); });
        add ("setup/halfTheSlices", [show] (benchmark::State& s) { setupRewrite (s, show, 2); });
        add ("dragStep", [show] (benchmark::State& s) { dragStep (s, show); });
    }

    return true;
}();
} // namespace

void releaseHistoryScenes()
{
    cachedScene() = nullptr;
}
