#include "sidebar/LooksListComponent.h"
#include "sidebar/ListRows.h"

#include "look/Palette.h"
#include "sidebar/DeferredDeletion.h"
#include "stage/ChildOrder.h"

#include <set>

namespace
{
constexpr int panelWidth = 240;

// Swaps a container's content with its view hidden meanwhile: while the view
// shows, every change of size in the new content and every child of the old one
// that goes asks the window system whether the window is showing.
void swapContent (FoldableComponent& container, juce::Component* newContent)
{
    const bool wasVisible = container.viewport.isVisible();
    container.viewport.setVisible (false);
    container.setContentComponent (newContent);
    container.viewport.setVisible (wasVisible);
}
}

LooksListComponent::LooksListComponent()
{
    setHeaderHeight (0);
    setSize (panelWidth, 0);
}

LooksListComponent::~LooksListComponent()
{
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
    // Forgotten first: the old list may outlive this call while a press on it goes on.
    removeIndicator();
    lookRows.clear();
    focalRows.clear();

    if (addItems != nullptr && controller != nullptr)
        controller->removeListener (addItems);

    addItems = nullptr;

    // Built before it is shown, at the width it will be given.
    auto* list = new ListComponent();
    list->setSize (getWidth(), 0);

    if (controller != nullptr)
    {
        const NameIndex names (*controller);

        for (auto* look : controller->looks)
            addLookRow (*list, *look, names);

        addItems = new AddItemsComponent();
        addItems->setSize (100, 40);
        list->addAndMakeVisible (addItems);
        controller->addListener (addItems);
    }

    // The old rows, add bar and any drop indicator go with the old list.
    swapContent (*this, list);
}

void LooksListComponent::addLookRow (ListComponent& list, Look& look, const NameIndex& names)
{
    auto* row = new SelectableFoldableComponent (look.name);
    row->setHeaderHeight (50);

    auto& header = row->header;
    ListRows::showIcon (header, *header.removeButton, true);
    ListRows::showIcon (header, *header.foldButton, true);
    ListRows::showIcon (header, *header.eyeButton, false);
    ListRows::showIcon (header, *header.lockButton, false);

    lookRows.add (row);
    list.addAndMakeVisible (row);
    ListRows::setUid (*row, look.uid);
    row->setFolded (controller->folded.contains (look.uid));
    header.nameButton.setToggleState (&look == controller->currentLook, juce::dontSendNotification);

    auto* lookPtr = &look;
    const auto uid = look.uid;
    header.onSelect = [this, lookPtr] { selectLook (*lookPtr); };
    header.onRemove = [this, lookPtr] { controller->removeLook (lookPtr); };
    header.onFold = [this, row, uid] { controller->setFolded ({ uid }, row->header.foldButton->getToggleState()); };
    header.onPopup = [this, lookPtr] { showScreenMenu (*lookPtr); };
    header.onDrag = [this, row] (const juce::MouseEvent& e) { dragLook (*row, e); };
    header.onDragEnd = [this, row, lookPtr] { dropLook (*row, *lookPtr); };

    row->setContentComponent (createFocalList (look, names));
}

ListComponent* LooksListComponent::createFocalList (Look& look)
{
    return createFocalList (look, NameIndex (*controller));
}

ListComponent* LooksListComponent::createFocalList (Look& look, const NameIndex& names)
{
    auto* list = new ListComponent();

    for (auto* focal : look.focals)
        addFocalRow (*list, *focal, names);

    return list;
}

SelectableFoldableComponent* LooksListComponent::addFocalRow (ListComponent& list, FocalSlice& focal, const NameIndex& names)
{
    auto* row = new SelectableFoldableComponent (focal.name);
    auto& header = row->header;
    ListRows::showIcon (header, *header.removeButton, true);
    ListRows::showIcon (header, *header.foldButton, true);

    const auto uid = focal.uid;
    ListRows::setUid (*row, uid);
    ListRows::showStates (header, uid, *controller);
    row->setFolded (controller->folded.contains (uid));

    auto* focalPtr = &focal;
    header.onSelect = [this, row, uid] { selectFocal (*row, uid); };
    header.onVisibility = [this, row, uid]
    {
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
        juce::Component::SafePointer<SelectableFoldableComponent> safeRow (row);
        controller->setFolded (focalUidsToChange (uid), fold);

        if (safeRow != nullptr)
            safeRow->setFolded (fold);
    };
    header.onRemove = [this, focalPtr]
    {
        juce::Array<FocalSlice*> focals { focalPtr };

        if (controller->selected.size() >= 2)
            for (auto* f : selectedFocals())
                focals.addIfNotAlreadyThere (f);

        controller->removeFocals (focals);
    };
    header.onDrag = [this, focalPtr] (const juce::MouseEvent& e) { dragFocal (*focalPtr, e); };
    header.onDragEnd = [this, focalPtr] { dropFocal (*focalPtr); };

    row->setContentComponent (createCoveredSliceList (focal, names));
    row->setHeaderHeight (40);
    list.addAndMakeVisible (row);
    focalRows.add (row);
    return row;
}

