/*
 * Builds three toggles whose clicks write the controller's preview and output switches and ask it
 * to update the preview. A preview-change notification reads the switches back onto the toggles
 * without click messages, so the two directions never feed each other.
 */
#include "sidebar/PreviewMenuComponent.h"
#include "sidebar/PanelLayout.h"

PreviewMenuComponent::PreviewMenuComponent()
{
    for (auto* label : { "Windowed", "Syphon", "NDI" })
    {
        auto* button = new juce::TextButton (label, {});
        button->setButtonText (label);
        button->addListener (this);
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
        buttons.add (button);
    }

    setBounds (0, 0, 135, 150);
}

PreviewMenuComponent::~PreviewMenuComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);
}

void PreviewMenuComponent::resized()
{
    PanelLayout::stackButtons (buttons, getLocalBounds());
}

// Maps toggle index 0, 1 or 2 to its switch; the -1 of an unknown button, any other index, or no
// controller gives null.
bool* PreviewMenuComponent::switchFor (int index) const
{
    if (controller == nullptr)
        return nullptr;

    switch (index)
    {
        case 0: return &controller->windowedPreview;
        case 1: return &controller->syphonOutput;
        case 2: return &controller->ndiOutput;
        default: return nullptr;
    }
}

void PreviewMenuComponent::buttonClicked (juce::Button* button)
{
    // The toggle has already flipped when this runs, so its state is the new switch value.
    auto* flag = switchFor (buttons.indexOf (static_cast<juce::TextButton*> (button)));

    if (flag == nullptr)
        return;

    *flag = button->getToggleState();
    controller->updatePreview();
}

void PreviewMenuComponent::onPreviewChange()
{
    showSwitches();
}

void PreviewMenuComponent::showSwitches()
{
    for (int i = 0; i < buttons.size(); ++i)
        if (auto* flag = switchFor (i))
            buttons[i]->setToggleState (*flag, juce::dontSendNotification);
}
