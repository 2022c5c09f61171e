#include "sidebar/StageListComponent.h"
#include "sidebar/ListComponent.h"
#include "sidebar/ListRows.h"

#include "look/Palette.h"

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
    sliceRows.clear();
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
    auto* list = new ListComponent();
    setContentComponent (list);

    if (controller == nullptr)
        return;

    for (auto* screen : controller->screens)
    {
        auto* group = new SelectableFoldableComponent (screen->name);
        ListRows::showIcon (group->header, *group->header.lockButton, false);
        ListRows::showIcon (group->header, *group->header.eyeButton, false);
        group->header.nameButton.setEnabled (false);
        group->setFolded (controller->folded.contains (screen->uid));
        list->addAndMakeVisible (group);

        auto* slices = new ListComponent();
        group->setContentComponent (slices);

        const auto screenUid = screen->uid;
        group->header.onFold = [this, group, screenUid]
        {
            const bool fold = group->header.foldButton->getToggleState();
            juce::Component::SafePointer<SelectableFoldableComponent> safeGroup (group);
            controller->setFolded ({ screenUid }, fold);

            if (safeGroup != nullptr)
                safeGroup->setFolded (fold);
        };

        for (auto* slice : screen->slices)
        {
            auto* row = new SliceButtonComponent (slice->name);
            ListRows::showIcon (*row, *row->foldButton, false);
            ListRows::setUid (*row, slice->uid);
            showRowStates (*row);

            const auto uid = slice->uid;
            row->onSelect = [this, row, uid] { selectSlice (*row, uid); };
            row->onLock = [this, row, uid] { controller->setLocked (uidsToChange (uid), row->lockButton->getToggleState()); };
            row->onVisibility = [this, row, uid] { controller->setHidden (uidsToChange (uid), ! row->eyeButton->getToggleState()); };

            row->setSize (getWidth(), 30);
            slices->addAndMakeVisible (row);
            sliceRows.add (row);
        }
    }
}

void StageListComponent::selectSlice (SliceButtonComponent& row, juce::int64 uid)
{
    auto* c = controller;
    const auto mods = juce::ModifierKeys::currentModifiers;
    bool changed = false;

    if (mods.isShiftDown() && ! c->selected.isEmpty())
    {
        const auto range = ListRows::rangeToAnchor (sliceRows, row, c->anchor);
        changed = c->select (range, true, false);
    }
    else
    {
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
