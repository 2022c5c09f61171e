#pragma once

#include "controllers/TavrelController.h"
#include "stage/StageItem.h"

/** The background guide on the stage: its image, fitted into the item and drawn
    at the guide's opacity (the item's alpha). */
class ImageStageItem : public StageItem,
                       public TavrelController::Listener
{
public:
    ImageStageItem();
    ~ImageStageItem() override = default;

    void resized() override;

    /** Shows the guide's image; takes no clicks, so presses reach the item. */
    juce::ImageComponent image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageStageItem)
};
