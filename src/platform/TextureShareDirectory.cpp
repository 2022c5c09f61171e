/*
 * Carries frames between programs. A server's TextureShareChannel writes each published frame into
 * a SharedFrameArea kept in a per-user share folder, and a client channel opened on the same entry
 * copies the newest frame back out. TextureShareDirectory picks and opens that folder, lists its
 * entries as server descriptions, and creates server channels. Each channel guards its area and
 * its two frame buffers with one mutex: readers get a cached frame that is never changed, while
 * the next frame is read into a spare. The directory's own mutex guards only the test hooks, a
 * listing observer and counters of creations to fail.
 */
#include "platform/TextureShareDirectory.h"
#include "platform/SharedFrameArea.h"
#include "platform/TextureShareFolder.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

juce::Image TextureShareFrameData::toImage() const
{
    // The image is at least 1 x 1 and starts cleared, so an empty frame or one with too few bytes
    // still gives a valid, fully transparent image.
    juce::Image image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);
    if (width <= 0 || height <= 0 || pixels.size() < (size_t) width * (size_t) height * 4)
        return image;

    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        // Output row y comes from stored row height - 1 - y, which turns bottom-first into
        // top-first; with height 3, row 0 of the image is stored row 2.
        auto* src = pixels.data() + (size_t) (height - 1 - y) * (size_t) width * 4;
        for (int x = 0; x < width; ++x, src += 4)
            out.setPixelColour (x, y, juce::Colour (src[0], src[1], src[2], src[3]));
    }
    return image;
}

TextureShareChannel::TextureShareChannel (std::unique_ptr<SharedFrameArea> a, const juce::String& app,
                                          const juce::String& server)
    : appName (app), serverName (server), area (std::move (a))
{
}

TextureShareChannel::~TextureShareChannel() = default;

std::shared_ptr<TextureShareChannel> TextureShareChannel::createServer (std::shared_ptr<const TextureShareFolder> folder,
                                                                        const juce::String& appName,
                                                                        const juce::String& serverName,
                                                                        size_t frameCapacity)
{
    auto area = SharedFrameArea::create (std::move (folder), { appName, serverName }, frameCapacity);
    if (area == nullptr)
        return {};

    return std::shared_ptr<TextureShareChannel> (new TextureShareChannel (std::move (area), appName, serverName));
}

std::shared_ptr<TextureShareChannel> TextureShareChannel::openClient (const juce::File& entry)
{
    // The parent folder goes through the same ownership and privacy checks as the server's, and
    // the entry is opened by file name relative to it.
    const auto folder = TextureShareFolder::open (entry.getParentDirectory());
    auto area = folder != nullptr ? SharedFrameArea::open (*folder, entry.getFileName()) : nullptr;
    if (area == nullptr)
        return {};

    // The names are taken from the area itself, not from the caller's description.
    const auto names = area->names();
    return std::shared_ptr<TextureShareChannel> (new TextureShareChannel (std::move (area), names.appName,
                                                                          names.serverName));
}

bool TextureShareChannel::publish (std::shared_ptr<TextureShareFrameData> frame)
{
    std::lock_guard<std::mutex> guard (mutex);
    // The first frame gets serial 1, because latestFrame treats serial 0 as nothing published yet.
    frame->serial = area->latestSerial() + 1;
    if (! area->write (*frame))
        return false;

    // The frame is cached only once the write succeeds, so a reader in this program that asks for
    // this serial gets it without copying it back out.
    cachedFrame = std::move (frame);
    return true;
}

std::shared_ptr<const TextureShareFrameData> TextureShareChannel::latestFrame (juce::uint32 maxSide) const
{
    std::lock_guard<std::mutex> guard (mutex);
    const auto serial = area->latestSerial();
    // Serial 0 means no frame has been written yet.
    if (serial == 0)
        return {};

    // A frame is copied out of the shared area once, however often it is asked for.
    if (cachedFrame != nullptr && cachedFrame->serial == serial)
        return cachedFrame;

    // When the newest frame is too large or can't be allocated, the frame before (or null) is
    // returned and the cache keeps it.
    if (! readIntoSpareFrame (maxSide))
        return cachedFrame;

    auto previous = std::move (cachedFrame);
    cachedFrame = std::move (spareFrame);

    // Published frames never change: the one before is reused only once nobody holds it.
    if (previous.use_count() == 1)
        spareFrame = std::const_pointer_cast<TextureShareFrameData> (std::move (previous));

    return cachedFrame;
}

