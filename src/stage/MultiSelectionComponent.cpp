/*
 * Paints the rubber-band rectangle as one solid fill in the palette's dark accent.
 */
#include "stage/MultiSelectionComponent.h"

#include "look/Palette.h"

void MultiSelectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::accentDark);
}
