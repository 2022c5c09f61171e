/*
 * Publishes the drawn preview frame on the render thread. beforeDrawing runs before the frame is
 * drawn: it resizes the output frame buffer, tears down outputs that were switched off, saves the
 * window's viewport and, when an output is on, redirects drawing into the output buffer.
 * afterDrawing then sends that buffer to the video sender and the texture-share server and, for a
 * windowed preview, draws it back into the window. With no output on, drawing goes straight to the
 * window and afterDrawing does nothing.
 */
#include "preview/PreviewOutputs.h"

using namespace juce::gl;

namespace
{
juce::Point<int> sizeOf (const juce::OpenGLFrameBuffer& buffer)
{
    return { buffer.getWidth(), buffer.getHeight() };
}

void bindDefaultFrameBuffer (juce::OpenGLContext& context)
{
    context.extensions.glBindFramebuffer (GL_FRAMEBUFFER, context.getFrameBufferID());
}

void clearToTransparentBlack()
{
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
}

void PreviewOutputs::beforeDrawing (PreviewRenderState& state, juce::OpenGLContext& context, juce::Point<int> outputSize)
{
    // A size change releases and rebuilds the buffer; a zero or negative size leaves it released.
    if (sizeOf (state.outputFrameBuffer) != outputSize)
    {
        state.outputFrameBuffer.release();
        if (outputSize.x > 0 && outputSize.y > 0)
            state.outputFrameBuffer.initialise (context, outputSize.x, outputSize.y);
    }

    if (! state.syphonOutput && state.syphonServerName != nullptr)
        stopServer (state);

    if (! state.ndiOutput && state.ndiSender != nullptr)
        state.ndiSender.reset();

    // Kept for showInWindow, which draws into the window after the frame has gone to the output
    // buffer.
    glGetIntegerv (GL_VIEWPORT, savedViewport);

    if (state.syphonOutput || state.ndiOutput)
    {
        state.outputFrameBuffer.makeCurrentRenderingTarget();
        glViewport (0, 0, state.outputFrameBuffer.getWidth(), state.outputFrameBuffer.getHeight());
    }
}

bool PreviewOutputs::afterDrawing (PreviewRenderState& state, juce::OpenGLContext& context, const MeshDrawer& drawMesh)
{
    // The switches are atomics set from the message thread; reading each once keeps this frame's
    // decisions consistent.
    const bool windowed = state.windowedPreview;
    const bool ndi = state.ndiOutput;
    const bool syphon = state.syphonOutput;

    if (! syphon && ! ndi)
        return false;

    bindDefaultFrameBuffer (context);

    bool paced = false;
    // paced is true only when a frame was actually handed to a sender created with video clocking.
    if (ndi)
        paced = sendVideoFrame (state, context, drawMesh);

    if (syphon)
        publishTextureShareFrame (state);

    if (windowed)
        showInWindow (state, drawMesh);

    return paced;
}

bool PreviewOutputs::sendVideoFrame (PreviewRenderState& state, juce::OpenGLContext& context, const MeshDrawer& drawMesh)
{
    // The call that creates the sender sends nothing, so the first frame after switching on is not
    // sent.
    if (state.ndiSender == nullptr)
    {
        VideoSenderSettings settings;
        settings.sourceName = senderName;
        settings.clockVideo = true;
        settings.clockAudio = false;
        state.ndiSender = VideoSender::create (settings);
        return false;
    }

    // Without receivers the read-back is skipped.
    if (state.ndiSender->getNumConnections (1) < 1)
        return false;

    const auto size = sizeOf (state.outputFrameBuffer);
    if (sizeOf (state.ndiFrameBuffer) != size)
    {
        state.ndiFrameBuffer.release();
        if (size.x > 0 && size.y > 0)
            state.ndiFrameBuffer.initialise (context, size.x, size.y);
    }

    // The copy is drawn mirrored, so that reading it back gives the top row first.
    state.ndiFrameBuffer.makeCurrentRenderingTarget();
    clearToTransparentBlack();
    glUseProgram (state.textureProgram);
    glUniform1f (state.opacityLocation, 1.0f);
    // Set every frame, because rebuilding the output buffer can change its texture.
    state.flippedQuad.texture = state.outputFrameBuffer.getTextureID();
    glBindTexture (GL_TEXTURE_2D, state.flippedQuad.texture);
    drawMesh (state.flippedQuad);

    const auto width = state.ndiFrameBuffer.getWidth();
    const auto height = state.ndiFrameBuffer.getHeight();
    // At four bytes per pixel, a 1920 by 1080 frame needs 8294400 bytes; a zero size leaves the
    // buffer empty and skips the read.
    state.senderPixels.resize ((size_t) width * (size_t) height * 4);
    if (! state.senderPixels.empty())
    {
        // Alignment 1 packs rows without padding, matching width × 4 bytes per row.
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, state.senderPixels.data());
    }

    VideoFrame frame;
    frame.xResolution = width;
    frame.yResolution = height;
    frame.data = state.senderPixels.data();
    state.ndiSender->sendVideo (frame);

    bindDefaultFrameBuffer (context);
    return true;
}

void PreviewOutputs::publishTextureShareFrame (PreviewRenderState& state)
{
    // The first call names the server after the part of senderName that follows its prefix, starts
    // it and publishes nothing this frame.
    if (state.syphonServerName == nullptr)
    {
        state.syphonServerName = std::make_unique<juce::String> (
            juce::String (senderName).fromFirstOccurrenceOf ("Quillmere - ", false, true));
        createServer (state);
        return;
    }

    // A server that failed to start is tried again on each frame.
    if (! outputServerRunning)
        createServer (state);

    if (outputServer != nullptr)
    {
        const auto size = sizeOf (state.outputFrameBuffer);
        outputServer->publishFrameTexture (state.outputFrameBuffer.getTextureID(), GL_TEXTURE_2D,
                                           { size.x, size.y }, size, false);
    }
}

void PreviewOutputs::showInWindow (PreviewRenderState& state, const MeshDrawer& drawMesh)
{
    // Clears the window, restores its saved viewport and draws the output texture on screenQuad at
    // full opacity.
    clearToTransparentBlack();
    glViewport (savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glUseProgram (state.textureProgram);
    glUniform1f (state.opacityLocation, 1.0f);
    state.screenQuad.texture = state.outputFrameBuffer.getTextureID();
    glBindTexture (GL_TEXTURE_2D, state.screenQuad.texture);
    drawMesh (state.screenQuad);
}

void PreviewOutputs::createServer (PreviewRenderState& state)
{
    // A failed server is released before the next try.
    outputServer = TextureShareServer::create (*state.syphonServerName);
    outputServerRunning = outputServer != nullptr;
}

void PreviewOutputs::stopServer (PreviewRenderState& state)
{
    if (outputServer != nullptr)
        outputServer->stop();

    // Dropping the name as well makes the next published frame recreate both the name and the
    // server.
    outputServer.reset();
    outputServerRunning = false;
    state.syphonServerName.reset();
}

void PreviewOutputs::teardown (PreviewRenderState& state)
{
    if (state.syphonServerName != nullptr)
        stopServer (state);

    state.ndiSender.reset();
}
