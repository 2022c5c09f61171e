#pragma once

#include "mapping/VertexData.h"

#include <unordered_map>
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
    struct SliceRecord
    {
        std::string bytes;
        juce::uint64 version;
    };

    struct LookEntry
    {
        std::string key;
        Block bytes;
    };

    void refreshSliceVersions (const MappingSource& source);
    juce::uint64 versionOf (const ArenaSlice* slice) const;
    juce::uint64 versionOf (juce::int64 uid) const;
    std::string keyOf (const Look& look, const VertexDataBuilder& builder, const MappingSource& source) const;

    Block head;
    std::vector<LookEntry> looks;
    std::unordered_map<const ArenaSlice*, SliceRecord> slices;
    std::unordered_map<juce::int64, juce::uint64> versionsByUid;
    juce::uint64 nextVersion = 1;
    int looksBuilt = 0;
};
