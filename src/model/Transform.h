#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

/** The placement of a stage item: the affine map from the item's own frame into its
    placement frame, plus the rotation (radians) that the map contains, kept apart so
    that the unrotated frame can be recovered. */
struct Transform
{
    juce::AffineTransform affine;
    float rotation = 0.0f;
};

/** The "transform" node: "t" holds the six matrix numbers (mat00, mat01, mat02, mat10,
    mat11, mat12) at six significant digits, joined by ","; "r" the rotation.
    A number that is not finite is written as 0. */
juce::ValueTree transformToValueTree (const Transform& transform);

/** Reads a "transform" node. Missing numbers, and numbers that are not finite as
    floats, read as 0; a node without "t" gives the all-zero matrix. */
Transform transformFromValueTree (const juce::ValueTree& node);

/** A copy of the path with the transform applied. */
inline juce::Path transformedPath (juce::Path path, const juce::AffineTransform& transform)
{
    path.applyTransform (transform);
    return path;
}
