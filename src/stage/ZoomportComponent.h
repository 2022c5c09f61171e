#pragma once

#include "look/Palette.h"
#include "stage/StageComponent.h"

#include <functional>
#include <memory>

/** The view onto the stage (zoom and pan are not built yet: it shows the stage
    area in its colour and remembers the last fit it was asked for). */
class ZoomportComponent : public juce::Component,
                          public juce::KeyListener
{
public:
    std::function<void (float)> onZoom;
    std::function<void (bool)> onPanModeChange;

    void setContent (std::unique_ptr<StageComponent> newContent)
    {
        content = std::move (newContent);
        addAndMakeVisible (*content);
        content->setInterceptsMouseClicks (false, false);
        resized();
    }

    void fitContent (float factor) { lastFitFactor = factor; }
    void setZoom (float) {}
    void setPanMode (bool on, juce::Component*) { panMode = on; }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds (getLocalBounds());
    }

    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }

    std::unique_ptr<StageComponent> content;
    float lastFitFactor = 0.0f;
    bool panMode = false;
};
