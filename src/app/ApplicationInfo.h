#pragma once

#include <juce_core/juce_core.h>

/** Names and version of the program, as the documents, preferences and
    plug-in installation record them. */
namespace ApplicationInfo
{
inline constexpr const char* name = "Quillmere";
inline constexpr const char* version = QUILLMERE_VERSION_STRING;

/** The running executable (the app, or a test binary under test). */
juce::File executable();
}
