/*
 * Compares FlattenedOutline's contains, crosses and isApartFrom with slow reference tests that
 * flatten the juce::Path objects again for every query. A seeded generator makes 120 outlines,
 * shifted copies of the first 20, and four degenerate paths: empty, an open line, a NaN vertex and
 * an infinite vertex. Every ordered pair of the 144 paths is checked. isApartFrom is checked one
 * way only: when it answers true, neither containment direction nor a crossing may hold. The
 * counters at the end make sure each kind of answer actually occurred.
 */
#include <gtest/gtest.h>

#include "mapping/FlattenedOutline.h"

#include <limits>
#include <random>

namespace
{
// The plain forms of the tests, walking the outlines again for every point and edge.
bool referenceContains (const juce::Path& outer, const juce::Path& inner)
{
    const auto a = outer.getBounds();
    const auto b = inner.getBounds();

    // Equal bounds after rounding decide containment on their own, whatever the shapes. For
    // example, outer 0, 0, 100, 100 holds inner 0.3, -0.4, 100.2, 99.7, since both round to 0, 0,
    // 100, 100.
    if (juce::roundToInt (a.getX()) == juce::roundToInt (b.getX())
        && juce::roundToInt (a.getY()) == juce::roundToInt (b.getY())
        && juce::roundToInt (a.getWidth()) == juce::roundToInt (b.getWidth())
        && juce::roundToInt (a.getHeight()) == juce::roundToInt (b.getHeight()))
        return true;

    auto grown = outer;
    // The outer outline is scaled to fit its bounds grown by one unit on each side, proportions
    // kept, so inner points up to about a unit outside still count. A 100 x 100 square becomes 102
    // x 102 from (-1, -1).
    grown.applyTransform (outer.getTransformToScaleToFit (a.expanded (1.0f), true));

    // Only the start point of each flattened edge is tested, with a tolerance of 1. An inner path
    // with no edges skips the loop and counts as contained.
    for (juce::PathFlatteningIterator it (inner, {}, 0.6f); it.next();)
        if (! grown.contains (it.x1, it.y1, 1.0f))
            return false;

    return true;
}

// True when the axis-aligned boxes of the two segments overlap or touch, a cheap filter before the
// exact intersection.
bool boxesMeet (const juce::Line<float>& a, const juce::Line<float>& b)
{
    return std::max (a.getStartX(), a.getEndX()) >= std::min (b.getStartX(), b.getEndX())
        && std::max (b.getStartX(), b.getEndX()) >= std::min (a.getStartX(), a.getEndX())
        && std::max (a.getStartY(), a.getEndY()) >= std::min (b.getStartY(), b.getEndY())
        && std::max (b.getStartY(), b.getEndY()) >= std::min (a.getStartY(), a.getEndY());
}

bool hasOnlyFiniteEdges (const juce::Path& path)
{
    for (juce::PathFlatteningIterator it (path, {}, 0.6f); it.next();)
        if (! std::isfinite (it.x1) || ! std::isfinite (it.y1) || ! std::isfinite (it.x2) || ! std::isfinite (it.y2))
            return false;

    // A path passes only if both its flattened edges and its bounds are finite.
    const auto bounds = path.getBounds();
    return std::isfinite (bounds.getX()) && std::isfinite (bounds.getRight())
        && std::isfinite (bounds.getY()) && std::isfinite (bounds.getBottom());
}

// Boxes are compared only where every coordinate is finite.
bool referenceCrosses (const juce::Path& a, const juce::Path& b)
{
    // Any comparison with NaN is false, so boxesMeet would reject every pair; with such paths each
    // edge pair goes straight to Line::intersects.
    const bool onlyMeetingBoxes = hasOnlyFiniteEdges (a) && hasOnlyFiniteEdges (b);
    juce::Point<float> crossing;

    // Every edge of a is tried against every edge of b, stopping at the first pair that
    // intersects.
    for (juce::PathFlatteningIterator i (a, {}, 0.6f); i.next();)
    {
        const juce::Line<float> edge (i.x1, i.y1, i.x2, i.y2);

        for (juce::PathFlatteningIterator j (b, {}, 0.6f); j.next();)
        {
            const juce::Line<float> other (j.x1, j.y1, j.x2, j.y2);

            if ((! onlyMeetingBoxes || boxesMeet (edge, other)) && edge.intersects (other, crossing))
                return true;
        }
    }

    return false;
}

// Random outlines over a small area, so that many of them overlap, touch or nest.
juce::Path randomOutline (std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // One outline in three spans up to about 400 units, the rest up to about 60; width and height
    // are at least 1.
    auto size = random() % 3 == 0 ? 400.0f : 60.0f;
    auto w = 1.0f + unit (random) * size, h = 1.0f + unit (random) * size;
    juce::Path p;

    // The cases are rectangle, rounded rectangle, ellipse, star, and for case 4 a rectangle of
    // zero height.
    switch (random() % 5)
    {
        case 0:  p.addRectangle (0, 0, w, h); break;
        case 1:  p.addRoundedRectangle (0, 0, w, h, juce::jmin (w, h) * 0.3f); break;
        case 2:  p.addEllipse (0, 0, w, h); break;
        case 3:
        {
            // A star, often crossing itself.
            auto corners = 3 + (int) (random() % 9);
            for (int i = 0; i < corners; ++i)
            {
                auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) corners;
                // The star has 3 to 11 corners, each at 0.2 to 1.2 times the width and height, so
                // its points move in and out.
                auto radius = 0.2f + unit (random);
                juce::Point<float> point (w * radius * std::cos (angle), h * radius * std::sin (angle));
                if (i == 0) p.startNewSubPath (point); else p.lineTo (point);
            }
            p.closeSubPath();
            break;
        }
        default:
            p.addRectangle (0, 0, w, 0.0f);   // no area
            break;
    }

