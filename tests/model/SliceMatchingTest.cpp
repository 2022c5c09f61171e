/*
 * Table-driven tests of SliceMatching, which pairs a new Reading (screens and their slices) with
 * an old one. sliceBefore and screenBefore give, for each new item, the index of the old item it
 * continues, or -1. A slice is matched by id first, with slices that share an id split by area,
 * then by name, then by screen. After that comes a name unique on the matched screen on both
 * sides, and then an area unique on both sides. A departed slice is matched only by its id, or by
 * its name and area together. A screen is matched by id, then by name, then by where most of its
 * slices come from, then as the one pair left.
 */
#include "model/SliceMatching.h"

#include <gtest/gtest.h>

namespace
{
using Slice = SliceMatching::Slice;

/** A slice of screen 1 ("S") unless said otherwise. */
Slice slice (juce::int64 uid, const char* name, const char* area, juce::int64 screen = 1)
{
    // The fields run uid, name, area, screen. Areas are plain labels that match when equal.
    return { uid, name, area, screen };
}

Slice departed (juce::int64 uid, const char* name, const char* area, juce::int64 screen = 1)
{
    // The fifth field marks the old slice as departed.
    return { uid, name, area, screen, true };
}

Slice shared (juce::int64 uid, juce::int64 sharedId, const char* name, const char* area, juce::int64 screen = 1)
{
    // The sixth field is an old id claimed by several new slices, which must be told apart by
    // area, name or screen.
    return { uid, name, area, screen, false, sharedId };
}

// The slice cases use the same two screens before and after, so screens match by id.
const std::vector<SliceMatching::Screen> twoScreens { { 1, "S" }, { 2, "T" } };
}

// Each new slice continues the old slice the strongest evidence names, and no other.
TEST (SliceMatching, EachNewSliceContinuesTheSliceItsStrongestEvidenceNames)
{
    struct Case
    {
        const char* what;
        std::vector<Slice> before, after;
        std::vector<int> continues;   // per new slice: the index of the old one, or -1
    };

    // An id that still stands rules out every other claim on that old slice, as the second case
    // shows. A name or area found twice matches nothing. When one new slice claims the old slice
    // by name, another's claim by area loses.
    const Case cases[] = {
        { "its id, whatever its name and area", { slice (1, "X", "a") }, { slice (1, "Y", "b") }, { 0 } },
        { "an id that stands is taken by no other", { slice (1, "X", "a") }, { slice (9, "X", "a"), slice (1, "Z", "c") }, { -1, 0 } },
        { "an id several share: the one with the area", { slice (1, "X", "a") },
          { shared (8, 1, "X", "b"), shared (9, 1, "Y", "a") }, { -1, 0 } },
        { "an id several share: else the one with the name", { slice (1, "X", "a") },
          { shared (8, 1, "X", "b"), shared (9, 1, "Z", "c") }, { 0, -1 } },
        { "an id several share, copied alike to another screen: the one on its screen", { slice (1, "X", "a") },
          { shared (8, 1, "X", "a", 2), shared (9, 1, "X", "a") }, { -1, 0 } },
        { "a name on its screen", { slice (1, "X", "a") }, { slice (2, "X", "b") }, { 0 } },
        { "a name twice on the new screen", { slice (1, "X", "a") }, { slice (2, "X", "b"), slice (3, "X", "c") }, { -1, -1 } },
        { "a name twice on the old screen", { slice (1, "X", "a"), slice (2, "X", "b") }, { slice (3, "X", "c") }, { -1 } },
        { "a name on another screen", { slice (1, "X", "a") }, { slice (2, "X", "b", 2) }, { -1 } },
        { "an area", { slice (1, "X", "a") }, { slice (2, "Y", "a", 2) }, { 0 } },
        { "an area twice", { slice (1, "X", "a") }, { slice (2, "Y", "a"), slice (3, "Z", "a") }, { -1, -1 } },
        { "a name before an area", { slice (1, "X", "a") }, { slice (2, "Y", "a"), slice (3, "X", "b") }, { -1, 0 } },
        { "a departed slice by its id", { departed (1, "X", "a") }, { slice (1, "Y", "b") }, { 0 } },
        { "a departed slice by its name and area", { departed (1, "X", "a") }, { slice (2, "X", "a") }, { 0 } },
        { "a departed slice by its name, its area changed", { departed (1, "X", "a") }, { slice (2, "X", "b") }, { -1 } },
        { "a departed slice by its area alone", { departed (1, "X", "a") }, { slice (2, "Y", "a") }, { -1 } },
        { "the stage's slice of a name before a departed one", { departed (1, "X", "a"), slice (2, "X", "b") },
          { slice (3, "X", "a") }, { 1 } },
    };

    for (auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        // The screens are identical before and after, so only the slice evidence varies.
        const SliceMatching::Reading before { twoScreens, test.before }, after { twoScreens, test.after };
        const SliceMatching matching (before, after);

        for (size_t i = 0; i < test.after.size(); ++i)
            EXPECT_EQ (matching.sliceBefore (i), test.continues[i]) << "new slice " << i;
    }
}

