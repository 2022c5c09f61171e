/*
 * Keeps an outline in the item's own coordinates and shows it through the component transform,
 * with the integer bounds taken from the outline's bounding box. The shape setters commit at once.
 * The translate and scale steps build each shown transform from the committed one held in
 * `transform`, so a step stands until commitPlacement copies the shown transform back. Rotation is
 * tracked beside the matrix as committed plus pending radians, and getCurrentPlacement and
 * getUnrotatedShape both read the sum.
 */
#include "stage/TransformableComponent.h"

#include <cmath>

namespace
{
// All six matrix entries are checked, so a single NaN or infinity anywhere rejects the whole step.
bool isFinite (const juce::AffineTransform& t)
{
    return std::isfinite (t.mat00) && std::isfinite (t.mat01) && std::isfinite (t.mat02)
        && std::isfinite (t.mat10) && std::isfinite (t.mat11) && std::isfinite (t.mat12);
}
} // namespace

TransformableComponent::TransformableComponent()
{
    // Non-zero winding decides what contains reports in hitTest for outlines whose sub-paths
    // overlap.
    shape.setUsingNonZeroWinding (true);
}

bool TransformableComponent::hitTest (int x, int y)
{
    bool clicksSelf = false, clicksChildren = false;
    // Only the flag for the component itself is used; the children flag is read and ignored.
    getInterceptsMouseClicks (clicksSelf, clicksChildren);

    if (! clicksSelf)
        return false;

    // The outline lives in the item's own coordinates, which start at the parent's
    // origin; local coordinates start at the bounds' corner.
    return shape.contains ((float) (x + getX()), (float) (y + getY()));
}

juce::Path TransformableComponent::getLocalShape() const
{
    auto local = shape;
    local.applyTransform (juce::AffineTransform::translation ((float) -getX(), (float) -getY()));
    return local;
}

void TransformableComponent::setSelected (bool isSelected)
{
    // Setting the same value twice calls onSelectionChange only once.
    if (isSelected == selected)
        return;

    selected = isSelected;

    if (onSelectionChange)
        onSelectionChange();
}

void TransformableComponent::setShape (const juce::Path& newShape, const Transform& placement)
{
    // When the argument is this component's own shape, the copy is skipped.
    if (&newShape != &shape)
        shape = newShape;

    // Right and bottom are rounded on their own and then subtracted, so both edges land on rounded
    // positions: x from 0.4 to 10.6 gives left 0 and width 11, where rounding the width of 10.2
    // would give 10.
    const auto b = shape.getBounds();
    const int left = juce::roundToInt (b.getX());
    const int top = juce::roundToInt (b.getY());
    setBounds (left, top, juce::roundToInt (b.getRight()) - left, juce::roundToInt (b.getBottom()) - top);

    setTransform (placement.affine);
    rotation = placement.rotation;
    updateCentre();
    commitPlacement();
}

void TransformableComponent::setRectangle (float x, float y, float w, float h)
{
    shape.clear();
    shape.startNewSubPath (x, y);
    shape.lineTo (x + w, y);
    shape.lineTo (x + w, y + h);
    shape.lineTo (x, y + h);
    shape.closeSubPath();

    // Here the width is rounded directly: x 0.4 with width 10.2 gives bounds from 0 to 10.
    const auto b = shape.getBounds();
    setBounds (juce::roundToInt (b.getX()), juce::roundToInt (b.getY()),
               juce::roundToInt (b.getWidth()), juce::roundToInt (b.getHeight()));

    // The identity placement, with both rotations zeroed, so the commit below adds no leftover
    // pending angle.
    setTransform ({});
    rotation = 0.0f;
    pendingRotation = 0.0f;
    updateCentre();
    commitPlacement();
}

void TransformableComponent::translate (float dx, float dy)
{
    // The step starts from the committed `transform`, not from the shown transform, so a later
    // step of the same drag replaces this one.
    applyStep (transform.translated (dx, dy));
}

void TransformableComponent::translateLocal (float dx, float dy)
{
    // The move comes before the placement, so a rotated item moves along its own axes: under a
    // committed quarter turn, dx 10 moves it 10 down the stage.
    applyStep (juce::AffineTransform::translation (dx, dy).followedBy (transform));
}

void TransformableComponent::scaleLocal (float sx, float sy, float ax, float ay)
{
    applyStep (juce::AffineTransform::scale (sx, sy, ax, ay).followedBy (transform));
}

void TransformableComponent::scaleAround (float sx, float sy, float px, float py)
{
    applyStep (transform.scaled (sx, sy, px, py));
}

void TransformableComponent::applyStep (const juce::AffineTransform& step)
{
    // A step that is not finite (an infinite factor, a NaN offset) would lose the item.
    if (! isFinite (step))
        return;

    // Only the shown transform changes; `transform` stays as it was until commitPlacement.
    setTransform (step);
    updateCentre();
}

void TransformableComponent::commitPlacement()
{
    // The pending angle is folded in and reset, so two commits in a row add it only once.
    rotation += pendingRotation;
    pendingRotation = 0.0f;
    transform = getTransform();
}

Transform TransformableComponent::getCurrentPlacement() const
{
    // The total angle matches the shown transform while a rotation step is still pending.
    return { getTransform(), rotation + pendingRotation };
}

void TransformableComponent::updateCentre()
{
    auto mapped = shape;
    mapped.applyTransform (getTransform());
    const auto b = mapped.getBounds();
    // The middle of the mapped bounding box, not of the outline's area; for a turned rectangle the
    // box grows but its middle stays put.
    centre = b.getPosition() + juce::Point<float> (b.getWidth(), b.getHeight()) * 0.5f;
}

juce::Path TransformableComponent::getUnrotatedShape() const
{
    auto mapped = shape;
    mapped.applyTransform (getTransform());

    const auto c = mapped.getBounds().getCentre();
    // The mapped outline is turned back by the total angle about its box's centre, which drops the
    // rotation but keeps the scaling.
    mapped.applyTransform (juce::AffineTransform::rotation (-(rotation + pendingRotation), c.x, c.y));
    return mapped;
}
