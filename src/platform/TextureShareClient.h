#pragma once

#include "platform/TextureShareDirectory.h"
#include <juce_opengl/juce_opengl.h>

/** A received frame as a rectangle texture of the OpenGL context that was
    current when it was made. Delete it on that context's thread. */
class TextureShareImage
{
public:
    explicit TextureShareImage (const TextureShareFrameData& frame);
    ~TextureShareImage();

    GLuint textureName() const noexcept               { return texture; }
    juce::Point<int> textureSize() const noexcept     { return size; }
    juce::uint64 serial() const noexcept              { return frameSerial; }

private:
    GLuint texture = 0;
    juce::Point<int> size;
    juce::uint64 frameSerial = 0;

    JUCE_DECLARE_NON_COPYABLE (TextureShareImage)
};

/** Receives the frames of one server. */
class TextureShareClient
{
public:
    /** Connects to the described server; null when it is gone or the connection fails. */
    static std::unique_ptr<TextureShareClient> create (const TextureShareServerDescription& description);

    /** False once the server has stopped or the client was stopped. */
    bool isValid() const;

    /** The newest frame as a texture of the current context; null before the first frame,
        while the newest is larger than the context's textures can be or has more than
        TextureShareFrameData::maxPixels, and while its pixels can't be allocated.
        Repeated calls without a new frame give the same image. */
    std::shared_ptr<TextureShareImage> newFrameImage();

    /** The newest frame in memory (for readers without OpenGL); null before the first frame. */
    std::shared_ptr<const TextureShareFrameData> latestFrame() const;

    /** Disconnects and releases the last image. */
    void stop();

private:
    explicit TextureShareClient (std::shared_ptr<TextureShareChannel>);

    std::shared_ptr<TextureShareChannel> channel;
    std::shared_ptr<TextureShareImage> lastImage;

    JUCE_DECLARE_NON_COPYABLE (TextureShareClient)
};
