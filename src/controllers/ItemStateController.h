#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The uid sets of stage and list items: selected, folded, locked and hidden. */
class ItemStateController
{
public:
    virtual ~ItemStateController() = default;

    /** Clears the selection first (clearFirst), then adds or removes the uids.
        A single uid becomes the anchor of range selection. Returns whether the
        selection changed; notifies nobody. */
    virtual bool select (const juce::Array<juce::int64>& uids, bool add, bool clearFirst);

    /** Puts uid into the set (once) or takes every occurrence out. */
    static void setItemState (juce::Array<juce::int64>& set, juce::int64 uid, bool on);

    bool isHidden (juce::int64 uid) const { return hidden.contains (uid); }
    bool isFolded (juce::int64 uid) const { return folded.contains (uid); }

    /** Adds an "item" with "id" per uid to list, each as its first child (so the
        entries stand in reverse order), and returns list. */
    static juce::ValueTree uidsToValueTree (juce::ValueTree list, const juce::Array<juce::int64>& uids);

    juce::Array<juce::int64> selected;
    juce::int64 anchor = -1;     // the uid last selected alone: where a Shift range starts
    juce::Array<juce::int64> folded;
    juce::Array<juce::int64> locked;
    juce::Array<juce::int64> hidden;
};
