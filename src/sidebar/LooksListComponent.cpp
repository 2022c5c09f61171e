/*
 * Shows each look as a row, its focals as rows nested under it, and each focal's covered slices as
 * toggle buttons, and keeps these components in step with the controller as its listener
 * notifications arrive. Every row or button carries its item's uid, so an update reuses the
 * components whose uids still match and adds or drops only the rest. onReset rebuilds everything
 * through updateLookRows, while focal notifications touch one look's list or one focal's row.
 * shownCoverage and namesVersion record what each focal's buttons already show, so a repeated
 * notification can skip work. A drag step stores its target in dropIndex/dropFocalIndex and shows
 * dropIndicator; the matching drop acts only while that indicator exists.
 */
#include "sidebar/LooksListComponent.h"
#include "sidebar/ListRows.h"

#include "look/Palette.h"

#include <algorithm>
#include <optional>
#include <set>

namespace
{
// One width for the panel, the covered-slice buttons and the drop indicator.
constexpr int panelWidth = 240;
}

LooksListComponent::LooksListComponent()
{
    // With a header height of zero the panel shows only its content list.
    setHeaderHeight (0);
    setSize (panelWidth, 0);
}

LooksListComponent::~LooksListComponent()
{
    // addItems was registered with the controller in lookList, so it is unregistered here along
    // with the panel, and only when a controller is set.
    if (controller != nullptr)
    {
        if (addItems != nullptr)
            controller->removeListener (addItems);

        controller->removeListener (this);
    }
}

void LooksListComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::backgroundShades[1]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

//==============================================================================
void LooksListComponent::onReset()
{
    // Whatever it pointed at may be gone; a drag in progress shows it again at its next step.
    removeIndicator();
    // Returns at once when no controller is set.
    updateLookRows();
}

ListComponent& LooksListComponent::lookList()
{
    // The content list and the add bar are created together on the first call; later calls return
    // the same list.
    if (auto* list = contentList())
        return *list;

    auto* list = new ListComponent();
    list->setSize (getWidth(), 0);

    addItems = new AddItemsComponent();
    addItems->setSize (100, 40);
    list->addAndMakeVisible (addItems);
    // Needs a controller; updateLookRows, the only caller here, checks for one first.
    controller->addListener (addItems);

    // contentList and listIn find this list again by dynamic_cast on the content.
    setContentComponent (list);
    return *list;
}

void LooksListComponent::updateLookRows()
{
    if (controller == nullptr)
        return;

    // Hiding the rows costs a repaint of the whole panel: only worth it when rows move.
    std::optional<HiddenWhileUpdating> hidden;

    // The optional keeps the guard alive until the function returns, so the panel stays hidden
    // through every focal list's update too.
    if (! rowsStandAsTheModel())
        hidden.emplace (*this);

    auto& list = lookList();
    // The add button stays below the rows: moved behind them and back, it laid the list out twice.
    lookRows = ListRows::keepInStep<SelectableFoldableComponent> (list, ListRows::uidsOf (controller->looks),
                                                                 [this, &list] (juce::int64 uid) { return addLookRow (list, uid); },
                                                                 addItems);

    // Gathered once for the whole update; if any name differs from the last gathering,
    // namesVersion moves on and every focal's buttons recheck their names.
    const auto& names = namesNow();

    // Rows and looks are paired by index, which relies on keepInStep returning one row per uid in
    // the order given.
    for (int i = 0; i < lookRows.size(); ++i)
        refreshLookRow (*lookRows[i], *controller->looks[i], names);

    // Runs after every look's focal list is updated, so focalRows follows the rows as they now
    // stand.
    collectFocalRows();
}

