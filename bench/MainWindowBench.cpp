// The whole main window on the 16 x 8 x 200 show, the looks panel open and every
// view listening: one step of a focal drag through the window's peer, and undo of
// a focal move by its key, each timed until the window is idle again (messages
// handled, what changed repainted and sent to the display).
// Targets: drag step median within 3 ms, undo within 50 ms. A paint of the whole window
// with every look open has no target: it shows what drawing the names costs, in the
// compiled-in face and in a face of the system for names that face can't draw (a long
// pasted name costs about what its glyphs do).
// Filter with --benchmark_filter=MainWindow.
#include "GeneratedShow.h"
#include "app/MainComponent.h"
#include "look/DialogComponent.h"
#include "look/OrvaneLookAndFeel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace juce
{
// The message loop's own step: handles one pending message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// The program's look, counting the window's paints: each paint of the window
// asks its look for the graphics context.
struct CountingLookAndFeel : OrvaneLookAndFeel
{
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                         const juce::RectangleList<int>& region) override
    {
        ++paints;
        for (auto r : region)
            pixels += (double) r.getWidth() * r.getHeight();
        return OrvaneLookAndFeel::createGraphicsContext (image, origin, region);
    }

    int paints = 0;
    double pixels = 0;
};

// The show in a window of 1920 x 1080 as the program shows it after start: the
// first look current and the others folded (or, when asked, all of them open),
// the looks panel showing and one focal of the first look selected.
struct WindowScene
{
    explicit WindowScene (bool allLooksOpen)
    {
        generated_show::generateShow (controller, { 16, 8, 200, false });
        controller.storeStage();
        controller.undoManager->clearUndoHistory();

        main = std::make_unique<MainComponent> (&controller);
        counting.setColour (DialogComponent::backgroundColourId, juce::Colour::fromString ("FF280040"));
        main->setLookAndFeel (&counting);
        main->setBounds (0, 0, 1920, 1080);
        main->addToDesktop (0);
        main->setVisible (true);

        if (allLooksOpen)
        {
            juce::Array<juce::int64> looks;
            for (auto* look : controller.looks)
                looks.add (look->uid);
            controller.setFolded (looks, false);
        }

        main->sideBar.tabs[3]->setToggleState (true, juce::sendNotification);

        controller.select ({ focal()->uid }, true, true);
        controller.updateState();
        controller.undoManager->clearUndoHistory();
        settle();
    }

