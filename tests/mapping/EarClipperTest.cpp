/*
 * Tests EarClipper, which triangulates a polygon given as rings of points into flat triangle
 * indices and also counts the input points. Indices number the points across all rings in order,
 * which allPoints reproduces for the area checks. Golden cases pin the exact output for small
 * squares. Property tests check index counts, index ranges, triangle orientation, and that
 * triangle areas sum to the shoelace area, using fixed-seed random simple polygons and rings with
 * holes or crossings.
 */
#include <gtest/gtest.h>

#include "mapping/EarClipper.h"

#include <cmath>
#include <random>

namespace
{
using Ring = EarClipper::Ring;

std::vector<uint32_t> triangulate (const EarClipper::Polygon& polygon)
{
    EarClipper clipper;
    clipper.triangulate (polygon);
    return clipper.indices;
}

std::vector<juce::Point<float>> allPoints (const EarClipper::Polygon& polygon)
{
    std::vector<juce::Point<float>> points;

    for (const auto& ring : polygon)
        points.insert (points.end(), ring.begin(), ring.end());

    return points;
}

// Shoelace sum over edges from j to i: j starts at the last point, so the closing edge is
// included. A 10 by 10 square gives 100.
double ringArea (const Ring& ring)
{
    double sum = 0;

    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += (double (ring[j].x) - ring[i].x) * (double (ring[j].y) + ring[i].y);

    return std::abs (sum) * 0.5;
}

// The earcut orientation test: negative means the triangle was cut as an ear.
double earArea (juce::Point<float> p, juce::Point<float> q, juce::Point<float> r)
{
    // Twice the signed area: for (0,0), (10,0), (10,10) it gives 0 - 10 * 10 = -100, which is an
    // area of 50.
    return (double (q.y) - p.y) * (double (r.x) - q.x) - (double (q.x) - p.x) * (double (r.y) - q.y);
}

double trianglesArea (const std::vector<juce::Point<float>>& points, const std::vector<uint32_t>& indices)
{
    double sum = 0;

    // t + 2 < size ignores a trailing partial triangle; each earArea is halved because it is twice
    // the area.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        sum += std::abs (earArea (points[indices[t]], points[indices[t + 1]], points[indices[t + 2]])) * 0.5;

    return sum;
}

Ring regularPolygon (int n, float radius)
{
    Ring ring;

    for (int i = 0; i < n; ++i)
    {
        // Angles rise from 0, so the points run counterclockwise in standard axes, starting at
        // (radius, 0).
        const auto angle = juce::MathConstants<double>::twoPi * i / n;
        ring.push_back ({ float (radius * std::cos (angle)), float (radius * std::sin (angle)) });
    }

    return ring;
}

// A star-shaped polygon: rising angles less than half a turn apart with random
// radii is always simple.
Ring randomSimplePolygon (std::mt19937& rng)
{
    std::uniform_int_distribution<int> count (3, 160);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    const int n = count (rng);
    std::vector<double> angles;

    // Each angle is its slot start plus up to 0.45 of a slot of 2π / n, so neighbouring gaps,
    // including the wrap from last to first, lie between 0.55 and 1.45 slots. With n at least 3
    // that is at most about 0.97π, under half a turn.
    for (int i = 0; i < n; ++i)
        angles.push_back ((i + 0.45 * unit (rng)) * juce::MathConstants<double>::twoPi / n);

    const double scale = 1.0 + unit (rng) * 2000.0;
    const double spikiness = unit (rng);
    const juce::Point<double> centre (unit (rng) * 1000.0, unit (rng) * 1000.0);
    Ring ring;

    for (auto a : angles)
    {
        // unit stays below 1, so r remains positive even at full spikiness.
        const double r = scale * (1.0 - spikiness * unit (rng));
        ring.push_back ({ float (centre.x + r * std::cos (a)), float (centre.y + r * std::sin (a)) });
    }

    // Half the rings are reversed so that both orientations get tested.
    if (unit (rng) < 0.5)
        std::reverse (ring.begin(), ring.end());

    return ring;
}
} // namespace

TEST (EarClipper, GoldenSquares)
{
    const Ring square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    const Ring reversed { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } };

    // The exact index order is pinned for both orientations of the same square.
    EXPECT_EQ (triangulate ({ square }), (std::vector<uint32_t> { 2, 3, 0, 0, 1, 2 }));
    EXPECT_EQ (triangulate ({ reversed }), (std::vector<uint32_t> { 1, 0, 3, 3, 2, 1 }));
}

