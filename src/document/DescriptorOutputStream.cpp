/*
 * Gathers small writes in a 64 KiB buffer and sends large ones straight to the descriptor, looping
 * until the system has taken every byte. The first failure reason is kept, and it stops every
 * later write. finish flushes, compares the file's size with the bytes counted, syncs when asked,
 * then closes.
 */
#include "document/DescriptorOutputStream.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t bufferSize = 65536;

juce::String systemReason (int error)
{
    return juce::String (std::strerror (error));
}
}

DescriptorOutputStream::DescriptorOutputStream (int fileDescriptor) : fd (fileDescriptor), buffer (bufferSize)
{
}

DescriptorOutputStream::~DescriptorOutputStream()
{
    if (fd >= 0)
        ::close (fd);
}

bool DescriptorOutputStream::fail (const juce::String& reason)
{
    // Only the first reason is kept, so a later close error cannot hide the write error that came
    // before it.
    if (failure.isEmpty())
        failure = reason;

    return false;
}

bool DescriptorOutputStream::writeAll (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        // A partial write advances data and retries the remainder, and EINTR retries without
        // progress.
        const auto written = ::write (fd, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0)
            return fail (systemReason (errno));

        if (written == 0)
            return fail ("the disk took no more bytes");

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool DescriptorOutputStream::write (const void* data, size_t numBytes)
{
    if (fd < 0 || failure.isNotEmpty())
        return false;

    // With 60000 bytes gathered, a 10000-byte write overflows 65536. The gathered bytes go out
    // first, and the new ones start a fresh buffer.
    if (gathered + numBytes > bufferSize)
    {
        flush();

        if (failure.isNotEmpty())
            return false;
    }

    // Order is kept: a write this large either followed a flush or found the buffer empty.
    if (numBytes >= bufferSize)
    {
        if (! writeAll (static_cast<const char*> (data), numBytes))
            return false;
    }
    else
    {
        std::memcpy (buffer + gathered, data, numBytes);
        gathered += numBytes;
    }

    // position counts bytes accepted, whether buffered or written, and finish compares it with the
    // file size.
    position += (juce::int64) numBytes;
    return true;
}

void DescriptorOutputStream::flush()
{
    if (gathered > 0 && failure.isEmpty())
        writeAll (buffer, gathered);

    gathered = 0;
}

juce::Result DescriptorOutputStream::finish (bool syncToDisk)
{
    flush();

    if (fd >= 0 && failure.isEmpty())
    {
        struct stat info {};

        if (::fstat (fd, &info) != 0)
            fail (systemReason (errno));
        else if ((juce::int64) info.st_size != position)
            fail ("the file does not hold all that was written");
        else if (syncToDisk && ::fsync (fd) != 0)
            fail (systemReason (errno));
    }

    // A file system may report a failed write only when the file is closed.
    if (fd >= 0 && ::close (fd) != 0)
        fail (systemReason (errno));

    // fd is set to -1 even when close failed, so the destructor never closes it a second time.
    fd = -1;
    return failure.isEmpty() ? juce::Result::ok() : juce::Result::fail (failure);
}
