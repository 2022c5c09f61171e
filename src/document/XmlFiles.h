#pragma once

#include <juce_core/juce_core.h>
#include <memory>

/** Reading of XML and numbers that come from outside the program.

    Every file from outside (output setups, presets, documents, preferences) is parsed
    through here, from its text only: a parser given the text has no way to open another
    file, so an external entity or DTD named by a DOCTYPE is never read. */
namespace XmlFiles
{
/** Parses XML text; null when it holds no well-formed element, or something the
    parser underneath can't survive (an instruction it can't get past, elements nested
    more than 256 deep, a character reference cut off by the end, entities the file
    declares itself). When error is given, it receives a short reason on failure. */
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String* error = nullptr);

/** Reads a file's text and parses it; null when the file is missing, no regular file,
    larger than mostBytes (see BoundedFile), unreadable or not well-formed. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 mostBytes, juce::String* error = nullptr);

/** atoi: leading blanks, an optional sign and the digits that follow; anything else
    reads as 0. Values beyond the int range saturate instead of overflowing. */
int readInt (const juce::String& text);

/** atoll, with the same rules, for 64-bit values. */
juce::int64 readInt64 (const juce::String& text);

/** A decimal number read with a point as separator whatever the locale, narrowed to
    float; a value that is not finite as a float reads as 0. */
float readFloat (const juce::String& text);

/** Writes a number as the classic locale's default stream notation does (%g, six
    significant digits: 46340.5, 1, 1e-07), whatever the process or C++ global locale.
    juce::String's own number constructors follow the C++ global locale. */
juce::String formatNumber (double value);

/** Narrows to float; NaN, infinities and values beyond the float range give 0. */
float toFiniteFloat (double value);
}
