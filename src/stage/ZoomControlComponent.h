#pragma once

#include "controllers/TavrelController.h"
#include "look/SvgButton.h"
#include "stage/ZoomValueComponent.h"

/** The zoom box and the zoom-to-fit button of the tool bar. */
class ZoomControlComponent : public juce::Component,
                             public TavrelController::Listener
{
public:
    ZoomControlComponent();
    ~ZoomControlComponent() override;

    void resized() override;
    void onZoomChange() override;

    SvgButton expandButton;
    ZoomValueComponent zoomValue;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomControlComponent)
};
