#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Unpacking of the companion plug-in archive. */
namespace PluginArchive
{
/** Unpacks the ZIP archive in data into the staging folder, leaving out macOS metadata.
    An archive with no entries, an entry that would land outside the folder, a symbolic
    link, sizes past ArchiveEntry's limits or unlike what is unpacked, or an entry that
    can't be written makes it fail; nothing is ever written outside the folder. */
bool unpack (const void* data, size_t size, const juce::File& staging);

/** A file that unpack writes: its entry name and its unpacked size. */
struct FileEntry
{
    juce::String name;
    juce::int64 size = 0;
};

/** The files that unpack writes from the archive in data (folders and macOS metadata left out). */
std::vector<FileEntry> listFiles (const void* data, size_t size);
}
