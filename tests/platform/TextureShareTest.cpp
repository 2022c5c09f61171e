/*
 * Tests the shared texture channel between processes. A TextureShareServer registers an entry file
 * in a per-user folder listed by TextureShareDirectory and publishes frames into it; a
 * TextureShareClient found through that listing reads the newest frame. Around that path the tests
 * check listing and removal, injected creation failures, permissions, space reservation, and
 * refusal of entries that are malformed, cut under a reader or writer, or claim frames too large
 * to read. Tests that could end in SIGBUS or that change process limits run inside inChildProcess,
 * and every such call is expected to give an empty string. Helpers copy a live entry with patched
 * header bytes to build the bad inputs.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/TestPattern.h"
#include "platform/TextureShareClient.h"
#include "platform/TextureShareServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing_support::pumpUntil;
using testing_support::testHome;
using testing_support::inChildProcess;

namespace
{
// Four distinct corner colours, so a flipped or mirrored frame shows up in the checks.
juce::Image twoRowImage()
{
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    image.setPixelAt (1, 0, juce::Colours::lime);
    image.setPixelAt (0, 1, juce::Colours::blue);
    image.setPixelAt (1, 1, juce::Colours::white);
    return image;
}

// Looks the server up by the names the directory lists; null when none matches or creation fails.
std::unique_ptr<TextureShareClient> connect (const juce::String& app, const juce::String& name)
{
    for (auto& description : TextureShareDirectory::shared().servers())
        if (description.appName == app && description.serverName == name)
            return TextureShareClient::create (description);
    return {};
}

/** The first line the descriptor gives within the time, without its end; what came
    by then when it ends or the time runs out. */
std::string firstLineOf (int fd, int timeoutMs)
{
    std::string line;
    // One deadline for the whole line, not one per byte.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (char c = 0; line.find ('\n') == std::string::npos;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        pollfd readable { fd, POLLIN, 0 };
        // Waits only for the time left, then reads a single byte. A timeout, poll error, end of
        // file or failed read returns what was gathered so far.
        if (now >= end || ::poll (&readable, 1, (int) (end - now)) <= 0 || ::read (fd, &c, 1) != 1)
            return line;
        line += c;
    }
    // Drops the newline that ended the loop.
    line.pop_back();
    return line;
}

}

TEST (TextureShare, ServersAreListedUntilStopped)
{
    // Arguments are server name then app name, as the listed description shows.
    auto server = TextureShareServer::create ("Composition", "Arena");
    ASSERT_NE (server, nullptr);
    auto servers = TextureShareDirectory::shared().servers();
    ASSERT_EQ (servers.size(), 1u);
    EXPECT_EQ (servers[0].appName, "Arena");
    EXPECT_EQ (servers[0].serverName, "Composition");

    // With no app name given, the listed app name is "Quillmere".
    auto defaultApp = TextureShareServer::create ("Preview");
    EXPECT_EQ (TextureShareDirectory::shared().servers()[1].appName, "Quillmere");

    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
    EXPECT_TRUE (client->isValid());

    server->stop();
    EXPECT_FALSE (client->isValid());
    // Only the stopped server leaves the list; defaultApp is still running.
    EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u);
    // A description taken before the stop no longer yields a client.
    EXPECT_EQ (TextureShareClient::create (servers[0]), nullptr);
}

TEST (TextureShare, ClientSeesNewestFrameUpright)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
    // Nothing has been published yet, so there is no frame.
    EXPECT_EQ (client->latestFrame(), nullptr);
    // Without a current OpenGL context no texture can be made.
    EXPECT_EQ (client->newFrameImage(), nullptr);

    server->publishImage (twoRowImage());
    auto frame = client->latestFrame();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->width, 2);
    // Stored bottom row first: the first pixel is the image's bottom-left.
    EXPECT_EQ (juce::Colour (frame->pixels[0], frame->pixels[1], frame->pixels[2], frame->pixels[3]),
               juce::Colours::blue);

    auto image = frame->toImage();
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::white);

    // A 3 x 1 frame after the 2 x 2 one; the serial grows with each publish.
    server->publishImage (juce::Image (juce::Image::ARGB, 3, 1, true));
    EXPECT_EQ (client->latestFrame()->width, 3);
    EXPECT_GT (client->latestFrame()->serial, frame->serial);
}

