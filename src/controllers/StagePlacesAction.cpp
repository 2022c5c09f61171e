/*
 * Records and replays moves of the stage's slices as per-uid places, read from the document tree
 * or from the live screens. placesIn and placesOf take snapshots, and between pairs the uids
 * present in both, keeping those whose place differs. The action's perform and undo write each
 * before or after transform back into the slice's shape node, under the id the slice carries at
 * replay time, through the carrier readings held when the action was made.
 */
#include "StagePlacesAction.h"

#include "model/DocumentIds.h"
#include "model/SlicePlacement.h"

#include <set>

namespace
{
bool isSliceNode (const juce::ValueTree& node)
{
    return node.hasType ("slice") || node.hasType ("inputSlice");
}

juce::Rectangle<float> shapeBounds (const juce::ValueTree& slice)
{
    return readPath (slice.getChildWithName ("shape")).getBounds();
}

juce::Point<int> compositionOf (const juce::ValueTree& document)
{
    const auto assFile = document.getChildWithName (DocumentIds::assFile);
    // Without an assFile node both properties read as 0, giving a 0 x 0 composition.
    return { (int) assFile["x"], (int) assFile["y"] };
}

// A slice with an area stands on its screen; one without is kept by its departed entry.
// Only the slices of the ids asked for, when asked: reading a shape takes its time.
template <typename Visit>
void forEachPlacedSlice (const juce::ValueTree& document, bool withDeparted, Visit&& visit,
                         const std::set<juce::int64>* only = nullptr)
{
    const auto wanted = [only] (const juce::ValueTree& slice)
    {
        return isSliceNode (slice) && (only == nullptr || only->count ((juce::int64) slice["uid"]) > 0);
    };

    for (const auto& screen : document.getChildWithName (DocumentIds::arenaScreens))
        for (const auto& slice : screen)
            if (wanted (slice))
                if (const auto bounds = shapeBounds (slice); hasArea (bounds))
                    visit (slice, bounds);

    if (withDeparted)
        for (const auto& slice : document.getChildWithName (DocumentIds::departedSlices))
            if (wanted (slice))
                visit (slice, shapeBounds (slice));
}

// Where a slice with these bounds stands when it takes the place.
std::optional<Transform> placeFor (juce::Rectangle<float> bounds, juce::Point<int> composition,
                                   const StagePlacesAction::Place& place)
{
    // The place's transform is first carried from the composition it was recorded on to the
    // current one; placeOver may find no placement, leaving the optional empty.
    return placeOver (bounds, place.bounds, movedWithComposition (place.transform, place.composition, composition));
}

// As the document stores it: the transform's text is rounded, and a place read back from
// it is no move.
bool samePlace (const StagePlacesAction::Place& before, const StagePlacesAction::Place& after)
{
    // Identical fields give the quick answer. Otherwise the before place is applied to the after
    // bounds, and both transforms are compared in their stored form, so differences lost to
    // rounding count as no move.
    if (before.bounds == after.bounds && before.composition == after.composition
        && before.transform.affine == after.transform.affine && before.transform.rotation == after.transform.rotation)
        return true;

    const auto placed = placeFor (after.bounds, after.composition, before);
    return placed.has_value() && transformToValueTree (*placed).isEquivalentTo (transformToValueTree (after.transform));
}
} // namespace

StagePlacesAction::Places StagePlacesAction::placesIn (const juce::ValueTree& document, bool withDeparted)
{
    Places places;
    const auto composition = compositionOf (document);

    forEachPlacedSlice (document, withDeparted, [&] (const juce::ValueTree& slice, juce::Rectangle<float> bounds)
    {
        // emplace keeps the first entry for a uid, and screens are visited before departed slices,
        // so a slice standing on a screen wins over a departed entry with the same uid.
        places.emplace ((juce::int64) slice["uid"],
                        Place { bounds, transformFromValueTree (slice.getChildWithName ("shape").getChildWithName ("transform")), composition });
    });

    return places;
}

StagePlacesAction::Places StagePlacesAction::placesOf (const juce::OwnedArray<ArenaScreen>& screens,
                                                       const DepartedSlices* departed, juce::Point<int> composition)
{
    Places places;

    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            if (const auto bounds = slice->shape.getBounds(); hasArea (bounds))
                places.emplace (slice->uid, Place { bounds, slice->transform, composition });

    if (departed != nullptr)
        for (auto& entry : departed->entries)
            places.emplace (entry.slice.uid, Place { entry.slice.shape.getBounds(), entry.slice.transform, composition });

    return places;
}

std::unique_ptr<StagePlacesAction> StagePlacesAction::between (juce::ValueTree& document, const IdentityCarrier& ids,
                                                               const Places& before, const Places& after, bool evenUnmoved)
{
    std::vector<Change> changes;

    for (auto& [uid, place] : after)
        if (const auto was = before.find (uid); was != before.end() && (evenUnmoved || ! samePlace (was->second, place)))
            changes.push_back ({ uid, was->second, place });

    // With evenUnmoved the action is made even when it holds no change.
    if (changes.empty() && ! evenUnmoved)
        return nullptr;

    return std::unique_ptr<StagePlacesAction> (new StagePlacesAction (document, ids, std::move (changes)));
}

StagePlacesAction::StagePlacesAction (juce::ValueTree& documentToChange, const IdentityCarrier& carrier,
                                      std::vector<Change> changesToKeep)
    : document (documentToChange), ids (carrier), recordedBefore (carrier.holdReadings()),
      changes (std::move (changesToKeep))
{
}

bool StagePlacesAction::perform()
{
    putInPlace (true);
    return true;
}

bool StagePlacesAction::undo()
{
    putInPlace (false);
    return true;
}

int StagePlacesAction::getSizeInUnits()
{
    return (int) (sizeof (*this) + changes.capacity() * sizeof (Change));
}

void StagePlacesAction::putInPlace (bool after)
{
    std::map<juce::int64, std::pair<juce::ValueTree, juce::Rectangle<float>>> nodes;
    std::set<juce::int64> idsNow;

    for (auto& change : changes)
        idsNow.insert (ids.idNow (change.uid, recordedBefore.reading));

    forEachPlacedSlice (document, true, [&nodes] (const juce::ValueTree& slice, juce::Rectangle<float> bounds)
    {
        nodes.emplace ((juce::int64) slice["uid"], std::make_pair (slice, bounds));
    }, &idsNow);

    const auto composition = compositionOf (document);

    for (auto& change : changes)
    {
        const auto found = nodes.find (ids.idNow (change.uid, recordedBefore.reading));

        if (found == nodes.end())
            continue;

        auto& [slice, bounds] = found->second;
        // The slice is placed from its bounds now, not the recorded ones, so a shape that changed
        // since still lands over the recorded place.
        const auto placed = placeFor (bounds, composition, after ? change.after : change.before);

        if (! placed.has_value())
            continue;

        auto shape = slice.getChildWithName ("shape");
        auto stored = shape.getChildWithName ("transform");
        const auto tree = transformToValueTree (*placed);

        // Overwriting the existing node's properties keeps that node in the tree; a slice without
        // one gets it appended.
        if (stored.isValid())
            stored.copyPropertiesFrom (tree, nullptr);
        else
            shape.appendChild (tree, nullptr);
    }
}
