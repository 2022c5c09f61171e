// Feeds arbitrary text to the readers of outside files: the output-setup reader and the
// model's tree readers (documents and presets are read through the same trees).
#include "document/OutputSetupReader.h"
#include "document/XmlFiles.h"
#include "model/ArenaScreen.h"
#include "model/BackgroundSlice.h"
#include "model/Look.h"

#include <cstdint>
#include <memory>

namespace
{
void readAsModel (const juce::ValueTree& node)
{
    transformToValueTree (transformFromValueTree (node));

    if (std::unique_ptr<ArenaSlice> slice { ArenaSlice::fromValueTree (node) })
        slice->toValueTree();

    std::unique_ptr<ArenaScreen> screen { ArenaScreen::fromValueTree (node) };
    screen->toValueTree();

    std::unique_ptr<FocalSlice> focal { FocalSlice::fromValueTree (node) };
    focal->setInputSlice (node);
    focal->toValueTree();

    std::unique_ptr<BackgroundSlice> guide { BackgroundSlice::fromValueTree (node) };
    guide->toValueTree();

    std::unique_ptr<Look> look { Look::fromValueTree (node) };
    look->setSize ({ look->y, look->x });
    look->toValueTree();
}

void readEveryNode (const juce::ValueTree& node, int& budget)
{
    if (--budget < 0)
        return;

    readAsModel (node);

    for (const auto& child : node)
        readEveryNode (child, budget);
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Decoded as File::loadFileAsString decodes a file's bytes.
    auto text = juce::String::createStringFromData (data, (int) size);
    auto root = XmlFiles::parseText (text);

    if (root == nullptr)
        return 0;

    readCompositionSize (*root);

    for (const auto& screen : parseScreens (*root))
    {
        ArenaScreen model (screen);
        model.toValueTree();
    }

    int budget = 64;
    readEveryNode (juce::ValueTree::fromXml (*root), budget);
    return 0;
}
