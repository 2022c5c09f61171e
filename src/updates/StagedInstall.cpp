#include "updates/StagedInstall.h"
#include "document/ArchiveEntry.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Whether anything has the name, a dangling link included.
bool entryExists (const juce::File& entry)
{
    struct stat info {};
    return ::lstat (entry.getFullPathName().toRawUTF8(), &info) == 0;
}

bool isFolder (const juce::File& entry)
{
    struct stat info {};
    return ::lstat (entry.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

// A plain rename, never a copy: both sides are in the same folder.
bool renameTo (const juce::File& from, const juce::File& to)
{
    return ! entryExists (to)
           && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// Replaces what the name holds in one step (a file or a link, never a folder).
bool replaceWith (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// A name the plan may hold: one entry directly in the install folder.
bool isPlainName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\\n")
           && ! name.startsWithIgnoreCase (workFolderPrefix);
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

bool StagedInstall::hardLinkNow (const juce::File& existing, const juce::File& newName)
{
    return ::link (existing.getFullPathName().toRawUTF8(), newName.getFullPathName().toRawUTF8()) == 0;
}

StagedInstall::StagedInstall (InstallLocation where)
    : location (std::move (where)),
      work (location.folder.getChildFile (workFolderName)),
      staging (work.getChildFile ("staged")),
      aside (work.getChildFile ("aside")),
      planFile (work.getChildFile ("plan"))
{
}

StagedInstall::~StagedInstall()
{
    // Names moved but neither confirmed nor put back: the next start finishes or rolls back.
    if (holding && (confirmed || ! namesChanging))
        removeWork();

    if (folderLock >= 0)
        ::close (folderLock);
}

// Kept until this object goes, or the process ends however it ends. Where the folder can't
// be opened or locked at all, what follows fails or succeeds on its own.
bool StagedInstall::holdFolder()
{
    if (holding)
        return true;

    if (folderLock < 0)
        folderLock = ::open (location.folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    holding = folderLock < 0 || ::flock (folderLock, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    return holding;
}

void StagedInstall::step (const juce::String& what) const
{
    if (beforeStep != nullptr)
        beforeStep (what);
}

// The device is left out: the plan names entries of one folder, and a device's number may
// change from one boot to the next, after the power cut the plan is there for.
juce::uint64 StagedInstall::inodeOf (const juce::File& entry)
{
    struct stat info {};
    return ::lstat (entry.getFullPathName().toRawUTF8(), &info) == 0 ? (juce::uint64) info.st_ino : 0;
}

juce::Result StagedInstall::couldNotChange (const juce::String& reason) const
{
    return juce::Result::fail ("Couldn't install the update: " + location.folder.getFullPathName() + " could not be changed"
                               + (reason.isEmpty() ? juce::String() : " (" + reason + ")") + ".");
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

juce::Result StagedInstall::extract (const juce::MemoryBlock& archive, std::function<bool()> shouldStop)
{
    if (! holdFolder())
        return juce::Result::fail ("Couldn't install the update: another Quillmere is changing "
                                   + location.folder.getFullPathName() + ".");

    // What a cut-short installation left is settled first: the work folder is needed.
    if (auto recovered = recoverInterrupted(); recovered.failed())
        return recovered;

    juce::MemoryInputStream stream (archive, false);
    juce::ZipFile zip (stream);

    if (auto check = checkEntries (zip); check.failed())
        return check;

    if (auto created = staging.createDirectory(); created.failed())
        return couldNotChange (created.getErrorMessage());

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (shouldStop != nullptr && shouldStop())
            return juce::Result::ok();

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

// The staged entries, the one that holds the executable last.
std::vector<StagedInstall::PlannedEntry> StagedInstall::planEntries() const
{
    juce::StringArray names;

    for (auto& child : staging.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                               juce::File::FollowSymlinks::no))
        names.add (child.getFileName());

    names.sort (false);
    const auto executableEntry = InstallLocation::executablePath().upToFirstOccurrenceOf ("/", false, false);

    if (names.contains (executableEntry))
        names.move (names.indexOf (executableEntry), -1);

    std::vector<PlannedEntry> entries;

    for (auto& name : names)
        entries.push_back ({ name, inodeOf (staging.getChildFile (name)) });

    return entries;
}

// The plan is on disk, whole, before the first name changes: written beside, synced, renamed.
bool StagedInstall::writePlan()
{
    juce::String text;

    for (auto& entry : plan)
        text << juce::String (entry.inode) << " " << entry.name << "\n";

    const auto draft = work.getChildFile ("plan.draft");
    {
        juce::FileOutputStream out (draft);

        if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk() || ! out.writeText (text, false, false, "\n"))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    step ("write the plan");
    namesChanging = true;
    return syncToDisk (draft) && replaceWith (draft, planFile) && syncToDisk (work);
}

bool StagedInstall::readPlan()
{
    plan.clear();

    for (auto& line : juce::StringArray::fromLines (planFile.loadFileAsString()))
    {
        if (line.isEmpty())
            continue;

        const auto inode = line.upToFirstOccurrenceOf (" ", false, false);
        const auto name = line.fromFirstOccurrenceOf (" ", false, false);

        if (inode.isEmpty() || ! inode.containsOnly ("0123456789") || ! isPlainName (name))
            return false;

        plan.push_back ({ name, (juce::uint64) inode.getLargeIntValue() });
    }

    return ! plan.empty();
}

// Kept by a second name, or where the volume has no hard links (FAT, exFAT) by a copy of
// its own that is on disk, mode and all, before the name goes to the new file.
bool StagedInstall::keepOldFile (const juce::File& file, const juce::File& kept) const
{
    if (addHardLink (file, kept))
        return true;

    struct stat original {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &original) != 0 || ! S_ISREG (original.st_mode) || ! file.copyFileTo (kept))
        return false;

    struct stat copy {};
    const auto keptPath = kept.getFullPathName();
    const auto mode = original.st_mode & 07777;

    return ::stat (keptPath.toRawUTF8(), &copy) == 0 && copy.st_size == original.st_size
           && ((copy.st_mode & 07777) == mode || ::chmod (keptPath.toRawUTF8(), mode) == 0)
           && syncToDisk (kept);
}

bool StagedInstall::putInPlace (const PlannedEntry& entry)
{
    const auto target = installed (entry), from = incoming (entry);

    step ("put " + entry.name + " in place");

    if (! entryExists (target))
        return renameTo (from, target);

    switch (swapNames (from, target))
    {
        case NameSwap::Outcome::swapped:     return true;
        case NameSwap::Outcome::failed:      return false;
        case NameSwap::Outcome::unsupported: break;
    }

    // The system can't swap names: a file is kept by a second name or a copy and replaced by one
    // rename, so that its name is never empty; a folder has to be moved aside first.
    if (aside.createDirectory().failed())
        return false;

    if (! isFolder (target))
    {
        if (! keepOldFile (target, setAside (entry)))
            return false;

        step ("replace " + entry.name);
        return replaceWith (from, target);
    }

    if (! renameTo (target, setAside (entry)))
        return false;

    step ("move " + entry.name + " in");
    return renameTo (from, target);
}

juce::Result StagedInstall::moveIn()
{
    plan = planEntries();

    if (! writePlan())
        return withRollBack (couldNotChange());

    for (auto& entry : plan)
        if (! putInPlace (entry))
            return withRollBack (couldNotChange());

    // The renames are on disk too before the old installation may go.
    if (! syncToDisk (location.folder) || ! syncToDisk (staging) || (aside.isDirectory() && ! syncToDisk (aside)))
        return withRollBack (couldNotChange());

    return juce::Result::ok();
}

bool StagedInstall::isAllNew() const
{
    for (auto& entry : plan)
        if (inodeOf (installed (entry)) != entry.inode)
            return false;

    return true;
}

// Each entry's new version is where an installation leaves it, in place or in the work
// folder, or the entry was put back from a copy and nothing of it is left there. Anything
// else means the plan's numbers are not the folder's (a volume that numbers its files anew
// at each mount): the old entries can't be told from the new ones.
bool StagedInstall::planFitsFolder() const
{
    for (auto& entry : plan)
    {
        const bool newOneFound = inodeOf (installed (entry)) == entry.inode || inodeOf (incoming (entry)) == entry.inode;
        const bool nothingLeft = ! entryExists (incoming (entry)) && ! entryExists (setAside (entry));

        if (! newOneFound && ! nothingLeft)
            return false;
    }

    return true;
}

// Puts the old version of the entry back, wherever the installation left it.
bool StagedInstall::putBack (const PlannedEntry& entry)
{
    const auto target = installed (entry), staged = incoming (entry), keptAside = setAside (entry);

    if (inodeOf (target) != entry.inode)
    {
        // The old one is in place, unless the name was left empty while a folder moved aside.
        if (entryExists (target) || ! entryExists (keptAside))
            return true;

        step ("put " + entry.name + " back");
        return renameTo (keptAside, target);
    }

    step ("put " + entry.name + " back");

    // After a swap, the old one waits where the new one came from.
    const bool swapped = entryExists (staged);

    if (swapped)
    {
        switch (swapNames (staged, target))
        {
            case NameSwap::Outcome::swapped:     return true;
            case NameSwap::Outcome::failed:      return false;
            case NameSwap::Outcome::unsupported: break;
        }
    }

    const auto old = swapped ? staged : keptAside;

    // Nothing had the name before: the new one leaves.
    if (! entryExists (old))
        return renameTo (target, staged);

    if (! isFolder (old))
        return replaceWith (old, target);

    // A folder whose swap can't be undone in one step would need a place that is taken.
    if (swapped)
        return false;

    if (! renameTo (target, staged))
        return false;

    step ("move " + entry.name + " back in");
    return renameTo (old, target);
}

bool StagedInstall::putAllBack()
{
    bool allBack = true;

    // The executable's entry first: from then on the old version is the one that starts.
    for (auto entry = plan.rbegin(); entry != plan.rend(); ++entry)
        allBack = putBack (*entry) && allBack;

    return allBack;
}

juce::Result StagedInstall::rollBack()
{
    if (! namesChanging)
        return juce::Result::ok();

    if (! putAllBack())
        return juce::Result::fail ("The previous version could not be put back; it is kept in "
                                   + work.getFullPathName() + ".");

    // Until the names put back are on disk, the plan stays for the next start to see to.
    namesChanging = ! syncToDisk (location.folder);
    return juce::Result::ok();
}

juce::Result StagedInstall::withRollBack (const juce::Result& failure)
{
    auto back = rollBack();
    return back.failed() ? juce::Result::fail (failure.getErrorMessage() + " " + back.getErrorMessage()) : failure;
}

juce::Result StagedInstall::recoverInterrupted()
{
    // The process that holds the folder sees to what is in it.
    if (! holdFolder() || ! entryExists (work))
        return juce::Result::ok();

    // Not a folder we made: left alone, and nothing can be installed beside it.
    if (! isFolder (work))
        return couldNotChange();

    if (planFile.exists())
    {
        if (! readPlan())
            return couldNotChange();

        namesChanging = true;

        if (! planFitsFolder() || (! isAllNew() && rollBack().failed()))
            return juce::Result::fail ("An update that was cut short could not be undone; the previous version is kept in "
                                       + work.getFullPathName() + ".");
    }

    namesChanging = false;
    removeWork();
    return juce::Result::ok();
}

// The plan goes first: a work folder without a plan holds nothing the install folder needs.
void StagedInstall::removeWork()
{
    if (! isFolder (work))
        return;

    if (entryExists (planFile))
    {
        step ("remove the plan");
        planFile.deleteFile();
    }

    step ("remove the work folder");
    work.deleteRecursively();
}
