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

    if (! exists)
        return juce::Result::ok();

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

// Gives the new file the old one's extended attributes, its ACL (system.posix_acl_access)
// among them: without it, a user the ACL lets in is shut out and the group bits, which are
// the ACL's mask, would grant the owning group what the ACL withheld. Best effort like the
// owner: a filesystem without them, or a name the saver may not set, is passed over.
void keepAttributes (int fd, const juce::File& old)
{
    const auto* path = pathOf (old);
    std::vector<char> names ((size_t) std::max ((ssize_t) 0, ::listxattr (path, nullptr, 0)));
    const auto length = names.empty() ? 0 : ::listxattr (path, names.data(), names.size());

    for (ssize_t at = 0; at < length; at += (ssize_t) std::strlen (names.data() + at) + 1)
    {
        const auto* name = names.data() + at;
        std::vector<char> value ((size_t) std::max ((ssize_t) 0, ::getxattr (path, name, nullptr, 0)));
        const auto size = ::getxattr (path, name, value.data(), value.size());

        if (size >= 0 && (size_t) size <= value.size())
            ::fsetxattr (fd, name, value.data(), (size_t) size, 0);
    }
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
// to the link target's parent, which juce::File, dropping ".." as text, would miss.
// The text as it stands when the folder can't be found.
juce::String realFolderOf (const juce::String& path)
{
    auto folder = path.upToLastOccurrenceOf ("/", false, false);
    char resolved[PATH_MAX];

    if (::realpath (folder.isEmpty() ? "/" : folder.toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);

    return folder;
}

juce::String childPath (const juce::String& folder, const juce::String& name)
{
    return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
}
}

int (*changeFileOwner) (int, uid_t, gid_t) = ::fchown;

juce::File finalTargetOf (const juce::File& target)
{
    auto path = target.getFullPathName();

    for (int i = 0; i < maxLinksFollowed; ++i)
    {
        struct stat info {};
        char link[PATH_MAX];

        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            break;

        const auto length = ::readlink (path.toRawUTF8(), link, sizeof (link));

        if (length <= 0 || length >= (ssize_t) sizeof (link))
            break;

        const auto linked = juce::String::fromUTF8 (link, (int) length);
        path = linked.startsWithChar ('/') ? linked : childPath (realFolderOf (path), linked);
    }

    return juce::File (childPath (realFolderOf (path), path.fromLastOccurrenceOf ("/", false, false)));
}

juce::Result checkReplaceable (const juce::File& target)
{
    const auto destination = finalTargetOf (target);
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
    const auto destination = finalTargetOf (target);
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
    const auto destination = finalTargetOf (target);
    struct stat existing {};
    bool exists = false;

    if (checkExisting (destination, existing, exists).failed())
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
