#pragma once

#include "document/GuideImages.h"
#include "model/BackgroundSlice.h"
#include <functional>
#include <memory>

/** The background guide: one image placed on the stage to line the stage up against. */
class BackgroundGuideController : private GuideImages::Listener
{
public:
    BackgroundGuideController();
    ~BackgroundGuideController() override;

    /** Makes the image in file the guide, centred on the stage at its pixel size.
        A file that holds no readable image changes nothing. A large picture is decoded
        on a thread of its own: the guide stays as it is until the picture is ready,
        and the picture chosen last wins. */
    void setBackgroundGuideImage (const juce::File& file);

    /** Takes in the pictures decoded on the thread: the one chosen last becomes the guide
        (guideChanged), the guide's own comes in, or the guide goes when its file proved
        unreadable (its node stays in the document, for when the file is whole again).
        Returns whether the guide's picture came or the guide went. */
    bool takeDecodedImages();

    std::function<void()> guideChanged;          // added, replaced or removed
    std::function<void()> guideOpacityChanged;   // the guide panel changed its opacity
    /** The guide panel's: ends a drag of the opacity in progress, putting back the
        opacity it started from; the rest of the drag does nothing. */
    std::function<void()> endOpacityDrag;
    /** Told when decoded pictures wait for takeDecodedImages; without it they are taken
        in at once. */
    std::function<void()> decodedImagesWaiting;
    std::unique_ptr<BackgroundSlice> guide;

private:
    void guideImagesDecoded() override;
    void placeGuide (const juce::File& file, const juce::Image& image);

    juce::File chosenFile;   // chosen, and being decoded
};
