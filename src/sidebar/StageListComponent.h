#pragma once

#include "controllers/TavrelController.h"
#include "sidebar/FoldableComponent.h"
#include "sidebar/ListComponent.h"
#include "sidebar/SelectableFoldableComponent.h"

/** The "Stage" panel: one foldable group per output screen with a row per slice,
    from which slices are selected, locked and hidden, and screens folded. Kept in
    step with the controller in place on every reset: groups and rows are matched to
    screens and slices by uid, so a press held on one goes on undisturbed. It keeps
    no model pointers. */
class StageListComponent : public FoldableComponent,
                           public TavrelController::Listener
{
public:
    StageListComponent();
    ~StageListComponent() override;

    void paint (juce::Graphics& g) override;

    void onStageSelectionChange() override;
    void onReset() override;

    /** Brings the groups and rows in step with the screens and their slices. */
    void loadData();

    juce::Array<SliceButtonComponent*> sliceRows;

private:
    /** Whether every group and row stands where the model puts it, folded as the model
        says: an update then moves none of them. */
    bool rowsStandAsTheModel() const;
    ListComponent& screenList();
    SelectableFoldableComponent* addScreenGroup (ListComponent& list, juce::int64 uid);
    void refreshScreenGroup (SelectableFoldableComponent& group, const ArenaScreen& screen);
    SliceButtonComponent* addSliceRow (ListComponent& list, juce::int64 uid);
    void showRowStates (SliceButtonComponent& row) const;
    void selectSlice (SliceButtonComponent& row, juce::int64 uid);
    juce::Array<juce::int64> uidsToChange (juce::int64 clicked) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageListComponent)
};
