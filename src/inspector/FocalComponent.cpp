/*
 * Shows and edits four fixed option rows and an input area for the focal slices selected on the
 * stage. onStageSelectionChange, also run by onReset, collects the selected focals from the
 * controller's looks and shows each row's value when the whole selection shares it. It then
 * rebuilds the onChange callbacks. These hold focal uids, find the focals again through
 * findFocals, write the chosen index through a pointer to member, and ask the controller to
 * updateFocalOptions. The input area row is visible only when presetNames holds exactly one name.
 */
#include "inspector/FocalComponent.h"

#include "look/Palette.h"

namespace
{
using Field = int FocalSlice::*;

// One fixed row: its label, its items in index order, and the FocalSlice field that stores the
// chosen index. This lets one loop read and write all four rows.
struct FixedRow
{
    const char* title;
    juce::StringArray items;
    Field field;
};

// row must be 0 to 3. The order matches the box arrays in the constructor, onStageSelectionChange
// and connectCallbacks.
const FixedRow& rowInfo (int row)
{
    static const FixedRow rows[] = {
        { "Arrange", { "Perspective", "Duplicated" }, &FocalSlice::distribution },
        { "Flip", { "Off", "X", "Y", "X and Y" }, &FocalSlice::flip },
        { "Cover", { "Complete", "Partial" }, &FocalSlice::cover },
        { "Extend", { "None", "Tile", "Mirrored Tile" }, &FocalSlice::extend },
    };
    return rows[row];
}

/** Shows the one common index, nothing when they differ, the first item with none. */
void showCommonIndex (juce::ComboBox& box, const juce::Array<int>& distinct, bool anySelected)
{
    // No change sends a notification, so showing values never runs onChange. A single index
    // outside the box's items is shown as no item. For example, flips of 1 and 3 give distinct {1,
    // 3} and an empty box.
    if (! anySelected)
        box.setSelectedItemIndex (0, juce::dontSendNotification);
    else if (distinct.size() == 1 && juce::isPositiveAndBelow (distinct.getFirst(), box.getNumItems()))
        box.setSelectedItemIndex (distinct.getFirst(), juce::dontSendNotification);
    else
        box.setSelectedId (0, juce::dontSendNotification);
}
}

FocalComponent::FocalComponent()
{
    // Cleared again in the destructor, so no child keeps using the member lookAndFeel after it is
    // gone.
    setLookAndFeel (&lookAndFeel);

    titleLabel.setColour (juce::Label::textColourId, Palette::text.darker (0.88f));
    titleLabel.setText ("Focal Options", juce::dontSendNotification);

    LabeledComboBox* fixed[] = { &arrangeBox, &flipBox, &coverBox, &extendBox };

    for (int i = 0; i < 4; ++i)
        fixed[i]->setItems (rowInfo (i).title, rowInfo (i).items);

    addAndMakeVisible (titleLabel);
    for (auto* box : fixed)
        addAndMakeVisible (box);

    // Added hidden; showInputArea decides when it appears.
    addChildComponent (inputAreaBox);
}

FocalComponent::~FocalComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);

    setLookAndFeel (nullptr);
}

void FocalComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::backgroundShades.size() > 1 ? Palette::backgroundShades[1] : juce::Colours::transparentBlack);
    // Inset one pixel on each side. jmax keeps the width from going negative in a component
    // narrower than two pixels.
    g.fillRoundedRectangle (1.0f, 0.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight(), 0), 5.0f);
}

void FocalComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    juce::Component* rows[] = { &titleLabel, &arrangeBox, &flipBox, &coverBox, &extendBox, &inputAreaBox };

    // Each row takes a 30-pixel strip in order from the area inset by 10. The hidden input area
    // box still keeps its strip.
    for (auto* row : rows)
        row->setBounds (area.removeFromTop (30));
}

void FocalComponent::onReset()
{
    onStageSelectionChange();
}

