#pragma once

#include <juce_core/juce_core.h>

/** Checks on the entries of ZIP archives that come from outside the program. */
namespace ArchiveEntry
{
/** A name that the file functions can walk safely: valid UTF-8 without control
    characters, and short enough that following its folders can't exhaust the stack.
    (Invalid UTF-8 makes a path's parent as long as the path itself, and the framework's
    checks of where an entry lands then never end.) No folder or file name in it may
    begin with "..": the framework's folder listing skips such names, so what was
    unpacked under one could never be found or deleted again. */
bool hasSafeName (const juce::ZipFile::ZipEntry& entry);
}
