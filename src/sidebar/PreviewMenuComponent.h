#pragma once

#include "controllers/TavrelController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Preview" panel: three toggles for the preview window and the two outputs.
    The toggles follow the controller's switches whenever the preview reports a change. */
class PreviewMenuComponent : public juce::Component,
                             private juce::Button::Listener,
                             public TavrelController::Listener
{
public:
    PreviewMenuComponent();
    ~PreviewMenuComponent() override;

    void resized() override;
    void onPreviewChange() override;

    /** Sets the toggles from the switches without sending clicks. */
    void showSwitches();

    juce::OwnedArray<juce::TextButton> buttons;

private:
    void buttonClicked (juce::Button* button) override;
    bool* switchFor (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewMenuComponent)
};
