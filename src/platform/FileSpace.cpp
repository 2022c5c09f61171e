/*
 * Takes disk space for a file up front. At compile time it picks posix_fallocate where the POSIX
 * advisory-information option exists; otherwise it writes zeros in 64 KiB chunks through writeAt,
 * which repeats pwrite until every byte has landed.
 */
#include "platform/FileSpace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// posix_fallocate belongs to the POSIX advisory-information option, which macOS lacks.
#if defined (_POSIX_ADVISORY_INFO) && _POSIX_ADVISORY_INFO > 0
 #define QUILLMERE_HAS_POSIX_FALLOCATE 1
#else
 #define QUILLMERE_HAS_POSIX_FALLOCATE 0
#endif

bool FileSpace::reserve (int fd, juce::uint64 bytes)
{
   #if QUILLMERE_HAS_POSIX_FALLOCATE
    // Zero bytes return true at once, because posix_fallocate rejects a length of zero.
    return bytes == 0 || ::posix_fallocate (fd, 0, (off_t) bytes) == 0;
   #else
    return reserveByWritingZeros (fd, bytes);
   #endif
}

bool FileSpace::reserveByWritingZeros (int fd, juce::uint64 bytes)
{
    // Static and read-only, so the 64 KiB buffer is not placed on the stack and is shared by every
    // call.
    static const char zeros[65536] = {};

    // For 150000 bytes this writes 65536, 65536 and 18928 bytes, at offsets 0, 65536 and 131072.
    for (juce::uint64 written = 0; written < bytes; written += sizeof (zeros))
        if (! writeAt (fd, zeros, (size_t) std::min<juce::uint64> (sizeof (zeros), bytes - written), written))
            return false;

    return true;
}

bool FileSpace::writeAt (int fd, const void* data, size_t bytes, juce::uint64 offset)
{
    const auto* from = static_cast<const char*> (data);

    while (bytes > 0)
    {
        const auto written = ::pwrite (fd, from, bytes, (off_t) offset);
        // A call cut off by a signal is retried at the same offset, with nothing counted as
        // written.
        if (written < 0 && errno == EINTR)
            continue;

        // A short write is followed by another try, which then says why it fell short.
        if (written <= 0)
            return false;

        // After a short write, the data pointer, the remaining count and the file offset all
        // advance together.
        from += written;
        bytes -= (size_t) written;
        offset += (juce::uint64) written;
    }

    return true;
}