SelectableFoldableComponent* LooksListComponent::addLookRow (ListComponent& list, juce::int64 uid)
{
    auto* row = new SelectableFoldableComponent ({});
    // Look rows get a 50-pixel header, focal rows 40.
    row->setHeaderHeight (50);
    ListRows::setUid (*row, uid);

    auto& header = row->header;
    // Look rows show the remove and fold icons but not the eye and lock icons.
    ListRows::showIcon (header, *header.removeButton, true);
    ListRows::showIcon (header, *header.foldButton, true);
    ListRows::showIcon (header, *header.eyeButton, false);
    ListRows::showIcon (header, *header.lockButton, false);

    // The rows outlive the model objects they show: every action finds its look by uid.
    header.onSelect = [this, uid]
    {
        // A look removed since the row was made makes the click do nothing.
        if (auto* look = controller->findLook (uid))
            selectLook (*look);
    };
    header.onRemove = [this, uid]
    {
        if (auto* look = controller->findLook (uid))
            controller->removeLook (look);
    };
    // Folds only this look's uid, to the fold button's state after the click.
    header.onFold = [this, row, uid] { controller->setFolded ({ uid }, row->header.foldButton->getToggleState()); };
    // The menu is built for the controller's current look, whichever look row was clicked.
    header.onPopup = [this] { showScreenMenu(); };
    header.onDrag = [this, row] (const juce::MouseEvent& e) { dragLook (*row, e); };
    header.onDragEnd = [this, row, uid] { dropLook (*row, uid); };

    // The focal rows go in this list, which listIn finds again.
    row->setContentComponent (new ListComponent());
    list.addAndMakeVisible (row);
    return row;
}

void LooksListComponent::refreshLookRow (SelectableFoldableComponent& row, const Look& look, const NameIndex& names)
{
    row.header.showName (look.name);
    row.setFolded (controller->folded.contains (look.uid));
    // Compares by pointer, so only the current look's name button is on; no notification, so
    // onSelect does not fire.
    row.header.nameButton.setToggleState (&look == controller->currentLook, juce::dontSendNotification);
    updateFocalList (row, look, names);
}

void LooksListComponent::updateFocalList (SelectableFoldableComponent& lookRow, const Look& look, const NameIndex& names)
{
    auto* list = listIn (lookRow);

    // A row without its focal list is left as it is.
    if (list == nullptr)
        return;

    const auto rows = ListRows::keepInStep<SelectableFoldableComponent> (*list, ListRows::uidsOf (look.focals),
                                                                        [this, list] (juce::int64 uid) { return addFocalRow (*list, uid); });

    // Same index pairing as in updateLookRows, here between the focal rows and look.focals.
    for (int i = 0; i < rows.size(); ++i)
        refreshFocalRow (*rows[i], *look.focals[i], names);
}

SelectableFoldableComponent* LooksListComponent::addFocalRow (ListComponent& list, juce::int64 uid)
{
    auto* row = new SelectableFoldableComponent ({});
    ListRows::setUid (*row, uid);

    auto& header = row->header;
    ListRows::showIcon (header, *header.removeButton, true);
    ListRows::showIcon (header, *header.foldButton, true);

    header.onSelect = [this, row, uid] { selectFocal (*row, uid); };
    header.onVisibility = [this, row, uid]
    {
        // The eye button being on means shown, so hidden is its opposite; it applies to the uids
        // from focalUidsToChange, not just the clicked one.
        controller->setHidden (focalUidsToChange (uid), ! row->header.eyeButton->getToggleState());
    };
    header.onLock = [this, row, uid]
    {
        controller->setLocked (focalUidsToChange (uid), row->header.lockButton->getToggleState());
    };
    header.onFold = [this, row, uid]
    {
        // The row folds at once, selected or not; the others follow the folded set.
        const bool fold = row->header.foldButton->getToggleState();
        // The controller call may end with this row deleted; the SafePointer then reads null and
        // the row is not touched.
        juce::Component::SafePointer<SelectableFoldableComponent> safeRow (row);
        controller->setFolded (focalUidsToChange (uid), fold);

        if (safeRow != nullptr)
            safeRow->setFolded (fold);
    };
    header.onRemove = [this, uid]
    {
        auto* focal = controller->findFocal (uid);

        if (focal == nullptr)
            return;

        juce::Array<FocalSlice*> focals { focal };

        // Only with two or more selected does the removal take in the selection too: with A alone
        // selected, removing B removes B only.
        if (controller->selected.size() >= 2)
            for (auto* f : selectedFocals())
                focals.addIfNotAlreadyThere (f);

        controller->removeFocals (focals);
    };
    header.onDrag = [this, uid] (const juce::MouseEvent& e) { dragFocal (uid, e); };
    header.onDragEnd = [this, uid] { dropFocal (uid); };

    auto* covered = new ListComponent();
    // Covered-slice buttons sit 50 pixels in from the focal row's edge.
    covered->indent = 50;
    row->setContentComponent (covered);
    row->setHeaderHeight (40);
    list.addAndMakeVisible (row);
    return row;
}