TEST (EarClipper, DegenerateInputsGiveNoTrianglesButCountTheirPoints)
{
    struct Case { const char* name; EarClipper::Polygon polygon; size_t count; };
    const Case cases[] = {
        { "no rings", {}, 0 },
        { "empty ring", { Ring {} }, 0 },
        { "one point", { Ring { { 1, 1 } } }, 1 },
        { "two points", { Ring { { 1, 1 }, { 5, 5 } } }, 2 },
        { "collinear", { Ring { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 7, 7 } } }, 5 },
        { "not finite", { Ring { { 0, 0 }, { 10, 0 }, { std::nanf (""), 10 } } }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EarClipper clipper;
        clipper.triangulate (c.polygon);
        EXPECT_TRUE (clipper.indices.empty());
        // vertexCount counts every input point even when no triangle can be made, as with
        // collinear or non-finite input.
        EXPECT_EQ (clipper.vertexCount, c.count);
    }
}

TEST (EarClipper, RepeatedClosingPointIsDroppedFromTheResult)
{
    // Linked in input order the repeat (index 4) goes; linked in reverse, the first point.
    const Ring forward { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
    const Ring backward { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } };

    const auto a = triangulate ({ forward });
    const auto b = triangulate ({ backward });

    // Four distinct corners give two triangles, which is six indices.
    EXPECT_EQ (a.size(), 6u);
    EXPECT_EQ (std::count (a.begin(), a.end(), 4u), 0);
    EXPECT_EQ (b.size(), 6u);
    EXPECT_EQ (std::count (b.begin(), b.end(), 0u), 0);
}

TEST (EarClipper, EightyAndEightyOnePointsBothTriangulateFully)
{
    for (int n : { 80, 81 })
    {
        SCOPED_TRACE (n);
        const auto ring = regularPolygon (n, 500.0f);
        const auto indices = triangulate ({ ring });

        // A convex n-gon needs n - 2 triangles, and the areas must agree to one part in a billion.
        EXPECT_EQ (indices.size(), size_t (n - 2) * 3);
        EXPECT_NEAR (trianglesArea (ring, indices), ringArea (ring), ringArea (ring) * 1e-9);
    }
}

TEST (EarClipper, RandomSimplePolygonsAreCoveredExactly)
{
    // With a fixed seed, any failing iteration can be reproduced from the trace.
    std::mt19937 rng (1234);

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        const auto ring = randomSimplePolygon (rng);
        SCOPED_TRACE ("iteration " + std::to_string (iteration) + ", " + std::to_string (ring.size()) + " points");

        EarClipper clipper;
        clipper.triangulate ({ ring });
        const auto& indices = clipper.indices;

        ASSERT_EQ (clipper.vertexCount, ring.size());
        ASSERT_EQ (indices.size(), (ring.size() - 2) * 3);

        for (auto index : indices)
            ASSERT_LT (index, ring.size());

        // Every triangle must have a negative earArea, the ear orientation, whichever way the
        // input ring ran.
        for (size_t t = 0; t < indices.size(); t += 3)
            ASSERT_LT (earArea (ring[indices[t]], ring[indices[t + 1]], ring[indices[t + 2]]), 0.0);

        const auto expected = ringArea (ring);
        ASSERT_NEAR (trianglesArea (ring, indices), expected, expected * 1e-6);
    }
}

TEST (EarClipper, HoleIsLeftOpen)
{
    const EarClipper::Polygon polygon {
        { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } },
        { { 3, 3 }, { 7, 3 }, { 7, 7 }, { 3, 7 } },
    };

    EarClipper clipper;
    clipper.triangulate (polygon);

    // Eight points with one hole give 8 + 2 * 1 - 2 = 8 triangles. The area is 100 - 16 = 84, so
    // the inner 4 by 4 square stays uncovered.
    EXPECT_EQ (clipper.vertexCount, 8u);
    EXPECT_EQ (clipper.indices.size(), 8u * 3);
    EXPECT_NEAR (trianglesArea (allPoints (polygon), clipper.indices), 84.0, 1e-9);
}

TEST (EarClipper, SelfIntersectingRingsStillGiveValidTriangles)
{
    const Ring bowtie { { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } };
    const auto indices = triangulate ({ bowtie });

    // A crossing ring has no correct triangulation, so only non-empty output and in-range indices
    // are required.
    EXPECT_FALSE (indices.empty());

    for (auto index : indices)
        EXPECT_LT (index, bowtie.size());
}

TEST (EarClipper, LargeTangledRingFinishesWithValidIndices)
{
    // Random points in a square: a ring that crosses itself everywhere, so the
    // fallback passes and the splitting all come into play.
    Ring ring;
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> coordinate (-500.0f, 500.0f);

    for (int i = 0; i < 1500; ++i)
        ring.push_back ({ coordinate (rng), coordinate (rng) });

    EarClipper clipper;
    clipper.triangulate ({ ring });

    // No area check is possible here; only the point count and the index ranges are checked.
    EXPECT_EQ (clipper.vertexCount, ring.size());
    EXPECT_FALSE (clipper.indices.empty());

    for (auto index : clipper.indices)
        ASSERT_LT (index, ring.size());
}
