#pragma once

#include <juce_core/juce_core.h>

/** Checks on the entries of ZIP archives that come from outside the program, and their
    unpacking. Nothing here walks a path upwards: the framework's own test of whether a
    file lies inside a folder can recurse without end on a crafted name. */
namespace ArchiveEntry
{
/** The most one entry, and all entries of an archive together, may unpack to: far
    above the plug-in bundles (a few MB) and an update (the download itself is capped
    at 512 MiB), far below what fills a disk. */
constexpr juce::int64 maxEntryBytes = (juce::int64) 256 * 1024 * 1024;
constexpr juce::int64 maxArchiveBytes = (juce::int64) 1024 * 1024 * 1024;

/** Said when an entry unpacks to another size than the archive declares for it. */
inline const juce::String wrongSizeMessage = "An entry of the archive does not hold the size it declares.";

/** Whether the unpacked sizes the archive declares stay within the limits above. */
bool declaresSizesWithinLimits (const juce::ZipFile& zip);

/** A name that the file functions can walk safely: valid UTF-8 without control
    characters (C0, DEL or C1), and short enough that following its folders can't exhaust the stack.
    (Invalid UTF-8 makes a path's parent as long as the path itself.) No folder or file
    name in it may begin with "..": the framework's folder listing skips such names, so
    what was unpacked under one could never be found or deleted again. */
bool hasSafeName (const juce::ZipFile::ZipEntry& entry);

/** Where an entry of this name lands below folder, built part by part; an empty file
    when the name is not a plain relative path (empty, absolute, beginning with "~",
    or with an empty, "." or ".." part). A name ending in "/" names a folder. */
juce::File targetIn (const juce::File& folder, const juce::String& name);

/** Unpacks one entry below folder, replacing a file that is already there. Its folders
    are made one at a time, and none of them may be a link. Every write is checked, and
    the entry must unpack to exactly the size it declares (wrongSizeMessage otherwise):
    nothing beyond that is written. */
juce::Result unpack (juce::ZipFile& zip, int index, const juce::File& folder);
}
