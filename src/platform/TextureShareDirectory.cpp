#include "platform/TextureShareDirectory.h"
#include "platform/SharedFrameArea.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

juce::Image TextureShareFrameData::toImage() const
{
    juce::Image image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);
    if (width <= 0 || height <= 0 || pixels.size() < (size_t) width * (size_t) height * 4)
        return image;

    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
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

std::shared_ptr<TextureShareChannel> TextureShareChannel::createServer (const juce::File& folder,
                                                                        const juce::String& appName,
                                                                        const juce::String& serverName,
                                                                        size_t frameCapacity)
{
    auto area = SharedFrameArea::create (folder, { appName, serverName }, frameCapacity);
    if (area == nullptr)
        return {};

    return std::shared_ptr<TextureShareChannel> (new TextureShareChannel (std::move (area), appName, serverName));
}

std::shared_ptr<TextureShareChannel> TextureShareChannel::openClient (const juce::File& entry)
{
    auto area = SharedFrameArea::open (entry);
    if (area == nullptr)
        return {};

    const auto names = area->names();
    return std::shared_ptr<TextureShareChannel> (new TextureShareChannel (std::move (area), names.appName,
                                                                          names.serverName));
}

bool TextureShareChannel::publish (std::shared_ptr<TextureShareFrameData> frame)
{
    std::lock_guard<std::mutex> guard (mutex);
    frame->serial = area->latestSerial() + 1;
    if (! area->write (*frame))
        return false;

    cachedFrame = std::move (frame);
    return true;
}

std::shared_ptr<const TextureShareFrameData> TextureShareChannel::latestFrame() const
{
    std::lock_guard<std::mutex> guard (mutex);
    const auto serial = area->latestSerial();
    if (serial == 0)
        return {};

    // A frame is copied out of the shared area once, however often it is asked for.
    if (cachedFrame == nullptr || cachedFrame->serial != serial)
        if (auto frame = area->readLatest())
            cachedFrame = std::move (frame);

    return cachedFrame;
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
    static TextureShareDirectory directory;
    return directory;
}

namespace
{
bool isPrivateFolderOfOurs (const juce::File& folder)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

juce::File privateFolderIn (const juce::File& parent, const juce::String& name)
{
    const auto folder = parent.getChildFile (name);
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    // A folder someone else made, or opened up, is not used.
    return isPrivateFolderOfOurs (folder) ? folder : juce::File();
}
}

juce::File TextureShareDirectory::folder()
{
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtime);
        if (juce::File::isAbsolutePath (path) && isPrivateFolderOfOurs (juce::File (path)))
            return privateFolderIn (juce::File (path), "quillmere-share");
    }

    return privateFolderIn (juce::File::getSpecialLocation (juce::File::tempDirectory),
                            "quillmere-share-" + juce::String ((int) ::geteuid()));
}

std::vector<TextureShareServerDescription> TextureShareDirectory::servers() const
{
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> guard (mutex);
        observer = listingObserver;
    }

    if (observer)
        observer();

    std::vector<TextureShareServerDescription> result;
    const auto dir = folder();
    if (dir == juce::File())
        return result;

    auto entries = dir.findChildFiles (juce::File::findFiles, false, juce::String ("*") + SharedFrameArea::entrySuffix);
    std::sort (entries.begin(), entries.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    for (auto& entry : entries)
        if (auto names = SharedFrameArea::peek (entry))
            result.push_back ({ names->appName, names->serverName, entry });

    return result;
}

void TextureShareDirectory::setListingObserver (std::function<void()> observer)
{
    std::lock_guard<std::mutex> guard (mutex);
    listingObserver = std::move (observer);
}

void TextureShareDirectory::failNextServerCreations (int n)
{
    std::lock_guard<std::mutex> guard (mutex);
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
        if (serverFailures > 0)
        {
            --serverFailures;
            return {};
        }
    }

    const auto dir = folder();
    if (dir == juce::File())
        return {};

    return TextureShareChannel::createServer (dir, appName, serverName, frameCapacity);
}

void TextureShareDirectory::closeChannel (const std::shared_ptr<TextureShareChannel>& channel)
{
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
