/*
 * Mirrors the controller's screens as foldable groups holding one row per slice. Each reset
 * updates in place: ListRows::keepInStep matches groups and rows to the model's uids, and names,
 * fold states and row states are shown again. sliceRows is refilled in screen order, then slice
 * order, and shift-selection ranges are taken from it. Row and header callbacks capture only uids
 * and send selection, lock, hide and fold changes to the controller.
 */
#include "sidebar/StageListComponent.h"
#include "sidebar/ListComponent.h"
#include "sidebar/ListRows.h"

#include "look/Palette.h"

#include <optional>

StageListComponent::StageListComponent()
{
    setHeaderHeight (0);
    setSize (240, 0);
}

StageListComponent::~StageListComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);
}

void StageListComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::backgroundShades[1]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void StageListComponent::onReset()
{
    loadData();
}

void StageListComponent::onStageSelectionChange()
{
    if (controller == nullptr)
        return;

    for (auto* row : sliceRows)
        showRowStates (*row);
}

void StageListComponent::showRowStates (SliceButtonComponent& row) const
{
    ListRows::showStates (row, ListRows::uidOf (row), *controller);
}

void StageListComponent::loadData()
{
    if (controller == nullptr)
        return;

    // Hiding the rows costs a repaint of the whole panel: only worth it when rows move.
    std::optional<HiddenWhileUpdating> hidden;

    // E.g. a reset that only renames a slice passes the check, so nothing is hidden; one that
    // reorders slices or changes a fold state fails it.
    if (! rowsStandAsTheModel())
        hidden.emplace (*this);

    auto& list = screenList();
    // The groups come back in screen order, so index i pairs with screens[i].
    const auto groups = ListRows::keepInStep<SelectableFoldableComponent> (list, ListRows::uidsOf (controller->screens),
                                                                          [this, &list] (juce::int64 uid) { return addScreenGroup (list, uid); });
    sliceRows.clear();

    for (int i = 0; i < groups.size(); ++i)
        refreshScreenGroup (*groups[i], *controller->screens[i]);
}

bool StageListComponent::rowsStandAsTheModel() const
{
    // No content yet, or content of another type, counts as out of place.
    auto* list = dynamic_cast<ListComponent*> (content);

    if (list == nullptr || list->getNumChildComponents() != controller->screens.size())
        return false;

    for (int i = 0; i < controller->screens.size(); ++i)
    {
        const auto& screen = *controller->screens[i];
        auto* group = dynamic_cast<SelectableFoldableComponent*> (list->getChildComponent (i));
        auto* rows = group != nullptr ? dynamic_cast<ListComponent*> (group->content) : nullptr;

        // Names are not compared: a group must match its screen's uid, fold state and slice count,
        // and each row the uid of the slice at its index.
        if (rows == nullptr || ListRows::uidOf (*group) != screen.uid || group->folded != controller->folded.contains (screen.uid)
            || rows->getNumChildComponents() != screen.slices.size())
            return false;

        for (int j = 0; j < screen.slices.size(); ++j)
            if (ListRows::uidOf (*rows->getChildComponent (j)) != screen.slices[j]->uid)
                return false;
    }

    return true;
}

ListComponent& StageListComponent::screenList()
{
    // Reuses the installed list, or else creates one and installs it as the content.
    if (auto* list = dynamic_cast<ListComponent*> (content))
        return *list;

    auto* list = new ListComponent();
    setContentComponent (list);
    return *list;
}

SelectableFoldableComponent* StageListComponent::addScreenGroup (ListComponent& list, juce::int64 uid)
{
    auto* group = new SelectableFoldableComponent ({});
    ListRows::setUid (*group, uid);
    // Screen headers show no lock or eye icon, and their name button is disabled, so screens
    // cannot be selected.
    ListRows::showIcon (group->header, *group->header.lockButton, false);
    ListRows::showIcon (group->header, *group->header.eyeButton, false);
    group->header.nameButton.setEnabled (false);
    group->setContentComponent (new ListComponent());

    group->header.onFold = [this, group, uid]
    {
        // The fold toggle has already flipped, so its state is the fold wanted.
        const bool fold = group->header.foldButton->getToggleState();
        // The group is checked through a SafePointer after setFolded, in case that call deleted
        // it.
        juce::Component::SafePointer<SelectableFoldableComponent> safeGroup (group);
        controller->setFolded ({ uid }, fold);

        if (safeGroup != nullptr)
            safeGroup->setFolded (fold);
    };

    list.addAndMakeVisible (group);
    return group;
}

void StageListComponent::refreshScreenGroup (SelectableFoldableComponent& group, const ArenaScreen& screen)
{
    group.header.showName (screen.name);
    group.setFolded (controller->folded.contains (screen.uid));

    auto* list = dynamic_cast<ListComponent*> (group.content);

    // A group without a list as content adds no rows to sliceRows.
    if (list == nullptr)
        return;

    const auto rows = ListRows::keepInStep<SliceButtonComponent> (*list, ListRows::uidsOf (screen.slices),
                                                                 [this, list] (juce::int64 uid) { return addSliceRow (*list, uid); });

    for (int i = 0; i < rows.size(); ++i)
    {
        rows[i]->showName (screen.slices[i]->name);
        showRowStates (*rows[i]);
    }

    sliceRows.addArray (rows);
}

SliceButtonComponent* StageListComponent::addSliceRow (ListComponent& list, juce::int64 uid)
{
    auto* row = new SliceButtonComponent ({});
    ListRows::showIcon (*row, *row->foldButton, false);
    ListRows::setUid (*row, uid);

    row->onSelect = [this, row, uid] { selectSlice (*row, uid); };
    // The lock and eye toggles have flipped by now: the lock state is the new locked flag, and an
    // eye turned off means hidden. Both apply to the uids from uidsToChange.
    row->onLock = [this, row, uid] { controller->setLocked (uidsToChange (uid), row->lockButton->getToggleState()); };
    row->onVisibility = [this, row, uid] { controller->setHidden (uidsToChange (uid), ! row->eyeButton->getToggleState()); };

    row->setSize (getWidth(), 30);
    list.addAndMakeVisible (row);
    return row;
}

void StageListComponent::selectSlice (SliceButtonComponent& row, juce::int64 uid)
{
    auto* c = controller;
    const auto mods = juce::ModifierKeys::currentModifiers;
    bool changed = false;

    // Shift with a selection selects the rows ListRows::rangeToAnchor finds in sliceRows between
    // this row and the anchor.
    if (mods.isShiftDown() && ! c->selected.isEmpty())
    {
        const auto range = ListRows::rangeToAnchor (sliceRows, row, c->anchor);
        changed = c->select (range, true, false);
    }
    else
    {
        // add is true when the slice is already selected or the click turned its highlight on; the
        // third argument is true unless the command key is held.
        const bool add = c->selected.contains (uid) || row.nameButton.getToggleState();
        changed = c->select ({ uid }, add, ! mods.isCommandDown());
    }

    // The click flipped the highlight; when nothing changed, no notification sets it back.
    if (changed)
        c->updateState();
    else
        row.nameButton.setToggleState (c->selected.contains (uid), juce::dontSendNotification);
}

juce::Array<juce::int64> StageListComponent::uidsToChange (juce::int64 clicked) const
{
    return ListRows::clickedAndSelected (clicked, sliceRows, controller->selected);
}
