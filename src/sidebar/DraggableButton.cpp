#include "DraggableButton.h"

DraggableButton::DraggableButton() = default;

void DraggableButton::mouseDown (const juce::MouseEvent& e)
{
    rightClick = e.mods.isRightButtonDown();
}

void DraggableButton::mouseDrag (const juce::MouseEvent& e)
{
    // A copy, so the handler outlives a callback that deletes this button.
    if (auto callback = onDrag)
        callback (e);
}

void DraggableButton::mouseUp (const juce::MouseEvent& e)
{
    if (auto callback = onMouseUp)
        callback (e, rightClick);
}
