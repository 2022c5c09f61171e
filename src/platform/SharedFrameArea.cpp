#include "platform/SharedFrameArea.h"
#include "platform/FileSpace.h"
#include "platform/TextureShareDirectory.h"
#include "platform/TextureShareFolder.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr char magicText[8] = { 'Q', 'M', 'S', 'H', 'A', 'R', 'E', '1' };
constexpr juce::uint32 layoutVersion = 1;
constexpr size_t headerBytes = 4096;
constexpr size_t maxServerNameBytes = 255;
constexpr juce::uint32 maxSide = TextureShareFrameData::maxSide;

bool fitsCapacity (juce::uint64 width, juce::uint64 height, juce::uint64 capacity)
{
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width * height * 4 <= capacity;
}

bool isOursAndRegular (const struct stat& info)
{
    return S_ISREG (info.st_mode) && info.st_uid == ::geteuid();
}

// A server holds an exclusive lock for its whole run: when a shared lock can be
// had, nobody holds it any more.
bool lockIsFree (int fd)
{
    if (::flock (fd, LOCK_SH | LOCK_NB) != 0)
        return false;

    ::flock (fd, LOCK_UN);
    return true;
}

juce::String uniqueEntryStem()
{
    static std::atomic<int> counter { 0 };
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    const auto nanos = (juce::uint64) now.tv_sec * 1000000000ull + (juce::uint64) now.tv_nsec;
    // Zero-padded, so that names sort oldest first.
    return juce::String::toHexString ((juce::int64) nanos).paddedLeft ('0', 16) + "-"
           + juce::String ((int) ::getpid()) + "-" + juce::String (++counter);
}

std::optional<juce::String> readName (const char* bytes, juce::uint32 length)
{
    if (length > maxServerNameBytes)
        return std::nullopt;

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) length))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) length);
}
}

struct SharedFrameArea::Header
{
    // The part that is written once, when the entry is made.
    struct Fixed
    {
        char magic[8];
        juce::uint32 version;
        juce::uint32 headerSize;
        juce::uint64 slotCapacity;
        juce::uint32 appNameBytes;
        juce::uint32 serverNameBytes;
        char appName[maxServerNameBytes + 1];
        char serverName[maxServerNameBytes + 1];
    } fixed;

    juce::uint32 closed;
    juce::uint32 latestSlot;
    juce::uint64 latestSerial;

    struct Slot
    {
        juce::uint64 sequence; // odd while the slot is written
        juce::uint32 width;
        juce::uint32 height;
        juce::uint64 serial;
    } slots[2];
};

static_assert (sizeof (SharedFrameArea::Header) <= headerBytes, "header must fit its page");
static_assert (offsetof (SharedFrameArea::Header, closed) == 544 && offsetof (SharedFrameArea::Header, slots) == 560,
               "the layout is read by other programs");

namespace
{
// The header as read from the file at one moment.
struct HeaderSnapshot
{
    alignas (SharedFrameArea::Header) unsigned char bytes[sizeof (SharedFrameArea::Header)];

    const SharedFrameArea::Header* operator->() const noexcept
    {
        return reinterpret_cast<const SharedFrameArea::Header*> (bytes);
    }
};

bool readHeader (int fd, HeaderSnapshot& snapshot)
{
    return ::pread (fd, snapshot.bytes, sizeof (snapshot.bytes), 0) == (ssize_t) sizeof (snapshot.bytes);
}

bool readFully (int fd, void* into, size_t bytes, juce::uint64 offset)
{
    return ::pread (fd, into, bytes, (off_t) offset) == (ssize_t) bytes;
}

// Every write goes through the file, never a mapping: an entry cut short under the
// server fails the write instead of raising SIGBUS.
template <typename Field>
bool writeField (int fd, const Field& field, size_t offset)
{
    return FileSpace::writeAt (fd, &field, sizeof (field), offset);
}
}

