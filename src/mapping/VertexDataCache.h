#pragma once

#include "mapping/VertexData.h"

#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

/** The mapping data held as the bytes of "verts.dat", look by look.

    Each look remembers everything its mesh is made from (its size, name, preset
    area, its focals' placements and options, the slices they cover, their content
    and whether they are hidden). An update builds only the looks whose inputs differ
    from those of the last update and of the one before (an undo comes back to them);
    the others keep their bytes, and an update that changes nothing builds nothing.
    The bytes equal juce::ValueTree::writeToStream of buildVertexData. */
class VertexDataCache
{
public:
    using Block = std::shared_ptr<const juce::MemoryBlock>;

    /** Brings the data in line with the source; returns whether its bytes changed. */
    bool update (const MappingSource& source);

    /** The bytes in order: the head of the "data" node, then each look. A part whose
        bytes did not change keeps its block. Empty before the first update. */
    std::vector<Block> getBlocks() const;

    /** All the bytes in one block. */
    juce::MemoryBlock getBytes() const;

    /** The data as a tree, read back from its bytes. */
    juce::ValueTree toValueTree() const;

    /** Forgets every built look: the next update builds them all. */
    void clear();

    /** How many looks the last update had to build. */
    int getLooksBuiltLastUpdate() const { return looksBuilt; }

private:
    struct LookEntry
    {
        std::string key;
        Block bytes;
    };

    void identifySliceContents (const VertexDataBuilder& builder);
    Block findBuilt (const std::string& key, size_t index);
    std::string keyOf (const Look& look, const VertexDataBuilder& builder, const MappingSource& source) const;

    Block head;
    std::vector<LookEntry> looks;
    std::unordered_map<std::string, Block> lookedUp;
    // The looks of the update before the last, by key.
    std::unordered_map<std::string, Block> previous;

    // The number of the content of the slice each covered uid stands for, and the
    // numbers given to contents so far.
    std::unordered_map<juce::int64, juce::uint64> sliceIds;
    std::unordered_map<std::string, juce::uint64> contentIds;
    juce::uint64 nextContentId = 1;
    int looksBuilt = 0;
};
