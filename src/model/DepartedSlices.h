#pragma once

#include "ArenaSlice.h"

#include <functional>
#include <vector>

/** The slices that left the setup, each with the last place it had on the stage and the
    screen it stood on, so that one that comes back takes its place again; and the places of
    slices that stand on the stage without an area, kept for when they have one again. Kept
    oldest first; only the newest few hundred departed slices are remembered. */
class DepartedSlices
{
public:
    struct Entry
    {
        Entry (const ArenaSlice& departed, juce::int64 screenLeft);

        ArenaSlice slice;
        juce::int64 screen = 0;
        juce::String area;      // the slice's input area as text, as the matching compares it
        juce::ValueTree node;   // the entry's document node, made once: a reading writes them all
    };

    /** How many departed slices are remembered at most. */
    static constexpr size_t mostKept = 300;

    bool isEmpty() const { return entries.empty(); }
    void clear() { entries.clear(); }
    void add (const ArenaSlice& slice, juce::int64 screen) { entries.emplace_back (slice, screen); }
    void add (Entry entry) { entries.push_back (std::move (entry)); }

    /** The entry of this uid, or null. */
    const Entry* find (juce::int64 uid) const;

    /** Forgets the oldest departed slices beyond mostKept; the places kept for slices that
        stand on the stage (standsOnStage) are not counted and never forgotten. */
    void forgetTheOldest (const std::function<bool (juce::int64)>& standsOnStage);

    /** The "departedSlices" document node: a "slice" node each, with its screen's "screen". */
    juce::ValueTree toValueTree() const;
    /** Brings such a node in line with the entries, without an undo manager, keeping the
        nodes that still stand: each reading drops the oldest and adds the newest. Returns
        whether it changed the node. */
    bool writeInto (juce::ValueTree node) const;
    void readFrom (const juce::ValueTree& node);

    std::vector<Entry> entries;
};
