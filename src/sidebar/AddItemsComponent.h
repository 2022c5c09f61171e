#pragma once

#include "controllers/TavrelController.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The bar under the looks: "+ Look", and "+ Focal" while something is selected. With
    as many looks as a show holds, "+ Look" is disabled and says so. */
class AddItemsComponent : public juce::Component,
                          public TavrelController::Listener
{
public:
    AddItemsComponent();
    ~AddItemsComponent() override;

    void resized() override;
    void onStageSelectionChange() override;
    /** A rebuild keeps "+ Focal" in step with a selection that outlived it, and "+ Look"
        with the number of looks. */
    void onReset() override;

    /** What "+ Look" says while the show holds as many looks as it can. */
    static juce::String lookLimitText();

    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    juce::TextButton addLookButton { "+ Look" };
    juce::TextButton addFocalButton { "+ Focal" };

private:
    void showRoomForLooks();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddItemsComponent)
};
