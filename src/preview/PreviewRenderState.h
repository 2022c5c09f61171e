#pragma once

#include "platform/VideoSender.h"
#include "preview/PreviewMesh.h"

#include <juce_opengl/juce_opengl.h>
#include <atomic>
#include <memory>

/** What the preview's message-thread side and its render thread share. The
    geometry, guide, notice and output size are guarded by lock; the three
    output switches are atomic; the OpenGL names belong to the render thread. */
struct PreviewRenderState
{
    PreviewMesh slices;
    PreviewMesh screenQuad;
    PreviewMesh flippedQuad;
    PreviewMesh messageQuad;
    juce::Image guideImage;
    float guideOpacity = 0.0f;
    PreviewMesh guide;
    juce::int32 outputWidth = 0;
    juce::int32 outputHeight = 0;
    juce::CriticalSection lock;
    bool verticesChanged = false;
    std::atomic<bool> syphonOutput { false };
    std::atomic<bool> windowedPreview { false };
    std::atomic<bool> ndiOutput { false };
    juce::uint32 textureProgram = 0;
    juce::uint32 rectangleProgram = 0;
    juce::int32 texLocation = 0;
    juce::int32 opacityLocation = 0;
    juce::OpenGLFrameBuffer outputFrameBuffer;
    juce::OpenGLFrameBuffer ndiFrameBuffer;
    juce::String syphonInputName { "Nothing" };
    std::unique_ptr<juce::String> syphonServerName;
    std::unique_ptr<VideoSender> ndiSender;

    /** The notice shown while no input arrives; drawn on the message thread
        at hand-over, uploaded by the render thread when messageImageChanged is set. */
    juce::Image messageImage;
    bool messageImageChanged = false;

    /** The frame size the slices' texture coordinates are scaled to; empty
        while they are still 0..1 as handed over. */
    juce::Point<int> sliceTextureScale;

    /** The largest output the OpenGL implementation can draw; known after the
        renderer's first initialise. */
    std::atomic<int> maxOutputSize { 4096 };

    /** Read-back buffer of the video sender, kept between frames. */
    std::vector<juce::uint8> senderPixels;
};
