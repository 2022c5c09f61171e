#include "DraggableButton.h"

DraggableButton::DraggableButton() = default;

// The framework delivers mouse events to disabled components too; a disabled
// button (a screen's name in the stage list) reports nothing.

void DraggableButton::mouseDown (const juce::MouseEvent& e)
{
    rightClick = e.mods.isRightButtonDown();
}

void DraggableButton::mouseDrag (const juce::MouseEvent& e)
{
    // A copy, so the handler outlives a callback that deletes this button.
    if (auto callback = onDrag; callback && isEnabled())
        callback (e);
}

void DraggableButton::mouseUp (const juce::MouseEvent& e)
{
    if (auto callback = onMouseUp; callback && isEnabled())
        callback (e, rightClick);
}
