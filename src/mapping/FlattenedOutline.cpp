#include "mapping/FlattenedOutline.h"

#include <algorithm>
#include <cmath>

namespace
{

// The tolerance juce::Path::contains flattens with by default.
constexpr float containsTolerance = 1.0f;

bool isFinite (const juce::Rectangle<float>& r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY())
        && std::isfinite (r.getRight()) && std::isfinite (r.getBottom());
}

// Containment reaches one unit beyond the outer bounds and rounds bounds to whole
// units; flattened points stay within the bounds but for rounding. Points further
// out than this, with room to spare, are inside nothing and cross nothing.
float slackAround (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    auto magnitude = std::max ({ std::abs (a.getX()), std::abs (a.getRight()), std::abs (a.getY()), std::abs (a.getBottom()),
                                 std::abs (b.getX()), std::abs (b.getRight()), std::abs (b.getY()), std::abs (b.getBottom()) });
    return 4.0f + 1.0e-4f * magnitude;
}

// Outlines drawn over each other to the unit count as contained, whatever their
// shapes; this is what makes a focal snapped onto a slice cover it.
bool roundedBoundsMatch (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    return juce::roundToInt (a.getX()) == juce::roundToInt (b.getX())
        && juce::roundToInt (a.getY()) == juce::roundToInt (b.getY())
        && juce::roundToInt (a.getWidth()) == juce::roundToInt (b.getWidth())
        && juce::roundToInt (a.getHeight()) == juce::roundToInt (b.getHeight());
}
} // namespace

/** The outer outline scaled about its centre to reach one unit beyond its bounds,
    flattened the way juce::Path::contains walks it, with its segments sorted into
    horizontal bands so that a point is tested against the few segments at its
    height only. Answers exactly as juce::Path::contains on the grown path does. */
class FlattenedOutline::GrownOutline
{
    struct Segment
    {
        Segment() = default;

        Segment (float sx1, float sy1, float sx2, float sy2)
            : x1 (sx1), y1 (sy1), x2 (sx2), y2 (sy2)
        {
            // The crossing lies between x1 and x2 but for a few units in the last
            // place; this margin is hundreds of times that.
            auto margin = 1.0e-5f * (std::abs (x1) + std::abs (x2));
            clearLeft = std::min (x1, x2) - margin;
            clearRight = std::max (x1, x2) + margin;
        }

        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        float clearLeft = 0, clearRight = 0;
    };

public:
    explicit GrownOutline (const juce::Path& outer)
    {
        auto grownPath = outer;
        grownPath.applyTransform (outer.getTransformToScaleToFit (outer.getBounds().expanded (1.0f), true));
        nonZeroWinding = grownPath.isUsingNonZeroWinding();
        readBounds (grownPath);

        for (juce::PathFlatteningIterator it (grownPath, {}, containsTolerance); it.next();)
            segments.push_back ({ it.x1, it.y1, it.x2, it.y2 });

        sortIntoBands();
    }

    bool contains (juce::Point<float> point) const
    {
        const auto x = point.x, y = point.y;

        if (x <= xMin || x >= xMax || y <= yMin || y >= yMax)
            return false;

        // A coordinate that is not a number crosses nothing.
        if (std::isnan (x) || std::isnan (y))
            return false;

        auto band = (size_t) bandOf (y);
        return countCrossings (bandSegments.data() + bandStarts[band],
                               bandSegments.data() + bandStarts[band + 1], x, y);
    }

private:
    // The bounds that juce::Path::applyTransform gives the grown copy: every point,
    // control points included, starting from the first sub-path's start.
    void readBounds (const juce::Path& p)
    {
        using Type = juce::Path::Iterator::PathElementType;
        bool firstMove = true;

        auto extend = [this] (float x, float y)
        {
            if (x < xMin)      xMin = x;
            else if (x > xMax) xMax = x;

            if (y < yMin)      yMin = y;
            else if (y > yMax) yMax = y;
        };

        for (juce::Path::Iterator it (p); it.next();)
        {
            if (it.elementType == Type::closePath)
                continue;

            if (it.elementType == Type::startNewSubPath && firstMove)
            {
                xMin = xMax = it.x1;
                yMin = yMax = it.y1;
                firstMove = false;
            }
            else
            {
                extend (it.x1, it.y1);
            }

            if (it.elementType == Type::quadraticTo || it.elementType == Type::cubicTo)
                extend (it.x2, it.y2);

            if (it.elementType == Type::cubicTo)
                extend (it.x3, it.y3);
        }
    }

    // The same crossing count as juce::Path::contains, over the segments given.
    bool countCrossings (const Segment* first, const Segment* last, float x, float y) const
    {
        int positiveCrossings = 0, negativeCrossings = 0;

        for (auto* index = first; index != last; ++index)
        {
            const auto& s = *index;

            if ((s.y1 <= y && s.y2 > y) || (s.y2 <= y && s.y1 > y))
            {
                if (isLeftOf (s, x, y))
                {
                    if (s.y1 < s.y2)
                        ++positiveCrossings;
                    else
                        ++negativeCrossings;
                }
            }
        }

        return nonZeroWinding ? (negativeCrossings != positiveCrossings)
                              : ((negativeCrossings + positiveCrossings) & 1) != 0;
    }

    // Where the segment meets the height y, compared with x as juce::Path::contains
    // does; a segment clear of x on either side (with room for that sum's rounding)
    // is answered without the division.
    static bool isLeftOf (const Segment& s, float x, float y)
    {
        if (x < s.clearLeft)
            return false;

        if (x > s.clearRight)
            return true;

        auto intersectX = s.x1 + (s.x2 - s.x1) * (y - s.y1) / (s.y2 - s.y1);
        return intersectX <= x;
    }

