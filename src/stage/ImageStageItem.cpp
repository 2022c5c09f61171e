/*
 * Fills the item with its image, centred and click-transparent, sized to the item's whole area.
 */
#include "stage/ImageStageItem.h"

ImageStageItem::ImageStageItem()
{
    image.setImagePlacement (juce::RectanglePlacement::centred);
    image.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (image);
}

void ImageStageItem::resized()
{
    image.setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
}
