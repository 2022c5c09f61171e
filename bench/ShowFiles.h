#pragma once
// The generated show as files that the program opens: its output setup where
// Resolume keeps it and a document that the preferences name as the last one.
#include <juce_core/juce_core.h>

namespace generated_show
{
/** Writes the 16 x 8 x 200 show under the current HOME; false (with a message on
    standard error) when a file can't be written. */
bool writeShowFiles (const juce::File& document);
}
