/*
 * Paints the divider bar as one solid fill in the accent colour.
 */
#include "stage/Seperator.h"

#include "look/Palette.h"

void Seperator::paint (juce::Graphics& g)
{
    g.fillAll (Palette::accent);
}
