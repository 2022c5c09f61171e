/*
 * Tests both ways FileSpace offers to reserve space in an open file. Each must give the file the
 * asked size, with real blocks behind it that read as zeros, and must report false when the space
 * cannot be had. Each case works on a new file created in the test home.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/FileSpace.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Way
{
    const char* name;
    // Takes the descriptor and the byte count; the tests treat true as space reserved.
    bool (*reserve) (int, juce::uint64);
};

// The system's way on this platform, and the one that other platforms fall back to.
const Way ways[] = { { "reserve", FileSpace::reserve }, { "reserveByWritingZeros", FileSpace::reserveByWritingZeros } };

int newFile (const char* name)
{
    const auto path = testing_support::testHome().getChildFile (name).getFullPathName();
    // O_EXCL makes the call fail if the name already exists; callers assert the descriptor is
    // valid.
    return ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}
}

TEST (FileSpace, TheSpaceIsTakenAndReadsAsZeros)
{
    // One MiB plus 123, so the size is not a whole number of pages or blocks.
    const juce::uint64 bytes = (1 << 20) + 123;
    for (auto& way : ways)
    {
        const int fd = newFile (way.name);
        ASSERT_GE (fd, 0);
        EXPECT_TRUE (way.reserve (fd, bytes)) << way.name;

        struct stat info {};
        ASSERT_EQ (::fstat (fd, &info), 0);
        EXPECT_EQ ((juce::uint64) info.st_size, bytes) << way.name;
        // st_blocks counts 512-byte units; fewer than the size would mean a sparse file.
        EXPECT_GE ((juce::uint64) info.st_blocks * 512, bytes) << way.name << ": only promised, not taken";

        // Filled with 1 first, so the zeros read back can only come from the file.
        std::vector<char> content (bytes, 1);
        EXPECT_EQ (::pread (fd, content.data(), content.size(), 0), (ssize_t) bytes);
        EXPECT_EQ (std::count (content.begin(), content.end(), 0), (long) bytes) << way.name;
        ::close (fd);
    }
}

TEST (FileSpace, SpaceThatCannotBeHadIsReported)
{
    // A file-size limit stands in for a full disk; the child's limit leaves the tests alone.
    for (auto& way : ways)
    {
        const int fd = newFile (way.name);
        ASSERT_GE (fd, 0);

        EXPECT_EQ (testing_support::inChildProcess ([&]
        {
            // Ignored so that writing past the limit fails with an error instead of killing the
            // child.
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { 64 * 1024, 64 * 1024 };
            // A 64 KiB limit against a 1 MiB reservation, so the reservation must fail and report
            // it.
            return ::setrlimit (RLIMIT_FSIZE, &limit) == 0 && ! way.reserve (fd, 1 << 20);
        }), "") << way.name;
        ::close (fd);
    }
}
