/*
 * Unpacks ZIP entries below a folder without following links out of it. partsOf turns a name into
 * plain parts or refuses it. targetIn and unpack join those parts with childOf rather than
 * getChildFile. unpack creates each folder level through makeFolder, which refuses a link, then
 * writeFile opens the file with O_EXCL and O_NOFOLLOW, and copyEntry writes no more than the size
 * the entry declares. declaresSizesWithinLimits and hasSafeName are separate checks on the whole
 * archive and on one name; unpack does not call them.
 */
#include "document/ArchiveEntry.h"
#include "document/DescriptorOutputStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace
{
// Real entries, bundles included, stay far below this.
constexpr int maxEntryNameBytes = 1024;
// Size of the copy buffer: 64 KiB per read.
constexpr int chunkBytes = 65536;

// C0 controls, DEL, and the C1 range 0x80 to 0x9f.
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The parts of a plain relative name; none when the name is anything else. A leading
// "~" is refused too: the file functions would take it for a home folder.
juce::StringArray partsOf (const juce::String& name)
{
    // Backslash counts as a separator, so "a\\b" yields the parts "a" and "b".
    auto path = name.replaceCharacter ('\\', '/');

    if (path.startsWithChar ('~'))
        return {};

    // Drops one trailing slash so that "a/b/" yields "a" and "b". A doubled or leading slash still
    // leaves an empty part, which is refused below.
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
    // Checked before isDirectory, which would follow a link to a folder.
    if (folder.isSymbolicLink())
        return juce::Result::fail ("Parent directory leads through symlink for target file: " + entryName);

    if (folder.isDirectory())
        return juce::Result::ok();

    return folder.createDirectory();
}

// Copies the entry's bytes, never more than it declares.
juce::Result copyEntry (juce::InputStream& in, juce::int64 declared, DescriptorOutputStream& out)
{
    juce::HeapBlock<char> chunk (chunkBytes);
    juce::int64 copied = 0;

    for (;;)
    {
        // Asks for one byte more than remains, so a stream longer than declared is noticed. With
        // 10 declared and 10 copied, it asks for 1 byte, and any byte that arrives makes copied
        // 11, which fails. With 100000 declared, it reads 65536 and then asks for at most 34465.
        const auto wanted = (int) juce::jmin ((juce::int64) chunkBytes, declared - copied + 1);
        const auto got = in.read (chunk, wanted);

        if (got <= 0)
            break;

        copied += got;

        if (copied > declared)
            return juce::Result::fail (ArchiveEntry::wrongSizeMessage);

        if (! out.write (chunk, (size_t) got))
            return juce::Result::fail (out.getFailure());
    }

    // A stream that ends early fails the same way as one that runs long.
    return copied == declared ? juce::Result::ok() : juce::Result::fail (ArchiveEntry::wrongSizeMessage);
}

juce::Result writeFile (juce::ZipFile& zip, int index, const juce::File& target)
{
    const auto failure = "Failed to write to target file: " + target.getFullPathName();
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("Failed to open the zip file for reading");

    // An existing file or dangling link is removed first because the open below uses O_EXCL.
    // O_NOFOLLOW refuses a link placed there in between.
    if ((target.exists() || target.isSymbolicLink()) && ! target.deleteFile())
        return juce::Result::fail (failure);

    const int fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

    if (fd < 0)
        return juce::Result::fail (failure + " (" + juce::String (std::strerror (errno)) + ")");

    DescriptorOutputStream out (fd);
    auto copied = copyEntry (*in, zip.getEntry (index)->uncompressedSize, out);
    // The stream is finished before the copy's result is checked, so both paths finish it.
    auto finished = out.finish (false);

    // A size mismatch keeps its exact message so callers can compare it with wrongSizeMessage.
    // Other failures name the target.
    if (copied.failed())
        return copied.getErrorMessage() == ArchiveEntry::wrongSizeMessage
                   ? copied : juce::Result::fail (failure + " (" + copied.getErrorMessage() + ")");

    if (finished.failed())
        return juce::Result::fail (failure + " (" + finished.getErrorMessage() + ")");

    target.setLastModificationTime (zip.getEntry (index)->fileTime);
    return juce::Result::ok();
}
}

// Fails on the first oversized entry. The sum is kept in 64 bits, so many entries near the
// per-entry limit cannot overflow it.
bool ArchiveEntry::declaresSizesWithinLimits (const juce::ZipFile& zip)
{
    juce::int64 total = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto size = zip.getEntry (i)->uncompressedSize;

        if (size > maxEntryBytes)
            return false;

        total += size;
    }

    return total <= maxArchiveBytes;
}

bool ArchiveEntry::hasSafeName (const juce::ZipFile::ZipEntry& entry)
{
    const auto* utf8 = entry.filename.toRawUTF8();
    const auto bytes = (int) entry.filename.getNumBytesAsUTF8();

    // The length passed includes the terminating byte.
    if (bytes > maxEntryNameBytes || ! juce::CharPointer_UTF8::isValidString (utf8, bytes + 1))
        return false;

    for (auto p = entry.filename.getCharPointer(); ! p.isEmpty();)
        if (isControlCharacter (p.getAndAdvance()))
            return false;

    // Both separators split the name, and any part that starts with "..", such as "..x", is
    // refused.
    for (auto& part : juce::StringArray::fromTokens (entry.filename, "/\\", ""))
        if (part.startsWith (".."))
            return false;

    return true;
}

// Only joins the parts; it makes nothing and checks nothing on disk.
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

    // "a/b/c.txt" makes the folders a and a/b, then writes c.txt. "a/b/" makes both a and a/b as
    // folders.
    const bool isFolder = name.endsWithChar ('/') || name.endsWithChar ('\\');
    const int folderParts = isFolder ? parts.size() : parts.size() - 1;
    auto target = folder;

    // Folders are made from the top down, so a link at any level stops the unpack before anything
    // below it is touched.
    for (int i = 0; i < folderParts; ++i)
    {
        target = childOf (target, parts[i]);

        if (auto made = makeFolder (target, name); made.failed())
            return made;
    }

    return isFolder ? juce::Result::ok() : writeFile (zip, index, childOf (target, parts[parts.size() - 1]));
}
