/*
 * Ties the tool bar's zoom box and zoom-to-fit button to a controller. A typed zoom is written
 * into the controller's zoom and announced through its zoomChanged callback, and the button calls
 * its zoomToFitRequested callback. When the controller reports a change, onZoomChange copies its
 * zoom back into the box.
 */
#include "stage/ZoomControlComponent.h"

#include "look/Icons.h"
#include "look/Palette.h"

ZoomControlComponent::ZoomControlComponent()
    : expandButton (Icons::get ("expand").data, Icons::get ("expand").size)
{
    // The component itself lets clicks fall through; only its children take them.
    setInterceptsMouseClicks (false, true);

    expandButton.normalColour = Palette::accentLight;
    expandButton.overColour = Palette::accentLight.brighter (0.1f);
    expandButton.onColour = Palette::text;
    expandButton.disabledColour = Palette::accent;
    expandButton.onClick = [this]
    {
        if (controller != nullptr && controller->zoomToFitRequested)
            controller->zoomToFitRequested();
    };
    addAndMakeVisible (expandButton);

    zoomValue.onValue = [this] (float value)
    {
        if (controller == nullptr)
            return;
        controller->zoom = value;
        if (controller->zoomChanged)
            controller->zoomChanged();
    };
    addAndMakeVisible (zoomValue);
}

ZoomControlComponent::~ZoomControlComponent() = default;

void ZoomControlComponent::onZoomChange()
{
    zoomValue.setValue (controller->zoom);
}

void ZoomControlComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The box takes up to 80 wide, a gap of up to 10 follows and the button gets the rest: at w
    // 120 that is 80, 10 and 30, while at w 50 the box takes all 50 and the button gets zero
    // width.
    const int valueWidth = juce::jmin (w, 80);
    const int rest = w - valueWidth;
    const int gap = juce::jmin (rest, 10);

    zoomValue.setBounds (0, 5, valueWidth, juce::jmax (h - 10, 0));
    expandButton.setBounds (valueWidth + gap, 0, rest - gap, h);
}
