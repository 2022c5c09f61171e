#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <memory>

class TavrelController;

/** Owns the preview window and its renderer, and the three output switches.
    Placeholder: no window or renderer is made yet; updatePreview only notifies. */
class PreviewController
{
public:
    virtual ~PreviewController();

    /** Creates or drops the window and renderer as the switches require, then calls previewChanged. */
    void updatePreview();

    bool windowedPreview = false;
    bool syphonOutput = false;
    bool ndiOutput = false;

    std::function<void()> previewChanged;
    juce::Component::SafePointer<juce::Component> previewHolder;
    std::unique_ptr<juce::DocumentWindow> previewWindow;
    std::unique_ptr<juce::Component> preview;
    TavrelController* controller = nullptr;
};
