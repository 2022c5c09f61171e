#include "mapping/VertexDataCache.h"

#include "model/ArenaScreen.h"
#include "model/Look.h"
#include "mapping/StateKey.h"

#include <cstring>
#include <unordered_map>

namespace
{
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
    const VertexDataBuilder builder (source);
    identifySliceContents (builder);

    std::vector<LookEntry> updated;
    updated.reserve ((size_t) source.looks.size());
    lookedUp.clear();
    looksBuilt = 0;
    bool changed = looks.size() != (size_t) source.looks.size();

    for (auto* look : source.looks)
    {
        const auto index = updated.size();
        LookEntry entry;
        entry.key = keyOf (*look, builder, source);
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

    // The looks as they were before a change stay at hand: an undo comes back to them.
    if (changed)
    {
        previous.clear();
        for (auto& entry : looks)
            previous.emplace (std::move (entry.key), std::move (entry.bytes));
    }

    head = std::move (newHead);
    looks = std::move (updated);
    lookedUp.clear();
    return changed;
}

// A look keeps its bytes when what it is made from, the content of the slices it maps
// included, is what it was at this update or the one before. Most looks stay where they
// were; a moved one, or one that an undo brings back, is found by its key.
VertexDataCache::Block VertexDataCache::findBuilt (const std::string& key, size_t index)
{
    if (index < looks.size() && looks[index].key == key)
        return looks[index].bytes;

    if (lookedUp.empty())
        for (auto& entry : looks)
            lookedUp.emplace (entry.key, entry.bytes);

    if (auto it = lookedUp.find (key); it != lookedUp.end())
        return it->second;

    if (auto it = previous.find (key); it != previous.end())
        return it->second;

    return nullptr;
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
    previous.clear();
    sliceIds.clear();
    contentIds.clear();
}

//==============================================================================
// Gives every slice the number of its content: slices are compared by content, so a
// model rebuilt from the document (after undo) keeps every look whose slices are as
// they were, and a look whose slices are back as they were finds its bytes again.
void VertexDataCache::identifySliceContents (const VertexDataBuilder& builder)
{
    sliceIds.clear();
    std::unordered_map<std::string, juce::uint64> current;

    builder.forEachSlice ([&] (juce::int64 uid, const ArenaSlice& slice)
    {
        StateKey key (256);
        key.slice (slice);
        auto bytes = key.take();

        auto [known, added] = contentIds.try_emplace (bytes, nextContentId);
        if (added)
            ++nextContentId;

        sliceIds[uid] = known->second;
        current.emplace (std::move (bytes), known->second);
    });

    // Contents no slice has had for long are forgotten; numbers are never given twice.
    if (contentIds.size() > 2 * current.size() + 4096)
        contentIds = std::move (current);
}

std::string VertexDataCache::keyOf (const Look& look, const VertexDataBuilder& builder,
                                    const MappingSource& source) const
{
    StateKey key (looks.empty() ? 256 : looks.front().key.size() + 64);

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
        {
            if (screen->uid != look.scaler)
                continue;

            for (auto* slice : screen->slices)
            {
                key.value (builder.isHidden (slice->uid));
                key.slice (*slice);
            }
        }

        return key.take();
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

        // Which slices it maps, and their content.
        for (auto uid : focal->covered)
        {
            if (focal->excluded.contains (uid))
                continue;

            const auto content = sliceIds.find (uid);
            key.value (true);
            key.value (uid);
            key.value (content != sliceIds.end() ? content->second : (juce::uint64) 0);
        }

        key.value (false);
    }

    return key.take();
}
