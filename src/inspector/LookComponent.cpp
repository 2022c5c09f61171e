/*
 * Shows the controller's current look and turns the user's edits into changes on it: renaming,
 * stepping through the looks, adding a focal, choosing an input selection preset and setting the
 * content size. Each edit changes the model, notifies the controller's listeners, begins a named
 * undo transaction and then calls updateState. onLookSelectionChange refills every field from the
 * current look; which rows show depends on whether presets exist and whether the look uses one.
 */
#include "inspector/LookComponent.h"

#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/Palette.h"

#include <cmath>

namespace
{
void colourIconButton (SvgButton& button)
{
    button.normalColour = Palette::accentLight;
    button.overColour = Palette::accentLight.brighter (0.1f);
    button.onColour = Palette::text;
    button.disabledColour = Palette::shade2;
}

// Finite values from 1 up to, but not including, largestContentSize + 1: 92680.5 passes and is
// truncated to 92680 later, while 0.5, NaN and infinities fail.
bool isContentSize (float v)
{
    return std::isfinite (v) && v >= 1.0f && v < (float) LookComponent::largestContentSize + 1.0f;
}

// The framework's whitespace is ASCII's: the Unicode spaces and zero widths show nothing
// either (a Japanese input method's space is the ideographic one, Option-Space the no-break).
bool showsNothing (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == 0x00a0 || c == 0x1680 || c == 0x180e
        || (c >= 0x2000 && c <= 0x200b) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x2060 || c == 0x3000 || c == 0xfeff;
}

// Empty text counts as blank too, so clearing the name also restores the old one.
bool isBlank (const juce::String& text)
{
    for (auto c : text)
        if (! showsNothing (c))
            return false;

    return true;
}
}

LookComponent::LookComponent()
    : nextButton (Icons::get ("chevron-circle-right").data, Icons::get ("chevron-circle-right").size),
      previousButton (Icons::get ("chevron-circle-left").data, Icons::get ("chevron-circle-left").size),
      addFocalButton (Icons::get ("plus-circle").data, Icons::get ("plus-circle").size),
      contentSizeRow ("Content Size", { "x", "y" })
{
    nameField.setEditable (true, false, false);
    nameField.setMinimumHorizontalScale (1.0f);
    nameField.setLookAndFeel (&labelLookAndFeel);
    nameField.onTextChange = [this] { rename(); };
    nameField.onEditorShow = [this]
    {
        if (auto* editor = nameField.getCurrentTextEditor())
            Fonts::followTypedText (*editor, nameField.getLookAndFeel().getLabelFont (nameField));
    };

    inputSelectionRow.setLookAndFeel (&rowLookAndFeel);
    // The index is ignored: switchInputSelection reads the shown text, so "Manual" is told apart
    // by its name.
    inputSelectionRow.onChange = [this] (int) { switchInputSelection(); };

    for (auto* button : { &nextButton, &previousButton, &addFocalButton })
        colourIconButton (*button);

    nextButton.onClick = [this] { showNextLook(); };
    previousButton.onClick = [this] { showPreviousLook(); };
    addFocalButton.onClick = [this]
    {
        if (controller != nullptr)
            controller->addFocal();
    };

    addAndMakeVisible (nameField);
    addAndMakeVisible (contentSizeRow);
    // Hidden until onLookSelectionChange finds presets; it is never hidden again there.
    addChildComponent (inputSelectionRow);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (previousButton);
    // Shown only while something is selected on the stage.
    addChildComponent (addFocalButton);
}

LookComponent::~LookComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);

    // The look-and-feel members are declared after the components using them, so they are
    // destroyed first; detaching here keeps those components from referring to them while they are
    // destroyed.
    nameField.setLookAndFeel (nullptr);
    inputSelectionRow.setLookAndFeel (nullptr);
}

void LookComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::backgroundShades.size() > 1 ? Palette::backgroundShades[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                            (float) juce::jmax (getHeight() - 2, 0), 5.0f);
}

void LookComponent::resized()
{
    juce::Rectangle<int> area (10, 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0));

    auto nameRow = area.removeFromTop (60);
    // Taken from the right in order: next is rightmost, then previous, then add-focal, each 26
    // wide after the 2-pixel reductions; the name field gets what is left.
    for (auto* button : { &nextButton, &previousButton, &addFocalButton })
        button->setBounds (nameRow.removeFromRight (30).reduced (2, 0));
    nameField.setBounds (nameRow);

    // Laid out only while visible, so the content size row moves up 30 pixels when there are no
    // presets.
    if (inputSelectionRow.isVisible())
        inputSelectionRow.setBounds (area.removeFromTop (30));

    contentSizeRow.setBounds (area.removeFromTop (30));
}

void LookComponent::onReset()
{
    // Both run because a reset can change the selection and the current look at once.
    onStageSelectionChange();
    onLookSelectionChange();
}

void LookComponent::onStageSelectionChange()
{
    addFocalButton.setVisible (controller != nullptr && ! controller->selected.isEmpty());
}

