#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Content of a ZoomportComponent. */
class ZoomableComponent : public juce::Component
{
public:
    ~ZoomableComponent() override = default;

    /** A rubber band drawn on the viewport, in the content's coordinates. */
    virtual void selectArea (juce::Rectangle<int> area, juce::ModifierKeys mods) = 0;
    /** The user changed the zoom. */
    virtual void zoomChanged() = 0;
};
