#pragma once

#include "controllers/TavrelController.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The "File" panel: New, Load, Save As... and Relink. Every click first closes
    the preview window and ends by calling onItemClicked. */
class FileMenuComponent : public juce::Component,
                          public TavrelController::Listener,
                          private juce::Button::Listener
{
public:
    FileMenuComponent();
    ~FileMenuComponent() override;

    void resized() override;

    /** Re-reads Resolume Arena's output setup into the stage as the step "Relink". */
    void relink();

    std::function<void()> onItemClicked;
    juce::OwnedArray<juce::TextButton> buttons;

private:
    void buttonClicked (juce::Button* button) override;
    void newDocument();
    void loadDocument();
    void saveDocumentAs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileMenuComponent)
};