    // The fill rule is drawn at random so both winding rules reach the tests.
    p.setUsingNonZeroWinding (random() % 2 == 0);
    // A turn of up to 6.3 radians, just over a full circle, and a shift of up to 250 on each axis
    // keep all outlines in one shared area.
    p.applyTransform (juce::AffineTransform::rotation (unit (random) * 6.3f)
                          .translated (unit (random) * 250.0f, unit (random) * 250.0f));
    return p;
}
} // namespace

TEST (FlattenedOutline, AnswersAsThePlainTestsDo)
{
    // The fixed seed gives the same paths on every run.
    std::mt19937 random (7);
    std::vector<juce::Path> paths;

    for (int i = 0; i < 120; ++i)
        paths.push_back (randomOutline (random));

    // Pairs drawn over each other, to the unit and beyond.
    for (int i = 0; i < 20; ++i)
    {
        auto copy = paths[(size_t) i];
        // Copy i moves by 0.4 times i % 4 in x and -0.3 times i % 3 in y. Copy 0 lies exactly on
        // its original, and copy 11 moves by (1.2, -0.6).
        copy.applyTransform (juce::AffineTransform::translation (0.4f * (float) (i % 4), -0.3f * (float) (i % 3)));
        paths.push_back (copy);
    }

    // Outlines without points, without area, and with coordinates that are not finite.
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    paths.push_back ({});
    juce::Path line, withNaN, withInfinity;
    line.startNewSubPath (10, 10);
    line.lineTo (200, 120);
    withNaN.addTriangle (50, 50, nan, 80, 120, 150);
    withInfinity.addTriangle (50, 50, inf, 80, 120, 150);

    for (auto* p : { &line, &withNaN, &withInfinity })
        paths.push_back (*p);

    // Outlines are built in the same order as paths, so index i names the same shape in both
    // vectors.
    std::vector<FlattenedOutline> outlines;
    for (auto& p : paths)
        outlines.emplace_back (p);

    int contained = 0, crossing = 0, apart = 0;

    for (size_t i = 0; i < paths.size(); ++i)
    {
        for (size_t j = 0; j < paths.size(); ++j)
        {
            SCOPED_TRACE (juce::String ((int) i) + " against " + juce::String ((int) j));
            const auto contains = referenceContains (paths[i], paths[j]);
            const auto crosses = referenceCrosses (paths[i], paths[j]);
            ASSERT_EQ (outlines[i].contains (outlines[j]), contains);
            ASSERT_EQ (outlines[i].crosses (outlines[j]), crosses);

            if (outlines[i].isApartFrom (outlines[j]))
            {
                ++apart;
                ASSERT_FALSE (contains || crosses || referenceContains (paths[j], paths[i]));
            }

            contained += contains ? 1 : 0;
            crossing += crosses ? 1 : 0;
        }
    }

    // The cases must all be there for the comparison to mean something.
    EXPECT_GT (contained, 500);
    EXPECT_GT (crossing, 2000);
    EXPECT_GT (apart, 5000);
}
