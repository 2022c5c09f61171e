#pragma once

#include "mapping/VertexData.h"

#include <unordered_map>
#include <unordered_set>
#include <memory>
#include <string>
#include <vector>

/** The mapping data held as the bytes of "verts.dat", look by look.

    Each look remembers everything its mesh is made from (its size, name, preset
    area, its focals' placements and options, the slices they cover and whether
    they are hidden). An update builds only the looks whose inputs differ from the
    last update; the others keep their bytes, and an update that changes nothing
    builds nothing. The bytes equal juce::ValueTree::writeToStream of buildVertexData. */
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

    void findChangedSlices (const VertexDataBuilder& builder);
    bool usesChangedSlice (const Look& look, const VertexDataBuilder& builder) const;
    Block findBuilt (const std::string& key, size_t index, const Look& look, const VertexDataBuilder& builder);
    std::string keyOf (const Look& look, const VertexDataBuilder& builder, const MappingSource& source) const;

    Block head;
    std::vector<LookEntry> looks;
    std::unordered_map<std::string, Block> lookedUp;

    // The bytes of the slice each covered uid stands for, as of the last update,
    // and the uids whose slice changed since.
    std::unordered_map<juce::int64, std::string> slices;
    std::unordered_set<juce::int64> changedSlices;
    int looksBuilt = 0;
};