void LooksListComponent::refreshFocalRow (SelectableFoldableComponent& row, const FocalSlice& focal, const NameIndex& names)
{
    // Buttons are brought in step first, then the row's states, fold state and name.
    updateCoveredSlices (row, focal, names);
    showFocalStates (row, focal);
}

void LooksListComponent::showFocalStates (SelectableFoldableComponent& row, const FocalSlice& focal)
{
    ListRows::showStates (row.header, focal.uid, *controller);
    row.setFolded (controller->folded.contains (focal.uid));
    row.header.showName (focal.name);
}

void LooksListComponent::updateCoveredSlices (SelectableFoldableComponent& row, const FocalSlice& focal, const NameIndex& names)
{
    auto* list = listIn (row);

    if (list == nullptr)
        return;

    // Shown already: the same slices, exclusions and names.
    auto& shown = shownCoverage[focal.uid];

    // All four must match. A deleted list reads null through the SafePointer and never matches,
    // and a new entry holds names -1, which no version equals.
    if (shown.list == list && shown.names == namesVersion && shown.covered == focal.covered && shown.excluded == focal.excluded)
        return;

    juce::Array<juce::TextButton*> buttons;

    // When the buttons already are the covered slices in order, they are only collected; otherwise
    // keepInStep adds and drops buttons by uid.
    if (listsCoveredSlices (row, focal))
    {
        for (auto* child : list->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);
    }
    else
    {
        buttons = ListRows::keepInStep<juce::TextButton> (*list, focal.covered, [this, list, &focal] (juce::int64 uid)
        {
            return addCoveredSliceButton (*list, focal.uid, uid);
        });
    }

    for (auto* button : buttons)
        if (const auto name = names.nameOf (ListRows::uidOf (*button)); button->getButtonText() != name)
            button->setButtonText (name);

    showExclusions (row, focal);
    // Recorded after showing, so the next call with the same state returns early.
    shown = { list, focal.covered, focal.excluded, namesVersion };
}

const LooksListComponent::NameIndex& LooksListComponent::namesNow()
{
    // A fresh index is built on every call and compared as a whole map.
    NameIndex names (*controller);

    if (! lastNames.has_value() || ! (*lastNames == names))
    {
        // Example: renaming one slice makes the maps differ, version 3 becomes 4, and every
        // shownCoverage entry stamped 3 is redone.
        ++namesVersion;
        lastNames = std::move (names);
    }

    // The reference stays valid until lastNames is next replaced.
    return *lastNames;
}

bool LooksListComponent::rowsStandAsTheModel() const
{
    auto* list = contentList();

    // No list or a different number of look rows counts as rows that must move.
    if (list == nullptr || lookRows.size() != controller->looks.size())
        return false;

    const auto& folded = controller->folded;

    for (int i = 0; i < lookRows.size(); ++i)
    {
        const auto& look = *controller->looks[i];
        const auto& lookRow = *lookRows[i];

        // A look row must carry its look's uid, still sit in the panel's list and match the
        // model's fold state.
        if (ListRows::uidOf (lookRow) != look.uid || lookRow.getParentComponent() != list || lookRow.folded != folded.contains (look.uid))
            return false;

        const auto rows = focalRowsOf (lookRow);

        if (rows.size() != look.focals.size())
            return false;

        for (int j = 0; j < rows.size(); ++j)
        {
            const auto& focal = *look.focals[j];

            // Names are not compared here; only uids, order, fold state and covered slices are.
            if (ListRows::uidOf (*rows[j]) != focal.uid || rows[j]->folded != folded.contains (focal.uid)
                || ! listsCoveredSlices (*rows[j], focal))
                return false;
        }
    }

    return true;
}

