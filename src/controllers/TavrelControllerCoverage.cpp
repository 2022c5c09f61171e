#include "controllers/TavrelController.h"
#include "mapping/FlattenedOutline.h"

namespace
{
struct SliceOutline
{
    juce::int64 uid;
    FlattenedOutline outline;
};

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
            // Flattened once here, for every focal that is tested against it.
            slices.push_back ({ slice->uid, FlattenedOutline (outline) });
        }
    }

    return slices;
}

bool covers (const FlattenedOutline& focal, bool partial, const FlattenedOutline& slice)
{
    // Most pairs lie apart: that settles them before any point or edge is tested.
    if (focal.isApartFrom (slice))
        return false;

    if (focal.contains (slice))
        return true;

    if (! partial)
        return false;

    return slice.contains (focal) || slice.crosses (focal);
}

/** Recomputes one focal's covered list; returns whether the focal needs redrawing. */
bool updateFocalCoverage (FocalSlice& focal, const std::vector<SliceOutline>& slices,
                          const juce::AffineTransform& toComposition, const juce::Array<juce::int64>& selected)
{
    const auto previous = focal.covered;
    focal.covered.clearQuick();

    auto placed = focal.shape;
    placed.applyTransform (focal.transform.affine.followedBy (toComposition));
    const FlattenedOutline outline (placed);

    const bool partial = focal.cover == 1;
    bool coversSelected = false;

    for (const auto& slice : slices)
    {
        if (! covers (outline, partial, slice.outline))
            continue;

        focal.covered.addIfNotAlreadyThere (slice.uid);
        coversSelected = coversSelected || selected.contains (slice.uid);
    }

    return focal.covered != previous || coversSelected || selected.contains (focal.uid);
}
} // namespace

void TavrelController::updateCoverage()
{
    for (auto* focal : recomputeCoverage())
        listeners.call ([focal] (Listener& l) { l.onFocalChange (focal); });
}

juce::Array<FocalSlice*> TavrelController::recomputeCoverage()
{
    juce::Array<FocalSlice*> changed;

    if (looks.isEmpty())
        return changed;

    const auto toComposition = juce::AffineTransform::translation ((float) (compositionWidth / 2 - stageCentre),
                                                                   (float) (compositionHeight / 2 - stageCentre));
    const auto slices = visibleSlices (*this);

    for (auto* look : looks)
        for (auto* focal : look->focals)
            if (updateFocalCoverage (*focal, slices, toComposition, selected))
                changed.add (focal);

    return changed;
}
