/*
 * Shows the buttons that add a look and a focal point, forwarding clicks to the controller when
 * one is set. Listener callbacks keep the focal button visible only while something is selected,
 * and disable the look button with a limit text once the show holds maximumLooks looks.
 */
#include "sidebar/AddItemsComponent.h"

#include "look/CenteredItalicButtonLookAndFeel.h"

AddItemsComponent::AddItemsComponent()
    : lookAndFeel (std::make_unique<CenteredItalicButtonLookAndFeel>())
{
    // Each button's text starts as its component name.
    for (auto* button : { &addLookButton, &addFocalButton })
    {
        button->setButtonText (button->getName());
        button->setLookAndFeel (lookAndFeel.get());
    }

    addLookButton.onClick = [this] { if (controller != nullptr) controller->addNewLook(); };
    addFocalButton.onClick = [this] { if (controller != nullptr) controller->addFocal(); };

    addAndMakeVisible (addLookButton);
    // Hidden until a selection shows it.
    addChildComponent (addFocalButton);
}

AddItemsComponent::~AddItemsComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);

    addLookButton.setLookAndFeel (nullptr);
    addFocalButton.setLookAndFeel (nullptr);
}

void AddItemsComponent::resized()
{
    auto area = getLocalBounds();
    // Both hug the right edge at up to 120 wide: at width 200 the look button gets 120 and the
    // focal button the remaining 80.
    addLookButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 120)));
    addFocalButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 120)));
}

void AddItemsComponent::onStageSelectionChange()
{
    addFocalButton.setVisible (controller != nullptr && ! controller->selected.isEmpty());
}

void AddItemsComponent::onReset()
{
    onStageSelectionChange();
    showRoomForLooks();
}

void AddItemsComponent::showRoomForLooks()
{
    // A click that adds nothing must not look as if it could.
    const bool full = controller != nullptr && controller->looks.size() >= LookController::maximumLooks;
    addLookButton.setEnabled (! full);
    addLookButton.setButtonText (full ? lookLimitText() : juce::String ("+ Look"));
}

juce::String AddItemsComponent::lookLimitText()
{
    return "Max " + juce::String (LookController::maximumLooks) + " Looks";
}