TEST (TextureShare, CreationFailsAsOftenAsAsked)
{
    auto& directory = TextureShareDirectory::shared();
    // The next two server creations fail, then creation works again; the failed ones leave nothing
    // listed.
    directory.failNextServerCreations (2);
    EXPECT_EQ (TextureShareServer::create ("Preview"), nullptr);
    EXPECT_EQ (TextureShareServer::create ("Preview"), nullptr);
    EXPECT_TRUE (directory.servers().empty());
    auto server = TextureShareServer::create ("Preview");
    ASSERT_NE (server, nullptr);

    // Likewise for one client creation, for which connect returns null.
    directory.failNextClientCreations (1);
    EXPECT_EQ (connect ("Quillmere", "Preview"), nullptr);
    EXPECT_NE (connect ("Quillmere", "Preview"), nullptr);
}

namespace
{
// An empty File unless exactly one server is listed, so tests expecting a single entry fail
// plainly otherwise.
juce::File onlyEntry()
{
    auto servers = TextureShareDirectory::shared().servers();
    return servers.size() == 1 ? servers[0].entry : juce::File();
}

// Copies a live server's entry under a new name with bytes changed and the file
// cut short or grown (sparse) to fileSize; the copy is made "live" by a lock held
// through the returned descriptor.
struct TamperedEntry
{
    juce::File file;
    int fd = -1;
    // Closing the descriptor also drops the lock taken in tamperedCopy.
    ~TamperedEntry() { if (fd >= 0) ::close (fd); }
};

struct Patch
{
    // Byte offset into the copied file.
    size_t offset;
    std::vector<juce::uint8> bytes;
};

std::unique_ptr<TamperedEntry> tamperedCopy (const juce::File& original, const std::vector<Patch>& patches,
                                              juce::int64 fileSize = -1)
{
    juce::MemoryBlock data;
    if (! original.loadFileAsData (data))
        return {};

    // A patch with no bytes, or one reaching past the data's end, is skipped without notice.
    for (auto& patch : patches)
        if (! patch.bytes.empty() && patch.offset + patch.bytes.size() <= data.getSize())
            std::memcpy (static_cast<char*> (data.getData()) + patch.offset, patch.bytes.data(), patch.bytes.size());

    auto entry = std::make_unique<TamperedEntry>();
    // Placed beside the original, so the directory lists it along with the live entries.
    entry->file = original.getSiblingFile ("ffffffffffffffff-tampered.qmshare");
    entry->file.replaceWithData (data.getData(), data.getSize());
    // A negative size keeps the copy's own length; truncate both cuts and extends, and the
    // extension reads as zeros.
    if (fileSize >= 0 && ::truncate (entry->file.getFullPathName().toRawUTF8(), (off_t) fileSize) != 0)
        return {};

    entry->fd = ::open (entry->file.getFullPathName().toRawUTF8(), O_RDONLY);
    ::flock (entry->fd, LOCK_EX);
    return entry;
}

template <typename T>
std::vector<juce::uint8> bytesOf (T value)
{
    // The value's raw bytes in the machine's own byte order, which is how the header fields are
    // patched.
    std::vector<juce::uint8> bytes (sizeof (T));
    std::memcpy (bytes.data(), &value, sizeof (T));
    return bytes;
}
}

TEST (TextureShare, EntriesAreFilesOnlyThisUserCanRead)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    ASSERT_NE (server, nullptr);
    const auto folder = TextureShareDirectory::folder();
    // The folder must lie under the test home, so these tests never touch a real share folder.
    EXPECT_TRUE (folder.isAChildOf (testHome())) << "tests keep their servers to themselves";

    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // Folder 0700 and entry 0600: no access for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ASSERT_EQ (::stat (onlyEntry().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

}

TEST (TextureShare, TheShareFolderIsTrustedThroughItsHandleNotItsPath)
{
    const auto folder = TextureShareDirectory::folder();

    // Our own folder opened up to others is made private again, not given up.
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    // Creation must narrow the 0755 folder back to 0700 and still succeed.
    auto server = TextureShareServer::create ("Composition", "Arena");
    ASSERT_NE (server, nullptr);
    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Swapped for another folder under the same path, the folder the entry was made in
    // is still the one it is removed from.
    const auto moved = folder.getSiblingFile ("moved-share");
    // The folder is moved aside and a new empty one takes its path before stop; removal must reach
    // the entry in the moved folder.
    ASSERT_TRUE (folder.moveFileTo (moved));
    ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), 0700), 0);
    server->stop();
    // No entries left in the moved folder means the entry was removed where it was made.
    EXPECT_TRUE (moved.findChildFiles (juce::File::findFiles, false, "*.qmshare").isEmpty());
}