namespace
{
// Checks the fixed part of a header copied out of a file, and the file's size against it.
std::optional<SharedFrameArea::Names> validateHeader (const void* bytes, juce::uint64 fileSize, juce::uint64& capacity)
{
    SharedFrameArea::Header::Fixed fixed;
    std::memcpy (&fixed, bytes, sizeof (fixed));

    if (std::memcmp (fixed.magic, magicText, sizeof (magicText)) != 0 || fixed.version != layoutVersion
        || fixed.headerSize != headerBytes)
        return std::nullopt;

    // Both slots must lie inside the file.
    const auto maxCapacity = (juce::uint64) maxSide * maxSide * 4;
    if (fixed.slotCapacity == 0 || fixed.slotCapacity > maxCapacity || fileSize < headerBytes
        || (fileSize - headerBytes) / 2 < fixed.slotCapacity)
        return std::nullopt;

    auto app = readName (fixed.appName, fixed.appNameBytes);
    auto server = readName (fixed.serverName, fixed.serverNameBytes);
    if (! app || ! server)
        return std::nullopt;

    capacity = fixed.slotCapacity;
    return SharedFrameArea::Names { *app, *server };
}
}

SharedFrameArea::~SharedFrameArea()
{
    if (serverSide && ! unregistered)
        unregister();

    if (fd >= 0)
        ::close (fd); // drops the server's lock
}

juce::uint64 SharedFrameArea::slotOffset (int slot) const noexcept
{
    return headerBytes + (juce::uint64) slot * capacity;
}

