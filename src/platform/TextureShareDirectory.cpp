#include "platform/TextureShareDirectory.h"

#include <juce_graphics/juce_graphics.h>
#include <algorithm>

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

TextureShareChannel::TextureShareChannel (const juce::String& app, const juce::String& server)
    : appName (app), serverName (server)
{
}

void TextureShareChannel::publish (std::shared_ptr<TextureShareFrameData> newFrame)
{
    std::lock_guard<std::mutex> guard (mutex);
    newFrame->serial = nextSerial++;
    frame = std::move (newFrame);
}

std::shared_ptr<const TextureShareFrameData> TextureShareChannel::latestFrame() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return frame;
}

TextureShareDirectory& TextureShareDirectory::shared()
{
    static TextureShareDirectory directory;
    return directory;
}

std::vector<TextureShareServerDescription> TextureShareDirectory::servers() const
{
    std::lock_guard<std::mutex> guard (mutex);
    std::vector<TextureShareServerDescription> result;
    for (auto& channel : channels)
        result.push_back ({ channel->appName, channel->serverName, channel });
    return result;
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
                                                                         const juce::String& serverName)
{
    std::lock_guard<std::mutex> guard (mutex);
    if (serverFailures > 0)
    {
        --serverFailures;
        return {};
    }

    auto channel = std::make_shared<TextureShareChannel> (appName, serverName);
    channels.push_back (channel);
    return channel;
}

void TextureShareDirectory::closeChannel (const std::shared_ptr<TextureShareChannel>& channel)
{
    if (channel == nullptr)
        return;

    channel->close();
    std::lock_guard<std::mutex> guard (mutex);
    channels.erase (std::remove (channels.begin(), channels.end(), channel), channels.end());
}

bool TextureShareDirectory::takeClientFailure()
{
    std::lock_guard<std::mutex> guard (mutex);
    if (clientFailures <= 0)
        return false;

    --clientFailures;
    return true;
}
