/*
 * Passes each press, drag and release on to every listener, with the event converted to the
 * dragger's own coordinates; start and drag also pass the dragger, so one listener can serve
 * several handles.
 */
#include "stage/Dragger.h"

void Dragger::mouseDown (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    // The checker stops the listener loop if a listener deletes the dragger.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, &local] (Listener& l) { l.onDragStart (this, local); });
}

void Dragger::mouseDrag (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, &local] (Listener& l) { l.onDrag (this, local); });
}

void Dragger::mouseUp (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&local] (Listener& l) { l.onDragEnd (local); });
}
