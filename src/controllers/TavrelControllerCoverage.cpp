#include "controllers/TavrelController.h"
#include "mapping/FlattenedOutline.h"

#include <unordered_map>

namespace
{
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
} // namespace

/** What the last pass worked from: the visible slices' outlines and, per focal, the
    placement its covered list was found for. A focal whose placement and rule stand,
    over slices that stand, has the covered list it had: a drag recomputes only the
    moved focals. */
struct TavrelController::CoverageCache
{
    /** A visible slice as the coverage sees it: placed in composition coordinates and
        flattened once for every focal that is tested against it. */
    struct SliceOutline
    {
        juce::int64 uid;
        juce::AffineTransform placement;
        juce::Path shape;
        FlattenedOutline outline;
    };

    struct FocalInputs
    {
        juce::Path shape;
        juce::AffineTransform placement;
        int cover = 0;
        juce::Array<juce::int64> covered;
    };

    std::vector<SliceOutline> slices;
    juce::AffineTransform toComposition;
    std::unordered_map<juce::int64, FocalInputs> focals;

    /** Every slice of an unfolded screen that is not hidden, in stage order; keeps
        the flattened outlines when nothing about them changed. Returns whether it did. */
    bool keepSlices (const TavrelController& controller, const juce::AffineTransform& newToComposition)
    {
        std::vector<const ArenaSlice*> visible;

        for (auto* screen : controller.screens)
        {
            if (controller.folded.contains (screen->uid))
                continue;

            for (auto* slice : screen->slices)
                if (! controller.hidden.contains (slice->uid))
                    visible.push_back (slice);
        }

        if (newToComposition == toComposition && visible.size() == slices.size()
            && std::equal (visible.begin(), visible.end(), slices.begin(), [] (const ArenaSlice* s, const SliceOutline& o)
                           { return s->uid == o.uid && s->transform.affine == o.placement && s->shape == o.shape; }))
            return true;

        toComposition = newToComposition;
        slices.clear();

        for (auto* slice : visible)
        {
            auto outline = slice->shape;
            outline.applyTransform (slice->transform.affine);
            slices.push_back ({ slice->uid, slice->transform.affine, slice->shape, FlattenedOutline (outline) });
        }

        return false;
    }

    FocalInputs* unchanged (const FocalSlice& focal)
    {
        const auto found = focals.find (focal.uid);

        if (found == focals.end())
            return nullptr;

        auto& inputs = found->second;
        const bool same = inputs.cover == focal.cover && inputs.placement == focal.transform.affine && inputs.shape == focal.shape;
        return same ? &inputs : nullptr;
    }

    juce::Array<juce::int64> compute (const FocalSlice& focal) const
    {
        auto placed = focal.shape;
        placed.applyTransform (focal.transform.affine.followedBy (toComposition));
        const FlattenedOutline outline (placed);
        const bool partial = focal.cover == 1;

        juce::Array<juce::int64> covered;

        for (const auto& slice : slices)
            if (covers (outline, partial, slice.outline))
                covered.addIfNotAlreadyThere (slice.uid);

        return covered;
    }
};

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

    if (coverageCache == nullptr)
        coverageCache = std::make_shared<CoverageCache>();

    auto& cache = *coverageCache;
    const auto toComposition = juce::AffineTransform::translation ((float) (compositionWidth / 2 - stageCentre),
                                                                   (float) (compositionHeight / 2 - stageCentre));
    const bool slicesStand = cache.keepSlices (*this, toComposition);
    std::unordered_map<juce::int64, CoverageCache::FocalInputs> found;

    for (auto* look : looks)
    {
        for (auto* focal : look->focals)
        {
            auto* known = slicesStand ? cache.unchanged (*focal) : nullptr;
            auto covered = known != nullptr ? known->covered : cache.compute (*focal);

            bool coversSelected = false;
            for (auto uid : covered)
                coversSelected = coversSelected || selected.contains (uid);

            if (covered != focal->covered || coversSelected || selected.contains (focal->uid))
                changed.add (focal);

            focal->covered = covered;
            found[focal->uid] = known != nullptr ? std::move (*known)
                                                 : CoverageCache::FocalInputs { focal->shape, focal->transform.affine,
                                                                                focal->cover, std::move (covered) };
        }
    }

    cache.focals = std::move (found);
    return changed;
}
