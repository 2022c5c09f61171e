#pragma once

#include "controllers/TavrelController.h"
#include "look/SvgButton.h"
#include "sidebar/BackgroundGuideComponent.h"
#include "sidebar/FileMenuComponent.h"
#include "sidebar/LooksListComponent.h"
#include "sidebar/PreviewMenuComponent.h"
#include "sidebar/StageListComponent.h"
#include "updates/AutoUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The column of tabs at the left of the main window. Each of the first five tabs
    shows one panel in a holder that floats over the stage (a child of the side
    bar's parent); "Update" checks for updates. It also hosts the preview renderer
    while only the outputs run. */
class SideBarComponent : public juce::Component,
                         public juce::ComponentListener,
                         public TavrelController::Listener,
                         private juce::Button::Listener
{
public:
    SideBarComponent();
    ~SideBarComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void onReset() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** Shows the credits dialog. */
    void showCredits();

    static const juce::String creditsMessage;

    juce::OwnedArray<juce::TextButton> tabs;
    juce::Component panelHolder;
    FileMenuComponent fileMenu;
    BackgroundGuideComponent backgroundGuide;
    StageListComponent stageList;
    LooksListComponent looksList;
    PreviewMenuComponent previewMenu;
    AutoUpdater autoUpdater;
    SvgButton heartButton;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;

private:
    void buttonClicked (juce::Button* button) override;
    void registerPanel (TavrelController::Listener& panel);
    void fitPanelHolder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBarComponent)
};