    ~WindowScene()
    {
        main->setLookAndFeel (nullptr);
        main = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Lets the display catch up with what was sent, outside the timing. A paint
    // that the display has not yet taken holds back the window's next paint: the
    // second round lets the display take what the first one painted.
    void settle()
    {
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

    // Looked up each time: undo rebuilds every model object.
    FocalSlice* focal() const { return controller.looks[0]->focals[3]; }

    juce::Rectangle<float> focalBounds() const
    {
        auto outline = focal()->shape;
        outline.applyTransform (focal()->transform.affine);
        return outline.getBounds();
    }

    juce::Point<float> focalCentreInWindow() const
    {
        return main->getLocalPoint (main->zoomport.content.get(), focalBounds().getCentre());
    }

    void mouse (juce::Point<float> position, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        main->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 8);
    }

    TavrelController controller;
    CountingLookAndFeel counting;
    std::unique_ptr<MainComponent> main;
    juce::int64 time = 1000;
};

// Times each step until the window is idle; reports how many of the steps ended
// with a paint of the window (all of them should).
template <typename Prepare, typename Step>
void timeUntilIdle (benchmark::State& state, WindowScene& scene, Prepare&& prepare, Step&& step)
{
    int painted = 0;
    double stepPart = 0;
    double pixels = 0;

    for (auto _ : state)
    {
        prepare();
        scene.settle();
        const auto paintsBefore = scene.counting.paints;
        const auto pixelsBefore = scene.counting.pixels;
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto mid = std::chrono::steady_clock::now();
        scene.untilIdle();
        stepPart += std::chrono::duration<double> (mid - start).count();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        painted += scene.counting.paints > paintsBefore ? 1 : 0;
        pixels += scene.counting.pixels - pixelsBefore;
    }

    state.counters["stepms"] = benchmark::Counter (stepPart * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["kpixels"] = benchmark::Counter (pixels / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["painted"] = benchmark::Counter ((double) painted, benchmark::Counter::kAvgIterations);
}

void dragStep (benchmark::State& state, bool allLooksOpen)
{
    WindowScene scene (allLooksOpen);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto press = scene.focalCentreInWindow();
    scene.mouse (press, left);
    scene.settle();

    int step = 0;
    timeUntilIdle (state, scene, [] {}, [&]
    {
        step = step >= 40 ? 1 : step + 1;
        scene.mouse (press + juce::Point<float> ((float) step, (float) step * 0.5f), left);
    });

    scene.mouse (press, {});
    scene.untilIdle();
}

void undoFocalMove (benchmark::State& state)
{
    WindowScene scene (false);
    const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 'z');
    // The move is one finished transform, as a drag's release or a typed position makes it.
    const auto moveFocal = [&scene]
    {
        const auto b = scene.focalBounds();
        scene.controller.transformerManager->setPosition (b.getX() + 40.0f, b.getY());
    };

    timeUntilIdle (state, scene, moveFocal, [&scene, &undo]
    {
        juce::ModifierKeys::currentModifiers = undo.getModifiers();
        scene.main->getPeer()->handleKeyPress (undo);
        juce::ModifierKeys::currentModifiers = {};
    });
}

// One repeat of a held arrow key on the selected focal, key to idle. The key goes
// to the handles, which hold the keyboard focus while something is selected.
void nudge (benchmark::State& state)
{
    WindowScene scene (false);
    int repeat = 0;

    timeUntilIdle (state, scene, [] {}, [&scene, &repeat]
    {
        const juce::KeyPress key ((repeat++ / 20) % 2 == 0 ? juce::KeyPress::rightKey : juce::KeyPress::leftKey);
        scene.controller.transformerManager->widget.keyPressed (key);
    });
}

// Japanese characters, each once: text that the compiled-in faces can't draw.
juce::String kanji (int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (0x4e00 + i));
    return text;
}

enum class Names { asGenerated, japanese, oneLongJapanese };

// One paint of the whole window with every look open in the looks panel: each row's
// name and each covered slice's button is drawn, in the face that has its glyphs. The
// names as generated, each in Japanese, or the current look's a long pasted text.
void paintAllLooksOpen (benchmark::State& state, Names names)
{
    WindowScene scene (true);

    if (names != Names::asGenerated)
    {
        for (auto* look : scene.controller.looks)
        {
            look->name = kanji (2) + " " + look->name;
            for (auto* focal : look->focals)
                focal->name = kanji (2) + " " + focal->name;
        }

        if (names == Names::oneLongJapanese)
            scene.controller.looks[0]->name = kanji (3000);

        scene.controller.listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
        scene.settle();
    }

    auto image = juce::Image (juce::Image::ARGB, 1920, 1080, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        scene.main->paintEntireComponent (g, true);
    }
}

const bool registered = []
{
    for (auto [name, names] : { std::pair ("MainWindow/paint/allLooksOpen", Names::asGenerated),
                                std::pair ("MainWindow/paint/allLooksOpen/japaneseNames", Names::japanese),
                                std::pair ("MainWindow/paint/allLooksOpen/longJapaneseName", Names::oneLongJapanese) })
        benchmark::RegisterBenchmark (name, [names = names] (benchmark::State& s) { paintAllLooksOpen (s, names); })
            ->Unit (benchmark::kMillisecond)->Iterations (20)->Repetitions (5)->ReportAggregatesOnly (true);
    benchmark::RegisterBenchmark ("MainWindow/dragStep", [] (benchmark::State& s) { dragStep (s, false); })
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (100)->Repetitions (5)->ReportAggregatesOnly (true);
    benchmark::RegisterBenchmark ("MainWindow/dragStep/allLooksOpen", [] (benchmark::State& s) { dragStep (s, true); })
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (100)->Repetitions (5)->ReportAggregatesOnly (true);
    benchmark::RegisterBenchmark ("MainWindow/nudge", nudge)
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40)->Repetitions (5)->ReportAggregatesOnly (true);
    benchmark::RegisterBenchmark ("MainWindow/undoFocalMove", undoFocalMove)
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10)->Repetitions (5)->ReportAggregatesOnly (true);
    return true;
}();
}
