#pragma once

#include "controllers/TavrelController.h"
#include "sidebar/FoldableComponent.h"
#include "sidebar/SelectableFoldableComponent.h"

/** The "Stage" panel: one foldable group per output screen with a row per slice,
    from which slices are selected, locked and hidden, and screens folded. Rebuilt
    from the controller on every reset; it keeps no model pointers. */
class StageListComponent : public FoldableComponent,
                           public TavrelController::Listener
{
public:
    StageListComponent();
    ~StageListComponent() override;

    void paint (juce::Graphics& g) override;

    void onStageSelectionChange() override;
    void onReset() override;

    void loadData();

    juce::Array<SliceButtonComponent*> sliceRows;

private:
    void showRowStates (SliceButtonComponent& row) const;
    void selectSlice (SliceButtonComponent& row, juce::int64 uid);
    juce::Array<juce::int64> uidsToChange (juce::int64 clicked) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageListComponent)
};