TEST (TextureShare, AnEntryReservesTheSpaceOfBothSlots)
{
    // Space only promised would make the first frame written on a full disk fault.
    const size_t capacity = 1 << 20;
    // Opened with a 1 MiB slot capacity; the file is a 4096-byte header plus two slots.
    auto channel = TextureShareDirectory::shared().openChannel ("Arena", "Composition", capacity);
    ASSERT_NE (channel, nullptr);

    struct stat info {};
    ASSERT_EQ (::stat (onlyEntry().getFullPathName().toRawUTF8(), &info), 0);
    // st_blocks is in 512-byte units; at least 4096 + 2 * 1048576 = 2101248 bytes must be
    // allocated.
    EXPECT_GE ((juce::uint64) info.st_blocks * 512, 4096u + 2 * capacity);
}

// In child processes, here and below: the fault guarded against is a SIGBUS.
TEST (TextureShare, AnEntryCutShortUnderItsReaderGivesNoFrame)
{
    // Nothing of the file left, or the header without the slots.
    for (off_t size : { 0, 4096 })
    {
        // Size 0 leaves nothing; 4096 leaves only the header.
        EXPECT_EQ (inChildProcess ([size]
        {
            auto server = TextureShareServer::create ("Composition", "Arena");
            auto client = connect ("Arena", "Composition");
            server->publishImage (twoRowImage());
            // The cut falls between two publishes, so both the second publish and the read meet
            // the shortened file.
            const bool cut = ::truncate (onlyEntry().getFullPathName().toRawUTF8(), size) == 0;
            server->publishImage (twoRowImage());
            // Passes only when the client existed, the cut worked and the read gave no frame
            // rather than a fault.
            return client != nullptr && cut && client->latestFrame() == nullptr;
        }), "") << size;
    }
}

namespace
{
std::shared_ptr<TextureShareFrameData> grayFrame (int width, int height)
{
    auto frame = std::make_shared<TextureShareFrameData>();
    frame->width = width;
    frame->height = height;
    // Four bytes per pixel, every one 128.
    frame->pixels.assign ((size_t) width * (size_t) height * 4, 128);
    return frame;
}
}

TEST (TextureShare, AnEntryCutShortUnderItsPublisherFailsItsWritesNotTheProgram)
{
    for (off_t size : { 0, 4096 })
    {
        EXPECT_EQ (inChildProcess ([size]
        {
            auto channel = TextureShareDirectory::shared().openChannel ("Arena", "Composition");
            const bool cut = ::truncate (onlyEntry().getFullPathName().toRawUTF8(), size) == 0;
            // A publish into the cut entry must return false.
            return cut && ! channel->publish (grayFrame (2, 2));
        }), "") << "a write into an entry cut to " << size;

        EXPECT_EQ (inChildProcess ([size]
        {
            auto server = TextureShareServer::create ("Composition", "Arena");
            server->publishImage (twoRowImage());
            const bool cut = ::truncate (onlyEntry().getFullPathName().toRawUTF8(), size) == 0;
            // Stopping must still remove the server from the listing.
            server->stop();
            return cut && TextureShareDirectory::shared().servers().empty();
        }), "") << "the stop of a server whose entry was cut to " << size;
    }

    // Cut and grown again over and over while frames are written, so that cuts land
    // between a write's size check and its copy.
    EXPECT_EQ (inChildProcess ([]
    {
        const int side = 1024;
        // A 1024 x 1024 frame at 4 bytes per pixel gives a 4 MiB capacity, so each copy lasts long
        // enough for cuts to land inside it.
        const size_t capacity = (size_t) side * side * 4;
        auto channel = TextureShareDirectory::shared().openChannel ("Arena", "Composition", capacity);
        const auto path = onlyEntry().getFullPathName().toStdString();
        // 4096 + 2 * 4194304 = 8392704 bytes, the entry's full length.
        const auto wholeSize = (off_t) (4096 + 2 * capacity);

        std::atomic<bool> writing { true };
        // Alternates between header-only and full length until writing stops.
        std::thread cutter ([&]
        {
            while (writing)
            {
                ::truncate (path.c_str(), 4096);
                ::truncate (path.c_str(), wholeSize);
            }
        });

        // Results are not checked; the child surviving all 50 publishes is the test.
        for (int i = 0; i < 50; ++i)
            channel->publish (grayFrame (side, side));

        writing = false;
        cutter.join();
        // Whole again, so that only the writes are tried here.
        return ::truncate (path.c_str(), wholeSize) == 0;
    }), "") << "writes while the entry is cut";
}

