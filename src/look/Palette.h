#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's colours. Every entry is built once during static
    initialisation, before any component or look-and-feel exists, and never
    changes afterwards; components read the entries by name. */
namespace Palette
{
extern const juce::Colour accent;
extern const juce::Colour accentLight;
extern const juce::Colour accentDark;
extern const juce::Colour background;

/** Six ever lighter shades of the background, index 0 to 5. */
extern const juce::Array<juce::Colour> backgroundShades;

extern const juce::Colour shade3;
extern const juce::Colour highlight;
extern const juce::Colour highlightMuted;
extern const juce::Colour shade2;
extern const juce::Colour text;
}
