/*
 * Turns the model into the preview's triangle lists. visiblePreviewSlices keeps the slices of
 * unfolded screens that are not hidden, largest bounding area with rotation undone first, and
 * buildPreviewGeometry appends each of them to one shared slice mesh through buildPreviewVertices.
 * That function flattens and triangulates an outline, maps its positions to clip space over the
 * visible bounds and takes texture coordinates from a second path. A guide, when present, goes to
 * its own mesh with v flipped.
 */
#include "preview/PreviewGeometry.h"

#include "controllers/StageController.h"
#include "mapping/EarClipper.h"
#include "model/ArenaScreen.h"
#include "model/BackgroundSlice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float previewFlatteningTolerance = 3.0f;

/** The start point of every flattened segment, all sub-paths in one list. */
std::vector<juce::Point<float>> flattenedPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // Only each segment's start is kept, and the points of all sub-paths run together in one list.
    juce::PathFlatteningIterator it (path, {}, previewFlatteningTolerance);
    while (it.next())
        points.emplace_back (it.x1, it.y1);
    return points;
}

void appendGuide (const PreviewModelView& model, PreviewGeometry& geometry)
{
    const auto* guide = model.guide;
    const auto width = (float) model.compositionWidth;
    const auto height = (float) model.compositionHeight;

    juce::Path texturePath;
    texturePath.addRectangle (juce::Rectangle<float> (width, height));

    // Moves the guide from a stage centred on stageCentre to the composition's centre; the halves
    // use integer division, so a width of 1921 shifts by 960 minus stageCentre.
    const auto placement = guide->transform.affine.translated (
        (float) (model.compositionWidth / 2 - StageController::stageCentre),
        (float) (model.compositionHeight / 2 - StageController::stageCentre));

    // The texture path is the whole composition rectangle, so its corners are handed to the
    // outline point for point.
    buildPreviewVertices (guide->shape, placement, texturePath, geometry.guideVertices, geometry.guideIndices,
                          1, geometry.visibleBounds, width, height);

    // A hidden guide keeps its mesh and only gets opacity 0.
    geometry.guideOpacity = model.hidden.contains (guide->uid) ? 0.0f : guide->opacity;
    geometry.guideImage = guide->image;
}
}

// Example: a 100 by 100 square whose affine and transform.rotation both turn it 45 degrees has
// placed bounds near 141 by 141; turning it back gives 100 by 100, so the area is 10000, not about
// 20000.
float unrotatedArea (const ArenaSlice& slice)
{
    auto placed = slice.shape;
    placed.applyTransform (slice.transform.affine);
    const auto centre = placed.getBounds().getCentre();
    placed.applyTransform (juce::AffineTransform::rotation (-slice.transform.rotation, centre.x, centre.y));

    const auto bounds = placed.getBounds();
    const auto area = bounds.getWidth() * bounds.getHeight();
    return std::isnan (area) ? 0.0f : area;
}

bool isLargerSlice (const ArenaSlice& a, const ArenaSlice& b)
{
    return unrotatedArea (a) > unrotatedArea (b);
}

std::vector<const ArenaSlice*> visiblePreviewSlices (const PreviewModelView& model)
{
    std::vector<std::pair<float, const ArenaSlice*>> keyed;
    for (auto* screen : model.screens)
    {
        // A folded screen drops all of its slices, hidden or not.
        if (model.folded.contains (screen->uid))
            continue;

        for (auto* slice : screen->slices)
            if (! model.hidden.contains (slice->uid))
                keyed.emplace_back (unrotatedArea (*slice), slice);
    }

    // Keys are computed once; not-a-number areas count as 0, so the order stays strict.
    std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });

    // std::sort is not stable, so slices of equal area come out in no fixed order.
    std::vector<const ArenaSlice*> slices;
    for (auto& entry : keyed)
        slices.push_back (entry.second);
    return slices;
}

void buildPreviewVertices (const juce::Path& shape, const juce::AffineTransform& placement,
                           const juce::Path& texturePath, std::vector<float>& vertices,
                           std::vector<juce::uint32>& indices, int mode, juce::Rectangle<float> bounds,
                           float compositionWidth, float compositionHeight)
{
    const auto ring = flattenedPoints (shape);
    const auto texturePoints = flattenedPoints (texturePath);
    // There are four floats per vertex, so base counts the vertices already present; offsetting
    // the clipper's indices by it lets several outlines share one buffer.
    const auto base = (juce::uint32) (vertices.size() / 4);

    EarClipper clipper;
    clipper.triangulate ({ ring });
    for (auto index : clipper.indices)
        indices.push_back (base + index);

    for (size_t k = 0; k < ring.size(); ++k)
    {
        auto q = ring[k];
        placement.transformPoint (q.x, q.y);
        // Example with bounds starting at -80 and 160 wide: x = 0 gives 2 × (0.5 − 0.5) = 0 and x
        // = 80 gives 1; y is negated so the top of the bounds lands at +1.
        vertices.push_back (2.0f * ((q.x - bounds.getX()) / bounds.getWidth() - 0.5f));
        vertices.push_back (-2.0f * ((q.y - bounds.getY()) / bounds.getHeight() - 0.5f));

        // A texture outline with fewer points repeats its last point; none gives (0, 0).
        juce::Point<float> r;
        if (! texturePoints.empty())
            r = texturePoints[std::min (k, texturePoints.size() - 1)];

        // Without a composition size there is nothing to sample.
        const auto u = compositionWidth > 0.0f ? r.x / compositionWidth : 0.0f;
        const auto v = compositionHeight > 0.0f ? r.y / compositionHeight : 0.0f;
        vertices.push_back (u);
        // Mode 1 flips v: a texture point a quarter of the way down gives 0.75.
        vertices.push_back (mode != 0 ? 1.0f - v : v);
    }
}

PreviewGeometry buildPreviewGeometry (const PreviewModelView& model)
{
    PreviewGeometry geometry;
    geometry.visibleBounds = model.visibleBounds;

    for (auto* slice : visiblePreviewSlices (model))
        buildPreviewVertices (slice->shape, slice->transform.affine, slice->inputPath,
                              geometry.sliceVertices, geometry.sliceIndices, 0, geometry.visibleBounds,
                              (float) model.compositionWidth, (float) model.compositionHeight);

    if (model.guide != nullptr)
        appendGuide (model, geometry);

    // Truncated: bounds 160.7 wide give an output 160 wide.
    geometry.outputWidth = (int) geometry.visibleBounds.getWidth();
    geometry.outputHeight = (int) geometry.visibleBounds.getHeight();
    return geometry;
}
