#include "BackgroundGuideController.h"
#include "StageController.h"
#include "document/ImageFiles.h"

void BackgroundGuideController::setBackgroundGuideImage (const juce::File& file)
{
    auto slice = std::make_unique<BackgroundSlice>();
    slice->file = file;
    slice->image = ImageFiles::decodeFile (file);

    if (! slice->image.isValid())
        return;

    const int width = slice->image.getWidth();
    const int height = slice->image.getHeight();
    const int centre = StageController::stageCentre;

    slice->shape.clear();
    slice->shape.addRectangle (0.0f, 0.0f, (float) width, (float) height);
    slice->transform.affine = juce::AffineTransform::translation ((float) (centre - width / 2),
                                                                 (float) (centre - height / 2));
    slice->transform.rotation = 0.0f;

    guide = std::move (slice);

    if (guideChanged)
        guideChanged();
}
