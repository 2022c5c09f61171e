#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

class ArenaScreen;
class ArenaSlice;
class BackgroundSlice;

/** What the preview draws, built from the model on the message thread. */
struct PreviewGeometry
{
    std::vector<float> sliceVertices;          // x, y (clip space), u, v (0..1, v = 0 at the composition's top)
    std::vector<juce::uint32> sliceIndices;
    std::vector<float> guideVertices;          // as above; v = 0 at the guide image's bottom
    std::vector<juce::uint32> guideIndices;
    float guideOpacity = 0.0f;
    juce::Image guideImage;
    juce::Rectangle<float> visibleBounds { -80.0f, -80.0f, 160.0f, 160.0f };
    int outputWidth = 160;
    int outputHeight = 160;
};

/** The parts of the model that the preview reads. */
struct PreviewModelView
{
    const juce::OwnedArray<ArenaScreen>& screens;
    const juce::Array<juce::int64>& hidden;
    const juce::Array<juce::int64>& folded;
    const BackgroundSlice* guide = nullptr;
    int compositionWidth = 0;
    int compositionHeight = 0;
    juce::Rectangle<float> visibleBounds;
};

/** The area of a slice's bounding box with its rotation undone; 0 when not a number. */
float unrotatedArea (const ArenaSlice& slice);

/** True when a's unrotated area is greater than b's. */
bool isLargerSlice (const ArenaSlice& a, const ArenaSlice& b);

/** The slices of unfolded screens that are not hidden, largest unrotated area first. */
std::vector<const ArenaSlice*> visiblePreviewSlices (const PreviewModelView& model);

/** Appends the flattened, placed and triangulated outline of one shape. Positions
    fill -1..1 over bounds; texture coordinates come point for point from
    texturePath over the composition (mode 0) or, flipped vertically, the guide (mode 1). */
void buildPreviewVertices (const juce::Path& shape, const juce::AffineTransform& placement,
                           const juce::Path& texturePath, std::vector<float>& vertices,
                           std::vector<juce::uint32>& indices, int mode, juce::Rectangle<float> bounds,
                           float compositionWidth, float compositionHeight);

/** Everything the preview draws, from the model. */
PreviewGeometry buildPreviewGeometry (const PreviewModelView& model);