TEST (TextureShare, MalformedEntriesAreRefused)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    // Publishes a frame so the entry holds a 2 x 2 frame for the copies made below.
    server->publishImage (twoRowImage());
    const auto entry = onlyEntry();
    ASSERT_TRUE (entry.existsAsFile());

    // Offsets into the entry's header: magic 0, version 8, header size 12,
    // slot capacity 16, name lengths 24 and 28.
    struct Case { const char* what; Patch patch; juce::int64 fileSize; };
    // The last case has no patch bytes, so tamperedCopy skips the patch and only cuts the file to
    // 5000 bytes.
    const std::vector<Case> cases {
        { "wrong magic", { 0, { 'N', 'O', 'T', 'S', 'H', 'A', 'R', 'E' } }, -1 },
        { "unknown version", { 8, bytesOf<juce::uint32> (99) }, -1 },
        { "capacity past the file's end", { 16, bytesOf<juce::uint64> ((juce::uint64) 1 << 40) }, -1 },
        { "name longer than its field", { 24, bytesOf<juce::uint32> (5000) }, -1 },
        { "name not UTF-8", { 32, { 0xff, 0xfe, 0xfd } }, -1 },
        { "file cut short", {}, 5000 },
    };

    {
        // An unpatched copy is the control: it is listed beside the real entry, showing that the
        // refusals below come from the patches.
        auto untouched = tamperedCopy (entry, {});
        EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 2u) << "a sound copy is listed";
        untouched->file.deleteFile();
    }

    for (auto& c : cases)
    {
        auto copy = tamperedCopy (entry, { c.patch }, c.fileSize);
        ASSERT_NE (copy, nullptr);
        // Only the real entry stays listed, and a client on the copy is refused as well.
        EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u) << c.what;
        EXPECT_EQ (TextureShareClient::create ({ "Arena", "Composition", copy->file }), nullptr) << c.what;
        // Deleted before the next case, so each copy is judged alone.
        copy->file.deleteFile();
    }
}

namespace
{
// Where the header keeps the size of the frame that the entry holds (2 x 2).
size_t frameSizeField (const juce::File& entry)
{
    juce::MemoryBlock data;
    if (! entry.loadFileAsData (data) || data.getSize() < 4096)
        return 0;

    // The search relies on the entry holding the 2 x 2 frame published before.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const juce::uint32 side = 2;
    // Scans the 4096-byte header at 4-byte steps for two adjacent uint32 values of 2; a result of
    // 0 stands for not found.
    for (size_t offset = 0; offset + 8 <= 4096; offset += 4)
        if (std::memcmp (bytes + offset, &side, 4) == 0 && std::memcmp (bytes + offset + 4, &side, 4) == 0)
            return offset;
    return 0;
}

// A copy of the entry whose frame claims width x height; with a capacity, its slots
// really hold that much (the file is sparse).
std::unique_ptr<TamperedEntry> entryClaiming (const juce::File& entry, juce::uint32 width, juce::uint32 height,
                                              juce::uint64 capacity = 0)
{
    // 0 means the entry could not be read or no field was found, and then no copy is made.
    const auto field = frameSizeField (entry);
    if (field == 0)
        return {};

    std::vector<Patch> patches { { field, bytesOf (width) }, { field + 4, bytesOf (height) } };
    if (capacity != 0)
        patches.push_back ({ 16, bytesOf (capacity) });

    // The file is sized to the header plus two slots of the claimed capacity, sparse beyond the
    // original data.
    return tamperedCopy (entry, patches, capacity != 0 ? (juce::int64) (4096 + 2 * capacity) : -1);
}

juce::uint64 slotFor (juce::uint64 width, juce::uint64 height)
{
    // 4 bytes per pixel; for example, 32768 x 32768 gives 4294967296 bytes.
    return width * height * 4;
}
}

