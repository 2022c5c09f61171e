#pragma once

#include "look/Palette.h"
#include "stage/AreaPlaceholder.h"

/** The stage canvas (its items are not built yet, so it is always empty). */
class StageComponent : public AreaPlaceholder
{
public:
    StageComponent() : AreaPlaceholder (Palette::background) {}

    /** Side of the square canvas, in stage units. */
    static constexpr int side = 92680;

    /** Size of what the stage shows; an empty stage shows its animation
        (490 x 476) with room around it. */
    juce::Rectangle<int> getContentSize() const { return { 0, 0, 490 + 6000, 476 + 6000 }; }
};