bool LooksListComponent::listsCoveredSlices (const SelectableFoldableComponent& row, const FocalSlice& focal) const
{
    auto* list = listIn (row);

    // A record for this same list is trusted over the children: the buttons are taken to be what
    // was last shown.
    if (const auto shown = shownCoverage.find (focal.uid); shown != shownCoverage.end() && list != nullptr && shown->second.list == list)
        return shown->second.covered == focal.covered;

    // Otherwise every child is compared by uid in order: covered {7, 9} matches buttons 7, 9 but
    // not 9, 7.
    if (list == nullptr || list->getNumChildComponents() != focal.covered.size())
        return false;

    for (int i = 0; i < focal.covered.size(); ++i)
        if (ListRows::uidOf (*list->getChildComponent (i)) != focal.covered.getUnchecked (i))
            return false;

    return true;
}

void LooksListComponent::showExclusions (const SelectableFoldableComponent& row, const FocalSlice& focal)
{
    if (auto* list = listIn (row))
        for (auto* child : list->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setToggleState (! focal.excluded.contains (ListRows::uidOf (*button)), juce::dontSendNotification);
}

juce::TextButton* LooksListComponent::addCoveredSliceButton (ListComponent& list, juce::int64 focalUid, juce::int64 sliceUid)
{
    auto* button = new juce::TextButton();
    ListRows::setUid (*button, sliceUid);
    // The click flips the toggle state before onClick runs, so onClick reads the new state.
    button->setClickingTogglesState (true);
    button->setSize (panelWidth, 30);

    button->onClick = [this, button, focalUid, sliceUid]
    {
        // The click turned the button over ahead of the model.
        shownCoverage.erase (focalUid);
        auto* focal = controller->findFocal (focalUid);

        if (focal != nullptr)
            controller->setSliceCovered (*focal, sliceUid, button->getToggleState());
    };

    list.addAndMakeVisible (button);
    return button;
}

LooksListComponent::NameIndex::NameIndex (const TavrelController& c)
{
    // The first item with the uid names it, in getNameForUid's order.
    for (auto* look : c.looks)
    {
        // emplace does not overwrite, so looks come first, then their focals, then screen slices,
        // and the guide last.
        names.emplace (look->uid, look->name);

        for (auto* focal : look->focals)
            names.emplace (focal->uid, focal->name);
    }

    for (auto* screen : c.screens)
        for (auto* slice : screen->slices)
            names.emplace (slice->uid, slice->name);

    // The guide is always named "Guide", whatever it carries.
    if (c.guide != nullptr)
        names.emplace (c.guide->uid, "Guide");
}

bool LooksListComponent::NameIndex::operator== (const NameIndex& other) const
{
    // Equal only when every uid and every name match.
    return names == other.names;
}

juce::String LooksListComponent::NameIndex::nameOf (juce::int64 uid) const
{
    const auto found = names.find (uid);
    // An unknown uid gets an empty name.
    return found != names.end() ? found->second : juce::String();
}

//==============================================================================
void LooksListComponent::onStageSelectionChange()
{
    if (controller == nullptr)
        return;

    // Only states and fold state are refreshed; no row is added, dropped or moved.
    for (auto* row : focalRows)
    {
        const auto uid = ListRows::uidOf (*row);
        ListRows::showStates (row->header, uid, *controller);
        row->setFolded (controller->folded.contains (uid));
    }

    for (auto* row : lookRows)
        row->setFolded (controller->folded.contains (ListRows::uidOf (*row)));
}

void LooksListComponent::onLookSelectionChange()
{
    // Without a current look, the highlights stay as they were.
    if (controller == nullptr || controller->currentLook == nullptr)
        return;

    // Row IDs hold the uid as text, the same form findRow matches on.
    const auto current = juce::String (controller->currentLook->uid);

    for (auto* row : lookRows)
        row->header.nameButton.setToggleState (row->getComponentID() == current, juce::dontSendNotification);

    // A renamed look is announced here too.
    for (auto* look : controller->looks)
        if (auto* row = findRow (lookRows, look->uid))
            row->header.showName (look->name);
}

void LooksListComponent::onLookFocalsChange (Look* look, bool)
{
    if (look == nullptr || controller == nullptr)
        return;

    // The drop position was worked out from the rows as they were.
    removeIndicator();

    // Only this look's focal list is redone; a look with no row is ignored.
    if (auto* row = findRow (lookRows, look->uid))
    {
        const HiddenWhileUpdating hidden (*this);
        updateFocalList (*row, *look, namesNow());
        // The new or dropped focal rows must be in focalRows before the next selection or range
        // click.
        collectFocalRows();
    }
}

void LooksListComponent::onFocalChange (FocalSlice* focal)
{
    if (focal == nullptr || controller == nullptr)
        return;

    // Only focals already in focalRows are handled.
    auto* row = findRow (focalRows, focal->uid);

    if (row == nullptr)
        return;

    // Most reports, a step of a drag among them, leave the covered slices as they were.
    if (listsCoveredSlices (*row, *focal))
    {
        showExclusions (*row, *focal);
        // Only the exclusions are updated in the record; with no record, the entry made here has
        // no list, so the next update does not skip.
        shownCoverage[focal->uid].excluded = focal->excluded;
        showFocalStates (*row, *focal);
        return;
    }

    const HiddenWhileUpdating hidden (*this);
    // Covered slices changed, so buttons may be added or dropped, with the panel hidden meanwhile.
    refreshFocalRow (*row, *focal, namesNow());
}

void LooksListComponent::onFocalRemove (FocalSlice* focal)
{
    if (focal == nullptr)
        return;

    removeIndicator();

    // The row itself stays in its list; it only leaves focalRows and the record.
    shownCoverage.erase (focal->uid);
    const auto id = juce::String (focal->uid);
    focalRows.removeIf ([&id] (SelectableFoldableComponent* row) { return row->getComponentID() == id; });
}

// Keeps the focal rows in the order the user sees them, whichever look was rebuilt.
void LooksListComponent::collectFocalRows()
{
    // Rows whose focal is in no look any more are left out.
    std::set<juce::int64> modelFocals;

    for (auto* look : controller->looks)
        for (auto* focal : look->focals)
            modelFocals.insert (focal->uid);

    focalRows.clear();

    // Order is the looks top to bottom, then each look's focal rows in child order, the order
    // range selection walks.
    for (auto* lookRow : lookRows)
        for (auto* row : focalRowsOf (*lookRow))
            if (modelFocals.count (ListRows::uidOf (*row)) > 0)
                focalRows.add (row);
}

//==============================================================================
void LooksListComponent::selectLook (Look& look)
{
    controller->currentLook = &look;
    // The pointer is set first, so listeners notified here read the new look.
    controller->currentLookChanged (false);
}

void LooksListComponent::showScreenMenu()
{
    // Does nothing unless the menu is enabled and a current look exists.
    if (controller == nullptr || ! controller->scalerMenuEnabled || controller->currentLook == nullptr)
        return;

    juce::PopupMenu menu;
    juce::Array<juce::int64> screenUids;
    const auto lookUid = controller->currentLook->uid;

    for (auto* screen : controller->screens)
    {
        screenUids.add (screen->uid);
        // Item IDs are 1-based positions in screenUids, since 0 means dismissed; the screen that
        // is the current scaler is ticked. Screens 40 and 55 become items 1 and 2.
        menu.addItem (screenUids.size(), screen->name, true, controller->currentLook->scaler == screen->uid);
    }

    // The menu answers later: by then the look may be gone, so it is found again by its uid.
    juce::Component::SafePointer<LooksListComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self, lookUid, screenUids] (int result)
    {
        // Result 0 means the menu was dismissed; result 2 reads screenUids[1], uid 55 in that
        // example.
        if (self != nullptr && result > 0)
            self->bindLookToScreen (lookUid, screenUids[result - 1]);
    });
}