std::unique_ptr<SharedFrameArea> SharedFrameArea::create (std::shared_ptr<const TextureShareFolder> folder,
                                                          const Names& names, size_t slotCapacity)
{
    const auto app = names.appName.toStdString();
    const auto server = names.serverName.toStdString();
    if (folder == nullptr || app.size() > maxServerNameBytes || server.size() > maxServerNameBytes || slotCapacity == 0
        || slotCapacity > (size_t) maxSide * maxSide * 4)
        return {};

    std::unique_ptr<SharedFrameArea> area (new SharedFrameArea());
    area->serverSide = true;
    area->capacity = slotCapacity;
    area->entryNames = names;
    area->folder = folder;

    // Made under a hidden name and renamed once locked and filled in, so no reader
    // ever sees an unlocked or half-made entry.
    const auto stem = uniqueEntryStem();
    const auto pending = ("." + stem + pendingSuffix).toStdString();
    area->fileName = stem + entrySuffix;

    const int dir = folder->descriptor();
    area->fd = ::openat (dir, pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (area->fd < 0)
        return {};

    // The space is reserved, not only the size set: in a full folder, a frame written
    // into pages that were never allocated would be lost.
    area->entryBytes = headerBytes + 2 * (juce::uint64) slotCapacity;
    bool ok = ::flock (area->fd, LOCK_EX | LOCK_NB) == 0 && FileSpace::reserve (area->fd, area->entryBytes);

    if (ok)
    {
        Header header {};
        std::memcpy (header.fixed.magic, magicText, sizeof (magicText));
        header.fixed.version = layoutVersion;
        header.fixed.headerSize = (juce::uint32) headerBytes;
        header.fixed.slotCapacity = slotCapacity;
        header.fixed.appNameBytes = (juce::uint32) app.size();
        header.fixed.serverNameBytes = (juce::uint32) server.size();
        std::memcpy (header.fixed.appName, app.data(), app.size());
        std::memcpy (header.fixed.serverName, server.data(), server.size());
        ok = writeField (area->fd, header, 0)
             && ::renameat (dir, pending.c_str(), dir, area->fileName.toRawUTF8()) == 0;
    }

    if (! ok)
    {
        ::unlinkat (dir, pending.c_str(), 0);
        area->unregistered = true;
        return {};
    }

    return area;
}

namespace
{
int openEntry (const TextureShareFolder& folder, const juce::String& entryName)
{
    return ::openat (folder.descriptor(), entryName.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

enum class EntryState { live, stale, unusable };

// An opened entry is used only when it is a regular file of ours whose server
// still holds its lock and whose header is sound.
EntryState inspectEntry (int fd, std::optional<SharedFrameArea::Names>& names, juce::uint64& capacity)
{
    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! isOursAndRegular (info))
        return EntryState::unusable;

    if (lockIsFree (fd))
        return EntryState::stale;

    HeaderSnapshot snapshot;
    if (! readHeader (fd, snapshot))
        return EntryState::unusable;

    names = validateHeader (snapshot.bytes, (juce::uint64) info.st_size, capacity);
    return names ? EntryState::live : EntryState::unusable;
}
}

std::optional<SharedFrameArea::Names> SharedFrameArea::peek (const TextureShareFolder& folder, const juce::String& entryName)
{
    const int fd = openEntry (folder, entryName);
    if (fd < 0)
        return std::nullopt;

    std::optional<Names> names;
    juce::uint64 capacity = 0;
    if (inspectEntry (fd, names, capacity) == EntryState::stale)
        ::unlinkat (folder.descriptor(), entryName.toRawUTF8(), 0);

    ::close (fd);
    return names;
}

std::unique_ptr<SharedFrameArea> SharedFrameArea::open (const TextureShareFolder& folder, const juce::String& entryName)
{
    std::unique_ptr<SharedFrameArea> area (new SharedFrameArea());
    area->fileName = entryName;
    area->fd = openEntry (folder, entryName);
    std::optional<Names> names;
    juce::uint64 capacity = 0;
    if (area->fd < 0 || inspectEntry (area->fd, names, capacity) != EntryState::live)
        return {};

    area->entryNames = *names;
    area->capacity = (size_t) capacity;
    return area;
}

// Another program of this user may have cut the file short. Writing would grow it
// again without the space reserved for it: the write is refused instead.
bool SharedFrameArea::keepsItsSize() const
{
    struct stat info {};
    return ::fstat (fd, &info) == 0 && (juce::uint64) info.st_size >= entryBytes;
}

bool SharedFrameArea::write (const TextureShareFrameData& frame)
{
    if (! serverSide || unregistered || fd < 0
        || ! fitsCapacity ((juce::uint64) frame.width, (juce::uint64) frame.height, capacity)
        || frame.pixels.size() < (size_t) frame.width * (size_t) frame.height * 4 || ! keepsItsSize())
        return false;

    // Readers take the other slot. This one's sequence is odd from before its fields
    // change until its pixels are whole, and stays odd when a write fails halfway.
    const int slot = 1 - (int) latestSlot;
    auto& sequence = slotSequences[slot];
    Header::Slot fields { (sequence + 1) | 1, (juce::uint32) frame.width, (juce::uint32) frame.height, frame.serial };
    sequence = fields.sequence;

    const auto slotField = offsetof (Header, slots) + (size_t) slot * sizeof (Header::Slot);
    if (! writeField (fd, fields, slotField)
        || ! FileSpace::writeAt (fd, frame.pixels.data(), (size_t) frame.width * (size_t) frame.height * 4, slotOffset (slot)))
        return false;

    ++sequence;
    if (! writeField (fd, sequence, slotField))
        return false;

    latestSlot = (juce::uint32) slot;
    return writeField (fd, latestSlot, offsetof (Header, latestSlot))
           && writeField (fd, frame.serial, offsetof (Header, latestSerial));
}

juce::uint64 SharedFrameArea::latestSerial() const
{
    HeaderSnapshot snapshot;
    return fd >= 0 && readHeader (fd, snapshot) ? snapshot->latestSerial : 0;
}

bool SharedFrameArea::readLatest (TextureShareFrameData& frame, juce::uint32 maxFrameSide) const
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        HeaderSnapshot before;
        if (fd < 0 || ! readHeader (fd, before) || before->latestSerial == 0)
            return false;

        const auto slot = before->latestSlot;
        if (slot > 1)
            return false;

        auto& s = before->slots[slot];
        const auto sequence = s.sequence;
        if ((sequence & 1) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        // Checked before anything is allocated: a sparse entry can claim any size its slots hold.
        const auto width = s.width;
        const auto height = s.height;
        if (! fitsCapacity (width, height, capacity) || width > maxFrameSide || height > maxFrameSide
            || (juce::uint64) width * height > TextureShareFrameData::maxPixels)
            return false;

        frame.width = (int) width;
        frame.height = (int) height;
        frame.serial = s.serial;
        frame.pixels.resize ((size_t) width * height * 4);
        if (! readFully (fd, frame.pixels.data(), frame.pixels.size(), slotOffset ((int) slot)))
            return false;

        HeaderSnapshot after;
        if (! readHeader (fd, after))
            return false;

        if (after->slots[slot].sequence == sequence)
            return true;
    }

    return false;
}

bool SharedFrameArea::isAlive() const
{
    if (unregistered || fd < 0)
        return false;

    if (serverSide)
        return true;

    HeaderSnapshot snapshot;
    return readHeader (fd, snapshot) && snapshot->closed == 0 && ! lockIsFree (fd);
}

void SharedFrameArea::unregister()
{
    if (! serverSide || unregistered)
        return;

    unregistered = true;
    const juce::uint32 closed = 1;
    if (fd >= 0)
        writeField (fd, closed, offsetof (Header, closed));
    ::unlinkat (folder->descriptor(), fileName.toRawUTF8(), 0);
}