void LookComponent::onLookSelectionChange()
{
    auto* look = controller != nullptr ? controller->currentLook : nullptr;

    // A name being typed stays until its editor commits.
    const bool renaming = nameField.isBeingEdited();

    // Without a current look there is nothing to show or to edit.
    if (look == nullptr)
    {
        if (! renaming)
            nameField.setText ({}, juce::dontSendNotification);
        contentSizeRow.setVisible (false);
        contentSizeRow.onChange = nullptr;
        return;
    }

    if (! renaming)
        nameField.setText (look->name, juce::dontSendNotification);

    // Set even when the row is about to be hidden, so it holds the look's size when shown again.
    contentSizeRow.setValues ({ (float) look->x, (float) look->y });

    // Bound by uid: an undo or redo may delete the look before the row commits.
    contentSizeRow.onChange = [this, uid = look->uid] { resizeContent (uid); };

    juce::StringArray presetNames;
    for (auto* preset : controller->presets)
        presetNames.add (preset->name);

    if (! presetNames.isEmpty())
    {
        const bool wasVisible = inputSelectionRow.isVisible();
        inputSelectionRow.setVisible (true);

        auto items = presetNames;
        // With "Manual" at index 0, preset i becomes item i + 1.
        items.insert (0, "Manual");
        inputSelectionRow.setItems ("Input Selection", items);

        // Showing the row changes the layout, so it is laid out again once, the first time.
        if (! wasVisible)
            resized();
    }

    // -1 for an empty roifile or a preset name no longer listed; then item 0 ("Manual") is
    // selected and the content size row shows. Example: presets "A", "B" and roifile "B" give 1,
    // item 2 and a hidden content size row.
    const int presetIndex = presetNames.indexOf (look->roifile);

    if (! presetNames.isEmpty())
        inputSelectionRow.comboBox.setSelectedItemIndex (presetIndex + 1, juce::dontSendNotification);

    contentSizeRow.setVisible (presetIndex == -1);
}

void LookComponent::showNextLook()
{
    if (controller == nullptr)
        return;

    // With Alt held, the next button adds a new look instead of stepping.
    if (juce::ModifierKeys::currentModifiers.isAltDown())
    {
        controller->addNewLook();
        return;
    }

    const int count = controller->looks.size();
    // A current look not in the list gives -1 + 1 = 0, the first look; past the last it wraps to
    // 0.
    int k = controller->looks.indexOf (controller->currentLook) + 1;

    if (k >= count)
        k = 0;

    makeCurrent (k);
}

void LookComponent::showPreviousLook()
{
    if (controller == nullptr)
        return;

    const int count = controller->looks.size();
    int k = controller->looks.indexOf (controller->currentLook);

    // Not found or at the first look, it wraps to the last: with three looks, 0 becomes 3 and look
    // 2 is made current.
    if (k < 0)
        k = count;
    if (k == 0)
        k = count;

    makeCurrent (k - 1);
}

void LookComponent::makeCurrent (int index)
{
    controller->currentLook = controller->looks[index];

    if (controller->currentLookChanged)
        controller->currentLookChanged (true);
}

void LookComponent::rename()
{
    auto* look = controller != nullptr ? controller->currentLook : nullptr;

    if (look == nullptr)
        return;

    // A look without a name can't be told apart in the list: the old name stays.
    if (isBlank (nameField.getText()))
    {
        nameField.setText (look->name, juce::dontSendNotification);
        return;
    }

    // The text is stored as typed; only blank text is refused above.
    look->name = nameField.getText();

    // Only names change, so nothing is rebuilt: the commit may come from a press
    // elsewhere, whose view must outlive it.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onLookSelectionChange(); });
    // The transaction is begun after the listeners update, and updateState runs inside it under
    // this name.
    controller->undoManager->beginNewTransaction ("Changed Look Name");
    controller->updateState();
}

void LookComponent::switchInputSelection()
{
    auto* look = controller != nullptr ? controller->currentLook : nullptr;

    if (look == nullptr)
        return;

    const auto chosen = inputSelectionRow.comboBox.getText();
    // The shown text is used: "Manual" stores an empty roifile, meaning no preset.
    look->roifile = chosen == "Manual" ? juce::String() : chosen;

    // Every focal of the look is removed, back to front so the remaining indices stay valid.
    for (int i = look->focals.size(); --i >= 0;)
        look->focals.remove (i, true);

    // A Shift range in the lists starts at the anchor, which may be a focal just deleted.
    controller->forgetGoneItems();
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
    // An empty selection is passed after the reset, so nothing stays selected once the focals are
    // gone.
    controller->select ({}, false, true);
    controller->undoManager->beginNewTransaction ("Changed Look Region Of Interest");
    controller->updateState();
}

void LookComponent::resizeContent (juce::int64 lookUid)
{
    // Null when the look was deleted since the row's callback was bound.
    auto* look = controller != nullptr ? controller->findLook (lookUid) : nullptr;
    const auto typed = contentSizeRow.getValues();

    // A size the stage can't hold, or none at all, is refused: the look keeps its size.
    if (look == nullptr || look != controller->currentLook || ! isContentSize (typed.x) || ! isContentSize (typed.y))
    {
        if (auto* current = controller != nullptr ? controller->currentLook : nullptr)
            contentSizeRow.setValues ({ (float) current->x, (float) current->y });
        return;
    }

    // The int cast truncates: 100.7 becomes 100.
    look->setSize ({ (int) typed.x, (int) typed.y });

    // The look holds whole pixels: the row shows them, not the fraction typed.
    contentSizeRow.setValues ({ (float) look->x, (float) look->y });
    controller->undoManager->beginNewTransaction ("Look Resolution Changed");
    {
        // The focals' new outlines change their coverage: one step for the whole resize.
        const juce::ScopedValueSetter<bool> oneStep (controller->coverageJoinsOpenStep, true);
        controller->listeners.call ([look] (TavrelController::Listener& l) { l.onLookFocalsChange (look, true); });
    }
    controller->updateState();
}