void LooksListComponent::bindLookToScreen (juce::int64 lookUid, juce::int64 screenUid)
{
    auto* c = controller;

    if (c == nullptr)
        return;

    // The menu was filled from the setup as it was when it opened; it may have been read again since.
    auto* look = c->findLook (lookUid);
    const bool screenThere = std::any_of (c->screens.begin(), c->screens.end(),
                                          [screenUid] (const ArenaScreen* s) { return s->uid == screenUid; });

    if (look == nullptr || ! screenThere)
        return;

    // The scaler is set before the focals are removed, so listeners of that removal see the new
    // binding.
    look->scaler = screenUid;

    juce::Array<FocalSlice*> focals;

    for (auto* focal : look->focals)
        focals.add (focal);

    c->removeFocals (focals, "Changed Look To Scaler");
    // Every listener, this panel included, rebuilds from the model.
    c->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
}

//==============================================================================
int LooksListComponent::lookDropIndex (const juce::Array<juce::Rectangle<int>>& rows, juce::Point<int> p,
                                       int dragged, int previous, juce::Rectangle<int> indicator, bool alt)
{
    // Picks the row under the pointer: 0 above the first row, n - 1 below the last, or the row
    // containing the pointer.
    const int n = rows.size();
    int d = -1;

    if (n == 0 || p.y < rows.getFirst().getY())
    {
        d = 0;
    }
    else if (p.y >= rows.getLast().getBottom())
    {
        d = n - 1;
    }
    else
    {
        for (int i = 0; i < n; ++i)
            if (rows.getReference (i).contains (p))
                d = i;

        // In a gap no row contains, the pointer may be over the indicator itself; the last index
        // then stands. Any other gap gives -1.
        if (d < 0 && ! indicator.isEmpty() && indicator.contains (p))
            d = previous;
    }

    // Dropping a look on itself is no move, but with alt held it is a copy in place.
    if (d < 0 || (d == dragged && ! alt))
        return -1;

    if (juce::isPositiveAndBelow (dragged, n))
    {
        const auto r = rows.getReference (dragged);

        // Below the dragged row, or in its lower half, the insertion goes after the row. Example:
        // rows at y 0-50, 50-100 and 100-150, row 0 dragged, pointer at 120: d is 2, then 3, after
        // the last row.
        if (p.y >= r.getBottom() || (r.contains (p) && p.y > r.getY() + r.getHeight() / 2))
            ++d;
    }

    return d;
}

