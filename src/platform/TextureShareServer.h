#pragma once

#include "platform/TextureShareDirectory.h"
#include <juce_opengl/juce_opengl.h>

/** Publishes pictures under an application name and a server name, so that
    clients in any program of this user can receive them. */
class TextureShareServer
{
public:
    /** Registers a server; null when it cannot be created. */
    static std::unique_ptr<TextureShareServer> create (const juce::String& serverName,
                                                      const juce::String& appName = JUCE_APPLICATION_NAME_STRING);
    ~TextureShareServer();

    /** Publishes the region of a texture of the current OpenGL context (read back at once).
        flipped means the texture's rows run top first. Texture 0 or an empty region publishes nothing. */
    void publishFrameTexture (GLuint texture, GLenum target, juce::Rectangle<int> region,
                              juce::Point<int> textureSize, bool flipped);

    /** Publishes an image from memory (top row first). */
    void publishImage (const juce::Image& image);

    /** Unregisters the server; its clients become invalid. */
    void stop();

    bool isRunning() const { return channel != nullptr && channel->isRunning(); }

private:
    explicit TextureShareServer (std::shared_ptr<TextureShareChannel>);
    void publishFrame (std::shared_ptr<TextureShareFrameData> frame);

    std::shared_ptr<TextureShareChannel> channel;

    JUCE_DECLARE_NON_COPYABLE (TextureShareServer)
};
