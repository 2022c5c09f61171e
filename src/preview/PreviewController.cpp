#include "preview/PreviewController.h"
#include "preview/PreviewGeometry.h"

#include "controllers/TavrelController.h"

namespace
{
constexpr int defaultPreviewWidth = 640;
constexpr int defaultPreviewHeight = 360;
}

PreviewController::PreviewController()
{
    closeRequest.action = [this]
    {
        windowedPreview = false;
        updatePreview();
    };
}

PreviewController::~PreviewController()
{
    closeRequest.cancelPendingUpdate();
    previewWindow.reset();
    preview.reset();
}

void PreviewController::quitWhenPreviewCloses (std::function<void()> quit)
{
    previewChanged = [this, quit = std::move (quit)]
    {
        if (! windowedPreview && quit)
            quit();
    };
}

void PreviewController::updatePreview()
{
    if (! syphonOutput && ! windowedPreview && ! ndiOutput)
    {
        previewWindow.reset();
        preview.reset();
    }
    else
    {
        if (preview == nullptr)
            createRenderer();

        bool newWindow = false, centreWindow = false;
        if (! windowedPreview)
            placeInHolder();
        else if (previewWindow == nullptr)
        {
            newWindow = true;
            centreWindow = openWindow();
        }

        auto geometry = buildGeometry();
        handOver (geometry);

        if (previewWindow != nullptr)
            fitWindow (geometry.visibleBounds);

        // A first window is centred once it has its final size, so that all of it is on the display.
        if (centreWindow)
            if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                previewWindow->setCentrePosition (display->totalArea.getCentre());

        // Shown only now, sized and placed: showing it starts the GL driver, which can take
        // seconds, and a window mapped before would stay a single pixel all that while.
        if (newWindow)
            previewWindow->setVisible (true);
    }

    if (previewChanged)
        previewChanged();
}

void PreviewController::createRenderer()
{
    preview = std::make_unique<OpenGLPreview>();
    // The click that closes must finish before the renderer and its button go.
    preview->onClose = [this] { closeRequest.triggerAsyncUpdate(); };
}

void PreviewController::placeInHolder()
{
    // Without a holder the renderer stays where it is and no one-pixel child is made.
    if (previewHolder != nullptr)
    {
        previewHolder->addChildComponent (preview.get(), 0);
        preview->setBounds (0, 0, 1, 1);
        preview->setVisible (true);
    }

    if (previewWindow != nullptr)
    {
        windowBounds = previewWindow->getBounds();
        previewWindow.reset();
    }
}

bool PreviewController::openWindow()
{
    previewWindow = std::make_unique<HiddenResizableWindow> ("Preview");
    previewWindow->setResizable (true, true);
    previewWindow->setAlwaysOnTop (true);
    constrainer.setMinimumSize (100, 100);

    const bool remembered = windowBounds.getWidth() >= 1 && windowBounds.getHeight() >= 1;
    if (remembered)
    {
        preview->setSize (windowBounds.getWidth(), windowBounds.getHeight());
        previewWindow->setTopLeftPosition (windowBounds.getPosition());
    }
    else
    {
        preview->setSize (defaultPreviewWidth, defaultPreviewHeight);
    }

    // Out of the holder before the window takes it, and hidden while it leaves: its GL
    // context then lets go of the main window while it is still on it. (JUCE looks for
    // the window when the context goes; once the renderer has left, the main window
    // would keep the context's X window and a pointer to the freed context.)
    preview->setVisible (false);
    if (auto* holder = preview->getParentComponent())
        holder->removeChildComponent (preview.get());
    previewWindow->setContentNonOwned (preview.get(), true);
    return ! remembered;
}

PreviewGeometry PreviewController::buildGeometry() const
{
    if (controller == nullptr)
        return {};

    const auto& c = *controller;
    return buildPreviewGeometry ({ c.screens, c.hidden, c.folded, c.guide.get(), c.compositionWidth,
                                   c.compositionHeight, c.getVisibleBounds (c.folded, c.hidden) });
}

void PreviewController::handOver (PreviewGeometry& geometry)
{
    auto& state = *preview->renderState;
    const auto noticeSize = OpenGLPreview::clampOutputSize (geometry.outputWidth, geometry.outputHeight,
                                                            state.maxOutputSize);
    juce::Image notice;
    {
        const juce::ScopedLock sl (state.lock);
        if (state.messageImage.isValid())
            notice = state.messageImage;
    }

    // The notice is drawn here, on the message thread, only when its size changes.
    const bool newNotice = notice.isNull() || notice.getBounds().getBottomRight() != noticeSize;
    if (newNotice)
        notice = OpenGLPreview::createNoticeImage (noticeSize.x, noticeSize.y);

    {
        const juce::ScopedLock sl (state.lock);
        state.slices.vertices = std::move (geometry.sliceVertices);
        state.slices.indices = std::move (geometry.sliceIndices);
        state.sliceTextureScale = {};
        state.guideImage = geometry.guideImage;
        state.guideOpacity = geometry.guideOpacity;
        state.guide.vertices = std::move (geometry.guideVertices);
        state.guide.indices = std::move (geometry.guideIndices);
        state.outputWidth = geometry.outputWidth;
        state.outputHeight = geometry.outputHeight;
        if (newNotice)
        {
            state.messageImage = notice;
            state.messageImageChanged = true;
        }
        state.verticesChanged = true;
    }

    state.syphonOutput = syphonOutput;
    state.windowedPreview = windowedPreview;
    state.ndiOutput = ndiOutput;
}

void PreviewController::fitWindow (juce::Rectangle<float> visibleBounds)
{
    constrainer.setFixedAspectRatio ((double) visibleBounds.getWidth() / (double) visibleBounds.getHeight());
    previewWindow->setConstrainer (&constrainer);
    previewWindow->setBoundsConstrained (previewWindow->getBounds());
}
