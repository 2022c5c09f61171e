#include "AtomicFileWrite.h"
#include "DescriptorOutputStream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#if JUCE_MAC
 #include <sys/acl.h>
#endif
#include <vector>

namespace
{
constexpr int maxLinksFollowed = 40;

bool fail (juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;

    return false;
}

juce::String systemReason()
{
    return juce::String (std::strerror (errno));
}

const char* pathOf (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

// The checks on what is there already; fills existing when there is a file.
juce::Result checkExisting (const juce::File& destination, struct stat& existing, bool& exists)
{
    exists = ::stat (pathOf (destination), &existing) == 0;

    // Only a file that isn't there is made new: one the system can't look at may be there.
    if (! exists)
        return errno == ENOENT ? juce::Result::ok() : juce::Result::fail (systemReason());

    if (S_ISDIR (existing.st_mode))
        return juce::Result::fail ("it is a folder");

    // Permission bits do not hold root back: a file nobody may write is read-only for us too.
    if ((existing.st_mode & 0222) == 0 || ::access (pathOf (destination), W_OK) != 0)
        return juce::Result::fail ("the file is read-only");

    return juce::Result::ok();
}

// Gives the new file the old one's owner and group, or at least its group: a saver who
// is not root may not give a file away, but may keep it in a group of their own. What
// the system refuses, whatever it answers (a share or FUSE may say EACCES or ENOSYS),
// stays the saver's: the write decides the save, not this.
void keepOwner (int fd, const struct stat& existing)
{
    if (changeFileOwner (fd, existing.st_uid, existing.st_gid) != 0)
        changeFileOwner (fd, (uid_t) -1, existing.st_gid);
}

// macOS's calls take a position into the value and options as well: none, the whole
// value, and links followed as on Linux (the path is a final target already).
ssize_t listAttributeNames (const char* path, char* names, size_t size)
{
   #if JUCE_MAC
    return ::listxattr (path, names, size, 0);
   #else
    return ::listxattr (path, names, size);
   #endif
}

ssize_t getAttribute (const char* path, const char* name, void* value, size_t size)
{
   #if JUCE_MAC
    return ::getxattr (path, name, value, size, 0, 0);
   #else
    return ::getxattr (path, name, value, size);
   #endif
}

void setAttribute (int fd, const char* name, const void* value, size_t size)
{
   #if JUCE_MAC
    ::fsetxattr (fd, name, value, size, 0, 0);
   #else
    ::fsetxattr (fd, name, value, size, 0);
   #endif
}

// Gives the new file the old one's extended attributes, on Linux its ACL
// (system.posix_acl_access) among them: without it, a user the ACL lets in is shut out and
// the group bits, which are the ACL's mask, would grant the owning group what the ACL
// withheld. Best effort like the owner: a filesystem without them, or a name the saver
// may not set, is passed over.
void keepAttributes (int fd, const juce::File& old)
{
    const auto* path = pathOf (old);
    std::vector<char> names ((size_t) std::max ((ssize_t) 0, listAttributeNames (path, nullptr, 0)));
    const auto length = names.empty() ? 0 : listAttributeNames (path, names.data(), names.size());

    for (ssize_t at = 0; at < length; at += (ssize_t) std::strlen (names.data() + at) + 1)
    {
        const auto* name = names.data() + at;
        std::vector<char> value ((size_t) std::max ((ssize_t) 0, getAttribute (path, name, nullptr, 0)));
        const auto size = getAttribute (path, name, value.data(), value.size());

        if (size >= 0 && (size_t) size <= value.size())
            setAttribute (fd, name, value.data(), (size_t) size);
    }
}

// macOS keeps a file's ACL apart from its extended attributes: it is copied on its own.
void keepAccessList (int fd, const juce::File& old)
{
   #if JUCE_MAC
    if (auto list = ::acl_get_file (pathOf (old), ACL_TYPE_EXTENDED))
    {
        ::acl_set_fd_np (fd, list, ACL_TYPE_EXTENDED);
        ::acl_free (list);
    }
   #else
    juce::ignoreUnused (fd, old);
   #endif
}

// Creates the temporary file; a private file's copy is private before it holds anything.
// The owner is set before the mode, which a change of owner may clear bits of, and the
// attributes after it, an ACL setting the mode's bits as the old file had them.
int createTemporary (const juce::File& temporary, const juce::File& destination, const struct stat* existing)
{
    const int fd = ::open (pathOf (temporary), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing != nullptr ? 0600 : 0666);

    if (fd < 0 || existing == nullptr)
        return fd;

    keepOwner (fd, *existing);

    if (::fchmod (fd, existing->st_mode & 07777) != 0)
    {
        const auto reason = errno;
        ::close (fd);
        ::unlink (pathOf (temporary));
        errno = reason;
        return -1;
    }

    keepAttributes (fd, destination);
    keepAccessList (fd, destination);
    return fd;
}

// Makes the rename itself durable; the file is whole whether or not this succeeds.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

// The folder that holds path, as the system finds it: ".." after a linked folder leads
// to the link target's parent, which juce::File, dropping ".." as text, would miss. When
// the system can't find it (a linked folder's disk gone), neither can the text: it fails.
juce::Result realFolderOf (const juce::String& path, juce::String& real)
{
    auto folder = path.upToLastOccurrenceOf ("/", false, false);
    char resolved[PATH_MAX];

    if (::realpath (folder.isEmpty() ? "/" : folder.toRawUTF8(), resolved) == nullptr)
        return juce::Result::fail ("the folder " + folder + " can't be reached: " + systemReason());

    real = juce::String::fromUTF8 (resolved);
    return juce::Result::ok();
}

juce::String childPath (const juce::String& folder, const juce::String& name)
{
    return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
}
}

int (*changeFileOwner) (int, uid_t, gid_t) = ::fchown;

juce::Result findFinalTarget (const juce::File& target, juce::File& finalTarget)
{
    auto path = target.getFullPathName();

    for (int followed = 0;; ++followed)
    {
        struct stat info {};

        if (::lstat (path.toRawUTF8(), &info) != 0)
        {
            if (errno != ENOENT)
                return juce::Result::fail (systemReason());

            break;
        }

        if (! S_ISLNK (info.st_mode))
            break;

        // A loop would otherwise end on one of its links, which the rename would replace.
        if (followed == maxLinksFollowed)
            return juce::Result::fail (std::strerror (ELOOP));

        char link[PATH_MAX];
        const auto length = ::readlink (path.toRawUTF8(), link, sizeof (link));

        if (length < 0)
            return juce::Result::fail (systemReason());

        if (length >= (ssize_t) sizeof (link))
            return juce::Result::fail (std::strerror (ENAMETOOLONG));

        const auto linked = juce::String::fromUTF8 (link, (int) length);
        juce::String folder;

        if (linked.startsWithChar ('/'))
            path = linked;
        else if (auto found = realFolderOf (path, folder); found.failed())
            return found;
        else
            path = childPath (folder, linked);
    }

    juce::String folder;

    if (auto found = realFolderOf (path, folder); found.failed())
        return found;

    finalTarget = juce::File (childPath (folder, path.fromLastOccurrenceOf ("/", false, false)));
    return juce::Result::ok();
}

juce::File finalTargetOf (const juce::File& target)
{
    juce::File finalTarget;
    return findFinalTarget (target, finalTarget).wasOk() ? finalTarget : juce::File();
}

juce::Result checkReplaceable (const juce::File& target)
{
    juce::File destination;

    if (auto found = findFinalTarget (target, destination); found.failed())
        return found;

    struct stat existing {};
    bool exists = false;

    if (auto checked = checkExisting (destination, existing, exists); checked.failed())
        return checked;

    juce::TemporaryFile probe (destination, juce::TemporaryFile::useHiddenFile);
    const int fd = ::open (pathOf (probe.getFile()), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return juce::Result::fail (systemReason());

    ::close (fd);
    return juce::Result::ok();
}

bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writeContent,
                            int temporaryFileOptions,
                            juce::String* error)
{
    juce::File destination;

    if (auto found = findFinalTarget (target, destination); found.failed())
        return fail (error, found.getErrorMessage());

    struct stat existing {};
    bool exists = false;

    if (auto checked = checkExisting (destination, existing, exists); checked.failed())
        return fail (error, checked.getErrorMessage());

    // Deleted when it goes, unless the rename has taken it.
    juce::TemporaryFile temporary (destination, temporaryFileOptions);
    const int fd = createTemporary (temporary.getFile(), destination, exists ? &existing : nullptr);

    if (fd < 0)
        return fail (error, systemReason());

    DescriptorOutputStream out (fd);
    const bool complete = writeContent (out);

    if (! complete)
        return fail (error, out.getFailure().isNotEmpty() ? out.getFailure() : "the content could not be written");

    if (auto written = out.finish (true); written.failed())
        return fail (error, written.getErrorMessage());

    if (std::rename (pathOf (temporary.getFile()), pathOf (destination)) != 0)
        return fail (error, systemReason());

    syncFolder (destination.getParentDirectory());
    return true;
}

bool deleteFinalTarget (const juce::File& target)
{
    juce::File destination;
    struct stat existing {};
    bool exists = false;

    if (findFinalTarget (target, destination).failed() || checkExisting (destination, existing, exists).failed())
        return false;

    if (! exists)
        return true;

    if (::unlink (pathOf (destination)) != 0)
        return false;

    syncFolder (destination.getParentDirectory());
    return true;
}

bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml)
{
    return replaceFileAtomically (target, [&xml] (juce::OutputStream& out)
    {
        xml.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}
