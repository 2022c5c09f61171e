#pragma once

#include "controllers/TavrelController.h"
#include "look/Palette.h"
#include "stage/ZoomableComponent.h"

/** The stage canvas (its items are not built yet, so it is always empty). */
class StageComponent : public ZoomableComponent,
                       public TavrelController::Listener
{
public:
    StageComponent() { setSize (side, side); }

    /** Side of the square canvas, in stage units. */
    static constexpr int side = 92680;

    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }
    void selectArea (juce::Rectangle<int>, juce::ModifierKeys) override {}
    void zoomChanged() override {}

    /** Size of what the stage shows; an empty stage shows its animation
        (490 x 476) with room around it. */
    juce::Rectangle<int> getContentSize() const { return { 0, 0, 490 + 6000, 476 + 6000 }; }
};
