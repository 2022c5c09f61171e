#include "mapping/VertexDataCache.h"

#include "model/ArenaScreen.h"
#include "model/Look.h"

#include <cstring>
#include <unordered_map>

namespace
{
// Raw bytes of the values a mesh is made from: equal bytes, equal mesh. Floats go
// in bit for bit, so -0 and 0 (written differently) never compare equal.
struct KeyWriter
{
    std::string& out;

    template <typename Value>
    void value (Value v)
    {
        out.append (reinterpret_cast<const char*> (&v), sizeof (v));
    }

    void text (const juce::String& s)
    {
        value ((int) s.getNumBytesAsUTF8());
        out.append (s.toRawUTF8(), s.getNumBytesAsUTF8());
    }

    void path (const juce::Path& p)
    {
        value (p.isUsingNonZeroWinding());

        for (juce::Path::Iterator it (p); it.next();)
        {
            value ((int) it.elementType);

            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                case juce::Path::Iterator::lineTo:
                    point (it.x1, it.y1);
                    break;
                case juce::Path::Iterator::quadraticTo:
                    point (it.x1, it.y1);
                    point (it.x2, it.y2);
                    break;
                case juce::Path::Iterator::cubicTo:
                    point (it.x1, it.y1);
                    point (it.x2, it.y2);
                    point (it.x3, it.y3);
                    break;
                case juce::Path::Iterator::closePath:
                    break;
            }
        }

        value (-1);
    }

    void point (float x, float y)
    {
        value (x);
        value (y);
    }

    void transform (const Transform& t)
    {
        const auto& a = t.affine;

        for (auto v : { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12, t.rotation })
            value (v);
    }
};

std::string sliceBytes (const ArenaSlice& slice)
{
    std::string bytes;
    KeyWriter key { bytes };
    key.value (slice.uid);
    key.value (slice.flip);
    key.path (slice.shape);
    key.transform (slice.transform);
    key.transform (slice.inputTransform);
    key.path (slice.inputPath);
    key.path (slice.outputPath);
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

    std::unordered_map<std::string, Block> built;

    for (auto& entry : looks)
        built.emplace (entry.key, entry.bytes);

    std::vector<LookEntry> updated;
    updated.reserve ((size_t) source.looks.size());
    looksBuilt = 0;
    bool changed = looks.size() != (size_t) source.looks.size();

    for (auto* look : source.looks)
    {
        const auto index = updated.size();
        LookEntry entry { keyOf (*look, builder, source), {} };

        if (auto found = built.find (entry.key); found != built.end())
        {
            entry.bytes = found->second;
        }
        else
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
}

//==============================================================================
// A slice keeps its version while its bytes stay the same; a changed, new or
// replaced slice takes a new one, which changes the key of every look that uses it.
void VertexDataCache::refreshSliceVersions (const MappingSource& source)
{
    std::map<const ArenaSlice*, SliceRecord> current;

    for (auto* screen : source.screens)
    {
        for (auto* slice : screen->slices)
        {
            auto bytes = sliceBytes (*slice);
            auto previous = slices.find (slice);

            if (previous != slices.end() && previous->second.bytes == bytes)
                current.emplace (slice, std::move (previous->second));
            else
                current.emplace (slice, SliceRecord { std::move (bytes), nextVersion++ });
        }
    }

    slices = std::move (current);
}

juce::uint64 VertexDataCache::versionOf (const ArenaSlice* slice) const
{
    auto found = slices.find (slice);
    return found != slices.end() ? found->second.version : 0;
}

std::string VertexDataCache::keyOf (const Look& look, const VertexDataBuilder& builder,
                                    const MappingSource& source) const
{
    std::string bytes;
    KeyWriter key { bytes };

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
            key.value (versionOf (builder.findSlice (uid)));
        }

        key.value (false);
    }

    return bytes;
}
