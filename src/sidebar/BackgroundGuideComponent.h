#pragma once

#include "controllers/TavrelController.h"
#include "look/SvgButton.h"
#include "sidebar/SliceButtonComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Guide" panel: a load button and, while a background guide exists, its
    list row, an opacity slider, a preview of the image and its file's path. */
class BackgroundGuideComponent : public juce::Component,
                                 private juce::FileDragAndDropTarget,
                                 public TavrelController::Listener
{
public:
    BackgroundGuideComponent();
    ~BackgroundGuideComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onReset() override;
    void onStageSelectionChange() override;
    void onStageItemsChange() override;

    /** Asks for an image file (without blocking) and makes it the guide. */
    void chooseImage();

    juce::Label fileLabel;
    SvgButton loadButton;
    SliceButtonComponent guideRow { "Guide Image" };
    juce::Slider opacitySlider;
    juce::ImageComponent preview;
    juce::File lastFolder;

private:
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void filesDropped (const juce::StringArray&, int, int) override {}

    void connectRow();
    void showRowStates();
    void selectGuide (juce::int64 uid);
    void opacityDragStarted();
    void opacityChanged();
    void opacityDragEnded();
    void abandonOpacityDrag();
    void showGuideOpacity();

    bool draggingOpacity = false;
    bool opacityDragAbandoned = false;   // the rest of the drag in progress does nothing
    float opacityAtDragStart = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundGuideComponent)
};
