#pragma once

#include "controllers/TavrelController.h"
#include "stage/CoveredButton.h"
#include "stage/StageItem.h"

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
    /** Whether the item has an area to draw and to place buttons in. */
    bool hasArea() const;
    void removeButtonsNotIn (const juce::Array<juce::int64>& covered);
    CoveredButton* buttonFor (juce::int64 uid) const;
    CoveredButton* addButton (FocalSlice* focal, const ArenaSlice& slice);
    void sortButtons();
    /** Selected: every button shows; not selected: only the included ones. */
    void updateButtonVisibility();
    void toggleCoverage (FocalSlice* focal, CoveredButton* button, juce::int64 uid);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalStageItem)
};
