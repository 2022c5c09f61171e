#pragma once

#include <juce_graphics/juce_graphics.h>

/** The picture that quillmere-share publishes: a 4 x 4 grid of distinct colours
    with a white bar sweeping along the top sixteenth, so that a viewer can see
    frames arrive while the grid's colours stay put for checking. */
namespace TestPattern
{
/** The colour of the grid cell that holds (x, y) in a picture of the given size. */
juce::Colour cellColourAt (float x, float y, int width, int height);

/** The picture at a moment, in seconds. */
juce::Image make (int width, int height, double seconds);
}