bool TextureShareChannel::readIntoSpareFrame (juce::uint32 maxSide) const
{
    // Readers include the preview's render thread: memory that can't be had for a
    // frame means no new frame, not the end of the program.
    try
    {
        // Creating the spare is inside the try as well, so its allocation failing also just means
        // no new frame.
        if (spareFrame == nullptr)
            spareFrame = std::make_shared<TextureShareFrameData>();

        return area->readLatest (*spareFrame, maxSide);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool TextureShareChannel::isRunning() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return area->isAlive();
}

void TextureShareChannel::close()
{
    std::lock_guard<std::mutex> guard (mutex);
    area->unregister();
}

size_t TextureShareChannel::frameCapacity() const
{
    return area->slotCapacity();
}

TextureShareDirectory& TextureShareDirectory::shared()
{
    // Created on first use and shared by every caller in the program.
    static TextureShareDirectory directory;
    return directory;
}

namespace
{
// lstat does not follow a link, so a link to a folder fails the directory test. The folder must be
// owned by the effective user and have no group or other permission bits.
bool isPrivateFolderOfOurs (const juce::File& folder)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

juce::File shareFolderPath()
{
    // The runtime folder is used only when it is an absolute path and private to this user;
    // otherwise the temporary folder is used.
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtime);
        if (juce::File::isAbsolutePath (path) && isPrivateFolderOfOurs (juce::File (path)))
            return juce::File (path).getChildFile ("quillmere-share");
    }

    // The effective user id keeps users apart; with id 1000 the folder is "quillmere-share-1000".
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("quillmere-share-" + juce::String ((int) ::geteuid()));
}
}

std::shared_ptr<const TextureShareFolder> TextureShareDirectory::openFolder()
{
    // mkdir's result is not checked: an existing folder makes it fail, and
    // TextureShareFolder::open then decides whether the folder can be used.
    const auto path = shareFolderPath();
    ::mkdir (path.getFullPathName().toRawUTF8(), 0700);
    return TextureShareFolder::open (path);
}

juce::File TextureShareDirectory::folder()
{
    const auto opened = openFolder();
    return opened != nullptr ? opened->path : juce::File();
}

std::vector<TextureShareServerDescription> TextureShareDirectory::servers() const
{
    // The observer is copied under the lock and called after it is released, so an observer that
    // calls back into the directory can't deadlock on the non-recursive mutex.
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> guard (mutex);
        observer = listingObserver;
    }

    if (observer)
        observer();

    std::vector<TextureShareServerDescription> result;
    const auto dir = openFolder();
    if (dir == nullptr)
        return result;

    // Entries whose names peek can't read are left out of the result.
    for (auto& name : dir->entryNames (SharedFrameArea::entrySuffix))
        if (auto names = SharedFrameArea::peek (*dir, name))
            result.push_back ({ names->appName, names->serverName, dir->path.getChildFile (name) });

    return result;
}

void TextureShareDirectory::setListingObserver (std::function<void()> observer)
{
    std::lock_guard<std::mutex> guard (mutex);
    listingObserver = std::move (observer);
}

bool TextureShareDirectory::hasHooks() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return listingObserver != nullptr || serverFailures > 0 || clientFailures > 0;
}

void TextureShareDirectory::clearHooks()
{
    std::lock_guard<std::mutex> guard (mutex);
    listingObserver = nullptr;
    serverFailures = clientFailures = 0;
}

void TextureShareDirectory::failNextServerCreations (int n)
{
    std::lock_guard<std::mutex> guard (mutex);
    // A negative count is stored as 0, which turns the failures off.
    serverFailures = std::max (0, n);
}

void TextureShareDirectory::failNextClientCreations (int n)
{
    std::lock_guard<std::mutex> guard (mutex);
    clientFailures = std::max (0, n);
}

std::shared_ptr<TextureShareChannel> TextureShareDirectory::openChannel (const juce::String& appName,
                                                                         const juce::String& serverName,
                                                                         size_t frameCapacity)
{
    {
        std::lock_guard<std::mutex> guard (mutex);
        // An injected failure is used up before the folder is touched, so each call counts one
        // down.
        if (serverFailures > 0)
        {
            --serverFailures;
            return {};
        }
    }

    auto dir = openFolder();
    if (dir == nullptr)
        return {};

    return TextureShareChannel::createServer (std::move (dir), appName, serverName, frameCapacity);
}

void TextureShareDirectory::closeChannel (const std::shared_ptr<TextureShareChannel>& channel)
{
    // A null channel is ignored, so closing twice, or closing a channel that was never made, does
    // nothing.
    if (channel != nullptr)
        channel->close();
}

bool TextureShareDirectory::takeClientFailure()
{
    std::lock_guard<std::mutex> guard (mutex);
    if (clientFailures <= 0)
        return false;

    --clientFailures;
    return true;
}