LooksListComponent::FocalTarget LooksListComponent::focalDropTarget (
    const juce::Array<juce::Rectangle<int>>& lookRowBounds,
    const juce::Array<juce::Array<juce::Rectangle<int>>>& focalRowBounds,
    const juce::Array<int>& focalCounts, juce::Point<int> p, FocalTarget previous)
{
    const int n = lookRowBounds.size();

    if (n == 0 || p.y < lookRowBounds.getFirst().getY())
        return { 0, 0 };

    if (p.y >= lookRowBounds.getLast().getBottom())
        return { n - 1, focalCounts[n - 1] };

    for (int i = 0; i < n; ++i)
    {
        if (! lookRowBounds.getReference (i).contains (p))
            continue;

        FocalTarget target { i, previous.position };
        const auto focals = focalRowBounds[i];

        if (focals.isEmpty() || p.y < focals.getFirst().getY())
            target.position = 0;
        else
            for (int j = 0; j < focals.size(); ++j)
                if (focals.getReference (j).contains (p))
                    target.position = j + 1;

        return target;
    }

    return previous;
}

void LooksListComponent::dragLook (SelectableFoldableComponent& row, const juce::MouseEvent& e)
{
    juce::Array<juce::Rectangle<int>> rows;

    for (auto* r : lookRows)
        rows.add (boundsInPanel (*r));

    const auto indicator = dropIndicator != nullptr ? boundsInPanel (*dropIndicator) : juce::Rectangle<int>();
    const auto p = e.getEventRelativeTo (this).getPosition();
    // The pointer is taken in panel coordinates, like the bounds from boundsInPanel.
    dropIndex = lookDropIndex (rows, p, lookRows.indexOf (&row), dropIndex, indicator, e.mods.isAltDown());

    if (dropIndex < 0)
    {
        removeIndicator();
        return;
    }

    if (auto* list = contentList())
        showIndicator (*list, dropIndex < lookRows.size() ? static_cast<juce::Component*> (lookRows[dropIndex]) : addItems);
}

