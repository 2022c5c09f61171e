#pragma once

#include "controllers/TavrelController.h"
#include "stage/CoveredButton.h"
#include "stage/StageItem.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

/** A focal on the stage: a faint checkerboard with a circle and two arrows that
    show its flip, and one button per covered slice, shaped as the part of the
    slice inside the focal, that excludes or includes the slice. */
class FocalStageItem : public StageItem,
                       public TavrelController::Listener
{
public:
    FocalStageItem();
    ~FocalStageItem() override;

    void paint (juce::Graphics& g) override;
    void handleClick (const juce::MouseEvent& e) override;
    void setSelected (bool isSelected) override;

    void onLookFocalsChange (Look* look, bool modified) override;
    /** Rebuilds the covered-slice buttons when the focal is this item's. */
    void onFocalChange (FocalSlice* focal) override;

    /** The stage's slices by uid. */
    using SliceIndex = std::unordered_map<juce::int64, const ArenaSlice*>;
    static SliceIndex indexSlices (const juce::OwnedArray<ArenaScreen>& screens);

    /** onFocalChange with the slices looked up already, for a caller that refreshes many
        items: only the buttons whose slice, or whose focal's placement, changed are made
        or clipped again. A caller that knows which slices moved since the last refresh
        gives them, and no other slice is looked at. */
    void refresh (const FocalSlice& focal, const SliceIndex& slices,
                  const std::unordered_set<juce::int64>* movedSlices = nullptr);

    /** The checkerboard's columns and rows for an item of this size: one cell per
        200 units, at least one. */
    static juce::Point<int> checkerCells (float width, float height);

    /** The two arrows that show a flip (0 Off, 1 X, 2 Y, 3 X and Y), each as its
        start and end point, in an item of this size. */
    static std::pair<juce::Line<float>, juce::Line<float>> flipArrows (int flip, float width, float height);

    /** One button per covered slice, smallest first. */
    juce::OwnedArray<CoveredButton> coveredButtons;
    int flip = 0;

private:
    /** What a covered button's outline was clipped from on the focal's side. */
    struct FocalPlacement
    {
        juce::Path shape;
        juce::AffineTransform transform;
        float rotation = 0.0f;
        juce::Point<int> position;
        juce::Point<float> offset;

        bool operator== (const FocalPlacement& other) const
        {
            return transform == other.transform && rotation == other.rotation && position == other.position
                   && offset == other.offset && shape == other.shape;
        }
    };

    /** ...and on the slice's side, per button. */
    struct SliceClip
    {
        bool valid = false;
        juce::AffineTransform sliceTransform;
        juce::Path sliceShape;
    };

    /** The focal's frame that the covered slices are clipped in. */
    struct Clipping
    {
        juce::AffineTransform toFocalFrame;
        juce::Path focalInFrame;
        juce::AffineTransform toOwnUnits;
        juce::Point<float> offset;
    };

    void clipButton (CoveredButton& button, const ArenaSlice& slice, const Clipping& clipping);

    FocalPlacement clippedFor;
    std::map<juce::int64, SliceClip> clips;
    std::unordered_map<juce::int64, CoveredButton*> buttonsByUid;
    juce::Array<juce::int64> coveredAtLastRefresh, excludedAtLastRefresh;

    /** Whether the item has an area to draw and to place buttons in. */
    bool hasArea() const;
    void clearButtons();
    CoveredButton* addButton (const FocalSlice& focal, const ArenaSlice& slice);
    /** Smallest first, equal ones in the order of the covered list; the largest lies
        furthest back. */
    void sortButtons (const juce::Array<juce::int64>& covered);
    /** Selected: every button shows; not selected: only the included ones. */
    void updateButtonVisibility();
    void toggleCoverage (FocalSlice* focal, CoveredButton* button, juce::int64 uid);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalStageItem)
};
