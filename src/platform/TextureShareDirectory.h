#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** One published picture: RGBA bytes, bottom row first (the row order of an
    OpenGL texture). Never changed once published, so readers can share it. */
struct TextureShareFrameData
{
    int width = 0;
    int height = 0;
    std::vector<juce::uint8> pixels;
    juce::uint64 serial = 0;

    /** No frame side beyond what OpenGL textures allow anywhere. */
    static constexpr juce::uint32 maxSide = 32768;

    /** No frame with more pixels is read. The preview shows a frame as the media
        server's composition, one pixel per stage unit: this holds 8K and wide
        panoramas (16384 x 4096) in 256 MiB, where the largest texture would let a
        frame take 1 GiB, read anew whenever it changes. */
    static constexpr juce::uint64 maxPixels = (juce::uint64) 8192 * 8192;

    /** The picture as an ARGB image, top row first. */
    juce::Image toImage() const;
};

class SharedFrameArea;
class TextureShareFolder;

/** The link between one server and its clients, across programs: a file in the
    user's share folder, mapped into memory, that holds the newest frame. The
    server keeps the file locked while it runs, so a server that crashed is told
    apart from a live one. */
class TextureShareChannel
{
public:
    ~TextureShareChannel();

    /** Creates and registers the server side; null when that fails. */
    static std::shared_ptr<TextureShareChannel> createServer (std::shared_ptr<const TextureShareFolder> folder,
                                                              const juce::String& appName,
                                                              const juce::String& serverName, size_t frameCapacity);

    /** Opens an entry written by a server; null when it is gone, stale or malformed. */
    static std::shared_ptr<TextureShareChannel> openClient (const juce::File& entry);

    const juce::String appName;
    const juce::String serverName;

    /** Server side: publishes a frame. False when it does not fit the shared area. */
    bool publish (std::shared_ptr<TextureShareFrameData> frame);

    /** The newest whole frame, or null before the first one (or when the area is malformed).
        A frame with a side beyond maxSide, or more pixels than TextureShareFrameData::maxPixels,
        is not read, nor is one whose pixels can't be allocated: the frame before stays. */
    std::shared_ptr<const TextureShareFrameData> latestFrame (juce::uint32 maxSide = TextureShareFrameData::maxSide) const;

    /** False once the server stopped or its program ended. */
    bool isRunning() const;

    /** Server side: unregisters the entry; clients see it stop. */
    void close();

    size_t frameCapacity() const;

private:
    TextureShareChannel (std::unique_ptr<SharedFrameArea>, const juce::String& appName, const juce::String& serverName);
    bool readIntoSpareFrame (juce::uint32 maxSide) const;

    std::unique_ptr<SharedFrameArea> area;
    mutable std::mutex mutex;
    mutable std::shared_ptr<const TextureShareFrameData> cachedFrame;
    // The buffer the next frame is read into: the frame before, once nobody else holds it.
    mutable std::shared_ptr<TextureShareFrameData> spareFrame;
};

/** What a client needs to find one server. */
struct TextureShareServerDescription
{
    juce::String appName;
    juce::String serverName;
    juce::File entry;
};

/** The list of running texture-share servers of this user on this machine:
    a private folder under $XDG_RUNTIME_DIR (or the temporary folder). Thread-safe. */
class TextureShareDirectory
{
public:
    static TextureShareDirectory& shared();

    /** The folder that holds the entries, made (or made again) private to this user;
        an invalid File when no safe folder can be had. */
    static juce::File folder();

    /** The running servers, oldest first. Entries of servers that ended without
        unregistering are removed on the way. */
    std::vector<TextureShareServerDescription> servers() const;

    /** Makes the next n server (or client) creations fail, so that callers' retries can be exercised. */
    void failNextServerCreations (int n);
    void failNextClientCreations (int n);

    /** Registers a new server; null when a failure was asked for or the entry cannot be made. */
    std::shared_ptr<TextureShareChannel> openChannel (const juce::String& appName, const juce::String& serverName,
                                                      size_t frameCapacity = defaultFrameCapacity);
    void closeChannel (const std::shared_ptr<TextureShareChannel>& channel);

    /** True (and counts one down) when the next client creation is to fail. */
    bool takeClientFailure();

    /** Called on the listing thread each time servers() lists the folder; for
        watching how often, and from where, the folder is listed. */
    void setListingObserver (std::function<void()> observer);

    /** Whether an observer or failures asked for above are still set; and their removal. */
    bool hasHooks() const;
    void clearHooks();

    /** Room for a 1920 x 1080 frame; a server grows its area when a larger frame comes. */
    static constexpr size_t defaultFrameCapacity = (size_t) 1920 * 1080 * 4;

private:
    static std::shared_ptr<const TextureShareFolder> openFolder();

    mutable std::mutex mutex;
    int serverFailures = 0;
    int clientFailures = 0;
    std::function<void()> listingObserver;
};
