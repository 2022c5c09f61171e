/*
 * Keeps departed slices in a vector, oldest first. Each entry holds a copy of the slice, its
 * screen, its area text and a document node built in advance. forgetTheOldest removes entries from
 * the front and add appends at the back. writeInto relies on that order to update a stored node by
 * dropping leading children and appending new ones, without rebuilding it. readFrom rebuilds the
 * entries from such a node.
 */
#include "DepartedSlices.h"

#include "DocumentIds.h"

namespace
{
juce::ValueTree nodeOf (const ArenaSlice& slice, juce::int64 screen)
{
    auto node = slice.toValueTree();
    node.setProperty ("screen", screen, nullptr);
    return node;
}
}

// The area text and the node are made once here, so later readings compare and write them without
// converting the paths again.
DepartedSlices::Entry::Entry (const ArenaSlice& departed, juce::int64 screenLeft)
    : slice (departed), screen (screenLeft), area (departed.inputPath.toString()), node (nodeOf (departed, screenLeft))
{
}

const DepartedSlices::Entry* DepartedSlices::find (juce::int64 uid) const
{
    // Linear scan; when several entries share a uid, the oldest one is returned.
    for (auto& entry : entries)
        if (entry.slice.uid == uid)
            return &entry;

    return nullptr;
}

void DepartedSlices::forgetTheOldest (const std::function<bool (juce::int64)>& standsOnStage)
{
    // Only entries whose slices are off the stage count against mostKept. For example, with 305
    // such entries, the five oldest of them are erased, and entries on the stage are passed over.
    auto departed = (size_t) std::count_if (entries.begin(), entries.end(),
                                            [&] (const Entry& e) { return ! standsOnStage (e.slice.uid); });

    for (auto entry = entries.begin(); entry != entries.end() && departed > mostKept;)
    {
        if (standsOnStage (entry->slice.uid))
        {
            ++entry;
            continue;
        }

        entry = entries.erase (entry);
        --departed;
    }
}

juce::ValueTree DepartedSlices::toValueTree() const
{
    juce::ValueTree node (DocumentIds::departedSlices);

    for (auto& entry : entries)
        node.appendChild (entry.node.createCopy(), nullptr);

    return node;
}

bool DepartedSlices::writeInto (juce::ValueTree node) const
{
    bool changed = false;
    size_t next = 0;

    // A child is kept only while it matches the next entry in order. For example, children A B C
    // against entries B C D: A is removed, B and C are kept, then D is appended. One mismatch
    // early on removes every later child.
    for (int i = 0; i < node.getNumChildren();)
    {
        if (next < entries.size() && node.getChild (i).isEquivalentTo (entries[next].node))
        {
            ++i;
            ++next;
            continue;
        }

        node.removeChild (i, nullptr);
        changed = true;
    }

    for (; next < entries.size(); ++next)
    {
        node.appendChild (entries[next].node.createCopy(), nullptr);
        changed = true;
    }

    return changed;
}

void DepartedSlices::readFrom (const juce::ValueTree& node)
{
    entries.clear();

    for (const auto& child : node)
    {
        // A child of any other type parses to null and is skipped; the unique_ptr frees the parsed
        // slice once the entry has copied it.
        std::unique_ptr<ArenaSlice> slice (ArenaSlice::fromValueTree (child));

        if (slice != nullptr)
            entries.emplace_back (*slice, (juce::int64) child["screen"]);
    }
}
