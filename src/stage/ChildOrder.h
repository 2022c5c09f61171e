#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A run of toBack and toFront calls on one parent's children, worked out on a
    copy of their order first. apply() then moves only the children that end up out
    of place, so a run that leaves the order as it was moves and repaints nothing. */
class ChildOrder
{
public:
    explicit ChildOrder (juce::Component& parent);

    /** As juce::Component::toBack; a component of another parent is ignored. */
    void toBack (juce::Component& child);
    /** As juce::Component::toFront without taking the focus; another parent's child is ignored. */
    void toFront (juce::Component& child);

    /** Gives the parent's children the planned order. */
    void apply();

private:
    bool take (juce::Component& child);

    juce::Component& parent;
    std::vector<juce::Component*> order;

    JUCE_DECLARE_NON_COPYABLE (ChildOrder)
};
