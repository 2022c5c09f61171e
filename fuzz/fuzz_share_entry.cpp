// Feeds arbitrary bytes to the texture-share reader as the entry of a running server:
// listing, opening and reading it the way the preview does, also once the file has been
// cut short under the reader, may never fault nor read beyond what the entry holds.
#include "FuzzFolders.h"
#include "platform/SharedFrameArea.h"
#include "platform/TextureShareDirectory.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace
{
// A common largest texture side of the OpenGL implementations the preview runs on.
constexpr juce::uint32 maxTextureSide = 16384;

void readAsTheClientDoes (const TextureShareChannel& channel)
{
    if (channel.isRunning())
        if (auto frame = channel.latestFrame (maxTextureSide))
            if (frame->pixels.size() != (size_t) frame->width * (size_t) frame->height * 4
                || (juce::uint64) frame->width * (juce::uint64) frame->height > TextureShareFrameData::maxPixels)
                std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz_support::ScratchFolder scratch;
    ::chmod (scratch.root.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", scratch.root.getFullPathName().toRawUTF8(), 1);

    const auto folder = TextureShareDirectory::folder();
    if (folder == juce::File())
        return 0;

    const auto entry = folder.getChildFile (juce::String ("0-fuzz") + SharedFrameArea::entrySuffix);
    if (! entry.replaceWithData (data, size))
        return 0;

    // The entry's server: it holds the lock for as long as it runs.
    const int serverLock = ::open (entry.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ::flock (serverLock, LOCK_EX);

    for (auto& server : TextureShareDirectory::shared().servers())
    {
        if (auto channel = TextureShareChannel::openClient (server.entry))
        {
            readAsTheClientDoes (*channel);
            ::truncate (entry.getFullPathName().toRawUTF8(), (off_t) (size / 2));
            readAsTheClientDoes (*channel);
        }
    }

    ::close (serverLock);
    return 0;
}
