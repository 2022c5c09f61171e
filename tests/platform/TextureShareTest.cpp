#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/TestPattern.h"
#include "platform/TextureShareClient.h"
#include "platform/TextureShareServer.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing_support::pumpUntil;
using testing_support::testHome;

namespace
{
juce::Image twoRowImage()
{
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    image.setPixelAt (1, 0, juce::Colours::lime);
    image.setPixelAt (0, 1, juce::Colours::blue);
    image.setPixelAt (1, 1, juce::Colours::white);
    return image;
}

std::unique_ptr<TextureShareClient> connect (const juce::String& app, const juce::String& name)
{
    for (auto& description : TextureShareDirectory::shared().servers())
        if (description.appName == app && description.serverName == name)
            return TextureShareClient::create (description);
    return {};
}
}

TEST (TextureShare, ServersAreListedUntilStopped)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    ASSERT_NE (server, nullptr);
    auto servers = TextureShareDirectory::shared().servers();
    ASSERT_EQ (servers.size(), 1u);
    EXPECT_EQ (servers[0].appName, "Arena");
    EXPECT_EQ (servers[0].serverName, "Composition");

    auto defaultApp = TextureShareServer::create ("Preview");
    EXPECT_EQ (TextureShareDirectory::shared().servers()[1].appName, "Quillmere");

    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
    EXPECT_TRUE (client->isValid());

    server->stop();
    EXPECT_FALSE (client->isValid());
    EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u);
    EXPECT_EQ (TextureShareClient::create (servers[0]), nullptr);
}

TEST (TextureShare, ClientSeesNewestFrameUpright)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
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

    server->publishImage (juce::Image (juce::Image::ARGB, 3, 1, true));
    EXPECT_EQ (client->latestFrame()->width, 3);
    EXPECT_GT (client->latestFrame()->serial, frame->serial);
}

TEST (TextureShare, CreationFailsAsOftenAsAsked)
{
    auto& directory = TextureShareDirectory::shared();
    directory.failNextServerCreations (2);
    EXPECT_EQ (TextureShareServer::create ("Preview"), nullptr);
    EXPECT_EQ (TextureShareServer::create ("Preview"), nullptr);
    EXPECT_TRUE (directory.servers().empty());
    auto server = TextureShareServer::create ("Preview");
    ASSERT_NE (server, nullptr);

    directory.failNextClientCreations (1);
    EXPECT_EQ (connect ("Quillmere", "Preview"), nullptr);
    EXPECT_NE (connect ("Quillmere", "Preview"), nullptr);
}

namespace
{
juce::File onlyEntry()
{
    auto servers = TextureShareDirectory::shared().servers();
    return servers.size() == 1 ? servers[0].entry : juce::File();
}

// Copies a live server's entry under a new name with bytes changed; the copy is
// made "live" by a lock held through the returned descriptor.
struct TamperedEntry
{
    juce::File file;
    int fd = -1;
    ~TamperedEntry() { if (fd >= 0) ::close (fd); }
};

std::unique_ptr<TamperedEntry> tamperedCopy (const juce::File& original, size_t offset,
                                              const std::vector<juce::uint8>& bytes, juce::int64 truncateTo = -1)
{
    juce::MemoryBlock data;
    if (! original.loadFileAsData (data))
        return {};

    if (! bytes.empty() && offset + bytes.size() <= data.getSize())
        std::memcpy (static_cast<char*> (data.getData()) + offset, bytes.data(), bytes.size());
    if (truncateTo >= 0)
        data.setSize ((size_t) truncateTo);

    auto entry = std::make_unique<TamperedEntry>();
    entry->file = original.getSiblingFile ("ffffffffffffffff-tampered.qmshare");
    entry->file.replaceWithData (data.getData(), data.getSize());
    entry->fd = ::open (entry->file.getFullPathName().toRawUTF8(), O_RDONLY);
    ::flock (entry->fd, LOCK_EX);
    return entry;
}

template <typename T>
std::vector<juce::uint8> bytesOf (T value)
{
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
    EXPECT_TRUE (folder.isAChildOf (testHome())) << "tests keep their servers to themselves";

    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ASSERT_EQ (::stat (onlyEntry().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // A share folder that others can enter is not used.
    server.reset();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (TextureShareServer::create ("Composition", "Arena"), nullptr);
    EXPECT_TRUE (TextureShareDirectory::shared().servers().empty());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
}

TEST (TextureShare, MalformedEntriesAreRefused)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    server->publishImage (twoRowImage());
    const auto entry = onlyEntry();
    ASSERT_TRUE (entry.existsAsFile());

    // Offsets into the entry's header: magic 0, version 8, header size 12,
    // slot capacity 16, name lengths 24 and 28.
    struct Case { const char* what; size_t offset; std::vector<juce::uint8> bytes; juce::int64 truncateTo; };
    const std::vector<Case> cases {
        { "wrong magic", 0, { 'N', 'O', 'T', 'S', 'H', 'A', 'R', 'E' }, -1 },
        { "unknown version", 8, bytesOf<juce::uint32> (99), -1 },
        { "capacity past the file's end", 16, bytesOf<juce::uint64> ((juce::uint64) 1 << 40), -1 },
        { "name longer than its field", 24, bytesOf<juce::uint32> (5000), -1 },
        { "name not UTF-8", 32, { 0xff, 0xfe, 0xfd }, -1 },
        { "file cut short", 0, {}, 5000 },
    };

    {
        auto untouched = tamperedCopy (entry, 0, {});
        EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 2u) << "a sound copy is listed";
        untouched->file.deleteFile();
    }

    for (auto& c : cases)
    {
        auto copy = tamperedCopy (entry, c.offset, c.bytes, c.truncateTo);
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u) << c.what;
        EXPECT_EQ (TextureShareClient::create ({ "Arena", "Composition", copy->file }), nullptr) << c.what;
        copy->file.deleteFile();
    }
}

