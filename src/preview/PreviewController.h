#pragma once

#include "preview/HiddenResizableWindow.h"
#include "preview/OpenGLPreview.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <memory>

class TavrelController;
struct PreviewGeometry;

/** Owns the preview window and its renderer and holds the three preview
    switches. Set the switches, then call updatePreview. */
class PreviewController
{
public:
    PreviewController();
    virtual ~PreviewController();

    /** Brings window and renderer in line with the switches, hands the renderer
        the geometry of the model, fits the window and calls previewChanged. */
    void updatePreview();

    /** For the preview-only start: makes previewChanged call quit once the
        windowed preview has been switched off, and not on other updates. */
    void quitWhenPreviewCloses (std::function<void()> quit);

    std::function<void()> previewChanged;
    TavrelController* controller = nullptr;
    std::unique_ptr<HiddenResizableWindow> previewWindow;
    std::unique_ptr<OpenGLPreview> preview;
    juce::Component::SafePointer<juce::Component> previewHolder;
    juce::Rectangle<int> windowBounds;
    juce::ComponentBoundsConstrainer constrainer;
    bool syphonOutput = false;
    bool ndiOutput = false;
    bool windowedPreview = false;

private:
    /** Runs the close button's action after the click that asked for it has finished. */
    struct CloseRequest : public juce::AsyncUpdater
    {
        std::function<void()> action;
        void handleAsyncUpdate() override { if (action) action(); }
    };

    void createRenderer();
    void placeInHolder();
    bool openWindow();   // left hidden; true for a first window, to be centred
    PreviewGeometry buildGeometry() const;
    void handOver (PreviewGeometry& geometry);
    void fitWindow (juce::Rectangle<float> visibleBounds);

    CloseRequest closeRequest;

    JUCE_DECLARE_NON_COPYABLE (PreviewController)
};
