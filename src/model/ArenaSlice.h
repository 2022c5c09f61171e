#pragma once

#include "QuillmereSlice.h"

/** One slice of one output screen of Resolume Arena's setup: the area of the
    composition it shows (inputPath) and where it is drawn on its output (outputPath).
    Its transform places the unrotated, origin-based shape over inputPath in the
    composition frame. */
class ArenaSlice : public QuillmereSlice
{
public:
    /** The "slice" node: the base node, "flip", then "inputPath" and "outputPath". */
    juce::ValueTree toValueTree() const override;

    /** A new slice from a "slice" or "inputSlice" node, or null for any other node. */
    static ArenaSlice* fromValueTree (const juce::ValueTree& tree);

    int flip = 0;
    juce::Path inputPath;
    Transform inputTransform;
    juce::Path outputPath;
};