TEST (TextureShare, FrameSizesBeyondTheSlotAreRefused)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    server->publishImage (twoRowImage());
    const auto entry = onlyEntry();

    auto client = TextureShareClient::create ({ "Arena", "Composition", entry });
    ASSERT_NE (client, nullptr);
    ASSERT_NE (client->latestFrame(), nullptr);

    // Fill the header's dimension fields of both slots with sizes that do not fit.
    juce::MemoryBlock data;
    ASSERT_TRUE (entry.loadFileAsData (data));
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    juce::uint32 width = 2, height = 2;
    std::vector<size_t> sizeFields;
    for (size_t offset = 0; offset + 8 <= 4096; offset += 4)
        if (std::memcmp (bytes + offset, &width, 4) == 0 && std::memcmp (bytes + offset + 4, &height, 4) == 0)
            sizeFields.push_back (offset);
    ASSERT_FALSE (sizeFields.empty());

    for (auto size : { std::pair<juce::uint32, juce::uint32> { 1921, 1080 }, { 100000, 1 }, { 0xffffffffu, 0xffffffffu } })
    {
        auto copy = tamperedCopy (entry, sizeFields.front(), bytesOf (size.first));
        auto widened = tamperedCopy (copy->file, sizeFields.front() + 4, bytesOf (size.second));
        copy.reset();
        auto reader = TextureShareClient::create ({ "Arena", "Composition", widened->file });
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->latestFrame(), nullptr) << size.first << " x " << size.second;
        widened->file.deleteFile();
    }
}

TEST (TextureShare, ReadersNeverSeeAHalfWrittenFrame)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);

    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 400; ++i)
        {
            juce::Image image (juce::Image::ARGB, 64, 64, false, juce::SoftwareImageType());
            image.clear (image.getBounds(), juce::Colour ((juce::uint8) i, (juce::uint8) (255 - i % 256), 7, (juce::uint8) 255));
            server->publishImage (image);
        }
        done = true;
    });

    int framesSeen = 0;
    while (! done)
    {
        if (auto frame = client->latestFrame())
        {
            ++framesSeen;
            const auto first = std::vector<juce::uint8> (frame->pixels.begin(), frame->pixels.begin() + 4);
            for (size_t i = 0; i < frame->pixels.size(); i += 4)
                ASSERT_TRUE (std::equal (first.begin(), first.end(), frame->pixels.begin() + (long) i)) << "torn frame";
        }
    }
    writer.join();
    EXPECT_GT (framesSeen, 0);
}

TEST (TextureShare, ALargerFrameMovesTheServerToALargerEntry)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    server->publishImage (twoRowImage());
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);

    server->publishImage (juce::Image (juce::Image::ARGB, 2000, 1100, true));
    EXPECT_FALSE (client->isValid());
    auto newClient = connect ("Arena", "Composition");
    ASSERT_NE (newClient, nullptr);
    ASSERT_NE (newClient->latestFrame(), nullptr);
    EXPECT_EQ (newClient->latestFrame()->width, 2000);
}

TEST (TextureShare, AServerOfAnotherProgramIsSeenAndItsCrashIsNoticed)
{
    const pid_t publisher = ::fork();
    if (publisher == 0)
    {
        ::execl (QUILLMERE_SHARE_TOOL_PATH, QUILLMERE_SHARE_TOOL_PATH, "publish", "--size", "64x32", (char*) nullptr);
        ::_exit (127);
    }
    ASSERT_GT (publisher, 0);
    ASSERT_TRUE (pumpUntil ([] { return connect ("Arena", "Composition") != nullptr; }, 10000));

    auto client = connect ("Arena", "Composition");
    ASSERT_TRUE (pumpUntil ([&] { return client->latestFrame() != nullptr; }));
    const auto image = client->latestFrame()->toImage();
    EXPECT_EQ (image.getWidth(), 64);
    EXPECT_EQ (image.getPixelAt (8, 24), TestPattern::cellColourAt (8, 24, 64, 32));

    ::kill (publisher, SIGKILL);
    ::waitpid (publisher, nullptr, 0);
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
    auto copy = tamperedCopy (onlyEntry(), 0, {});
    ASSERT_EQ (::fchown (copy->fd, 65534, 65534), 0);
    EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u);
    EXPECT_EQ (TextureShareClient::create ({ "Arena", "Composition", copy->file }), nullptr);
}
