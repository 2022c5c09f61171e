#include "stage/StageItem.h"

StageItem::StageItem()
{
    setInterceptsMouseClicks (true, true);
    setRepaintsOnMouseActivity (true);
}

bool StageItem::canHideForUpdate() const
{
    if (! isVisible() || hasKeyboardFocus (true))
        return false;

    // Hiding what a press is on would end the press.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); source.isDragging() && under != nullptr
                                                           && (under == this || isParentOf (under)))
            return false;

    return true;
}

void StageItem::mouseEnter (const juce::MouseEvent&) { hovered = true; }
void StageItem::mouseExit (const juce::MouseEvent&) { hovered = false; }

// The stage converts the event into its own coordinates, so a press on an item
// and on the bare canvas at the same place behave alike.
void StageItem::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void StageItem::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e);
}

void StageItem::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e);
}