ListComponent* LooksListComponent::createCoveredSliceList (FocalSlice& focal)
{
    return createCoveredSliceList (focal, NameIndex (*controller));
}

ListComponent* LooksListComponent::createCoveredSliceList (FocalSlice& focal, const NameIndex& names)
{
    auto* list = new ListComponent();
    list->indent = 50;

    for (auto uid : focal.covered)
    {
        auto* button = new juce::TextButton (names.nameOf (uid));
        ListRows::setUid (*button, uid);
        button->setButtonText (button->getName());
        button->setClickingTogglesState (true);
        button->setToggleState (! focal.excluded.contains (uid), juce::dontSendNotification);
        button->setSize (panelWidth, 30);

        auto* focalPtr = &focal;
        button->onClick = [this, button, focalPtr, uid]
        {
            if (button->getToggleState())
                focalPtr->excluded.removeAllInstancesOf (uid);
            else
                focalPtr->excluded.addIfNotAlreadyThere (uid);

            // Rebuilds this list: nothing here is touched afterwards.
            controller->setFocalCoverage ({ focalPtr });
        };

        list->addAndMakeVisible (button);
    }

    return list;
}

LooksListComponent::NameIndex::NameIndex (const TavrelController& c)
{
    // The first item with the uid names it, in getNameForUid's order.
    for (auto* look : c.looks)
    {
        names.emplace (look->uid, look->name);

        for (auto* focal : look->focals)
            names.emplace (focal->uid, focal->name);
    }

    for (auto* screen : c.screens)
        for (auto* slice : screen->slices)
            names.emplace (slice->uid, slice->name);

    if (c.guide != nullptr)
        names.emplace (c.guide->uid, "Guide");
}

juce::String LooksListComponent::NameIndex::nameOf (juce::int64 uid) const
{
    const auto found = names.find (uid);
    return found != names.end() ? found->second : juce::String();
}

//==============================================================================
void LooksListComponent::onStageSelectionChange()
{
    if (controller == nullptr)
        return;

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
    if (controller == nullptr || controller->currentLook == nullptr)
        return;

    const auto current = juce::String (controller->currentLook->uid);

    for (auto* row : lookRows)
        row->header.nameButton.setToggleState (row->getComponentID() == current, juce::dontSendNotification);

    // A renamed look is announced here too.
    for (auto* look : controller->looks)
    {
        if (auto* row = findRow (lookRows, look->uid); row != nullptr && row->header.getName() != look->name)
        {
            row->header.setName (look->name);
            row->header.nameLabel.setButtonText (look->name);
        }
    }
}

void LooksListComponent::onLookFocalsChange (Look* look, bool)
{
    if (look == nullptr || controller == nullptr)
        return;

    if (auto* row = findRow (lookRows, look->uid))
    {
        updateFocalList (*row, *look);
        collectFocalRows();
    }
}

// The rows of focals still in the look stay: a press on one, whose focus change
// committed a field and so brought this call, goes on and selects its focal.
void LooksListComponent::updateFocalList (SelectableFoldableComponent& lookRow, Look& look)
{
    auto* list = focalListOf (lookRow);

    if (list == nullptr)
    {
        swapContent (lookRow, createFocalList (look));
        return;
    }

    // It stands among the rows; a drag in progress shows it again at its next step.
    if (dropIndicator != nullptr && dropIndicator->getParentComponent() == list)
        removeIndicator();

    std::unordered_map<juce::int64, SelectableFoldableComponent*> formerRows;

    for (auto* row : focalRowsOf (lookRow))
        formerRows.emplace (ListRows::uidOf (*row), row);

    const NameIndex names (*controller);
    juce::Array<SelectableFoldableComponent*> rows;

    for (auto* focal : look.focals)
    {
        if (const auto found = formerRows.find (focal->uid); found != formerRows.end())
        {
            refreshFocalRow (*found->second, *focal);
            ListRows::showStates (found->second->header, focal->uid, *controller);
            rows.add (found->second);
            formerRows.erase (found);
        }
        else
        {
            rows.add (addFocalRow (*list, *focal, names));
        }
    }

    for (auto& former : formerRows)
        DeferredDeletion::dispose (former.second);

    ChildOrder order (*list);

    for (auto* row : rows)
        order.toFront (*row);

    order.apply();
}

