/*
 * Builds the stage's screens and slices from a parsed output setup, measures what the preview
 * should show, and writes the screens and the setup file into document nodes. Each slice is stored
 * as an upright shape at the origin plus a transform that places it. The visible bounds read the
 * folded and hidden sets of the enclosing controller when there is one.
 */
#include "StageController.h"
#include "ItemStateController.h"
#include "model/DocumentIds.h"

namespace
{
ArenaSlice* sliceFromRecord (const AdvancedOutputSlice& record)
{
    auto* slice = new ArenaSlice();
    slice->name = record.name;
    slice->uid = record.uniqueId;
    slice->flip = record.flip;
    slice->inputPath = record.inputArea();
    slice->outputPath = record.outputRect;

    // The shape is the outline unrotated and moved to the origin; the transform puts
    // it back. The rotation is about the input rectangle, also when a mask is used.
    const auto angle = record.inputOrientation;
    const auto centre = record.inputRect.getBounds().getCentre();

    // The outline is unrotated about the input rectangle's centre, then its top-left is shifted to
    // 0,0. With no rotation and an outline at (100, 50), the shape starts at the origin and the
    // transform is a translation by (100, 50).
    slice->shape = slice->inputPath;
    slice->shape.applyTransform (juce::AffineTransform::rotation (-angle, centre.x, centre.y));
    const auto origin = slice->shape.getBounds().getTopLeft();
    slice->shape.applyTransform (juce::AffineTransform::translation (-origin));

    slice->transform.affine = juce::AffineTransform::translation (origin)
                                  .followedBy (juce::AffineTransform::rotation (angle, centre.x, centre.y));
    slice->transform.rotation = angle;
    slice->inputTransform = slice->transform;
    return slice;
}
}

void StageController::buildScreens (const juce::Array<AdvancedOutputScreen>& parsed)
{
    // Clearing the owning array deletes the old screens and their slices.
    screens.clear();

    for (auto& record : parsed)
    {
        auto* screen = new ArenaScreen (record);

        for (auto& sliceRecord : record.slices)
            screen->slices.add (sliceFromRecord (sliceRecord));

        screens.add (screen);
    }
}

juce::Rectangle<float> StageController::getVisibleBounds() const
{
    // A cross-cast to the sibling base; when the stage stands alone, nothing counts as folded or
    // hidden.
    if (auto* states = dynamic_cast<const ItemStateController*> (this))
        return getVisibleBounds (states->folded, states->hidden);

    return getVisibleBounds ({}, {});
}

juce::Rectangle<float> StageController::getVisibleBounds (const juce::Array<juce::int64>& folded,
                                                          const juce::Array<juce::int64>& hidden) const
{
    juce::Rectangle<float> bounds;

    for (auto* screen : screens)
    {
        if (folded.contains (screen->uid))
            continue;

        for (auto* slice : screen->slices)
        {
            if (hidden.contains (slice->uid))
                continue;

            auto sliceBounds = slice->getPlacedBounds();

            if (! sliceBounds.isEmpty())
                bounds = bounds.isEmpty() ? sliceBounds : bounds.getUnion (sliceBounds);
        }
    }

    // With no visible slice the union stays empty at the origin, and the margin turns it into a
    // 160 x 160 rectangle at (-80, -80).
    return bounds.expanded (80.0f);
}

juce::ValueTree StageController::screensToValueTree() const
{
    juce::ValueTree node (DocumentIds::arenaScreens);

    for (auto* screen : screens)
        node.appendChild (screen->toValueTree(), nullptr);

    return node;
}

juce::ValueTree StageController::assFileToValueTree() const
{
    // A relative path or a missing file writes no node.
    if (! juce::File::isAbsolutePath (assFilePath) || ! juce::File (assFilePath).existsAsFile())
        return {};

    juce::ValueTree node (DocumentIds::assFile);
    node.setProperty ("name", assFilePath, nullptr);
    node.setProperty ("x", compositionWidth, nullptr);
    node.setProperty ("y", compositionHeight, nullptr);
    return node;
}
