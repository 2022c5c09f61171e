// The undo history of a large stage: a setup of 10 screens of 50 slices, and 400 drags of
// one slice each, recorded as a release on the stage records them. Reports the steps the
// history keeps, its units, the memory it holds per step kept (bytes in use that clearing
// it gives back; glibc only) and the time of an undo and of a redo with the rebuild of the
// model that follows each. Filter with --benchmark_filter=StageHistory.
#include "controllers/TavrelController.h"
#include "model/ArenaScreen.h"

#include <benchmark/benchmark.h>
#include <memory>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace
{
constexpr int screenCount = 10, slicesPerScreen = 50, drags = 400;

juce::String polygon (const char* tag, juce::Rectangle<int> r)
{
    juce::String xml;
    xml << "<" << tag << " orientation=\"0\">";
    for (auto p : { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() })
        xml << "<v x=\"" << p.x << "\" y=\"" << p.y << "\"/>";
    return xml + "</" + tag + ">";
}

// The media server's setup in the (temporary) home: slices on a grid over the composition.
void writeLargeSetup()
{
    juce::String screens;

    for (int s = 0; s < screenCount; ++s)
    {
        screens << "<Screen name=\"Screen " << s << "\" uniqueId=\"" << 1000 + s << "\"><layers>";

        for (int i = 0; i < slicesPerScreen; ++i)
        {
            const juce::Rectangle<int> area ((i % 10) * 190, (i / 10) * 210 + s * 2, 180, 200);
            screens << "<Slice uniqueId=\"" << 100000 + s * 1000 + i << "\"><Params name=\"Common\"><Param name=\"Name\" value=\"Slice "
                    << s << "." << i << "\"/></Params>" << polygon ("InputRect", area) << polygon ("OutputRect", area) << "</Slice>";
        }

        screens << "</layers></Screen>";
    }

    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize "
                          "width=\"1920\" height=\"1080\"/><screens>" + screens + "</screens></ScreenSetup></XmlState>");
}

double bytesInUse()
{
#if defined(__GLIBC__)
    return (double) mallinfo2().uordblks;
#else
    return 0.0;
#endif
}

struct HistoryScene
{
    HistoryScene()
    {
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillmere").deleteRecursively();
        writeLargeSetup();
        controller = std::make_unique<TavrelController>();
    }

    ~HistoryScene()
    {
        controller = nullptr;
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).deleteRecursively();
    }

    // One slice dragged a little, then released.
    void drag (int step)
    {
        auto& c = *controller;
        auto* slice = c.screens[step % screenCount]->slices[(step * 7) % slicesPerScreen];
        slice->transform.affine = slice->transform.affine.translated ((float) (step % 5 + 1), 1.0f);
        c.updateCoverage();
        c.undoManager->beginNewTransaction ("Move Stage Items");
        c.storeStage();
    }

    // As the main window's keys do.
    void undoOrRedo (bool redo)
    {
        auto& c = *controller;
        if (redo ? c.undoManager->redo() : c.undoManager->undo())
        {
            c.resetFromDocument();
            c.markUnsaved();
        }
    }

    std::unique_ptr<TavrelController> controller;
};

void memoryPerStep (benchmark::State& state)
{
    for (auto _ : state)
    {
        HistoryScene scene;

        for (int i = 0; i < drags; ++i)
            scene.drag (i);

        auto& undo = *scene.controller->undoManager;
        const auto kept = undo.getUndoDescriptions().size();
        const auto units = undo.getNumberOfUnitsTakenUpByStoredCommands();
        const auto before = bytesInUse();
        undo.clearUndoHistory();
        const auto held = before - bytesInUse();

        state.counters["kept"] = (double) kept;
        state.counters["units"] = (double) units;
        state.counters["MiBheld"] = held / (1024.0 * 1024.0);
        state.counters["KiBperStep"] = held / 1024.0 / juce::jmax (1, kept);
    }
}

void undoThenRedo (benchmark::State& state, bool redo)
{
    HistoryScene scene;

    for (int i = 0; i < 40; ++i)
        scene.drag (i);

    if (redo)
        scene.undoOrRedo (false);

    for (auto _ : state)
    {
        scene.undoOrRedo (redo);

        state.PauseTiming();
        scene.undoOrRedo (! redo);
        state.ResumeTiming();
    }
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("StageHistory/10x50/memory", &memoryPerStep)
        ->Unit (benchmark::kMillisecond)->Iterations (1);
    benchmark::RegisterBenchmark ("StageHistory/10x50/undo", [] (benchmark::State& s) { undoThenRedo (s, false); })
        ->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
    benchmark::RegisterBenchmark ("StageHistory/10x50/redo", [] (benchmark::State& s) { undoThenRedo (s, true); })
        ->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
    return true;
}();
}
