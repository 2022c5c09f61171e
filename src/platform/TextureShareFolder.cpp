/*
 * Opens the share folder once, checks through that handle that it is this user's private folder,
 * and lists its entries through the handle. Instances are shared read-only by the channels and the
 * directory, and the handle is closed when the last owner lets go.
 */
#include "platform/TextureShareFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TextureShareFolder::TextureShareFolder (const juce::File& folderPath, int handle) : path (folderPath), fd (handle)
{
}

TextureShareFolder::~TextureShareFolder()
{
    ::close (fd);
}

std::shared_ptr<const TextureShareFolder> TextureShareFolder::open (const juce::File& folder)
{
    // O_NOFOLLOW refuses a link as the folder itself; O_CLOEXEC keeps the handle out of child
    // programs.
    const int handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return {};

    struct stat info {};
    const bool ours = ::fstat (handle, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid();

    // An owned folder with any group or other bits is set back to 0700; when that fails, it is
    // refused.
    if (! ours || ((info.st_mode & 077) != 0 && ::fchmod (handle, 0700) != 0))
    {
        ::close (handle);
        return {};
    }

    return std::shared_ptr<const TextureShareFolder> (new TextureShareFolder (folder, handle));
}

juce::StringArray TextureShareFolder::entryNames (const juce::String& suffix) const
{
    juce::StringArray names;

    // A handle of its own, so that listing never moves another reader's position.
    const int listing = ::openat (fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;

    // fdopendir takes over the listing handle, so closedir closes it.
    auto* dir = ::fdopendir (listing);
    if (dir == nullptr)
    {
        ::close (listing);
        return names;
    }

    while (const auto* item = ::readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (item->d_name);
        // The check also drops "." and "..".
        if (! name.startsWithChar ('.') && name.endsWith (suffix))
            names.add (name);
    }

    ::closedir (dir);
    names.sort (false);
    return names;
}
