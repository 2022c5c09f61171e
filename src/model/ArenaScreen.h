#pragma once

#include "ArenaSlice.h"
#include "document/AdvancedOutputScreen.h"

/** One output screen of the stage with its slices. */
class ArenaScreen
{
public:
    ArenaScreen() = default;

    /** A screen from a parsed setup record; its slices start empty. */
    explicit ArenaScreen (const AdvancedOutputScreen& record);

    /** The "screen" node: "name", "uid", then each slice's node. */
    juce::ValueTree toValueTree() const;

    /** A new screen from a "screen" node; children that are not slices are skipped.
        A screen read back has no slice records, is not enabled and has no output size. */
    static ArenaScreen* fromValueTree (const juce::ValueTree& tree);

    juce::OwnedArray<ArenaSlice> slices;
    juce::int64 uid = 0;
    juce::String name;
    juce::Array<AdvancedOutputSlice> sliceRecords;
    bool enabled = false;
    int outputWidth = 0;
    int outputHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (ArenaScreen)
};
