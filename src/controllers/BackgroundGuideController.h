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
    /** The guide panel's: ends a drag of the opacity in progress, putting back the
        opacity it started from; the rest of the drag does nothing. */
    std::function<void()> endOpacityDrag;
    std::unique_ptr<BackgroundSlice> guide;
};
