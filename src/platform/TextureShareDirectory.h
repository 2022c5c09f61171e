#pragma once

#include <juce_graphics/juce_graphics.h>
#include <atomic>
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

    /** The picture as an ARGB image, top row first. */
    juce::Image toImage() const;
};

/** The link between one server and its clients: the newest frame and
    whether the server still runs. */
class TextureShareChannel
{
public:
    TextureShareChannel (const juce::String& appName, const juce::String& serverName);

    const juce::String appName;
    const juce::String serverName;

    void publish (std::shared_ptr<TextureShareFrameData> frame);
    std::shared_ptr<const TextureShareFrameData> latestFrame() const;

    bool isRunning() const noexcept { return running; }
    void close() noexcept           { running = false; }

private:
    mutable std::mutex mutex;
    std::shared_ptr<const TextureShareFrameData> frame;
    juce::uint64 nextSerial = 1;
    std::atomic<bool> running { true };
};

/** What a client needs to find one server. */
struct TextureShareServerDescription
{
    juce::String appName;
    juce::String serverName;
    std::weak_ptr<TextureShareChannel> channel;
};

/** The process-wide list of running texture-share servers. Thread-safe. */
class TextureShareDirectory
{
public:
    static TextureShareDirectory& shared();

    /** The running servers, oldest first. */
    std::vector<TextureShareServerDescription> servers() const;

    /** Makes the next n server (or client) creations fail, so that callers' retries can be exercised. */
    void failNextServerCreations (int n);
    void failNextClientCreations (int n);

    /** Registers a new server; null when a failure was asked for. */
    std::shared_ptr<TextureShareChannel> openChannel (const juce::String& appName, const juce::String& serverName);
    void closeChannel (const std::shared_ptr<TextureShareChannel>& channel);

    /** True (and counts one down) when the next client creation is to fail. */
    bool takeClientFailure();

private:
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<TextureShareChannel>> channels;
    int serverFailures = 0;
    int clientFailures = 0;
};
