#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's typefaces: the three compiled-in faces and the name of the
    system face that dialog texts use. */
namespace Fonts
{
/** The compiled-in faces. Each is loaded from memory once, on first use, and
    kept until JUCE shuts down: a face loaded from memory can't be looked up
    again by its family name on every platform. */
juce::Typeface::Ptr regular();
juce::Typeface::Ptr bold();
juce::Typeface::Ptr boldItalic();

/** "Verdana" when the system has it, otherwise a widely installed sans-serif
    face of similar width. */
juce::String dialogTypefaceName();
}