    // Monotonic in y, so a segment filed under the bands of its lowest and highest
    // y is found from every height it spans.
    int bandOf (float y) const
    {
        if (bandCount == 1)
            return 0;

        auto band = std::floor ((y - yMin) * bandScale);
        return (int) juce::jlimit (0.0f, (float) (bandCount - 1), band);
    }


    int lowestBand (const Segment& s) const  { return bandOf (std::min (s.y1, s.y2)); }
    int highestBand (const Segment& s) const { return bandOf (std::max (s.y1, s.y2)); }

    // Without finite heights everything goes into one band.
    void sortIntoBands()
    {
        bool usable = std::isfinite (yMin) && std::isfinite (yMax) && yMax > yMin;

        for (auto& s : segments)
            usable = usable && std::isfinite (s.y1) && std::isfinite (s.y2);

        bandCount = usable ? juce::jlimit (1, 256, (int) segments.size()) : 1;
        bandScale = (float) bandCount / (yMax - yMin);

        if (! std::isfinite (bandScale))
            bandCount = 1;

        // Counted first, then filed: one list for all bands, each band a slice of it.
        bandStarts.assign ((size_t) bandCount + 1, 0);

        for (auto& s : segments)
            for (auto band = lowestBand (s); band <= highestBand (s); ++band)
                ++bandStarts[(size_t) band + 1];

        for (size_t band = 1; band < bandStarts.size(); ++band)
            bandStarts[band] += bandStarts[band - 1];

        bandSegments.resize ((size_t) bandStarts.back());
        auto next = bandStarts;

        for (const auto& s : segments)
            for (auto band = lowestBand (s); band <= highestBand (s); ++band)
                bandSegments[(size_t) next[(size_t) band]++] = s;
    }

    std::vector<Segment> segments;
    std::vector<Segment> bandSegments;   // each band's segments in a row, copied for speed
    std::vector<int> bandStarts;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    float bandScale = 0;
    int bandCount = 1;
    bool nonZeroWinding = true;
};

//==============================================================================
FlattenedOutline::FlattenedOutline (const juce::Path& outline)
    : path (outline), bounds (outline.getBounds())
{
    finite = isFinite (bounds);

    for (juce::PathFlatteningIterator it (path, {}, outlineFlatteningTolerance); it.next();)
    {
        const juce::Line<float> edge (it.x1, it.y1, it.x2, it.y2);
        finite = finite && std::isfinite (it.x1) && std::isfinite (it.y1)
                        && std::isfinite (it.x2) && std::isfinite (it.y2);
        const Extent extent { std::min (it.x1, it.x2), std::min (it.y1, it.y2),
                              std::max (it.x1, it.x2), std::max (it.y1, it.y2) };

        if (edges.empty())
            edgeExtent = extent;

        edgeExtent = { std::min (edgeExtent.left, extent.left), std::min (edgeExtent.top, extent.top),
                       std::max (edgeExtent.right, extent.right), std::max (edgeExtent.bottom, extent.bottom) };
        edges.push_back (edge);
        edgeExtents.push_back (extent);
    }
}

FlattenedOutline::~FlattenedOutline() = default;
FlattenedOutline::FlattenedOutline (FlattenedOutline&&) noexcept = default;
FlattenedOutline& FlattenedOutline::operator= (FlattenedOutline&&) noexcept = default;

const FlattenedOutline::GrownOutline& FlattenedOutline::grown() const
{
    if (grownOutline == nullptr)
        grownOutline = std::make_unique<GrownOutline> (path);

    return *grownOutline;
}

bool FlattenedOutline::contains (const FlattenedOutline& inner) const
{
    if (roundedBoundsMatch (bounds, inner.bounds))
        return true;

    if (inner.edges.empty())
        return true;

    // A first point well outside settles it without growing this outline.
    const auto first = inner.edges.front().getStart();

    if (finite && ! bounds.expanded (slackAround (bounds, bounds)).contains (first))
        return false;

    const auto& outer = grown();

    for (const auto& edge : inner.edges)
        if (! outer.contains (edge.getStart()))
            return false;

    return true;
}

bool FlattenedOutline::crosses (const FlattenedOutline& other) const
{
    juce::Point<float> crossing;

    // Without finite coordinates boxes say nothing: every pair is tested.
    if (! finite || ! other.finite)
    {
        for (const auto& edge : edges)
            for (const auto& otherEdge : other.edges)
                if (edge.intersects (otherEdge, crossing))
                    return true;

        return false;
    }

    // Rounding can make juce::Line::intersects report segments that lie apart as
    // crossing (nearly parallel ones above all): only segments whose boxes meet
    // count, and only edges that reach into the other outline's extent can.
    for (size_t j = 0; j < other.edges.size(); ++j)
    {
        const auto& otherExtent = other.edgeExtents[j];

        if (otherExtent.isApartFrom (edgeExtent))
            continue;

        for (size_t i = 0; i < edges.size(); ++i)
            if (! edgeExtents[i].isApartFrom (otherExtent) && edges[i].intersects (other.edges[j], crossing))
                return true;
    }

    return false;
}

bool FlattenedOutline::isApartFrom (const FlattenedOutline& other) const
{
    // An outline without points lies inside every other one.
    if (! finite || ! other.finite || edges.empty() || other.edges.empty())
        return false;

    const auto& a = bounds;
    const auto& b = other.bounds;
    const auto margin = slackAround (a, b);

    return b.getX() > a.getRight() + margin || a.getX() > b.getRight() + margin
        || b.getY() > a.getBottom() + margin || a.getY() > b.getBottom() + margin;
}

