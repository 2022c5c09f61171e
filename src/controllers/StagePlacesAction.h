#pragma once

#include "controllers/IdentityCarrier.h"
#include "model/ArenaScreen.h"
#include "model/DepartedSlices.h"
#include "model/Transform.h"

#include <map>
#include <memory>
#include <vector>

/** An edit of where the stage's slices stand, recorded as their places alone, before and
    after, by uid. Undo and redo put each slice in its place in whatever stage the document
    holds by then (the setup may have been read again meanwhile), under the id it has by
    then (the carrier follows it there): on its screen when it stands there with an area,
    else where the departed slices keep it; a slice the stage no longer knows is passed
    over. The document is written without the undo manager, so a step costs what it moved,
    not the whole stage. */
class StagePlacesAction : public juce::UndoableAction
{
public:
    struct Place
    {
        juce::Rectangle<float> bounds;   // of the slice's shape
        Transform transform;
        juce::Point<int> composition;    // the composition size the transform is on
    };

    using Places = std::map<juce::int64, Place>;

    /** The places of the stage the document holds; those the departed slices keep too when
        asked (an edit of the stage moves none of them, a relink may). */
    static Places placesIn (const juce::ValueTree& document, bool withDeparted);
    /** The places of a stage: each slice on a screen with an area, and each departed one's
        when there are departed slices to look at. */
    static Places placesOf (const juce::OwnedArray<ArenaScreen>& screens, const DepartedSlices* departed,
                            juce::Point<int> composition);

    /** The action from one stage's places to another's over the document, or none when no
        slice that stands in both moved, unless the step is wanted anyway (a relink is one). */
    static std::unique_ptr<StagePlacesAction> between (juce::ValueTree& document, const IdentityCarrier& ids,
                                                       const Places& before, const Places& after, bool evenUnmoved = false);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    struct Change
    {
        juce::int64 uid;
        Place before, after;
    };

    StagePlacesAction (juce::ValueTree& document, const IdentityCarrier& ids, std::vector<Change> changes);
    void putInPlace (bool after);

    // The document member itself: the action acts on the document open when it runs.
    juce::ValueTree& document;
    // The controller's own: a slice given another id since the step still takes the step's place.
    const IdentityCarrier& ids;
    const IdentityCarrier::Hold recordedBefore;
    std::vector<Change> changes;
};
