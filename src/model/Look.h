#pragma once

#include "FocalSlice.h"

/** A named view with its own content size (its resolution), made of focals. */
class Look
{
public:
    Look();

    /** Sets the content size; every focal takes the new content rectangle as its shape
        and keeps its footprint on the stage. A size below 1 in either direction is
        ignored, and from a size below 1 the focals are not rescaled. */
    void setSize (juce::Point<int> size);

    /** The "Look" node: "name", "uid", "x", "y", "scaler" and "roifile" when set, then
        the "focals" child when the look has focals. */
    juce::ValueTree toValueTree() const;

    /** A new look from a "Look" node, with its focals. */
    static Look* fromValueTree (const juce::ValueTree& tree);

    juce::int64 uid;
    juce::String name;
    juce::OwnedArray<FocalSlice> focals;
    int x = 1920;
    int y = 1080;
    juce::int64 scaler = 0;     // uid of the output screen the look maps instead of its focals
    juce::String roifile;       // name of the input-slice preset, empty when sized by hand

    JUCE_DECLARE_NON_COPYABLE (Look)
};
