#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Which screen and slice of a new reading of the output setup continues which one the
    stage knew: a slice on one of its screens, or one that departed earlier. Every reading
    of the setup goes through it, and what the user gave a slice follows its answer.

    Each new item continues at most one old item and each old item at most one new one.
    The evidence, strongest first, each step pairing only what is still unpaired:
    1. Screens by the setup's own id.
    2. Screens by a name that one old and one new screen have.
    3. Slices by id, on the stage or departed: the setup's own id, or the id of our own
       that follows a slice's screen, name and area (StageIds). A slice that still stands
       under its id is therefore never taken by another. An id the file gives several slices
       (a copy keeps its original's) goes to the one of them with the old slice's input
       area, else to the one with its name.
    4. Screens by their slices: the old screen most of a new screen's slices continue by
       id or by an input area no other slice has; then by an id of our own, which among
       screens of one name tells only their order; then the one screen left on each side.
    5. Slices by a name that only one slice has on the new screen and only one on the old
       screen it continues. A departed slice returns so only when its input area is
       unchanged.
    6. Slices by an input area that only one new slice and only one slice of the stage
       have.
    A name that repeats, and a departed slice whose area differs, tell nothing. */
class SliceMatching
{
public:
    struct Screen
    {
        juce::int64 uid;
        juce::String name;
        bool ownId = false;     // ours, made from its name, not the setup's
    };

    struct Slice
    {
        juce::int64 uid;
        juce::String name;
        juce::String area;      // the input area as text: equal texts are the same area
        juce::int64 screen;     // the uid of its screen; for a departed slice, the one it left
        bool departed = false;
        juce::int64 sharedId = 0;   // an id the file gave it and others too (so none has it)
    };

    struct Reading
    {
        std::vector<Screen> screens;
        std::vector<Slice> slices;
    };

    SliceMatching (const Reading& before, const Reading& after);

    /** The index in the earlier reading of the slice (or screen) the new one at this index
        continues; -1 when it continues none. */
    int sliceBefore (size_t newSlice) const { return slicePairs[newSlice]; }
    int screenBefore (size_t newScreen) const { return screenPairs[newScreen]; }

private:
    std::vector<int> slicePairs, screenPairs;
};