TEST (TextureShare, FrameSizesBeyondTheSlotAreRefused)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    server->publishImage (twoRowImage());
    const auto entry = onlyEntry();

    // A client built straight from the entry's description gives a frame, so the refusals below
    // come from the claimed sizes.
    auto client = TextureShareClient::create ({ "Arena", "Composition", entry });
    ASSERT_NE (client, nullptr);
    ASSERT_NE (client->latestFrame(), nullptr);

    // The last rows: sparse entries whose slots really hold the frame. 32768 x 32768 is
    // more than the reader's textures (16384 here) can take; 16384 x 16384 and
    // 8193 x 8192 are more pixels than the preview shows. None may be read into memory.
    struct Case { juce::uint32 width, height; juce::uint64 capacity; };
    // The first three cases keep the entry's own capacity and claim more than it holds. 0xffffffff
    // squared times 4 does not fit in 64 bits, so the size arithmetic must not wrap.
    const Case cases[] = { { 1921, 1080, 0 }, { 100000, 1, 0 }, { 0xffffffffu, 0xffffffffu, 0 },
                           { 32768, 32768, slotFor (32768, 32768) }, { 16384, 16384, slotFor (16384, 16384) },
                           { 8193, 8192, slotFor (8193, 8192) } };

    for (auto& c : cases)
    {
        auto widened = entryClaiming (entry, c.width, c.height, c.capacity);
        ASSERT_NE (widened, nullptr);
        // openClient must still accept the entry; the refusal comes at reading.
        auto reader = TextureShareChannel::openClient (widened->file);
        ASSERT_NE (reader, nullptr) << c.width << " x " << c.height;
        // 16384 is passed as the reader's largest texture side, as the comment above says.
        EXPECT_EQ (reader->latestFrame (16384), nullptr) << c.width << " x " << c.height;
        widened->file.deleteFile();
    }
}

namespace
{
// Lets the process take at most `extra` more bytes of address space than it has.
bool limitAddressSpaceGrowth (size_t extra)
{
    // The first field of /proc/self/statm is the program's total size in pages.
    size_t pages = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }

    rlimit limit {};
    // Without the page count or the current limits nothing is changed.
    if (pages == 0 || ::getrlimit (RLIMIT_AS, &limit) != 0)
        return false;

    // Only the soft limit moves, to the current size plus extra; the hard limit stays as it was.
    limit.rlim_cur = (rlim_t) (pages * (size_t) ::sysconf (_SC_PAGESIZE) + extra);
    return ::setrlimit (RLIMIT_AS, &limit) == 0;
}
}

TEST (TextureShare, AFrameThatCannotBeAllocatedGivesNoFrame)
{
   #if defined (__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the program itself when an allocation fails";
   #endif

    auto server = TextureShareServer::create ("Composition", "Arena");
    server->publishImage (twoRowImage());

    // 4096 x 4096 is within every bound, but more than the reader is left room for.
    auto widened = entryClaiming (onlyEntry(), 4096, 4096, slotFor (4096, 4096));
    ASSERT_NE (widened, nullptr);
    EXPECT_EQ (inChildProcess ([&]
    {
        auto reader = TextureShareChannel::openClient (widened->file);
        // The limit is set after opening, so only reading the frame meets it; in a child, the
        // limit ends with the child.
        return reader != nullptr && limitAddressSpaceGrowth (16 << 20) && reader->latestFrame (16384) == nullptr;
    }), "");
}

TEST (TextureShare, ReadersNeverSeeAHalfWrittenFrame)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);

    std::atomic<bool> done { false };
    // A plain bool, written and read only on this thread.
    bool torn = false;
    // Atomic because the writer thread reads it to know when to stop.
    std::atomic<int> framesSeen { 0 };
    std::thread writer ([&]
    {
        // Writes on until the reader has read beside it: on a busy machine all 400 frames
        // may go before the reader's thread runs at all.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        // At least 400 frames, then more until a frame was seen or 10 s passed.
        for (int i = 0; i < 400 || (framesSeen == 0 && juce::Time::getMillisecondCounter() < end); ++i)
        {
            juce::Image image (juce::Image::ARGB, 64, 64, false, juce::SoftwareImageType());
            // Each frame is one solid colour that changes with i, so a mix of two frames shows as
            // differing pixels.
            image.clear (image.getBounds(), juce::Colour ((juce::uint8) i, (juce::uint8) (255 - i % 256), 7, (juce::uint8) 255));
            server->publishImage (image);
        }
        done = true;
    });

    while (! done && ! torn)
    {
        if (auto frame = client->latestFrame())
        {
            ++framesSeen;
            const auto first = std::vector<juce::uint8> (frame->pixels.begin(), frame->pixels.begin() + 4);
            // Every pixel is compared with the first; any difference marks the frame torn.
            for (size_t i = 0; i < frame->pixels.size() && ! torn; i += 4)
                torn = ! std::equal (first.begin(), first.end(), frame->pixels.begin() + (long) i);
        }
    }
    writer.join();
    EXPECT_FALSE (torn) << "torn frame";
    EXPECT_GT (framesSeen, 0);
}

