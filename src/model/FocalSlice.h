#pragma once

#include "ArenaSlice.h"
#include <memory>

/** A focal: a region of a look placed on the stage, with its options and the output
    slices it covers. */
class FocalSlice : public QuillmereSlice
{
public:
    /** The "slice" node plus the "focal" child with the options, the input slice when
        there is one and the excluded uids. The covered list is not stored. */
    juce::ValueTree toValueTree() const override;

    /** A new focal from a focal's "slice" node. */
    static FocalSlice* fromValueTree (const juce::ValueTree& tree);

    /** Takes an input area from a "slice" or "inputSlice" node and adopts its shape;
        any other node leaves the focal unchanged. */
    void setInputSlice (const juce::ValueTree& tree);

    juce::Array<juce::int64> covered;
    juce::Array<juce::int64> excluded;
    // The options are the index of the user's choice:
    int distribution = 0;   // "Perspective", "Duplicated"
    int flip = 0;           // "Off", "X", "Y", "X and Y"
    int cover = 0;          // "Complete", "Partial"
    int extend = 0;         // "None", "Tile", "Mirrored Tile"
    std::shared_ptr<ArenaSlice> inputSlice;
};
