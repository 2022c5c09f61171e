#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** One input-slice preset file: regions of the composition and the content size they
    belong to. */
struct InputSlicePreset
{
    juce::String name;      // the file name without its extension
    juce::ValueTree tree;   // the whole file; each child is one input slice
};