// A screen continues the one of its id, else of its name, else the one most of its slices
// come from, else the one screen left on each side; its slices' names then count there.
TEST (SliceMatching, AScreenContinuesTheScreenItsEvidenceNames)
{
    struct Case
    {
        const char* what;
        std::vector<SliceMatching::Screen> before, after;
        std::vector<Slice> oldSlices, newSlices;
        std::vector<int> continues;   // per new screen
    };

    // The third Screen field marks an id of our own. Such an id tells only the order among
    // same-named screens, so slice evidence outranks it in the sixth case.
    const Case cases[] = {
        { "its id", { { 1, "S" } }, { { 1, "Renamed" } }, {}, {}, { 0 } },
        { "its name", { { 1, "S" }, { 2, "T" } }, { { 3, "T" }, { 4, "S" } }, {}, {}, { 1, 0 } },
        { "a name two screens have", { { 1, "S" }, { 2, "S" } }, { { 3, "S" }, { 4, "U" } }, {}, {}, { -1, -1 } },
        { "its slices' ids", { { 1, "S" }, { 2, "T" } }, { { 3, "U" }, { 4, "V" } },
          { slice (10, "A", "a", 1), slice (20, "B", "b", 2) }, { slice (20, "B", "b", 3), slice (10, "A", "a", 4) }, { 1, 0 } },
        { "its slices' areas", { { 1, "S" }, { 2, "T" } }, { { 3, "U" }, { 4, "V" } },
          { slice (10, "A", "a", 1), slice (20, "B", "b", 2) }, { slice (30, "C", "b", 3), slice (40, "D", "a", 4) }, { 1, 0 } },
        { "its slices before an id of our own, which among screens of a name tells only the order",
          { { 1, "S" }, { 2, "S" } }, { { 1, "S", true } },
          { slice (10, "A", "a", 1), slice (20, "B", "b", 2) }, { slice (30, "B", "b", 1) }, { 1 } },
        { "an id of our own when the slices tell nothing", { { 1, "S" }, { 2, "S" } }, { { 1, "S", true }, { 2, "S", true } },
          {}, {}, { 0, 1 } },
        { "the one left, its slices' names then told there", { { 1, "S" }, { 2, "T" } }, { { 1, "S" }, { 3, "T2" } },
          { slice (10, "A", "a", 1), slice (20, "A", "a", 2) }, { slice (11, "A", "a", 1), slice (21, "A", "a", 3) }, { 0, 1 } },
    };

    for (auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        const SliceMatching::Reading before { test.before, test.oldSlices }, after { test.after, test.newSlices };
        const SliceMatching matching (before, after);

        for (size_t i = 0; i < test.after.size(); ++i)
            EXPECT_EQ (matching.screenBefore (i), test.continues[i]) << "new screen " << i;
    }

    // The last case's slices follow their screens by name.
    const auto& last = cases[std::size (cases) - 1];
    // Screen T2 continues T only as the one left, yet slice 21 still matches slice 20 by name,
    // because names count within the matched screen.
    const SliceMatching matching ({ last.before, last.oldSlices }, { last.after, last.newSlices });
    EXPECT_EQ (matching.sliceBefore (0), 0);
    EXPECT_EQ (matching.sliceBefore (1), 1);
}
