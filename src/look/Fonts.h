#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce { class TextEditor; }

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

/** The font to draw a text in: the given one when its face has every character of the
    text, otherwise one of the same height and nearest style from a system face that has
    them (the compiled-in faces lack symbols such as a tick and most scripts, and the
    framework draws a missing character as an empty box). Faces are looked up once per
    text and kept. */
juce::Font forText (const juce::Font& font, const juce::String& text);

/** Keeps the editor's text in a font that draws it (see forText) while the user types:
    its font is the base font whenever that face has every character. */
void followTypedText (juce::TextEditor& editor, const juce::Font& base);

/** Whether the face has a glyph of its own for the character, not the empty box. */
bool hasGlyph (juce::Typeface& face, juce::juce_wchar character);

/** "Verdana" when the system has it, otherwise a widely installed sans-serif
    face of similar width. */
juce::String dialogTypefaceName();
}
