#include "model/SliceAreaTexts.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
juce::Path rectangle (float x, float y, float w, float h)
{
    juce::Path path;
    path.addRectangle (x, y, w, h);
    return path;
}
} // namespace

// The text kept for a slice is always the one its area writes now, through areas that
// change, come back, swap between slices, differ only in the sign of a zero, a bit or
// their winding, are not a number, and slices forgotten and asked for again.
TEST (SliceAreaTexts, GiveTheTextTheAreaWritesNow)
{
    auto evenOdd = rectangle (0, 0, 10, 10);
    evenOdd.setUsingNonZeroWinding (false);

    struct Step
    {
        const char* what;
        juce::int64 uid;
        juce::Path area;
        bool forgetFirst = false;
    };

    const Step steps[] = {
        { "first asked", 1, rectangle (0, 0, 10, 10) },
        { "asked again", 1, rectangle (0, 0, 10, 10) },
        { "another slice", 2, rectangle (5, 5, 1, 1) },
        { "widened", 1, rectangle (0, 0, 18, 10) },
        { "back as it was", 1, rectangle (0, 0, 10, 10) },
        { "a zero turned negative", 1, rectangle (-0.0f, 0, 10, 10) },
        { "and back", 1, rectangle (0, 0, 10, 10) },
        { "another winding", 1, evenOdd },
        { "the areas of two slices swapped", 1, rectangle (5, 5, 1, 1) },
        { "the other of the swap", 2, rectangle (0, 0, 10, 10) },
        { "a width one bit wider", 2, rectangle (0, 0, std::nextafter (10.0f, 11.0f), 10) },
        { "a coordinate not a number", 2, rectangle (std::numeric_limits<float>::quiet_NaN(), 0, 10, 10) },
        { "and a number again", 2, rectangle (0, 0, 10, 10) },
        { "forgotten and asked for with another area", 2, rectangle (7, 7, 2, 2), true },
    };

    SliceAreaTexts texts;

    for (auto& step : steps)
    {
        if (step.forgetFirst)
        {
            texts.forgetUnasked();
            texts.forgetUnasked();
        }

        EXPECT_EQ (texts.of (step.uid, step.area), step.area.toString()) << step.what;
    }

    EXPECT_NE (rectangle (-0.0f, 0, 10, 10).toString(), rectangle (0, 0, 10, 10).toString())
        << "the case of the signed zero shows nothing";
}
