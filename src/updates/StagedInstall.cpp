#include "updates/StagedInstall.h"
#include "document/ArchiveEntry.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Compared ignoring case: on a case-insensitive volume another case is the same folder.
const juce::String workFolderPrefix = ".quillmere-update";

constexpr juce::uint32 ownerExecuteBit = 0100;

juce::String entryPath (const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.replaceCharacter ('\\', '/');
}

bool isFolderEntry (const juce::String& path)
{
    return path.endsWithChar ('/');
}

// A plain rename, never a copy: both sides are in the same folder.
bool renameTo (const juce::File& from, const juce::File& to)
{
    return ! to.exists()
           && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
}

bool StagedInstall::syncNow (const juce::File& fileOrFolder)
{
    const int fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool synced = ::fsync (fd) == 0;
    return ::close (fd) == 0 && synced;
}

StagedInstall::StagedInstall (InstallLocation where) : location (std::move (where))
{
}

StagedInstall::~StagedInstall()
{
    staging.deleteRecursively();

    // Until the new installation is confirmed, the old one is the only one known to work.
    if (confirmed || movedAside.isEmpty())
        previous.deleteRecursively();
}

juce::Result StagedInstall::checkEntries (const juce::ZipFile& zip) const
{
    if (zip.getNumEntries() == 0 || ! ArchiveEntry::declaresSizesWithinLimits (zip))
        return juce::Result::fail (notValidMessage);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto& entry = *zip.getEntry (i);

        // A name that is not sound text is refused before any string work reads it.
        if (! ArchiveEntry::hasSafeName (entry))
            return juce::Result::fail (notValidMessage);

        if (entry.isSymbolicLink || ArchiveEntry::targetIn (staging, entry.filename) == juce::File()
            || entryPath (entry).startsWithIgnoreCase (workFolderPrefix))
            return juce::Result::fail (notValidMessage);
    }

    return juce::Result::ok();
}

juce::Result StagedInstall::extract (const juce::MemoryBlock& archive)
{
    juce::MemoryInputStream stream (archive, false);
    juce::ZipFile zip (stream);

    staging = location.folder.getNonexistentChildFile (workFolderPrefix + "-new", "", false);
    auto check = checkEntries (zip);

    if (check.failed())
        return check;

    if (auto created = staging.createDirectory(); created.failed())
        return created;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto extracted = ArchiveEntry::unpack (zip, i, staging);

        if (extracted.failed())
            return extracted.getErrorMessage() == ArchiveEntry::wrongSizeMessage
                       ? juce::Result::fail (notValidMessage) : extracted;
    }

    if (auto permitted = setExecutePermissions (zip); permitted.failed())
        return permitted;

    return syncStaged();
}

// Until it is on disk, a power cut could leave empty program files behind the renames.
juce::Result StagedInstall::syncStaged() const
{
    auto items = staging.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
    items.add (staging);

    for (auto& item : items)
        if (! syncToDisk (item))
            return juce::Result::fail ("Failed to write to target file: " + item.getFullPathName());

    return juce::Result::ok();
}

juce::Result StagedInstall::setExecutePermissions (const juce::ZipFile& zip) const
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto& entry = *zip.getEntry (i);
        auto path = entryPath (entry);
        auto mode = entry.externalFileAttributes >> 16;

        if ((mode & ownerExecuteBit) == 0 || isFolderEntry (path))
            continue;

        auto file = ArchiveEntry::targetIn (staging, path);

        if (! file.existsAsFile())
            return juce::Result::fail ("Failed to find executable file when setting permissions " + file.getFileName());

        if (! file.setExecutePermission (true))
            return juce::Result::fail ("Failed to set executable file permission for " + file.getFileName());
    }

    return juce::Result::ok();
}

juce::File StagedInstall::stagedExecutable() const
{
    return staging.getChildFile (InstallLocation::executablePath());
}

juce::StringArray StagedInstall::stagedNames() const
{
    juce::StringArray names;

    for (auto& child : staging.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                               juce::File::FollowSymlinks::no))
        names.add (child.getFileName());

    names.sort (false);
    return names;
}

juce::Result StagedInstall::moveIn()
{
    auto failure = juce::Result::fail ("Couldn't install the update: " + location.folder.getFullPathName()
                                       + " could not be changed.");
    previous = location.folder.getNonexistentChildFile (workFolderPrefix + "-old", "", false);

    if (previous.createDirectory().failed())
        return failure;

    for (auto& name : stagedNames())
    {
        auto installed = location.folder.getChildFile (name);

        if (installed.exists() || installed.isSymbolicLink())
        {
            if (! renameTo (installed, previous.getChildFile (name)))
                return withRollBack (failure);

            movedAside.add (name);
        }

        if (! renameTo (staging.getChildFile (name), installed))
            return withRollBack (failure);

        movedIn.add (name);
    }

    // The renames are on disk too before the old installation may go.
    if (! syncToDisk (location.folder) || ! syncToDisk (previous))
        return withRollBack (failure);

    return juce::Result::ok();
}

juce::Result StagedInstall::withRollBack (const juce::Result& failure)
{
    auto back = rollBack();
    return back.failed() ? juce::Result::fail (failure.getErrorMessage() + " " + back.getErrorMessage()) : failure;
}

juce::Result StagedInstall::rollBack()
{
    // Each list keeps what could not be moved, so that nothing still needed is deleted.
    for (int i = movedIn.size(); --i >= 0;)
        if (renameTo (location.folder.getChildFile (movedIn[i]), staging.getChildFile (movedIn[i])))
            movedIn.remove (i);

    for (int i = movedAside.size(); --i >= 0;)
        if (renameTo (previous.getChildFile (movedAside[i]), location.folder.getChildFile (movedAside[i])))
            movedAside.remove (i);

    if (movedAside.isEmpty())
        return juce::Result::ok();

    return juce::Result::fail ("The previous version could not be put back; it is kept in "
                               + previous.getFullPathName() + ".");
}
