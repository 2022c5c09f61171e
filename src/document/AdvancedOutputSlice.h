#pragma once

#include <juce_graphics/juce_graphics.h>

/** One slice as read from Resolume Arena's output setup. */
struct AdvancedOutputSlice
{
    juce::String name;
    juce::int64 uniqueId = 0;
    bool enabled = true;
    int flip = 0;
    juce::String fixture;           // DMX slices only
    juce::Path inputRect;
    float inputOrientation = 0.0f;
    juce::Path mask;                // the mask contour and the input contour
    juce::Path outputRect;          // or the output contour when there is one
    float outputOrientation = 0.0f;
    bool idIsOwn = false;           // the reader's id, not Resolume's
    juce::int64 sharedId = 0;       // the id the file gave this slice and another item, which is neither's

    /** The area of the composition the slice shows: its mask when it has one. */
    const juce::Path& inputArea() const { return mask.isEmpty() ? inputRect : mask; }
};