void LooksListComponent::onFocalChange (FocalSlice* focal)
{
    if (focal == nullptr || controller == nullptr)
        return;

    if (auto* row = findRow (focalRows, focal->uid))
        refreshFocalRow (*row, *focal);
}

void LooksListComponent::refreshFocalRow (SelectableFoldableComponent& row, FocalSlice& focal)
{
    // Most reports leave the covered slices as they were: only their states follow.
    if (! showsCoveredSlices (row, focal))
        swapContent (row, createCoveredSliceList (focal));

    row.setFolded (controller->folded.contains (focal.uid));
    row.header.setName (focal.name);

    if (row.header.nameLabel.getButtonText() != focal.name)
        row.header.nameLabel.setButtonText (focal.name);
}

bool LooksListComponent::showsCoveredSlices (SelectableFoldableComponent& row, const FocalSlice& focal) const
{
    auto* list = dynamic_cast<ListComponent*> (row.content);

    if (list == nullptr || list->getNumChildComponents() != focal.covered.size())
        return false;

    for (int i = 0; i < focal.covered.size(); ++i)
        if (ListRows::uidOf (*list->getChildComponent (i)) != focal.covered.getUnchecked (i))
            return false;

    for (auto* child : list->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setToggleState (! focal.excluded.contains (ListRows::uidOf (*button)), juce::dontSendNotification);

    return true;
}

void LooksListComponent::onFocalRemove (FocalSlice* focal)
{
    if (focal == nullptr)
        return;

    const auto id = juce::String (focal->uid);
    focalRows.removeIf ([&id] (SelectableFoldableComponent* row) { return row->getComponentID() == id; });
}

// Keeps the focal rows in the order the user sees them, whichever look was rebuilt.
void LooksListComponent::collectFocalRows()
{
    std::set<juce::int64> modelFocals;

    for (auto* look : controller->looks)
        for (auto* focal : look->focals)
            modelFocals.insert (focal->uid);

    focalRows.clear();

    for (auto* lookRow : lookRows)
        for (auto* row : focalRowsOf (*lookRow))
            if (modelFocals.count (ListRows::uidOf (*row)) > 0)
                focalRows.add (row);
}

//==============================================================================
void LooksListComponent::selectLook (Look& look)
{
    controller->currentLook = &look;
    controller->currentLookChanged (false);
}

void LooksListComponent::showScreenMenu (Look&)
{
    if (controller == nullptr || ! controller->scalerMenuEnabled || controller->currentLook == nullptr)
        return;

    juce::PopupMenu menu;
    juce::Array<juce::int64> screenUids;
    const auto lookUid = controller->currentLook->uid;

    for (auto* screen : controller->screens)
    {
        screenUids.add (screen->uid);
        menu.addItem (screenUids.size(), screen->name, true, controller->currentLook->scaler == screen->uid);
    }

    // The menu answers later: by then the look may be gone, so it is found again by its uid.
    juce::Component::SafePointer<LooksListComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self, lookUid, screenUids] (int result)
    {
        if (self != nullptr && result > 0)
            self->bindLookToScreen (lookUid, screenUids[result - 1]);
    });
}

void LooksListComponent::bindLookToScreen (juce::int64 lookUid, juce::int64 screenUid)
{
    auto* c = controller;

    if (c == nullptr)
        return;

    for (auto* look : c->looks)
    {
        if (look->uid != lookUid)
            continue;

        look->scaler = screenUid;

        juce::Array<FocalSlice*> focals;

        for (auto* focal : look->focals)
            focals.add (focal);

        c->removeFocals (focals, "Changed Look To Scaler");
        c->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
        return;
    }
}

