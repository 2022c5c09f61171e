#pragma once

#include <juce_core/juce_core.h>

/** The version a program file carries in itself.

    Every build of the program holds a stamp, the text "quillmere-version:" followed by
    its version, so that the updater can read from a downloaded program which version it
    really is: the update document only says which version it offers. */
namespace ProgramVersion
{
/** The stamp's text before the version. */
inline constexpr const char* stampPrefix = "quillmere-version:";

/** This program's own version, as its stamp gives it. */
juce::String running();

/** The version stamped into the program file; empty when it holds no stamp, or stamps
    of different versions. */
juce::String readFrom (const juce::File& program);
}
