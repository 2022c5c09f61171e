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

    /** Loads the image from file; false when the file is missing, a folder or no image. */
    bool loadImage();

    juce::Image image;
    juce::File file;
    float opacity = 0.15f;
};