FocalComponent::SelectedFocals FocalComponent::collectSelectedFocals() const
{
    SelectedFocals selection;

    if (controller == nullptr)
        return selection;

    for (auto* look : controller->looks)
    {
        for (auto* focal : look->focals)
        {
            // owners receives each look in step with focals, so focals[i] belongs to owners[i]. A
            // look with no preset file adds no name.
            if (! controller->selected.contains (focal->uid))
                continue;

            selection.focals.add (focal);
            selection.owners.add (look);

            if (look->roifile.isNotEmpty())
                selection.presetNames.add (look->roifile);
        }
    }

    return selection;
}

juce::Array<FocalSlice*> FocalComponent::findFocals (const juce::Array<juce::int64>& uids) const
{
    juce::Array<FocalSlice*> found;

    if (controller != nullptr)
        for (auto* look : controller->looks)
            for (auto* focal : look->focals)
                if (uids.contains (focal->uid))
                    found.add (focal);

    return found;
}

void FocalComponent::onStageSelectionChange()
{
    const auto selection = collectSelectedFocals();
    const bool anySelected = ! selection.focals.isEmpty();

    LabeledComboBox* fixed[] = { &arrangeBox, &flipBox, &coverBox, &extendBox };

    for (int i = 0; i < 4; ++i)
    {
        juce::Array<int> distinct;
        for (auto* focal : selection.focals)
            distinct.addIfNotAlreadyThere (focal->*(rowInfo (i).field));

        showCommonIndex (fixed[i]->comboBox, distinct, anySelected);
    }

    showInputArea (selection);
    connectCallbacks (selection);
}

void FocalComponent::showInputArea (const SelectedFocals& selection)
{
    const bool visible = selection.presetNames.size() == 1;
    inputAreaBox.setVisible (visible);

    juce::StringArray names;

    if (visible && controller != nullptr)
    {
        names = controller->getInputSliceNames (selection.presetNames[0]);
        inputAreaBox.setItems ("Input Area", names);
    }

    juce::Array<int> distinct;

    for (auto* focal : selection.focals)
    {
        // A focal whose input slice matches none of the preset's names adds -1 only while distinct
        // is still empty. Since -1 is outside the box's items, showCommonIndex shows no item for
        // it.
        if (visible && focal->inputSlice != nullptr)
            for (int i = 0; i < names.size(); ++i)
                if (names[i] == focal->inputSlice->name)
                    distinct.addIfNotAlreadyThere (i);

        if (distinct.isEmpty())
            distinct.add (-1);
    }

    showCommonIndex (inputAreaBox.comboBox, distinct, ! selection.focals.isEmpty());
}

void FocalComponent::connectCallbacks (const SelectedFocals& selection)
{
    // Uids, not pointers: the callbacks look the focals up again when they run.
    juce::Array<juce::int64> uids;
    for (auto* focal : selection.focals)
        uids.add (focal->uid);

    LabeledComboBox* fixed[] = { &arrangeBox, &flipBox, &coverBox, &extendBox };

    for (int i = 0; i < 4; ++i)
    {
        // Captures the field and the uids by value. The lambda keeps no pointer to a focal, which
        // may be gone by the time a choice is made.
        fixed[i]->onChange = [this, uids, field = rowInfo (i).field] (int index)
        {
            if (controller == nullptr)
                return;

            for (auto* focal : findFocals (uids))
                focal->*field = index;

            controller->updateFocalOptions();
        };
    }

    const auto preset = selection.presetNames.isEmpty() ? juce::String() : selection.presetNames[0];
    inputAreaBox.onChange = [this, uids, preset] (int index) { applyInputArea (uids, preset, index); };
}

void FocalComponent::applyInputArea (const juce::Array<juce::int64>& uids, const juce::String& preset, int index)
{
    if (controller == nullptr)
        return;

    const auto names = controller->getInputSliceNames (preset);
    // The names are fetched again when the choice is made. An index beyond them gives an empty
    // name, as juce::StringArray does.
    const auto inputSlice = controller->getInputSlice (preset, names[index]);

    // Only a focal whose own look uses this preset can take one of its input areas:
    // a look without the preset has no input size to map it with.
    for (auto* look : controller->looks)
        if (preset.isNotEmpty() && look->roifile == preset)
            for (auto* focal : look->focals)
                if (uids.contains (focal->uid))
                    focal->setInputSlice (inputSlice);

    controller->updateFocalOptions();
}
