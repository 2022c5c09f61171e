#include "document/PluginArchive.h"
#include "document/ArchiveEntry.h"

namespace
{
// macOS metadata in the archive that has no place in the effects folder.
bool isMetadata (const juce::String& entryName)
{
    return entryName.startsWith ("__MACOSX/") || entryName == "__MACOSX"
        || entryName.fromLastOccurrenceOf ("/", false, false) == ".DS_Store";
}
}

bool PluginArchive::unpack (const void* data, size_t size, const juce::File& staging)
{
    juce::ZipFile zip (new juce::MemoryInputStream (data, size, false), true);

    if (zip.getNumEntries() == 0 || ! ArchiveEntry::declaresSizesWithinLimits (zip))
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto& entry = *zip.getEntry (i);

        // A name that is not sound text is refused before any string work reads it.
        if (! ArchiveEntry::hasSafeName (entry))
            return false;

        if (isMetadata (entry.filename))
            continue;

        // A link could point anywhere once the bundles are moved into place.
        if (entry.isSymbolicLink)
            return false;

        if (ArchiveEntry::unpack (zip, i, staging).failed())
            return false;
    }
    return true;
}

std::vector<PluginArchive::FileEntry> PluginArchive::listFiles (const void* data, size_t size)
{
    juce::ZipFile zip (new juce::MemoryInputStream (data, size, false), true);
    std::vector<FileEntry> files;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto& entry = *zip.getEntry (i);

        if (! isMetadata (entry.filename) && ! entry.filename.endsWithChar ('/'))
            files.push_back ({ entry.filename, entry.uncompressedSize });
    }
    return files;
}
