#include "mapping/PathClipping.h"

#include "mapping/FlattenedOutline.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr float clipperScale = 20.0f;

// Clipper switches to slow 128-bit arithmetic above 0x3FFFFFFF; 5e7 units stay
// below that at our scale while leaving the whole stage (and far beyond) usable.
constexpr float maxCoordinate = 5.0e7f;

bool isUsable (float value)
{
    return std::isfinite (value) && std::abs (value) <= maxCoordinate;
}

// The product is rounded to a float before it is truncated: 0.35 gives 7 steps, not 6.
ClipperLib::cInt toFixed (float value)
{
    const float scaled = value * clipperScale;
    return static_cast<ClipperLib::cInt> (static_cast<std::int32_t> (scaled));
}

float fromFixed (ClipperLib::cInt value)
{
    return static_cast<float> (value) / clipperScale;
}

void appendPolygon (juce::Path& result, const ClipperLib::Path& polygon)
{
    if (polygon.size() < 3)
        return;

    result.startNewSubPath (fromFixed (polygon.front().X), fromFixed (polygon.front().Y));

    for (size_t i = 1; i < polygon.size(); ++i)
        result.lineTo (fromFixed (polygon[i].X), fromFixed (polygon[i].Y));

    result.closeSubPath();
}
} // namespace

ClipperLib::Paths toClipperPath (const juce::Path& path)
{
    ClipperLib::Paths polygons;
    juce::PathFlatteningIterator it (path, juce::AffineTransform(), outlineFlatteningTolerance);
    while (it.next())
    {
        if (! isUsable (it.x1) || ! isUsable (it.y1))
            return {};

        // The iterator counts segments within a sub-path; 0 is the first of a new one.
        if (it.subPathIndex == 0 || polygons.empty())
            polygons.emplace_back();

        polygons.back().emplace_back (toFixed (it.x1), toFixed (it.y1));
    }

    return polygons;
}

juce::Path intersectPaths (const juce::Path& subject, const juce::Path& clip)
{
    juce::Path result;

    try
    {
        ClipperLib::Clipper clipper;
        // Refused polygons (too few distinct points) simply leave nothing to intersect.
        clipper.AddPaths (toClipperPath (subject), ClipperLib::ptSubject, true);
        clipper.AddPaths (toClipperPath (clip), ClipperLib::ptClip, true);

        ClipperLib::Paths solution;

        if (! clipper.Execute (ClipperLib::ctIntersection, solution,
                               ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            return {};

        for (const auto& polygon : solution)
            appendPolygon (result, polygon);
    }
    catch (const std::exception&)
    {
        return {};
    }

    return result;
}

bool pathContainsPath (const juce::Path& outer, const juce::Path& inner)
{
    return FlattenedOutline (outer).contains (FlattenedOutline (inner));
}
