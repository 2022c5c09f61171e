#pragma once

#include "controllers/TavrelController.h"
#include "stage/CoveredButton.h"
#include "stage/StageItem.h"

#include <map>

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

    /** Whether the item has an area to draw and to place buttons in. */
    bool hasArea() const;
    /** Returns whether any button went. */
    bool removeButtonsNotIn (const juce::Array<juce::int64>& covered);
    CoveredButton* addButton (FocalSlice* focal, const ArenaSlice& slice);
    void sortButtons();
    /** Selected: every button shows; not selected: only the included ones. */
    void updateButtonVisibility();
    void toggleCoverage (FocalSlice* focal, CoveredButton* button, juce::int64 uid);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalStageItem)
};
