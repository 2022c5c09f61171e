#include "document/ArchiveEntry.h"

namespace
{
// Real entries, bundles included, stay far below this.
constexpr int maxNameBytes = 1024;
}

bool ArchiveEntry::hasSafeName (const juce::ZipFile::ZipEntry& entry)
{
    const auto* utf8 = entry.filename.toRawUTF8();
    const auto bytes = (int) entry.filename.getNumBytesAsUTF8();

    if (bytes > maxNameBytes || ! juce::CharPointer_UTF8::isValidString (utf8, bytes + 1))
        return false;

    for (auto p = entry.filename.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() < 0x20)
            return false;

    for (auto& part : juce::StringArray::fromTokens (entry.filename, "/\\", ""))
        if (part.startsWith (".."))
            return false;

    return true;
}