TEST (TextureShare, ALargerFrameMovesTheServerToALargerEntry)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    server->publishImage (twoRowImage());
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);

    // The old entry cannot hold 2000 x 1100, so the old client goes invalid and a new connect
    // finds the larger entry.
    server->publishImage (juce::Image (juce::Image::ARGB, 2000, 1100, true));
    EXPECT_FALSE (client->isValid());
    auto newClient = connect ("Arena", "Composition");
    ASSERT_NE (newClient, nullptr);
    ASSERT_NE (newClient->latestFrame(), nullptr);
    EXPECT_EQ (newClient->latestFrame()->width, 2000);
}

TEST (TextureShare, AServerOfAnotherProgramIsSeenAndItsCrashIsNoticed)
{
    // The publisher says so once its server is registered: from then on it is listed,
    // however long the program took to start on a busy machine.
    int output[2];
    // O_CLOEXEC keeps the pipe out of other children; the dup2 below gives the publisher a stdout
    // without that flag.
    ASSERT_EQ (::pipe2 (output, O_CLOEXEC), 0);
    pid_t publisher = ::fork();
    // In the child, the pipe's write end becomes stdout and the tool runs; exit code 127 follows
    // only if exec fails.
    if (publisher == 0)
    {
        ::dup2 (output[1], STDOUT_FILENO);
        ::execl (QUILLMERE_SHARE_TOOL_PATH, QUILLMERE_SHARE_TOOL_PATH, "publish", "--size", "64x32", (char*) nullptr);
        ::_exit (127);
    }
    ::close (output[1]);
    // Left running, it would publish into the tests after this one.
    const juce::ScopeGuard stopPublisher { [&]
    {
        ::close (output[0]);
        // Kills and reaps only a publisher still running; publisher is set to -1 once it is reaped
        // below.
        if (publisher > 0 && ::kill (publisher, SIGKILL) == 0)
            ::waitpid (publisher, nullptr, 0);
    } };
    // Checked after the guard exists, so a failed fork still closes the pipe.
    ASSERT_GT (publisher, 0);
    // Waits up to 60 s for the first line; closing the write end above lets the read see end of
    // file if the child dies.
    EXPECT_EQ (firstLineOf (output[0], 60000), "Publishing Arena - Composition at 64x32");

    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
    // pumpUntil polls until the first frame arrives.
    ASSERT_TRUE (pumpUntil ([&] { return client->latestFrame() != nullptr; }));
    const auto image = client->latestFrame()->toImage();
    EXPECT_EQ (image.getWidth(), 64);
    // Checks one pixel against the pattern the tool draws at 64 x 32.
    EXPECT_EQ (image.getPixelAt (8, 24), TestPattern::cellColourAt (8, 24, 64, 32));

    ::kill (publisher, SIGKILL);
    ::waitpid (publisher, nullptr, 0);
    // Keeps the guard from killing again.
    publisher = -1;
    // Within 1000 ms the client must notice the dead publisher; the listing must then drop it and
    // its entry file must be gone.
    EXPECT_TRUE (pumpUntil ([&] { return ! client->isValid(); }, 1000));
    EXPECT_TRUE (TextureShareDirectory::shared().servers().empty());
    EXPECT_TRUE (TextureShareDirectory::folder().findChildFiles (juce::File::findFiles, false, "*.qmshare").isEmpty())
        << "the stale entry is removed";
}

TEST (TextureShare, OtherUsersEntriesAreNotListed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another user";

    auto server = TextureShareServer::create ("Composition", "Arena");
    auto copy = tamperedCopy (onlyEntry(), {});
    // The copy is handed to another user id; it must be neither listed nor opened.
    ASSERT_EQ (::fchown (copy->fd, 65534, 65534), 0);
    EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u);
    EXPECT_EQ (TextureShareClient::create ({ "Arena", "Composition", copy->file }), nullptr);
}
