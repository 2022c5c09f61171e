#pragma once

#include "controllers/TavrelController.h"
#include "sidebar/AddItemsComponent.h"
#include "sidebar/FoldableComponent.h"
#include "sidebar/ListComponent.h"
#include "sidebar/SelectableFoldableComponent.h"

#include <optional>
#include <unordered_map>

/** The "Looks" panel: every look with its focals and, under each focal, the slices
    it covers; an add bar below. Looks and focals are selected, reordered and copied
    by dragging, folded, hidden, locked and removed here. Kept in step with the
    controller in place: rows are matched to model items through their uids. */
class LooksListComponent : public FoldableComponent,
                           public TavrelController::Listener
{
public:
    LooksListComponent();
    ~LooksListComponent() override;

    void paint (juce::Graphics& g) override;

    void onStageSelectionChange() override;
    void onLookSelectionChange() override;
    void onLookFocalsChange (Look* look, bool modified) override;
    void onFocalChange (FocalSlice* focal) override;
    void onFocalRemove (FocalSlice* focal) override;
    void onReset() override;

    /** The names of the model's items by uid, looked up as getNameForUid does but
        gathered once for many buttons. */
    class NameIndex
    {
    public:
        explicit NameIndex (const TavrelController& c);
        juce::String nameOf (juce::int64 uid) const;
        bool operator== (const NameIndex& other) const;

    private:
        std::unordered_map<juce::int64, juce::String> names;
    };

    /** Where a dragged look would go: the insertion index among the looks, or -1 for
        no drop position. rows are the look rows' bounds, pointer the drag position,
        previous the last index, indicator the shown indicator's bounds (empty when none). */
    static int lookDropIndex (const juce::Array<juce::Rectangle<int>>& rows, juce::Point<int> pointer,
                              int dragged, int previous, juce::Rectangle<int> indicator, bool alt);

    struct FocalTarget
    {
        int look = -1;
        int position = -1;
    };

    /** The look and insertion position for a dragged focal: lookRows are the look rows'
        header bounds, focalRows each look's focal rows' bounds, focalCounts each look's
        number of focals, previous the last target. */
    static FocalTarget focalDropTarget (const juce::Array<juce::Rectangle<int>>& lookRows,
                                        const juce::Array<juce::Array<juce::Rectangle<int>>>& focalRows,
                                        const juce::Array<int>& focalCounts,
                                        juce::Point<int> pointer, FocalTarget previous);

    /** Binds the look to an output screen: its focals go through the focal removal,
        all in the one step "Changed Look To Scaler". A look or screen that is gone by
        then is left alone. */
    void bindLookToScreen (juce::int64 lookUid, juce::int64 screenUid);

    /** The rows as shown. They are kept across notifications and matched to the model
        by uid, so a press held on one goes on whatever the model does meanwhile. */
    juce::Array<SelectableFoldableComponent*> lookRows;
    juce::Array<SelectableFoldableComponent*> focalRows;

    /** The drop indicator while one shows. The list that shows it owns it. */
    juce::Component::SafePointer<juce::TextButton> dropIndicator;
    AddItemsComponent* addItems = nullptr;
    int dropIndex = -1;
    int dropFocalIndex = -1;

private:
    /** Brings the look rows in step with the looks, keeping the rows of those still there. */
    void updateLookRows();
    ListComponent& lookList();
    SelectableFoldableComponent* addLookRow (ListComponent& list, juce::int64 uid);
    void refreshLookRow (SelectableFoldableComponent& row, const Look& look, const NameIndex& names);
    /** Brings the look's focal rows in step with its focals, keeping the rows of those still there. */
    void updateFocalList (SelectableFoldableComponent& lookRow, const Look& look, const NameIndex& names);
    SelectableFoldableComponent* addFocalRow (ListComponent& list, juce::int64 uid);
    /** Shows the focal's name, states, fold state and covered slices in its row. */
    void refreshFocalRow (SelectableFoldableComponent& row, const FocalSlice& focal, const NameIndex& names);
    void showFocalStates (SelectableFoldableComponent& row, const FocalSlice& focal);
    /** Brings the covered-slice buttons in step with the focal's covered slices and exclusions. */
    void updateCoveredSlices (SelectableFoldableComponent& row, const FocalSlice& focal, const NameIndex& names);
    /** Whether every row stands where the model puts it, folded as the model says: an
        update then moves none of them. */
    bool rowsStandAsTheModel() const;
    /** Whether the row's buttons are the focal's covered slices, in order. */
    bool listsCoveredSlices (const SelectableFoldableComponent& row, const FocalSlice& focal) const;

    /** The names as the model gives them now; a change of any counts a new version. */
    const NameIndex& namesNow();

    /** What a focal row's covered-slice buttons show: the slices, their exclusions and
        the version of the names, in the list they are in. */
    struct ShownCoverage
    {
        juce::Component::SafePointer<juce::Component> list;
        juce::Array<juce::int64> covered, excluded;
        int names = -1;
    };

    std::unordered_map<juce::int64, ShownCoverage> shownCoverage;
    std::optional<NameIndex> lastNames;
    int namesVersion = 0;
    void showExclusions (const SelectableFoldableComponent& row, const FocalSlice& focal);
    juce::TextButton* addCoveredSliceButton (ListComponent& list, juce::int64 focalUid, juce::int64 sliceUid);
    void collectFocalRows();

    void selectLook (Look& look);
    void showScreenMenu();
    void dragLook (SelectableFoldableComponent& row, const juce::MouseEvent& e);
    void dropLook (SelectableFoldableComponent& row, juce::int64 uid);

    void selectFocal (SelectableFoldableComponent& row, juce::int64 uid);
    juce::Array<juce::int64> focalUidsToChange (juce::int64 clicked) const;
    juce::Array<FocalSlice*> selectedFocals() const;
    void dragFocal (juce::int64 uid, const juce::MouseEvent& e);
    void dropFocal (juce::int64 uid);

    void showIndicator (juce::Component& list, juce::Component* before);
    void removeIndicator();
    ListComponent* contentList() const;
    static ListComponent* listIn (const FoldableComponent& container);
    juce::Array<SelectableFoldableComponent*> focalRowsOf (const SelectableFoldableComponent& lookRow) const;
    juce::Rectangle<int> boundsInPanel (const juce::Component& c) const;
    static SelectableFoldableComponent* findRow (const juce::Array<SelectableFoldableComponent*>& rows, juce::int64 uid);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooksListComponent)
};
