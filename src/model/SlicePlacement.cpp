#include "SlicePlacement.h"

#include <limits>

bool hasArea (juce::Rectangle<float> bounds)
{
    return bounds.getWidth() > 0 && bounds.getHeight() > 0;
}

// The show keeps a shape's points to three decimals, where the setup gives them exactly:
// bounds that differ by no more than that rounding are those of one shape.
static bool sameShapeBounds (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    const auto near = [] (float x, float y)
    {
        const auto floatError = 4.0f * std::numeric_limits<float>::epsilon() * std::max (std::abs (x), std::abs (y));
        return std::abs (x - y) <= 0.0005f + floatError;
    };
    return near (a.getX(), b.getX()) && near (a.getY(), b.getY())
        && near (a.getRight(), b.getRight()) && near (a.getBottom(), b.getBottom());
}

std::optional<Transform> placeOver (juce::Rectangle<float> bounds, juce::Rectangle<float> oldBounds, const Transform& old)
{
    if (! hasArea (oldBounds) || ! hasArea (bounds))
        return std::nullopt;

    // Exactly, for a shape of the same size: places are taken again and again, and nothing may drift.
    if (sameShapeBounds (oldBounds, bounds))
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
