#pragma once

#include "model/BackgroundSlice.h"
#include <functional>
#include <memory>

/** The background guide: one image placed on the stage to line the stage up against. */
class BackgroundGuideController
{
public:
    /** Makes the image in file the guide, centred on the stage at its pixel size.
        A file that holds no readable image changes nothing. */
    void setBackgroundGuideImage (const juce::File& file);

    std::function<void()> guideChanged;          // added, replaced or removed
    std::function<void()> guideOpacityChanged;   // the guide panel changed its opacity
    std::unique_ptr<BackgroundSlice> guide;
};
