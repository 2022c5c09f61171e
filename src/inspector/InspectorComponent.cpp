/*
 * Stacks the look, position and focal panels in one column and sizes itself to end gapBelow pixels
 * under the lowest visible panel. Controller changes arrive through onStageSelectionChange, which
 * first lays the panels out again when their height rules give new heights, then picks which
 * panels show. The panels are registered as controller listeners from resized, so they hear the
 * controller only after a layout with a controller set.
 */
#include "inspector/InspectorComponent.h"

InspectorComponent::InspectorComponent()
{
    addChildComponent (positionPanel);
    addAndMakeVisible (lookPanel);
    addChildComponent (focalPanel);
}

InspectorComponent::~InspectorComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);
}

// Example: presets "A" and "B" with an empty roifile (Manual) match nothing, giving 140: 20 of
// margin, 60 for the name row and 30 each for the input selection and content size rows. A look
// using "B" gives 110, one row fewer.
int InspectorComponent::lookPanelHeight() const
{
    if (controller == nullptr)
        return 110;

    auto* look = controller->currentLook;

    if (look == nullptr || controller->presets.isEmpty())
        return 110;

    // Both rows show while the look's preset is none of those found (Manual included).
    for (auto* preset : controller->presets)
        if (preset->name == look->roifile)
            return 110;

    return 140;
}

int InspectorComponent::focalPanelHeight() const
{
    if (controller == nullptr)
        return 200;

    // Any selected focal whose look has no preset gives 170; with nothing selected, or only focals
    // of looks with presets, it stays 200.
    for (auto* look : controller->looks)
        if (look->roifile.isEmpty())
            for (auto* focal : look->focals)
                if (controller->selected.contains (focal->uid))
                    return 170;

    return 200;
}

void InspectorComponent::resized()
{
    const int lookHeight = lookPanelHeight();

    // Laid out in Tab order: the look panel's fields first, then the position panel's.
    lookPanel.setBounds (0, 0, panelWidth, lookHeight);
    positionPanel.setBounds (0, lookHeight, panelWidth, positionPanelHeight);
    focalPanel.setBounds (0, lookHeight + positionPanelHeight, panelWidth, focalPanelHeight());

    if (controller != nullptr)
    {
        controller->addListener (&lookPanel);
        controller->addListener (&positionPanel);
        controller->addListener (&focalPanel);
    }
}

void InspectorComponent::followHeightRules()
{
    // Needs a non-null controller, which its only caller checks first; an unregistered look panel
    // means no layout has registered the panels yet.
    const bool registered = controller->listeners.contains (&lookPanel);

    if (! registered || lookPanel.getHeight() != lookPanelHeight() || focalPanel.getHeight() != focalPanelHeight())
        resized();
}

void InspectorComponent::setHeight (int height)
{
    setBounds (getX(), getY(), getWidth(), height);
}

void InspectorComponent::onReset()
{
    onStageSelectionChange();
}

void InspectorComponent::onLookSelectionChange()
{
    // Another look may need another look-panel height while the selection stays.
    onStageSelectionChange();
}

void InspectorComponent::onStageSelectionChange()
{
    if (! isVisible() || controller == nullptr)
        return;

    // Also lays the panels out (and registers them) the first time.
    followHeightRules();

    // Hidden first so every early return leaves it hidden; it shows again only when a focal and no
    // slice is selected.
    focalPanel.setVisible (false);

    const auto& selected = controller->selected;
    positionPanel.setVisible (! selected.isEmpty());

    if (! positionPanel.isVisible())
    {
        setHeight (lookPanelHeight() + gapBelow);
        return;
    }

    // With a 110-high look panel the position panel ends at 370, so the column becomes 380 high.
    setHeight (positionPanel.getBottom() + gapBelow);

    bool slice = false;
    for (auto* screen : controller->screens)
        for (auto* s : screen->slices)
            slice = slice || selected.contains (s->uid);

    if (selected.size() == 1 && slice)
        positionPanel.kindCaption.setText ("slice", juce::dontSendNotification);

    positionPanel.resetButton.setVisible (slice);

    // A selection holding any slice gets no focal panel, even when focals are selected with it.
    if (slice)
        return;

    bool focal = false;
    for (auto* look : controller->looks)
        for (auto* f : look->focals)
            focal = focal || selected.contains (f->uid);

    if (selected.size() == 1 && focal)
    {
        positionPanel.kindCaption.setText ("focal", juce::dontSendNotification);
        positionPanel.nameField.setEditable (true, false, false);
    }

    if (! focal)
        return;

    focalPanel.setVisible (true);
    setHeight (focalPanel.getBottom() + gapBelow);
}

void InspectorComponent::onToolChange()
{
    if (controller != nullptr)
        setVisible (controller->showInspector);
}
