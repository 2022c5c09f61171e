#pragma once

#include "Transform.h"

#include <optional>

/** Whether a shape's bounds enclose an area, so that a place can be taken from them. */
bool hasArea (juce::Rectangle<float> bounds);

/** The placement that puts a shape with these bounds where a shape with oldBounds stood
    under old: with its rotation, stretched to the old size. None when either has no area. */
std::optional<Transform> placeOver (juce::Rectangle<float> bounds, juce::Rectangle<float> oldBounds, const Transform& old);

/** A place kept on the composition, which is centred on the stage, moved from one
    composition size to another so that it stays where it stood on the stage: by the change
    of each side's half, in whole units, as the composition's corner moves. */
Transform movedWithComposition (Transform transform, juce::Point<int> from, juce::Point<int> to);
