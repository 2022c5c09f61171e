#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TransformableComponent;

/** The points a dragged handle snaps to: the outline points and bounds centres of
    the visible, unselected stage items. Stage coordinates throughout. */
struct SnapTargets
{
    juce::Array<juce::Point<float>> points;
    juce::Array<TransformableComponent*> items;  // the snap items, in stage order
    juce::Point<int> centre;                     // centre of the first snap item's bounds
    bool builtUnseen = false;                    // the items' parent was not showing: none was taken
};

/** The snap targets for a selection: every item that is not selected and is
    showing on screen, with its outline points and the centre of its outline. */
SnapTargets buildSnapTargets (const juce::Array<TransformableComponent*>& items,
                              const juce::Array<TransformableComponent*>& selection);

/** The correction (dx, dy) to subtract from a drag so that the point (x, y) lands
    on a target within 24 units; linesX and linesY are refilled with the stage x
    positions of vertical and the y positions of horizontal snap lines. */
juce::Point<float> findSnap (const SnapTargets& targets,
                             juce::Array<float>& linesX,
                             juce::Array<float>& linesY,
                             float x, float y);
