// A rewrite of the media server's setup taken in by a large stage: the watcher's reaction,
// from the parse to the stored stage. Each rewrite gives every slice another id, as a media
// server that made its slices again does, so that every slice is told by its name. The
// same rewrite at 300 and 3000 slices: a cost that grows with the stage gives a ratio near
// 10, one that grows with its square near 100. Filter with --benchmark_filter=SetupRewrite.
#include "controllers/TavrelController.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace
{
void polygon (juce::MemoryOutputStream& xml, const char* tag, juce::Rectangle<int> r)
{
    xml << "<" << tag << " orientation=\"0\">";
    for (auto p : { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() })
        xml << "<v x=\"" << p.x << "\" y=\"" << p.y << "\"/>";
    xml << "</" << tag << ">";
}

juce::File setupFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
}

// Ten screens of slices on a grid; every slice's id is offset by the generation.
void writeSetup (int slices, int generation)
{
    constexpr int screenCount = 10;
    juce::MemoryOutputStream xml;
    xml << "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize "
           "width=\"1920\" height=\"1080\"/><screens>";

    for (int s = 0; s < screenCount; ++s)
    {
        xml << "<Screen name=\"Screen " << s << "\" uniqueId=\"" << 1000 + s << "\"><layers>";

        for (int i = 0; i < slices / screenCount; ++i)
        {
            const juce::Rectangle<int> area ((i % 20) * 95, (i / 20) * 70 + s, 90, 60);
            xml << "<Slice uniqueId=\"" << 1000000 + generation * 100000 + s * 1000 + i
                << "\"><Params name=\"Common\"><Param name=\"Name\" value=\"Slice " << s << "." << i << "\"/></Params>";
            polygon (xml, "InputRect", area);
            polygon (xml, "OutputRect", area);
            xml << "</Slice>";
        }

        xml << "</layers></Screen>";
    }

    setupFile().getParentDirectory().createDirectory();
    xml << "</screens></ScreenSetup></XmlState>";
    setupFile().replaceWithText (xml.toString());
}

void rewriteWithNewIds (benchmark::State& state)
{
    const auto slices = (int) state.range (0);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    documents.getChildFile ("Quillmere").deleteRecursively();
    writeSetup (slices, 0);
    auto controller = std::make_unique<TavrelController>();
    int generation = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        writeSetup (slices, ++generation % 2);
        state.ResumeTiming();

        controller->handleOutputSetupChange();
    }

    controller = nullptr;
    documents.deleteRecursively();
}

const bool registered = []
{
    for (auto slices : { 300, 3000 })
        benchmark::RegisterBenchmark ("SetupRewrite/newIds", &rewriteWithNewIds)
            ->Arg (slices)->Unit (benchmark::kMillisecond)->MinTime (1.0);
    return true;
}();
}
