#pragma once

#include "platform/TextureShareServer.h"
#include "preview/PreviewRenderState.h"

#include <functional>

/** Publishes the preview frame: the texture-share server "Preview" and the
    video sender "Quillmere - Preview". Render thread only. */
class PreviewOutputs
{
public:
    using MeshDrawer = std::function<void (PreviewMesh&)>;

    static constexpr const char* senderName = "Quillmere - Preview";

    /** Sizes the output frame buffer, tears down outputs that are off and, when
        an output is on, makes the output frame buffer the drawing target. */
    void beforeDrawing (PreviewRenderState& state, juce::OpenGLContext& context, juce::Point<int> outputSize);

    /** Sends and publishes the drawn frame and shows it in the window.
        Returns whether the sender paced this frame. */
    bool afterDrawing (PreviewRenderState& state, juce::OpenGLContext& context, const MeshDrawer& drawMesh);

    /** Stops the server and destroys the sender. */
    void teardown (PreviewRenderState& state);

private:
    bool sendVideoFrame (PreviewRenderState& state, juce::OpenGLContext& context, const MeshDrawer& drawMesh);
    void publishTextureShareFrame (PreviewRenderState& state);
    void showInWindow (PreviewRenderState& state, const MeshDrawer& drawMesh);
    void stopServer (PreviewRenderState& state);
    void createServer (PreviewRenderState& state);

    std::unique_ptr<TextureShareServer> outputServer;
    bool outputServerRunning = false;
    GLint savedViewport[4] {};
};
