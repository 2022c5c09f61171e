#include "mapping/VertexDataCache.h"

#include "model/ArenaScreen.h"
#include "model/Look.h"
#include "model/StateKey.h"

#include <cstring>
#include <unordered_map>

namespace
{
std::string sliceBytes (const ArenaSlice& slice)
{
    std::string bytes;
    StateKey (bytes).slice (slice);
    return bytes;
}

VertexDataCache::Block blockOf (juce::MemoryOutputStream& out)
{
    return std::make_shared<const juce::MemoryBlock> (out.getData(), out.getDataSize());
}

bool sameBytes (const VertexDataCache::Block& a, const VertexDataCache::Block& b)
{
    return a == b || (a != nullptr && b != nullptr && *a == *b);
}
} // namespace

//==============================================================================
bool VertexDataCache::update (const MappingSource& source)
{
    refreshSliceVersions (source);
    const VertexDataBuilder builder (source);

    // Looks are looked up by their key when they moved; most stay where they were.
    std::unordered_map<std::string, Block> built;

    auto findBuilt = [&] (const std::string& key, size_t index) -> Block
    {
        if (index < looks.size() && looks[index].key == key)
            return looks[index].bytes;

        if (built.empty())
            for (auto& entry : looks)
                built.emplace (entry.key, entry.bytes);

        auto found = built.find (key);
        return found != built.end() ? found->second : nullptr;
    };

    std::vector<LookEntry> updated;
    updated.reserve ((size_t) source.looks.size());
    looksBuilt = 0;
    bool changed = looks.size() != (size_t) source.looks.size();

    for (auto* look : source.looks)
    {
        const auto index = updated.size();
        LookEntry entry { keyOf (*look, builder, source), {} };

        entry.bytes = findBuilt (entry.key, index);

        if (entry.bytes == nullptr)
        {
            juce::MemoryOutputStream out;
            builder.writeLook (*look, out);
            entry.bytes = blockOf (out);
            ++looksBuilt;
        }

        // A look built again into the same bytes keeps its block.
        if (index < looks.size() && sameBytes (entry.bytes, looks[index].bytes))
            entry.bytes = looks[index].bytes;
        else
            changed = true;

        updated.push_back (std::move (entry));
    }

    juce::MemoryOutputStream out;
    const auto data = builder.dataNode();
    out.writeString (data.getType().toString());
    out.writeCompressedInt (data.getNumProperties());

    for (int i = 0; i < data.getNumProperties(); ++i)
    {
        out.writeString (data.getPropertyName (i).toString());
        data.getProperty (data.getPropertyName (i)).writeToStream (out);
    }

    out.writeCompressedInt (source.looks.size());
    auto newHead = blockOf (out);

    if (sameBytes (newHead, head))
        newHead = head;
    else
        changed = true;

    head = std::move (newHead);
    looks = std::move (updated);
    return changed;
}

std::vector<VertexDataCache::Block> VertexDataCache::getBlocks() const
{
    std::vector<Block> blocks;

    if (head == nullptr)
        return blocks;

    blocks.reserve (looks.size() + 1);
    blocks.push_back (head);

    for (auto& entry : looks)
        blocks.push_back (entry.bytes);

    return blocks;
}

juce::MemoryBlock VertexDataCache::getBytes() const
{
    juce::MemoryOutputStream out;

    for (auto& block : getBlocks())
        out.write (block->getData(), block->getSize());

    return out.getMemoryBlock();
}

juce::ValueTree VertexDataCache::toValueTree() const
{
    const auto bytes = getBytes();
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

void VertexDataCache::clear()
{
    head.reset();
    looks.clear();
    slices.clear();
    versionsByUid.clear();
}

//==============================================================================
// A slice keeps its version while its bytes stay the same; a changed, new or
// replaced slice takes a new one, which changes the key of every look that uses it.
void VertexDataCache::refreshSliceVersions (const MappingSource& source)
{
    std::unordered_map<const ArenaSlice*, SliceRecord> current;
    versionsByUid.clear();

    for (auto* screen : source.screens)
    {
        for (auto* slice : screen->slices)
        {
            auto bytes = sliceBytes (*slice);
            auto previous = slices.find (slice);
            auto& record = previous != slices.end() && previous->second.bytes == bytes
                             ? current.emplace (slice, std::move (previous->second)).first->second
                             : current.emplace (slice, SliceRecord { std::move (bytes), nextVersion++ }).first->second;

            // The last slice of a uid is the one a covered uid stands for.
            versionsByUid[slice->uid] = record.version;
        }
    }

    slices = std::move (current);
}

juce::uint64 VertexDataCache::versionOf (const ArenaSlice* slice) const
{
    auto found = slices.find (slice);
    return found != slices.end() ? found->second.version : 0;
}

juce::uint64 VertexDataCache::versionOf (juce::int64 uid) const
{
    auto found = versionsByUid.find (uid);
    return found != versionsByUid.end() ? found->second : 0;
}

std::string VertexDataCache::keyOf (const Look& look, const VertexDataBuilder& builder,
                                    const MappingSource& source) const
{
    std::string bytes;
    bytes.reserve (looks.empty() ? 256 : looks.front().key.size());
    StateKey key (bytes);

    key.value (source.compositionSize.x);
    key.value (source.compositionSize.y);
    key.value (look.x);
    key.value (look.y);
    key.value (look.uid);
    key.text (look.name);

    key.value (builder.isScaler (look));

    if (builder.isScaler (look))
    {
        key.value (look.scaler);

        for (auto* screen : source.screens)
            if (screen->uid == look.scaler)
                for (auto* slice : screen->slices)
                    key.value (builder.isHidden (slice->uid) ? (juce::uint64) 0 : versionOf (slice));

        return bytes;
    }

    const auto inputSize = builder.inputSizeFor (look);
    key.value (inputSize.x);
    key.value (inputSize.y);

    for (auto* focal : look.focals)
    {
        key.value (focal->uid);

        if (builder.isHidden (focal->uid))
        {
            key.value (false);
            continue;
        }

        key.value (true);
        key.value (focal->distribution);
        key.value (focal->flip);
        key.value (focal->extend);
        key.path (focal->shape);
        key.transform (focal->transform);
        key.value (focal->inputSlice != nullptr);

        if (focal->inputSlice != nullptr)
        {
            key.path (focal->inputSlice->shape);
            key.transform (focal->inputSlice->inputTransform);
        }

        for (auto uid : focal->covered)
        {
            if (focal->excluded.contains (uid))
                continue;

            key.value (true);
            key.value (uid);
            key.value (versionOf (uid));
        }

        key.value (false);
    }

    return bytes;
}
