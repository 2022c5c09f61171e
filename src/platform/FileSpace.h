#pragma once

#include <juce_core/juce_core.h>

/** Taking disk space for a new file up front, so that writing into it later cannot
    fail for want of space, nor fault when the file is mapped. */
namespace FileSpace
{
/** Gives the new, empty file behind fd `bytes` zero bytes whose space is taken now:
    with the system's call where it has one (posix_fallocate), else by writing zeros.
    False when the space can't be had. */
bool reserve (int fd, juce::uint64 bytes);

/** The way that works everywhere: writes `bytes` zeros from the start of the file. */
bool reserveByWritingZeros (int fd, juce::uint64 bytes);

/** Writes all the bytes at offset, again where the system takes only part of them:
    false when a write fails or takes nothing. Never through a mapping, so a file cut
    short by another program fails a write instead of raising SIGBUS. */
bool writeAt (int fd, const void* data, size_t bytes, juce::uint64 offset);
}
