/*
 * Keeps the stage's background guide, one slice whose picture comes from the shared GuideImages
 * cache. A file whose picture is ready becomes the guide at once; one still decoding is remembered
 * in chosenFile until the cache reports, through guideImagesDecoded, that pictures were decoded.
 * Then takeDecodedImages, called at once or later by whoever decodedImagesWaiting tells, fills in
 * or drops the guide and places the remembered choice.
 */
#include "BackgroundGuideController.h"
#include "StageController.h"

#include <utility>

BackgroundGuideController::BackgroundGuideController()
{
    GuideImages::shared().addListener (this);
}

BackgroundGuideController::~BackgroundGuideController()
{
    if (auto* images = GuideImages::getInstanceWithoutCreating())
        images->removeListener (this);
}

void BackgroundGuideController::setBackgroundGuideImage (const juce::File& file)
{
    const auto found = GuideImages::shared().find (file);
    // Each call replaces the pending choice, so the last one wins; a ready or unreadable file
    // clears it, so an older decode finishing later cannot replace the guide.
    chosenFile = found.state == GuideImages::State::decoding ? file : juce::File();

    if (found.state == GuideImages::State::ready)
        placeGuide (file, found.image);
}

void BackgroundGuideController::placeGuide (const juce::File& file, const juce::Image& image)
{
    auto slice = std::make_unique<BackgroundSlice>();
    slice->file = file;
    slice->image = image;

    const int width = image.getWidth();
    const int height = image.getHeight();
    const int centre = StageController::stageCentre;

    slice->shape.clear();
    slice->shape.addRectangle (0.0f, 0.0f, (float) width, (float) height);
    // Centres the picture on the point (centre, centre): with centre c and a 300 x 200 picture,
    // its top left goes to (c - 150, c - 100); odd sizes round down by integer division.
    slice->transform.affine = juce::AffineTransform::translation ((float) (centre - width / 2),
                                                                 (float) (centre - height / 2));
    slice->transform.rotation = 0.0f;

    guide = std::move (slice);

    if (guideChanged)
        guideChanged();
}

bool BackgroundGuideController::takeDecodedImages()
{
    bool guideChangedHere = false;

    if (guide != nullptr && ! guide->image.isValid())
    {
        const auto found = GuideImages::shared().find (guide->file);

        if (found.state == GuideImages::State::ready)
            guide->image = found.image;
        else if (found.state == GuideImages::State::unreadable)
            guide.reset();

        // Reports a change only when the picture arrived or the guide went, not while it is still
        // decoding.
        guideChangedHere = found.state != GuideImages::State::decoding;
    }

    if (chosenFile != juce::File())
    {
        const auto found = GuideImages::shared().find (chosenFile);

        if (found.state != GuideImages::State::decoding)
        {
            // Cleared before placeGuide, so guideChanged already sees nothing pending.
            const auto file = std::exchange (chosenFile, juce::File());

            if (found.state == GuideImages::State::ready)
                placeGuide (file, found.image);
        }
    }

    return guideChangedHere;
}

void BackgroundGuideController::guideImagesDecoded()
{
    // Nothing waiting means nobody is told, so unrelated decodes cost nothing.
    const bool waiting = chosenFile != juce::File() || (guide != nullptr && ! guide->image.isValid());

    if (! waiting)
        return;

    if (decodedImagesWaiting)
        decodedImagesWaiting();
    else
        takeDecodedImages();
}
