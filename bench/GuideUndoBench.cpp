// An undo with a large guide on the stage: a flat 16384 x 16384 PNG (818 KB on disk) and
// one step to undo. "kept" is an undo as the program makes it now, the guide's picture
// kept from before; "decodedAgain" is one whose picture has to be decoded again (forgotten
// first), timed until the guide shows again, which is what every undo cost before the
// pictures were kept. Filter with --benchmark_filter=GuideUndo.
#include "controllers/TavrelController.h"
#include "document/GuideImages.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <zlib.h>

namespace
{
constexpr int side = 16384;

void appendChunk (juce::MemoryOutputStream& out, const char* type, const void* data, size_t size)
{
    auto bigEndian = [&out] (juce::uint32 v) { out.writeIntBigEndian ((int) v); };
    bigEndian ((juce::uint32) size);
    out.write (type, 4);
    out.write (data, size);
    auto crc = ::crc32 (0, reinterpret_cast<const Bytef*> (type), 4);
    if (size > 0)
        crc = ::crc32 (crc, static_cast<const Bytef*> (data), (uInt) size);
    bigEndian ((juce::uint32) crc);
}

// A grey PNG of side x side, every row alike, deflated as it is made.
juce::File writeLargeGuide()
{
    z_stream zip {};
    deflateInit (&zip, 9);
    std::vector<Bytef> row ((size_t) side + 1, 0), packed;
    std::vector<Bytef> buffer (1 << 16);

    for (int y = 0; y <= side; ++y)
    {
        zip.next_in = row.data();
        zip.avail_in = y < side ? (uInt) row.size() : 0;

        do
        {
            zip.next_out = buffer.data();
            zip.avail_out = (uInt) buffer.size();
            deflate (&zip, y < side ? Z_NO_FLUSH : Z_FINISH);
            packed.insert (packed.end(), buffer.data(), zip.next_out);
        } while (zip.avail_out == 0);
    }

    deflateEnd (&zip);

    juce::MemoryOutputStream png;
    png.write ("\x89PNG\r\n\x1a\n", 8);
    const juce::uint8 header[] = { 0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 0, 0, 0, 0 };   // 16384 x 16384, grey, 8 bits
    appendChunk (png, "IHDR", header, sizeof (header));
    appendChunk (png, "IDAT", packed.data(), packed.size());
    appendChunk (png, "IEND", nullptr, 0);

    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("large-guide.png");
    file.replaceWithData (png.getData(), png.getDataSize());
    return file;
}

struct GuideScene
{
    GuideScene()
    {
        const auto guide = writeLargeGuide();
        controller = std::make_unique<TavrelController>();
        controller->setBackgroundGuideImage (guide);
        GuideImages::shared().waitForDecodes();
        controller->addNewLook();
    }

    ~GuideScene()
    {
        controller = nullptr;
        GuideImages::shared().forgetAll();
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).deleteRecursively();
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

    bool guideShows() const { return controller->guide != nullptr && controller->guide->image.isValid(); }

    std::unique_ptr<TavrelController> controller;
};

void undoWithLargeGuide (benchmark::State& state, bool decodedAgain)
{
    GuideScene scene;

    for (auto _ : state)
    {
        if (decodedAgain)
        {
            state.PauseTiming();
            GuideImages::shared().forgetAll();
            state.ResumeTiming();
        }

        scene.undoOrRedo (false);
        GuideImages::shared().waitForDecodes();

        state.PauseTiming();
        if (! scene.guideShows())
            state.SkipWithError ("the guide does not show after the undo");
        scene.undoOrRedo (true);
        GuideImages::shared().waitForDecodes();
        state.ResumeTiming();
    }
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("GuideUndo/16384/kept", [] (benchmark::State& s) { undoWithLargeGuide (s, false); })
        ->Unit (benchmark::kMillisecond)->Iterations (5);
    benchmark::RegisterBenchmark ("GuideUndo/16384/decodedAgain", [] (benchmark::State& s) { undoWithLargeGuide (s, true); })
        ->Unit (benchmark::kMillisecond)->Iterations (3);
    return true;
}();
}
