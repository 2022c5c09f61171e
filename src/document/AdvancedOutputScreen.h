#pragma once

#include "AdvancedOutputSlice.h"

/** One screen (output device) as read from Resolume Arena's output setup. */
struct AdvancedOutputScreen
{
    juce::int64 uniqueId = 0;
    juce::String name;
    juce::Array<AdvancedOutputSlice> slices;    // the last slice of the file first
    bool enabled = true;                        // false when the screen is hidden
    int outputWidth = 0;
    int outputHeight = 0;
    bool idIsOwn = false;                       // the reader's id, not Resolume's: it tells no setup from another
};
