#pragma once

#include "controllers/TavrelController.h"
#include "inspector/InspectorComponent.h"
#include "sidebar/SideBarComponent.h"
#include "stage/PrimaryToolBar.h"
#include "stage/StageComponent.h"
#include "stage/ZoomportComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>

class OrvaneLookAndFeel;

/** Content of the main window: lays out the tool bar, the stage view, the side bar
    and the inspector, and handles undo, redo and delete. */
class MainComponent : public juce::Component,
                      public TavrelController::Listener,
                      private juce::FocusChangeListener,
                      private juce::ComponentListener
{
public:
    explicit MainComponent (TavrelController* controller);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void onZoomChange() override;
    void onZoomToFit() override;
    void onToolChange() override;
    void onFileChange() override;

    /** The three letters, typed with Command+Shift, that switch the scaler menu on. */
    static constexpr const char* hiddenSequence = "sca";

    /** The zoom-to-fit factor for a content width: the stage side over the width,
        truncated; 0 when nothing fits (no division by 0). */
    static float zoomFitFactor (int contentWidth);

    std::unique_ptr<OrvaneLookAndFeel> lookAndFeel;
    ZoomportComponent zoomport;
    SideBarComponent sideBar;
    PrimaryToolBar toolBar;
    InspectorComponent inspector;
    juce::String keySequence;

private:
    void trackHiddenSequence (const juce::KeyPress& key);
    bool handleUndoRedo (const juce::KeyPress& key);
    bool handleDelete (const juce::KeyPress& key);
    /** Whether the stage's keys (delete, and the handles' arrows) are the user's intent:
        not while a field takes the keys, nor after one until the next press elsewhere. */
    bool stageHasTheKeys() const;
    static bool takesText (const juce::Component* c);
    void mouseDown (const juce::MouseEvent& e) override;
    void registerWithController (TavrelController::Listener& listener);
    void parentHierarchyChanged() override;
    void componentVisibilityChanged (juce::Component&) override;
    void globalFocusChanged (juce::Component* focused) override;
    void takeFocusSoon();

    TavrelController* owner = nullptr;
    StageComponent* stage = nullptr;
    bool keysReachStage = true;
    juce::Component::SafePointer<juce::Component> watchedWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
