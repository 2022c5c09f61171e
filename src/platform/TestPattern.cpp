/*
 * Draws the test picture into a software ARGB image. It fills sixteen cells, each coloured by
 * cellColourAt at its top-left corner, then draws a white bar whose position along the top follows
 * the time.
 */
#include "platform/TestPattern.h"

#include <algorithm>
#include <cmath>

namespace TestPattern
{
juce::Colour cellColourAt (float x, float y, int width, int height)
{
    // The max guards against dividing by zero, and the clamp keeps x == width in column 3. For
    // example, width 100 and x 60 give floor(2.4) = 2.
    const int column = juce::jlimit (0, 3, (int) std::floor (x * 4.0f / (float) std::max (width, 1)));
    const int row = juce::jlimit (0, 3, (int) std::floor (y * 4.0f / (float) std::max (height, 1)));
    // Cell index 0..15 over 16 spreads the hues without reaching 1, so the last cell is never red
    // again like the first.
    return juce::Colour::fromHSV ((float) (row * 4 + column) / 16.0f, 0.85f, 0.9f, 1.0f);
}

juce::Image make (int width, int height, double seconds)
{
    juce::Image image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), false,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Integer edges make the cells tile with no gap or overlap: a width of 10 gives the
            // edges 0, 2, 5, 7, 10.
            const auto x0 = column * width / 4, x1 = (column + 1) * width / 4;
            const auto y0 = row * height / 4, y1 = (row + 1) * height / 4;
            g.setColour (cellColourAt ((float) x0, (float) y0, width, height));
            g.fillRect (x0, y0, x1 - x0, y1 - y0);
        }
    }

    // One sweep every four seconds.
    const auto barWidth = std::max (1, width / 32);
    // At 6 seconds the phase is 0.5, so the bar's left edge sits halfway across width minus
    // barWidth.
    const auto phase = std::fmod (seconds / 4.0, 1.0);
    g.setColour (juce::Colours::white);
    g.fillRect ((int) (phase * (width - barWidth)), 0, barWidth, std::max (1, height / 16));
    return image;
}
}
