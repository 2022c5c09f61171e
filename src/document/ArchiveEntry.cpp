#include "document/ArchiveEntry.h"

namespace
{
// Real entries, bundles included, stay far below this.
constexpr int maxEntryNameBytes = 1024;

// The parts of a plain relative name; none when the name is anything else. A leading
// "~" is refused too: the file functions would take it for a home folder.
juce::StringArray partsOf (const juce::String& name)
{
    auto path = name.replaceCharacter ('\\', '/');

    if (path.startsWithChar ('~'))
        return {};

    if (path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);

    juce::StringArray parts;
    parts.addTokens (path, "/", "");

    for (auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return {};

    return parts;
}

// Plain joining: getChildFile would read a part that begins with "~" as a home folder.
juce::File childOf (const juce::File& folder, const juce::String& part)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + part);
}

juce::Result makeFolder (const juce::File& folder, const juce::String& entryName)
{
    if (folder.isSymbolicLink())
        return juce::Result::fail ("Parent directory leads through symlink for target file: " + entryName);

    if (folder.isDirectory())
        return juce::Result::ok();

    return folder.createDirectory();
}

juce::Result writeFile (juce::ZipFile& zip, int index, const juce::File& target)
{
    const auto failure = juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("Failed to open the zip file for reading");

    if ((target.exists() || target.isSymbolicLink()) && ! target.deleteFile())
        return failure;

    {
        juce::FileOutputStream out (target);

        if (out.failedToOpen())
            return failure;

        out << *in;
        out.flush();

        if (out.getStatus().failed())
            return failure;
    }

    target.setLastModificationTime (zip.getEntry (index)->fileTime);
    return juce::Result::ok();
}
}

bool ArchiveEntry::hasSafeName (const juce::ZipFile::ZipEntry& entry)
{
    const auto* utf8 = entry.filename.toRawUTF8();
    const auto bytes = (int) entry.filename.getNumBytesAsUTF8();

    if (bytes > maxEntryNameBytes || ! juce::CharPointer_UTF8::isValidString (utf8, bytes + 1))
        return false;

    for (auto p = entry.filename.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() < 0x20)
            return false;

    for (auto& part : juce::StringArray::fromTokens (entry.filename, "/\\", ""))
        if (part.startsWith (".."))
            return false;

    return true;
}

juce::File ArchiveEntry::targetIn (const juce::File& folder, const juce::String& name)
{
    auto parts = partsOf (name);

    if (parts.isEmpty())
        return {};

    auto target = folder;

    for (auto& part : parts)
        target = childOf (target, part);

    return target;
}

juce::Result ArchiveEntry::unpack (juce::ZipFile& zip, int index, const juce::File& folder)
{
    const auto& name = zip.getEntry (index)->filename;
    const auto parts = partsOf (name);

    if (parts.isEmpty())
        return juce::Result::fail ("Entry " + name + " is outside the target directory");

    const bool isFolder = name.endsWithChar ('/') || name.endsWithChar ('\\');
    const int folderParts = isFolder ? parts.size() : parts.size() - 1;
    auto target = folder;

    for (int i = 0; i < folderParts; ++i)
    {
        target = childOf (target, parts[i]);

        if (auto made = makeFolder (target, name); made.failed())
            return made;
    }

    return isFolder ? juce::Result::ok() : writeFile (zip, index, childOf (target, parts[parts.size() - 1]));
}
