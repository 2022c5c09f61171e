#include "controllers/TavrelController.h"
#include "mapping/FlattenedOutline.h"

#include <unordered_map>
#include <unordered_set>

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
    placement its covered list was found for. A focal whose placement and rule stand
    keeps the covered list it had unless a slice that changed (moved, came, went) was
    in it or now comes near it: a drag recomputes only the moved focals, and a step of
    one slice only the focals around it. */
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
        std::shared_ptr<const FlattenedOutline> outline;
    };

    /** The slices that differ from the last pass's, or every one. */
    struct SliceChanges
    {
        bool all = false;
        std::unordered_set<juce::int64> uids;
        std::vector<size_t> placed;   // the changed slices that are shown, by index
    };

    std::vector<SliceOutline> slices;
    juce::AffineTransform toComposition;
    std::unordered_map<juce::int64, FocalInputs> focals;

    /** Every slice of an unfolded screen that is not hidden, in stage order; keeps the
        flattened outline of each slice that did not change. */
    SliceChanges keepSlices (const TavrelController& controller, const juce::AffineTransform& newToComposition)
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

        SliceChanges changes;

        // Most passes (each step of a drag of a focal) find the slices as they were.
        if (newToComposition == toComposition && visible.size() == slices.size()
            && std::equal (visible.begin(), visible.end(), slices.begin(), [] (const ArenaSlice* s, const SliceOutline& o)
                           { return s->uid == o.uid && s->transform.affine == o.placement && s->shape == o.shape; }))
            return changes;

        std::unordered_map<juce::int64, size_t> before;

        for (size_t i = 0; i < slices.size(); ++i)
            changes.all = ! before.emplace (slices[i].uid, i).second || changes.all;

        changes.all = changes.all || newToComposition != toComposition;

        std::vector<SliceOutline> kept;
        kept.reserve (visible.size());
        std::unordered_set<juce::int64> now;
        size_t lastKept = 0;

        for (auto* slice : visible)
        {
            changes.all = ! now.insert (slice->uid).second || changes.all;
            const auto found = changes.all ? before.end() : before.find (slice->uid);

            if (found != before.end())
            {
                // The slices that stay keep their order, or every focal is looked at again.
                changes.all = changes.all || found->second < lastKept;
                lastKept = found->second;
                auto& old = slices[found->second];

                if (old.placement == slice->transform.affine && old.shape == slice->shape)
                {
                    kept.push_back (std::move (old));
                    continue;
                }
            }

            auto outline = slice->shape;
            outline.applyTransform (slice->transform.affine);
            kept.push_back ({ slice->uid, slice->transform.affine, slice->shape, FlattenedOutline (outline) });
            changes.uids.insert (slice->uid);
            changes.placed.push_back (kept.size() - 1);
        }

        for (auto& [uid, index] : before)
            if (now.count (uid) == 0)
                changes.uids.insert (uid);

        toComposition = newToComposition;
        slices = std::move (kept);
        return changes;
    }

    /** The inputs of the focal's last pass while its placement and rule stand. */
    FocalInputs* unchanged (const FocalSlice& focal)
    {
        const auto found = focals.find (focal.uid);

        if (found == focals.end())
            return nullptr;

        auto& inputs = found->second;
        const bool same = inputs.outline != nullptr && inputs.cover == focal.cover && inputs.placement == focal.transform.affine
                          && inputs.shape == focal.shape;
        return same ? &inputs : nullptr;
    }

    /** Whether a changed slice was covered by the focal or now lies near it. */
    bool touches (const FocalInputs& inputs, const SliceChanges& changes) const
    {
        if (changes.uids.empty())
            return false;

        for (auto uid : inputs.covered)
            if (changes.uids.count (uid) > 0)
                return true;

        for (auto index : changes.placed)
            if (! inputs.outline->isApartFrom (slices[index].outline))
                return true;

        return false;
    }

    FocalInputs compute (const FocalSlice& focal) const
    {
        auto placed = focal.shape;
        placed.applyTransform (focal.transform.affine.followedBy (toComposition));
        auto outline = std::make_shared<const FlattenedOutline> (placed);
        const bool partial = focal.cover == 1;

        juce::Array<juce::int64> covered;
        std::unordered_set<juce::int64> listed;

        for (const auto& slice : slices)
            if (covers (*outline, partial, slice.outline) && listed.insert (slice.uid).second)
                covered.add (slice.uid);

        return { focal.shape, focal.transform.affine, focal.cover, std::move (covered), std::move (outline) };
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
    const auto sliceChanges = cache.keepSlices (*this, toComposition);
    std::unordered_map<juce::int64, CoverageCache::FocalInputs> found;

    for (auto* look : looks)
    {
        for (auto* focal : look->focals)
        {
            auto* known = sliceChanges.all ? nullptr : cache.unchanged (*focal);
            auto inputs = known != nullptr && ! cache.touches (*known, sliceChanges) ? std::move (*known) : cache.compute (*focal);
            const auto& covered = inputs.covered;

            bool coversSelected = false;
            for (auto uid : covered)
                coversSelected = coversSelected || selected.contains (uid);

            if (covered != focal->covered || coversSelected || selected.contains (focal->uid))
                changed.add (focal);

            focal->covered = covered;
            found[focal->uid] = std::move (inputs);
        }
    }

    cache.focals = std::move (found);
    return changed;
}
