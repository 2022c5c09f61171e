/*
 * Publishes frames from OpenGL textures or in-memory images through a channel registered in the
 * shared TextureShareDirectory. Both publish paths turn the picture into packed RGBA rows, bottom
 * row first, and pass them to publishFrame. When a frame outgrows the channel's area, publishFrame
 * registers a larger channel under the same names before closing the old one. stop, which the
 * destructor also calls, unregisters the channel, and afterwards isRunning is false and publishing
 * does nothing.
 */
#include "platform/TextureShareServer.h"

#include <cstring>

using namespace juce::gl;

std::unique_ptr<TextureShareServer> TextureShareServer::create (const juce::String& serverName,
                                                                const juce::String& appName)
{
    auto channel = TextureShareDirectory::shared().openChannel (appName, serverName);
    if (channel == nullptr)
        return {};

    return std::unique_ptr<TextureShareServer> (new TextureShareServer (std::move (channel)));
}

TextureShareServer::TextureShareServer (std::shared_ptr<TextureShareChannel> c) : channel (std::move (c)) {}

TextureShareServer::~TextureShareServer()
{
    stop();
}

void TextureShareServer::stop()
{
    // closeChannel ignores null, so a second stop, or the one in the destructor, does no harm.
    TextureShareDirectory::shared().closeChannel (channel);
    channel.reset();
}

void TextureShareServer::publishFrameTexture (GLuint texture, GLenum target, juce::Rectangle<int> region,
                                              juce::Point<int> textureSize, bool flipped)
{
    if (! isRunning() || texture == 0 || region.isEmpty() || textureSize.x <= 0 || textureSize.y <= 0)
        return;

    // The region is clipped to the texture: region (100, 50, 200, 100) in a 256 x 128 texture
    // becomes (100, 50, 156, 78).
    region = region.getIntersection ({ textureSize.x, textureSize.y });
    if (region.isEmpty())
        return;

    // The whole level is read back; only the region is kept.
    const auto rowBytes = (size_t) textureSize.x * 4;
    std::vector<juce::uint8> whole (rowBytes * (size_t) textureSize.y);

    GLint previous = 0;
    // The texture bound before is saved and bound again after the read, so the caller's binding is
    // unchanged.
    const GLenum binding = target == GL_TEXTURE_RECTANGLE ? (GLenum) GL_TEXTURE_BINDING_RECTANGLE
                                                          : (GLenum) GL_TEXTURE_BINDING_2D;
    glGetIntegerv (binding, &previous);
    glBindTexture (target, texture);
    // Pack alignment 1 makes the read-back rows tightly packed, so every row is exactly rowBytes
    // long.
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glGetTexImage (target, 0, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
    glBindTexture (target, (GLuint) previous);

    auto frame = std::make_shared<TextureShareFrameData>();
    frame->width = region.getWidth();
    frame->height = region.getHeight();
    frame->pixels.resize ((size_t) frame->width * (size_t) frame->height * 4);

    for (int row = 0; row < frame->height; ++row)
    {
        // With flipped, frame row 0 is taken from the region's last row in memory, so the frame
        // still runs bottom row first.
        const int sourceRow = flipped ? region.getBottom() - 1 - row : region.getY() + row;
        std::memcpy (frame->pixels.data() + (size_t) row * (size_t) frame->width * 4,
                     whole.data() + (size_t) sourceRow * rowBytes + (size_t) region.getX() * 4,
                     (size_t) frame->width * 4);
    }

    publishFrame (std::move (frame));
}

void TextureShareServer::publishImage (const juce::Image& image)
{
    if (! isRunning() || ! image.isValid())
        return;

    auto frame = std::make_shared<TextureShareFrameData>();
    frame->width = image.getWidth();
    frame->height = image.getHeight();
    frame->pixels.resize ((size_t) frame->width * (size_t) frame->height * 4);

    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    auto* out = frame->pixels.data();
    // Image rows are walked from the last up, so the frame's first row is the image's bottom row.
    for (int row = frame->height - 1; row >= 0; --row)
    {
        for (int x = 0; x < frame->width; ++x)
        {
            const auto colour = in.getPixelColour (x, row);
            *out++ = colour.getRed();
            *out++ = colour.getGreen();
            *out++ = colour.getBlue();
            *out++ = colour.getAlpha();
        }
    }

    publishFrame (std::move (frame));
}

void TextureShareServer::publishFrame (std::shared_ptr<TextureShareFrameData> frame)
{
    const auto bytes = (size_t) frame->width * (size_t) frame->height * 4;
    // Example: a 3840 x 2160 frame needs 33,177,600 bytes, more than the default 8,294,400.
    if (bytes > channel->frameCapacity())
    {
        // A larger frame gets a new, larger entry; clients of the old one see it stop
        // and find the new one under the same names.
        auto larger = TextureShareDirectory::shared().openChannel (channel->appName, channel->serverName, bytes);
        // When no larger channel can be made, the frame is dropped and the old channel stays in
        // use.
        if (larger == nullptr)
            return;

        // The old channel is closed only after the new one exists, so a failure never leaves the
        // server without a channel.
        TextureShareDirectory::shared().closeChannel (channel);
        channel = std::move (larger);
    }

    channel->publish (std::move (frame));
}
