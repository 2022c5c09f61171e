/*
 * Tests the conversion of juce::Path outlines to integer polygons, and the clipping and
 * containment helpers built on it. Small helpers build closed polygons and split a result into the
 * bounds of its closed sub-paths, compared with a tolerance of 1e-4. The cases fix a scale of 20
 * with truncation toward zero done in float, and one polygon per sub-path. They check that
 * non-finite or too large coordinates give nothing and that intersections keep every piece and
 * land on the 1/20 grid. They also check the allowances pathContainsPath gives.
 */
#include <gtest/gtest.h>

#include "mapping/PathClipping.h"

#include <limits>

namespace
{
juce::Path rect (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;

    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);

        first = false;
    }

    p.closeSubPath();
    return p;
}

// Only closed sub-paths are recorded. An open one's points stay in current and join the bounds of
// the next closed one.
std::vector<juce::Rectangle<float>> subPathBounds (const juce::Path& path)
{
    std::vector<juce::Rectangle<float>> result;
    juce::Path::Iterator it (path);
    juce::Path current;

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            current.startNewSubPath (it.x1, it.y1);
        else if (it.elementType == juce::Path::Iterator::lineTo)
            current.lineTo (it.x1, it.y1);
        else if (it.elementType == juce::Path::Iterator::closePath)
        {
            result.push_back (current.getBounds());
            current.clear();
        }
    }

    return result;
}

bool sameRect (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return std::abs (a.getX() - b.getX()) < 1e-4f && std::abs (a.getY() - b.getY()) < 1e-4f
        && std::abs (a.getWidth() - b.getWidth()) < 1e-4f && std::abs (a.getHeight() - b.getHeight()) < 1e-4f;
}
} // namespace

TEST (ToClipperPath, ScalesByTwentyAndTruncatesTowardZero)
{
    // 0.07 * 20 = 1.4 truncates to 1, and -1.4 truncates to -1, not the -2 that flooring would
    // give; 10 * 20 = 200.
    const auto polygons = toClipperPath (polygon ({ { 0.07f, -0.07f }, { 10, 0 }, { 10, 10 } }));

    ASSERT_EQ (polygons.size(), 1u);
    ASSERT_EQ (polygons[0].size(), 3u);
    EXPECT_EQ (polygons[0][0].X, 1);
    EXPECT_EQ (polygons[0][0].Y, -1);
    EXPECT_EQ (polygons[0][1].X, 200);
    EXPECT_EQ (polygons[0][2].Y, 200);

    // The product is a float: 0.35f * 20 rounds to 7 before the truncation (6 in double).
    const auto single = toClipperPath (polygon ({ { 0.35f, -0.35f }, { 10, 0 }, { 10, 10 } }));
    ASSERT_EQ (single.size(), 1u);
    EXPECT_EQ (single[0][0].X, 7);
    EXPECT_EQ (single[0][0].Y, -7);
}

TEST (ToClipperPath, GivesOnePolygonPerSubPath)
{
    // addRectangle closes its sub-path, giving 4 points each, while the open sub-path's 3 points
    // give 2. The second rectangle starts at x = 20 * 20 = 400.
    juce::Path p = rect (0, 0, 10, 10);
    p.addRectangle (20, 0, 10, 10);
    p.startNewSubPath (50, 50);   // open: its last end point is not taken
    p.lineTo (60, 50);
    p.lineTo (60, 60);

    const auto polygons = toClipperPath (p);

    ASSERT_EQ (polygons.size(), 3u);
    EXPECT_EQ (polygons[0].size(), 4u);
    EXPECT_EQ (polygons[1].size(), 4u);
    EXPECT_EQ (polygons[1][0].X, 400);
    EXPECT_EQ (polygons[2].size(), 2u);
}

