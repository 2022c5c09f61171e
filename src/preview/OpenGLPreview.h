#pragma once

#include "look/SvgButton.h"
#include "platform/TextureShareClient.h"
#include "preview/PreviewOutputs.h"
#include "preview/PreviewRenderState.h"

#include <juce_opengl/juce_opengl.h>
#include <functional>
#include <memory>

/** The preview's OpenGL component: draws the visible output slices filled with
    the composition received from the media server's texture-share server, the
    background guide over them, or a notice while nothing arrives; and hands the
    frame to the outputs. */
class OpenGLPreview : public juce::OpenGLAppComponent
{
public:
    OpenGLPreview();
    ~OpenGLPreview() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void initialise() override;
    void shutdown() override;
    void render() override;

    /** The notice shown while no composition arrives, at the given size. */
    static juce::Image createNoticeImage (int width, int height);

    /** How long a frame starting at nowMs waits to keep about sixty frames a second:
        never while the message thread is locked out, nor after a frame that a sender paced. */
    static int frameWaitMs (double nowMs, double lastFrameStartMs, bool lastFramePaced, bool holdsMessageLock);

    /** The largest size within maxSide x maxSide with the aspect ratio of width x height. */
    static juce::Point<int> clampOutputSize (int width, int height, int maxSide);

    /** How often the preview looks for its input's server while it has none. */
    static constexpr double inputLookupIntervalMs = 250.0;

    std::unique_ptr<PreviewRenderState> renderState;
    std::function<void()> onClose;
    SvgButton closeButton;

private:
    /** Connects to the input's server when there is none yet, at most every
        inputLookupIntervalMs; called outside the render-state lock. */
    void lookForInput();
    bool receiveInput();
    void connectSyphonInput (const juce::String& name);
    void disconnectInput();
    void uploadSlicesIfNeeded (juce::Point<int> frameSize);
    void scaleSliceTextureCoordinates (juce::Point<int> frameSize);
    /** Makes the guide's texture pixels when the guide is another than last time; called
        outside the render-state lock, since scaling a large guide down takes a while. */
    void prepareGuide();
    void uploadGuideTexture();
    void prepareNotice();
    void drawScene (bool haveFrame);
    void drawMesh (PreviewMesh& mesh);
    void paceFrames();

    // Render thread only.
    std::unique_ptr<TextureShareClient> inputClient;
    bool inputConnected = false;
    double lastInputLookupMs = 0.0;
    std::shared_ptr<TextureShareImage> currentFrameImage;
    PreviewOutputs outputs;
    double lastFrameStartMs = 0.0;
    bool lastFramePaced = false;
    int maxTextureSize = 16384;
    juce::Image guideSource;    // the guide image that guidePixels show
    juce::Image guidePixels;    // within maxTextureSize; null when they couldn't be made
    bool guideTextureStale = false, guideTextureReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLPreview)
};
