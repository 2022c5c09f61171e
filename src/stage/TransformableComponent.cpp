#include "stage/TransformableComponent.h"

juce::Path TransformableComponent::getUnrotatedShape() const
{
    auto mapped = shape;
    mapped.applyTransform (getTransform());

    const auto centre = mapped.getBounds().getCentre();
    mapped.applyTransform (juce::AffineTransform::rotation (-(rotation + pendingRotation), centre.x, centre.y));
    return mapped;
}
