/*
 * Finds, for each focal of every look, which visible slices it covers, and tells listeners about
 * the focals that need redrawing. updateCoverage gathers slice outlines once from screens that are
 * not folded, skipping hidden slices, then moves each focal's outline into composition coordinates
 * and tests it against every slice with covers. With cover equal to 1 a slice counts when it lies
 * inside the focal, contains it, or has an edge crossing it; with any other value it counts only
 * when it lies inside. Listeners are called only after every focal has been updated.
 */
#include "controllers/TavrelController.h"
#include "mapping/PathClipping.h"

namespace
{
// Shared by both flattenings, so focal and slice curves become polylines at the same precision.
constexpr float flatteningTolerance = 0.6f;
// toComposition shifts by half the composition size minus this value: a width of 1920 gives an x
// shift of 960 - 46340 = -45380.
constexpr int stageCentre = 46340;

struct SliceOutline
{
    juce::int64 uid;
    juce::Path outline;
};

using Edges = std::vector<juce::Line<float>>;

Edges flattenEdges (const juce::Path& path)
{
    Edges edges;
    juce::PathFlatteningIterator it (path, juce::AffineTransform(), flatteningTolerance);

    while (it.next())
        edges.emplace_back (it.x1, it.y1, it.x2, it.y2);

    return edges;
}

// Stops at the first crossing; the worst case tests every slice edge against every focal edge. The
// crossing point itself is not used.
bool anyEdgeCrosses (const juce::Path& sliceOutline, const Edges& focalEdges)
{
    juce::PathFlatteningIterator it (sliceOutline, juce::AffineTransform(), flatteningTolerance);
    juce::Point<float> crossing;

    while (it.next())
    {
        const juce::Line<float> edge (it.x1, it.y1, it.x2, it.y2);

        for (const auto& focalEdge : focalEdges)
            if (edge.intersects (focalEdge, crossing))
                return true;
    }

    return false;
}

/** Every slice of an unfolded screen that is not hidden, placed in composition
    coordinates, in stage order. */
std::vector<SliceOutline> visibleSlices (const TavrelController& controller)
{
    std::vector<SliceOutline> slices;

    for (auto* screen : controller.screens)
    {
        if (controller.folded.contains (screen->uid))
            continue;

        for (auto* slice : screen->slices)
        {
            if (controller.hidden.contains (slice->uid))
                continue;

            auto outline = slice->shape;
            outline.applyTransform (slice->transform.affine);
            slices.push_back ({ slice->uid, std::move (outline) });
        }
    }

    return slices;
}

// A slice wholly inside the focal counts in both modes. Partial mode also accepts a slice that
// encloses the whole focal or whose outline crosses it.
bool covers (const juce::Path& focalOutline, const Edges& focalEdges, bool partial, const juce::Path& sliceOutline)
{
    if (pathContainsPath (focalOutline, sliceOutline))
        return true;

    if (! partial)
        return false;

    return pathContainsPath (sliceOutline, focalOutline) || anyEdgeCrosses (sliceOutline, focalEdges);
}

/** Recomputes one focal's covered list; returns whether the focal needs redrawing. */
bool updateFocalCoverage (FocalSlice& focal, const std::vector<SliceOutline>& slices,
                          const juce::AffineTransform& toComposition, const juce::Array<juce::int64>& selected)
{
    // Kept so the rebuilt list can be compared with it at the end.
    const auto previous = focal.covered;
    focal.covered.clearQuick();

    auto outline = focal.shape;
    outline.applyTransform (focal.transform.affine.followedBy (toComposition));

    const bool partial = focal.cover == 1;
    // Flattened once per focal: every slice edge is tested against this polyline.
    const auto edges = partial ? flattenEdges (outline) : Edges();
    bool coversSelected = false;

    for (const auto& slice : slices)
    {
        if (! covers (outline, edges, partial, slice.outline))
            continue;

        // Keeps the list free of repeated uids even if two slices share one.
        focal.covered.addIfNotAlreadyThere (slice.uid);
        coversSelected = coversSelected || selected.contains (slice.uid);
    }

    // A focal is reported when its list changed, and also when it or any slice it covers is
    // selected, even if nothing changed.
    return focal.covered != previous || coversSelected || selected.contains (focal.uid);
}
} // namespace

void TavrelController::updateCoverage()
{
    // With no looks there is nothing to update, so the slices are not even gathered.
    if (looks.isEmpty())
        return;

    const auto toComposition = juce::AffineTransform::translation ((float) (compositionWidth / 2 - stageCentre),
                                                                   (float) (compositionHeight / 2 - stageCentre));
    const auto slices = visibleSlices (*this);
    juce::Array<FocalSlice*> reported;

    for (auto* look : looks)
        for (auto* focal : look->focals)
            if (updateFocalCoverage (*focal, slices, toComposition, selected))
                reported.add (focal);

    // Notified after the loops, so a listener sees every focal already updated.
    for (auto* focal : reported)
        listeners.call ([focal] (Listener& l) { l.onFocalChange (focal); });
}
