#pragma once

#include "controllers/TavrelController.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The bar under the looks: "+ Look", and "+ Focal" while something is selected. */
class AddItemsComponent : public juce::Component,
                          public TavrelController::Listener
{
public:
    AddItemsComponent();
    ~AddItemsComponent() override;

    void resized() override;
    void onStageSelectionChange() override;
    /** A rebuild keeps "+ Focal" in step with a selection that outlived it. */
    void onReset() override { onStageSelectionChange(); }

    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    juce::TextButton addLookButton { "+ Look" };
    juce::TextButton addFocalButton { "+ Focal" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddItemsComponent)
};