void LooksListComponent::dropLook (SelectableFoldableComponent& row, juce::int64 uid)
{
    // A drop counts only when the last drag step found a position and showed the indicator.
    const bool wasShowing = dropIndicator != nullptr;
    removeIndicator();
    auto* look = controller->findLook (uid);

    if (! wasShowing || dropIndex < 0 || look == nullptr)
        return;

    // Alt held at the drop makes a copy at dropIndex instead of a move.
    if (juce::ModifierKeys::currentModifiers.isAltDown())
    {
        controller->duplicateLook (look, dropIndex);
        return;
    }

    const int from = lookRows.indexOf (&row);
    // The target allows for the source leaving its place: from 0 to index 3 moves to 2, and from 2
    // to index 0 stays 0.
    controller->moveLook (from, from <= dropIndex ? dropIndex - 1 : dropIndex);
}

//==============================================================================
void LooksListComponent::selectFocal (SelectableFoldableComponent& row, juce::int64 uid)
{
    auto* c = controller;
    const auto mods = juce::ModifierKeys::currentModifiers;
    bool changed = false;

    if (mods.isShiftDown() && ! c->selected.isEmpty())
    {
        // Shift with a selection selects the rows from the anchor to this one, in focalRows order.
        const auto range = ListRows::rangeToAnchor (focalRows, row, c->anchor);
        changed = c->select (range, true, false);
    }
    else
    {
        // The name button has already been flipped by the click, so its state says whether the
        // click turned the row on.
        const bool add = c->selected.contains (uid) || row.header.nameButton.getToggleState();
        changed = c->select ({ uid }, add, ! mods.isCommandDown());
    }

    // The click flipped the highlight; when nothing changed, no notification sets it back.
    if (changed)
        c->updateState();
    else
        row.header.nameButton.setToggleState (c->selected.contains (uid), juce::dontSendNotification);
}

juce::Array<juce::int64> LooksListComponent::focalUidsToChange (juce::int64 clicked) const
{
    return ListRows::clickedAndSelected (clicked, focalRows, controller->selected);
}

juce::Array<FocalSlice*> LooksListComponent::selectedFocals() const
{
    juce::Array<FocalSlice*> focals;

    // Model order, looks then their focals, not the order of selection.
    for (auto* look : controller->looks)
        for (auto* focal : look->focals)
            if (controller->selected.contains (focal->uid))
                focals.addIfNotAlreadyThere (focal);

    return focals;
}

void LooksListComponent::dragFocal (juce::int64 uid, const juce::MouseEvent& e)
{
    auto* focal = controller->findFocal (uid);

    // Shift and Command drags are selection clicks and move nothing.
    if (focal == nullptr || e.mods.isShiftDown() || e.mods.isCommandDown())
        return;

    // The selection stays as it is until something is dropped.
    juce::Array<juce::Rectangle<int>> lookBounds;
    juce::Array<juce::Array<juce::Rectangle<int>>> focalBounds;
    juce::Array<int> counts;

    for (int i = 0; i < lookRows.size(); ++i)
    {
        lookBounds.add (boundsInPanel (*lookRows[i]));

        juce::Array<juce::Rectangle<int>> rows;

        for (auto* r : focalRowsOf (*lookRows[i]))
            rows.add (boundsInPanel (*r));

        focalBounds.add (rows);
        auto* look = controller->looks[i];
        // Counts come from the model, paired with the rows by index.
        counts.add (look != nullptr ? look->focals.size() : 0);
    }

    const auto p = e.getEventRelativeTo (this).getPosition();
    // The previous target is stored in the same fields as a look drag's.
    const auto target = focalDropTarget (lookBounds, focalBounds, counts, p, { dropIndex, dropFocalIndex });
    dropIndex = target.look;
    dropFocalIndex = target.position;

    // juce::Array's operator[] gives nullptr out of range, so a first step in a gap, with target
    // {-1, -1}, removes the indicator.
    auto* look = controller->looks[dropIndex];
    auto* lookRow = lookRows[dropIndex];

    if (look == nullptr || lookRow == nullptr || dropFocalIndex < 0)
    {
        removeIndicator();
        return;
    }

    const int own = look->focals.indexOf (focal);

    // Just before or just after its own place in its own look is no move, but with alt held it is
    // a copy.
    if (own >= 0 && (dropFocalIndex == own || dropFocalIndex == own + 1) && ! e.mods.isAltDown())
    {
        removeIndicator();
        return;
    }

    if (controller->folded.contains (look->uid))
    {
        if (auto* list = contentList())
            showIndicator (*list, dropIndex + 1 < lookRows.size() ? static_cast<juce::Component*> (lookRows[dropIndex + 1])
                                                                 : addItems);
        return;
    }

    if (auto* list = listIn (*lookRow))
    {
        const auto rows = focalRowsOf (*lookRow);
        // With no focal row at the position, the indicator is brought to the front, after the
        // other children.
        showIndicator (*list, dropFocalIndex < rows.size() ? rows[dropFocalIndex] : nullptr);
    }
}

