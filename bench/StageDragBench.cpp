// One step of dragging a focal on the 16 x 8 x 200 show: the transformer's move with
// its listeners (onStageItemsChange, the coverage) and a paint of the whole stage at
// the fit zoom into a 1920 x 1080 image. Target: the median within half a 60 Hz
// frame (8.3 ms). Filter with --benchmark_filter=DragStep.
#include "GeneratedShow.h"
#include "stage/StageComponent.h"
#include "stage/ZoomportComponent.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace
{
// The show on the stage, in a view of 1920 x 1080 fitted to it, the first look
// current and one of its focals selected.
struct DragScene
{
    DragScene()
    {
        generated_show::generateShow (controller, { 16, 8, 200, false });

        for (int i = 1; i < controller.looks.size(); ++i)
            controller.folded.add (controller.looks[i]->uid);

        auto owned = std::make_unique<StageComponent>();
        stage = owned.get();
        controller.addListener (stage);
        view.setSize (1920, 1080);
        view.setContent (std::move (owned));

        const auto width = stage->getContentSize().getWidth();
        view.fitContent ((float) (StageComponent::side / juce::jmax (1, width)));

        controller.select ({ controller.looks[0]->focals[3]->uid }, true, true);
    }

    ~DragScene()
    {
        controller.removeListener (stage);
    }

    void moveStep()
    {
        offset = offset >= 60.0f ? 0.0f : offset + 3.0f;
        stage->transformer->moveSelection (false, offset, offset * 0.5f);
    }

    void paint()
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }

    TavrelController controller;
    ZoomportComponent view;
    StageComponent* stage = nullptr;
    // Opaque, like the backing image of an opaque window.
    juce::Image image { juce::Image::RGB, 1920, 1080, true };
    float offset = 0.0f;
};

void dragStep (benchmark::State& state)
{
    DragScene scene;
    for (auto _ : state)
    {
        scene.moveStep();
        scene.paint();
    }
}

void transformingOnly (benchmark::State& state)
{
    DragScene scene;
    for (auto _ : state)
        scene.moveStep();
}

void paintOnly (benchmark::State& state)
{
    DragScene scene;
    for (auto _ : state)
        scene.paint();
}

const bool registered = []
{
    for (auto [name, function] : { std::pair { "DragStep/16x8x200", &dragStep },
                                   std::pair { "DragStep/transforming", &transformingOnly },
                                   std::pair { "DragStep/paint", &paintOnly } })
        benchmark::RegisterBenchmark (name, function)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
    return true;
}();
}
