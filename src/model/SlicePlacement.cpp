#include "SlicePlacement.h"

bool hasArea (juce::Rectangle<float> bounds)
{
    return bounds.getWidth() > 0 && bounds.getHeight() > 0;
}

std::optional<Transform> placeOver (juce::Rectangle<float> bounds, juce::Rectangle<float> oldBounds, const Transform& old)
{
    if (! hasArea (oldBounds) || ! hasArea (bounds))
        return std::nullopt;

    // Exactly, for a shape of the same size: places are taken again and again, and nothing may drift.
    if (oldBounds == bounds)
        return old;

    auto& placement = old.affine;
    auto turn = old.rotation;
    auto centre = oldBounds.transformedBy (placement).getCentre();
    auto unturned = placement.followedBy (juce::AffineTransform::rotation (-turn, centre.x, centre.y));
    auto unturnedBounds = oldBounds.transformedBy (unturned);
    auto unturnedCentre = unturnedBounds.getCentre();

    Transform placed;
    placed.affine = unturned
        .followedBy (juce::AffineTransform::scale (oldBounds.getWidth() / bounds.getWidth(),
                                                   oldBounds.getHeight() / bounds.getHeight(),
                                                   unturnedBounds.getX(), unturnedBounds.getY()))
        .followedBy (juce::AffineTransform::rotation (turn, unturnedCentre.x, unturnedCentre.y));
    placed.rotation = turn;
    return placed;
}

Transform movedWithComposition (Transform transform, juce::Point<int> from, juce::Point<int> to)
{
    // By how far the composition's corner moves on the stage, which stands in whole units:
    // one size change and another add up to the change from the first size to the last.
    transform.affine = transform.affine.translated ((float) (to.x / 2 - from.x / 2), (float) (to.y / 2 - from.y / 2));
    return transform;
}