void LooksListComponent::dropFocal (juce::int64 uid)
{
    // No indicator means the last drag step found no position, so the drop does nothing.
    if (dropIndicator == nullptr)
        return;

    removeIndicator();
    auto* c = controller;
    auto* focal = c->findFocal (uid);

    if (dropIndex < 0 || dropFocalIndex < 0 || focal == nullptr)
        return;

    juce::Array<FocalSlice*> focals { focal };

    // Dropping an unselected focal moves it alone, and it becomes the selection;
    // the move's own step records the selection with it.
    if (c->selected.contains (uid))
    {
        for (auto* f : selectedFocals())
            focals.addIfNotAlreadyThere (f);
    }
    else
    {
        c->select ({ uid }, true, true);
    }

    const int lookIndex = dropIndex;
    const int position = dropFocalIndex;

    // Copies only when alt is the only modifier held; any other combination moves.
    if (ListRows::onlyKeys (juce::ModifierKeys::altModifier))
        c->duplicateFocals (focals, lookIndex, position);
    else
        c->moveFocals (focals, lookIndex, position);
}

//==============================================================================
void LooksListComponent::showIndicator (juce::Component& list, juce::Component* before)
{
    auto* indicator = dropIndicator.getComponent();

    if (indicator == nullptr)
    {
        // Made on the first step that shows a position; the list it is added to holds it until
        // removeIndicator deletes it.
        indicator = new juce::TextButton();
        indicator->setSize (panelWidth, 10);
        indicator->setColour (juce::TextButton::buttonColourId, Palette::accentLight);
        dropIndicator = indicator;
    }

    // A drag passing from the look list to a focal list moves the one indicator between lists.
    if (indicator->getParentComponent() != &list)
    {
        if (auto* parent = indicator->getParentComponent())
            parent->removeChildComponent (indicator);

        list.addAndMakeVisible (indicator);
    }

    if (before != nullptr && before != indicator)
        indicator->toBehind (before);
    else if (before == nullptr)
        indicator->toFront (false);
}

void LooksListComponent::removeIndicator()
{
    auto* indicator = dropIndicator.getComponent();
    // The SafePointer is cleared first; if the list already deleted the indicator, it reads null
    // and nothing is deleted twice.
    dropIndicator = nullptr;

    if (indicator == nullptr)
        return;

    if (auto* parent = indicator->getParentComponent())
        parent->removeChildComponent (indicator);

    delete indicator;
}

ListComponent* LooksListComponent::contentList() const
{
    return listIn (*this);
}

ListComponent* LooksListComponent::listIn (const FoldableComponent& container)
{
    // Null when there is no content or the content is not a ListComponent.
    return dynamic_cast<ListComponent*> (container.content);
}

juce::Array<SelectableFoldableComponent*> LooksListComponent::focalRowsOf (const SelectableFoldableComponent& lookRow) const
{
    juce::Array<SelectableFoldableComponent*> rows;

    if (auto* list = listIn (lookRow))
        for (auto* child : list->getChildren())
            if (auto* row = dynamic_cast<SelectableFoldableComponent*> (child))
                rows.add (row);

    return rows;
}

juce::Rectangle<int> LooksListComponent::boundsInPanel (const juce::Component& c) const
{
    // Converts nested rows' bounds to panel coordinates, where the drag positions are taken.
    return getLocalArea (&c, c.getLocalBounds());
}

SelectableFoldableComponent* LooksListComponent::findRow (const juce::Array<SelectableFoldableComponent*>& rows,
                                                          juce::int64 uid)
{
    const auto id = juce::String (uid);

    // Linear search by component ID; nullptr when no row has the uid.
    for (auto* row : rows)
        if (row->getComponentID() == id)
            return row;

    return nullptr;
}
