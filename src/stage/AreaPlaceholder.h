#pragma once

#include "controllers/TavrelController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain area in one palette colour, standing in for a part of the window that
    is not built yet. It listens to the controller like the real part will. */
class AreaPlaceholder : public juce::Component,
                        public TavrelController::Listener
{
public:
    explicit AreaPlaceholder (juce::Colour fill) : colour (fill) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};
