#pragma once

#include "QuillmereSlice.h"

/** The background guide: an image placed on the stage to line the stage up against. */
class BackgroundSlice : public QuillmereSlice
{
public:
    BackgroundSlice();

    /** The "bgImage" node: "name", "uid", "file", "opacity" and the "shape" child. */
    juce::ValueTree toValueTree() const override;

    /** A new guide from a "bgImage" node; its image is not loaded yet. */
    static BackgroundSlice* fromValueTree (const juce::ValueTree& tree);

    /** Takes the image of file from the pictures decoded so far (GuideImages), decoding
        it when it is new; false when the file is missing, no regular file or no image. A
        large picture not decoded yet leaves the image null and is decoded on a thread. */
    bool loadImage();

    juce::Image image;
    juce::File file;
    float opacity = 0.15f;
};