TEST (ToClipperPath, UnusableCoordinatesGiveNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { float x; bool usable; };
    // Somewhere between 4.9e7 and 5.1e7 coordinates stop being mapped; NaN and both infinities are
    // refused.
    const Case cases[] = {
        { 46340.0f, true },
        { 46340.5f, true },      // near the stage edge: still mapped
        { -92680.0f, true },
        { 4.9e7f, true },
        { 5.1e7f, false },
        { -5.1e7f, false },
        { nan, false },
        { inf, false },
        { -inf, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // A usable triangle intersected with itself keeps its area, so an empty result here means
        // the coordinates were refused.
        const auto outline = polygon ({ { 0, 0 }, { c.x, 0 }, { 0, 10 } });
        EXPECT_EQ (! toClipperPath (outline).empty(), c.usable);
        EXPECT_EQ (! intersectPaths (outline, outline).isEmpty(), c.usable);
    }
}

TEST (IntersectPaths, OverlappingSquaresGiveTheirCommonSquare)
{
    // Squares 0..10 and 5..15 share 5..10 on both axes; squares that do not touch give an empty
    // path.
    const auto result = intersectPaths (rect (0, 0, 10, 10), rect (5, 5, 10, 10));
    const auto pieces = subPathBounds (result);

    ASSERT_EQ (pieces.size(), 1u);
    EXPECT_TRUE (sameRect (pieces[0], { 5, 5, 5, 5 }));
    EXPECT_TRUE (intersectPaths (rect (0, 0, 10, 10), rect (20, 0, 10, 10)).isEmpty());
}

TEST (IntersectPaths, KeepsEveryPieceOfACutOutline)
{
    // A U shape cut by a bar across both of its legs.
    const auto u = polygon ({ { 0, 0 }, { 30, 0 }, { 30, 20 }, { 20, 20 }, { 20, 5 }, { 10, 5 }, { 10, 20 }, { 0, 20 } });
    auto pieces = subPathBounds (intersectPaths (u, rect (-5, 10, 40, 5)));

    ASSERT_EQ (pieces.size(), 2u);
    // Pieces are sorted by x, so the test does not rely on the order they come back in.
    std::sort (pieces.begin(), pieces.end(), [] (auto a, auto b) { return a.getX() < b.getX(); });
    EXPECT_TRUE (sameRect (pieces[0], { 0, 10, 10, 5 }));
    EXPECT_TRUE (sameRect (pieces[1], { 20, 10, 10, 5 }));
}

TEST (IntersectPaths, ClipsEverySubPathAsItsOwnPolygon)
{
    juce::Path subject = rect (0, 0, 10, 10);
    subject.addRectangle (20, 20, 10, 10);

    // The clip covers both squares whole, yet they come back as two sub-paths, not one.
    auto pieces = subPathBounds (intersectPaths (subject, rect (-100, -100, 200, 200)));

    ASSERT_EQ (pieces.size(), 2u);
    std::sort (pieces.begin(), pieces.end(), [] (auto a, auto b) { return a.getX() < b.getX(); });
    EXPECT_TRUE (sameRect (pieces[0], { 0, 0, 10, 10 }));
    EXPECT_TRUE (sameRect (pieces[1], { 20, 20, 10, 10 }));
}

TEST (IntersectPaths, ComesBackOnTheFixedPointGridAndLeavesInputsAlone)
{
    const auto subject = polygon ({ { 0.07f, 0.07f }, { 10, 0.07f }, { 10, 10 }, { 0.07f, 10 } });
    const auto clip = rect (-100, -100, 200, 200);
    const auto subjectCopy = subject;

    // The corner at 0.07 becomes 1.4 and truncates to 1, which comes back as 1 / 20 = 0.05.
    const auto bounds = intersectPaths (subject, clip).getBounds();

    EXPECT_FLOAT_EQ (bounds.getX(), 0.05f);
    EXPECT_FLOAT_EQ (bounds.getY(), 0.05f);
    EXPECT_TRUE (subject == subjectCopy);
}

TEST (IntersectPaths, DegenerateInputsGiveNothing)
{
    juce::Path line;
    line.startNewSubPath (0, 0);
    line.lineTo (10, 10);

    EXPECT_TRUE (intersectPaths (juce::Path(), rect (0, 0, 10, 10)).isEmpty());
    EXPECT_TRUE (intersectPaths (rect (0, 0, 10, 10), juce::Path()).isEmpty());
    // An open line has no area, so clipping it gives nothing as well.
    EXPECT_TRUE (intersectPaths (line, rect (0, 0, 10, 10)).isEmpty());
}

TEST (IntersectPaths, WorksFarOutOnTheStage)
{
    // The square spans 92000..92100, and the clip spans x 92050..93050 and y 91000..92050. That
    // leaves 50 x 50 at (92050, 92000).
    const auto pieces = subPathBounds (intersectPaths (rect (92000, 92000, 100, 100), rect (92050, 91000, 1000, 1050)));

    ASSERT_EQ (pieces.size(), 1u);
    EXPECT_TRUE (sameRect (pieces[0], { 92050, 92000, 50, 50 }));
}

TEST (PathContainsPath, Cases)
{
    juce::Path circle;
    circle.addEllipse (0, 0, 100, 100);

    struct Case { const char* name; juce::Path outer, inner; bool expected; };
    // Equal rounded bounds count as containment whatever the shapes, which is why the circle holds
    // the square. With differing bounds, a square in the circle's corner outside the curve is
    // refused. Inner edges may stick out by about a unit: 0.5 passes and 2 does not. An empty
    // inner is contained, and an empty outer contains nothing.
    const Case cases[] = {
        { "square around circle, same bounds", rect (0, 0, 100, 100), circle, true },
        { "circle around square, same bounds", circle, rect (0, 0, 100, 100), true },
        { "bounds equal once rounded", rect (0, 0, 100, 100), rect (0.3f, -0.4f, 100.2f, 99.7f), true },
        { "inside the one-unit allowance", rect (0, 0, 100, 100), rect (-0.5f, -0.5f, 50.5f, 50.5f), true },
        { "beyond the allowance", rect (0, 0, 100, 100), rect (-2, -2, 52, 52), false },
        { "well inside", rect (0, 0, 100, 100), rect (10, 10, 20, 20), true },
        { "overlapping", rect (0, 0, 100, 100), rect (50, 50, 100, 100), false },
        { "disjoint", rect (0, 0, 100, 100), rect (200, 0, 10, 10), false },
        { "empty inner", rect (0, 0, 100, 100), juce::Path(), true },
        { "empty outer", juce::Path(), rect (10, 10, 20, 20), false },
        { "square inside circle's corner gap", circle, rect (0, 0, 10, 10), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (pathContainsPath (c.outer, c.inner), c.expected);
    }
}