//==============================================================================
int LooksListComponent::lookDropIndex (const juce::Array<juce::Rectangle<int>>& rows, juce::Point<int> p,
                                       int dragged, int previous, juce::Rectangle<int> indicator, bool alt)
{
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

        if (d < 0 && ! indicator.isEmpty() && indicator.contains (p))
            d = previous;
    }

    if (d < 0 || (d == dragged && ! alt))
        return -1;

    if (juce::isPositiveAndBelow (dragged, n))
    {
        const auto r = rows.getReference (dragged);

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
    dropIndex = lookDropIndex (rows, p, lookRows.indexOf (&row), dropIndex, indicator, e.mods.isAltDown());

    if (dropIndex < 0)
    {
        removeIndicator();
        return;
    }

    if (auto* list = contentList())
        showIndicator (*list, dropIndex < lookRows.size() ? static_cast<juce::Component*> (lookRows[dropIndex]) : addItems);
}

void LooksListComponent::dropLook (SelectableFoldableComponent& row, Look& look)
{
    const bool wasShowing = dropIndicator != nullptr;
    removeIndicator();

    if (! wasShowing || dropIndex < 0)
        return;

    if (juce::ModifierKeys::currentModifiers.isAltDown())
    {
        controller->duplicateLook (&look, dropIndex);
        return;
    }

    const int from = lookRows.indexOf (&row);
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
        const auto range = ListRows::rangeToAnchor (focalRows, row, c->anchor);
        changed = c->select (range, true, false);
    }
    else
    {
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

    for (auto* look : controller->looks)
        for (auto* focal : look->focals)
            if (controller->selected.contains (focal->uid))
                focals.addIfNotAlreadyThere (focal);

    return focals;
}

void LooksListComponent::dragFocal (FocalSlice& focal, const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown() || e.mods.isCommandDown())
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
        counts.add (look != nullptr ? look->focals.size() : 0);
    }

    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto target = focalDropTarget (lookBounds, focalBounds, counts, p, { dropIndex, dropFocalIndex });
    dropIndex = target.look;
    dropFocalIndex = target.position;

    auto* look = controller->looks[dropIndex];
    auto* lookRow = lookRows[dropIndex];

    if (look == nullptr || lookRow == nullptr || dropFocalIndex < 0)
    {
        removeIndicator();
        return;
    }

    const int own = look->focals.indexOf (&focal);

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

    if (auto* list = focalListOf (*lookRow))
    {
        const auto rows = focalRowsOf (*lookRow);
        showIndicator (*list, dropFocalIndex < rows.size() ? rows[dropFocalIndex] : nullptr);
    }
}

void LooksListComponent::dropFocal (FocalSlice& focal)
{
    if (dropIndicator == nullptr)
        return;

    removeIndicator();

    if (dropIndex < 0 || dropFocalIndex < 0)
        return;

    auto* c = controller;
    juce::Array<FocalSlice*> focals { &focal };

    // Dropping an unselected focal moves it alone, and it becomes the selection;
    // the move's own step records the selection with it.
    if (c->selected.contains (focal.uid))
    {
        for (auto* f : selectedFocals())
            focals.addIfNotAlreadyThere (f);
    }
    else
    {
        c->select ({ focal.uid }, true, true);
    }

    const int lookIndex = dropIndex;
    const int position = dropFocalIndex;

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
        indicator = new juce::TextButton();
        indicator->setSize (panelWidth, 10);
        indicator->setColour (juce::TextButton::buttonColourId, Palette::accentLight);
        dropIndicator = indicator;
    }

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
    dropIndicator = nullptr;

    if (indicator == nullptr)
        return;

    if (auto* parent = indicator->getParentComponent())
        parent->removeChildComponent (indicator);

    delete indicator;
}

ListComponent* LooksListComponent::contentList() const
{
    return dynamic_cast<ListComponent*> (content);
}

ListComponent* LooksListComponent::focalListOf (const SelectableFoldableComponent& lookRow) const
{
    return dynamic_cast<ListComponent*> (lookRow.content);
}

juce::Array<SelectableFoldableComponent*> LooksListComponent::focalRowsOf (const SelectableFoldableComponent& lookRow) const
{
    juce::Array<SelectableFoldableComponent*> rows;

    if (auto* list = focalListOf (lookRow))
        for (auto* child : list->getChildren())
            if (auto* row = dynamic_cast<SelectableFoldableComponent*> (child))
                rows.add (row);

    return rows;
}

juce::Rectangle<int> LooksListComponent::boundsInPanel (const juce::Component& c) const
{
    return getLocalArea (&c, c.getLocalBounds());
}

SelectableFoldableComponent* LooksListComponent::findRow (const juce::Array<SelectableFoldableComponent*>& rows,
                                                          juce::int64 uid) const
{
    const auto id = juce::String (uid);

    for (auto* row : rows)
        if (row->getComponentID() == id)
            return row;

    return nullptr;
}
