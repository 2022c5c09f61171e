/*
 * Tests TransformerManager as a selection frame. getUnrotatedShape removes both the settled
 * rotation and a pending one while keeping scale and position. It leaves shape untouched, and the
 * frame never intercepts mouse clicks.
 */
#include <gtest/gtest.h>

#include "stage/TransformerManager.h"

namespace
{
// Compares rectangles component by component within 0.01, which absorbs the float error from
// rotating and rotating back.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1e-2f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1e-2f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-2f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-2f);
}
} // namespace

TEST (SelectionFrame, UnrotatedShapeKeepsScaleAndCentreButNotRotation)
{
    TransformerManager frame;
    frame.shape.addRectangle (0.0f, 0.0f, 100.0f, 50.0f);

    const float angle = 0.5f;
    // Scaled by 2, then turned about its new centre (100, 50), then moved.
    frame.setTransform (juce::AffineTransform::scale (2.0f)
                            .rotated (0.3f, 100.0f, 50.0f)
                            .translated (1000.0f, 2000.0f));
    // rotation matches the angle in the transform; the expected bounds are the 100x50 rectangle
    // scaled to 200x100 and placed at the translation.
    frame.rotation = 0.3f;
    expectRect (frame.getUnrotatedShape().getBounds(), { 1000.0f, 2000.0f, 200.0f, 100.0f });

    // A rotation still being dragged counts as well.
    frame.setTransform (frame.getTransform().rotated (angle - 0.3f, 1100.0f, 2050.0f));
    // The extra turn is about (1100, 2050), the centre of the placed frame, and pendingRotation
    // records it, so the same bounds come back.
    frame.pendingRotation = angle - 0.3f;
    expectRect (frame.getUnrotatedShape().getBounds(), { 1000.0f, 2000.0f, 200.0f, 100.0f });
}

TEST (SelectionFrame, NeverTakesClicksAndLeavesItsShapeAlone)
{
    TransformerManager frame;
    frame.shape.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    frame.rotation = 1.0f;

    const auto before = frame.shape;
    frame.getUnrotatedShape();

    EXPECT_TRUE (frame.shape == before);

    bool clicksSelf = true, clicksChildren = true;
    frame.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
}
