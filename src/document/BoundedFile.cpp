/*
 * Reads files from outside the program only when they are regular files within a size bound for
 * their kind. openDescriptor checks the path with stat, opens it without blocking, then checks the
 * open descriptor again with fstat under the same rules. open wraps that descriptor in a stream
 * that owns it and ends at the size seen at the second check, and read pulls that stream into a
 * memory block in one call. versionOf records device, inode, size and two change times, so a
 * rewritten or replaced file compares unequal.
 */
#include "BoundedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile
{
namespace
{
juce::int64 nanoseconds (const struct timespec& t)
{
    // Folds the pair into one count: 2 s and 5 ns give 2000000005. An int64 holds about 292 years
    // of nanoseconds.
    return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec;
}

#if JUCE_MAC
// macOS names these stat fields st_mtimespec and st_ctimespec; the other platforms here use
// st_mtim and st_ctim.
const struct timespec& modified (const struct stat& info) { return info.st_mtimespec; }
const struct timespec& changed (const struct stat& info)  { return info.st_ctimespec; }
#else
const struct timespec& modified (const struct stat& info) { return info.st_mtim; }
const struct timespec& changed (const struct stat& info)  { return info.st_ctim; }
#endif

// Sets the reason only when the caller asked for one, and yields false so a bool function can
// return it directly.
bool fail (juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;

    return false;
}

// For the functions that give a descriptor: none.
int refuse (juce::String* error, const juce::String& reason, int openDescriptor = -1)
{
    // A descriptor opened before the refusal is closed here, so no refusing path leaks it.
    if (openDescriptor >= 0)
        ::close (openDescriptor);

    fail (error, reason);
    return -1;
}

juce::String sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}

/** Why a file of this kind and size can't be read; empty when it can. */
juce::String refusalFor (const struct stat& info, juce::int64 mostBytes)
{
    // A directory, pipe, device or socket is refused whatever its size.
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file";

    // A file exactly mostBytes long is still accepted, and the reason names both sizes in readable
    // units.
    if ((juce::int64) info.st_size > mostBytes)
        return "it holds " + sizeText ((juce::int64) info.st_size) + ", more than the " + sizeText (mostBytes)
               + " such a file may hold";

    return {};
}

/** Opens a regular file of at most mostBytes: looked at before it is opened, so that a
    device is never opened at all, and again once it is, in case something else was put
    in its place meanwhile. A pipe put there then does not hold the open up. */
int openDescriptor (const juce::File& file, juce::int64 mostBytes, juce::int64& size, juce::String* error)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    // A File with no path is refused with its own reason rather than a system error.
    if (path.isEmpty())
        return refuse (error, "no file was named");

    // stat follows links, so a link to a regular file is judged by its target.
    if (::stat (path.toRawUTF8(), &info) != 0)
        return refuse (error, std::strerror (errno));

    if (auto refusal = refusalFor (info, mostBytes); refusal.isNotEmpty())
        return refuse (error, refusal);

    // O_NONBLOCK keeps open from waiting for a writer if a FIFO took the file's place after stat.
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return refuse (error, std::strerror (errno));

    // This second check judges what was actually opened, and closes fd when it is refused.
    if (::fstat (fd, &info) != 0)
        return refuse (error, std::strerror (errno), fd);

    if (auto refusal = refusalFor (info, mostBytes); refusal.isNotEmpty())
        return refuse (error, refusal, fd);

    // The size at this check becomes the stream's length, so bytes added to the file later are
    // never read.
    size = (juce::int64) info.st_size;
    return fd;
}

/** Reads an open regular file up to the length it had when it was opened. */
class DescriptorInputStream : public juce::InputStream
{
public:
    DescriptorInputStream (int fileDescriptor, juce::int64 fileLength) : fd (fileDescriptor), length (fileLength) {}
    ~DescriptorInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int maxBytes) override
    {
        // Clamps the request to what is left before length: length 100, position 90 and maxBytes
        // 64 give 10.
        const auto wanted = (size_t) juce::jlimit ((juce::int64) 0, length - position, (juce::int64) maxBytes);
        size_t got = 0;

        // read may return fewer bytes than asked, so this loops. An interrupted call is retried,
        // while end of file or an error stops with what was got.
        while (got < wanted)
        {
            const auto n = ::read (fd, static_cast<char*> (destination) + got, wanted - got);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                break;

            got += (size_t) n;
        }

        position += (juce::int64) got;
        return (int) got;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        // The position is clamped into 0..length before seeking, so a seek past the end lands at
        // the end.
        newPosition = juce::jlimit ((juce::int64) 0, length, newPosition);

        if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        return true;
    }

private:
    int fd;
    juce::int64 length, position = 0;

    JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
};
}

std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::int64 mostBytes, juce::String* error)
{
    juce::int64 size = 0;
    const int fd = openDescriptor (file, mostBytes, size, error);

    if (fd < 0)
        return {};

    return std::make_unique<DescriptorInputStream> (fd, size);
}

bool read (const juce::File& file, juce::int64 mostBytes, juce::MemoryBlock& data, juce::String* error)
{
    auto in = open (file, mostBytes, error);

    if (in == nullptr)
        return false;

    const auto size = in->getTotalLength();
    // The block is sized to the length seen at open. A zero-length file leaves it empty and skips
    // reading.
    data.setSize ((size_t) size);

    // A short count, as when the file shrank after opening, fails the whole read.
    if (size > 0 && in->read (data.getData(), (int) size) != (int) size)
        return fail (error, "it could not be read whole");

    return true;
}

bool isRegularFile (const juce::File& file)
{
    return versionOf (file).has_value();
}

bool Version::operator== (const Version& other) const
{
    // The path is compared too, so the same inode reached under another name counts as another
    // version.
    return path == other.path && device == other.device && inode == other.inode && size == other.size
           && modifiedNanoseconds == other.modifiedNanoseconds && changedNanoseconds == other.changedNanoseconds;
}

std::optional<Version> versionOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    // A missing file, a failed stat or a non-regular file all give no version.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    return Version { path, (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
                     nanoseconds (modified (info)), nanoseconds (changed (info)) };
}
}
