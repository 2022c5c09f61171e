/*
 * Gives a foldable entry a list-row header across the top, no taller than headerHeight, and keeps
 * the header's fold toggle matching the fold state.
 */
#include "SelectableFoldableComponent.h"

SelectableFoldableComponent::SelectableFoldableComponent (const juce::String& name)
    : header (name)
{
    addAndMakeVisible (header);
    setFolded (true);
}

void SelectableFoldableComponent::paint (juce::Graphics&) {}

void SelectableFoldableComponent::resized()
{
    header.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), headerHeight));
    FoldableComponent::resized();
}

void SelectableFoldableComponent::setFolded (bool shouldBeFolded)
{
    FoldableComponent::setFolded (shouldBeFolded);
    header.foldButton->setToggleState (shouldBeFolded, juce::dontSendNotification);
}
