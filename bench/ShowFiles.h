#pragma once
// The generated show as files that the program opens: its output setup where
// Resolume keeps it and a document that the preferences name as the last one.
#include "GeneratedShow.h"

namespace generated_show
{
/** Writes the show (16 looks of 8 focals over 200 slices unless another is given) under
    the current HOME; false (with a message on standard error) when a file can't be written.
    A controller made next opens it, as the program does at start. */
bool writeShowFiles (const juce::File& document, ShowSize size = { 16, 8, 200, false });

/** Where the program reads Resolume's output setup under the current HOME. */
juce::File setupFile();

/** The controller's screens in the layout of Resolume's output setup. */
juce::XmlElement outputSetup (const TavrelController& c);
}
