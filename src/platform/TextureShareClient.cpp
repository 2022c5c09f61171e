/*
 * Turns frames from a texture-share channel into OpenGL rectangle textures. newFrameImage asks the
 * channel for the newest frame that the current context can hold. It builds a new
 * TextureShareImage only when that frame's serial differs from the cached image's, so repeated
 * calls without a new frame return the same texture. Each image uploads its pixels when it is
 * constructed and deletes its texture only while a context is current. stop drops both the channel
 * and the cached image.
 */
#include "platform/TextureShareClient.h"

using namespace juce::gl;

TextureShareImage::TextureShareImage (const TextureShareFrameData& frame)
    : size (frame.width, frame.height), frameSerial (frame.serial)
{
    // The rectangle binding read here is restored at the end, so the caller's bound texture is
    // left as it was.
    GLint previous = 0;
    glGetIntegerv (GL_TEXTURE_BINDING_RECTANGLE, &previous);
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri (GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D (GL_TEXTURE_RECTANGLE, 0, GL_RGBA, frame.width, frame.height, 0,
                  GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    glBindTexture (GL_TEXTURE_RECTANGLE, (GLuint) previous);
}

TextureShareImage::~TextureShareImage()
{
    // Without a current context the texture went with its context.
    if (texture != 0 && juce::OpenGLHelpers::isContextActive())
        glDeleteTextures (1, &texture);
}

std::unique_ptr<TextureShareClient> TextureShareClient::create (const TextureShareServerDescription& description)
{
    auto channel = TextureShareChannel::openClient (description.entry);
    // The client is refused when the channel is missing or not running, or when the shared
    // directory reports a client failure.
    if (channel == nullptr || ! channel->isRunning() || TextureShareDirectory::shared().takeClientFailure())
        return {};

    return std::unique_ptr<TextureShareClient> (new TextureShareClient (std::move (channel)));
}

TextureShareClient::TextureShareClient (std::shared_ptr<TextureShareChannel> c) : channel (std::move (c)) {}

bool TextureShareClient::isValid() const
{
    return channel != nullptr && channel->isRunning();
}

std::shared_ptr<TextureShareImage> TextureShareClient::newFrameImage()
{
    if (! isValid() || ! juce::OpenGLHelpers::isContextActive())
        return {};

    // A frame larger than this context's textures is never read: it could not be shown,
    // and a hostile entry could claim gigabytes for it.
    GLint maxTextureSide = 0;
    glGetIntegerv (GL_MAX_TEXTURE_SIZE, &maxTextureSide);

    // The max keeps the limit at least 1 when the query leaves maxTextureSide at 0.
    auto frame = channel->latestFrame ((juce::uint32) std::max (1, (int) maxTextureSide));
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0)
        return {};

    // The same serial reuses the cached texture instead of uploading the pixels again.
    if (lastImage == nullptr || lastImage->serial() != frame->serial)
        lastImage = std::make_shared<TextureShareImage> (*frame);

    return lastImage;
}

std::shared_ptr<const TextureShareFrameData> TextureShareClient::latestFrame() const
{
    return channel != nullptr ? channel->latestFrame() : nullptr;
}

void TextureShareClient::stop()
{
    // Releasing lastImage deletes its texture only if a context is current at this moment;
    // otherwise the texture is left to its context.
    channel.reset();
    lastImage.reset();
}
