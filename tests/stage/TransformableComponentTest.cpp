/*
 * Tests how TransformableComponent turns a shape and a placement into rounded bounds, a committed
 * transform and a centre. They also check that each translate or scale step is computed afresh
 * from the committed placement, so uncommitted steps never pile up, and that a step with a
 * non-finite result is refused. The last test covers the selection flag and the hit test. Every
 * test builds its own item, and the helpers below map points, compare them loosely and build
 * squares.
 */
#include <gtest/gtest.h>

#include "stage/TransformableComponent.h"

#include <limits>

namespace
{
// Where a transform puts a local point; used to read a placement at the origin or at a chosen
// point.
juce::Point<float> map (const juce::AffineTransform& t, juce::Point<float> p)
{
    return p.transformedBy (t);
}

// Placements are composed in float, so points are compared within 1e-3 rather than exactly.
void expectPoint (juce::Point<float> actual, juce::Point<float> expected)
{
    EXPECT_NEAR (actual.x, expected.x, 1e-3f);
    EXPECT_NEAR (actual.y, expected.y, 1e-3f);
}

// An axis-aligned square path with its top-left at (x, y).
juce::Path square (float x, float y, float side)
{
    juce::Path p;
    p.addRectangle (x, y, side, side);
    return p;
}
} // namespace

TEST (TransformableComponent, ShapeAndRectangleRoundTheirBounds)
{
    TransformableComponent item;

    // Edges are rounded one by one, halves to the even neighbour.
    juce::Path shape;
    shape.addRectangle (0.5f, 1.5f, 10.0f, 3.0f);   // 0.5..10.5, 1.5..4.5
    // setShape folds the pending turn into the committed rotation: 0.5 + 0.25 gives 0.75, and the
    // pending value goes back to 0.
    item.pendingRotation = 0.25f;
    item.setShape (shape, { juce::AffineTransform::translation (7.0f, 9.0f), 0.5f });

    // Edges 0.5 and 10.5 round to 0 and 10; 1.5 and 4.5 round to 2 and 4. That gives x 0, width
    // 10, y 2, height 2.
    EXPECT_EQ (item.getBounds(), juce::Rectangle<int> (0, 2, 10, 2));
    EXPECT_EQ (item.transform, juce::AffineTransform::translation (7.0f, 9.0f));
    EXPECT_EQ (item.getTransform(), item.transform);
    EXPECT_FLOAT_EQ (item.rotation, 0.75f);
    EXPECT_FLOAT_EQ (item.pendingRotation, 0.0f);
    // The path's own centre (5.5, 3) moved by the translation (7, 9).
    expectPoint (item.centre, { 12.5f, 12.0f });

    // Each value of the rectangle is rounded on its own.
    item.setRectangle (0.5f, 0.5f, 10.5f, 10.5f);
    // The values 0.5, 0.5, 10.5, 10.5 round to 0, 0, 10, 10.
    EXPECT_EQ (item.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_TRUE (item.getTransform().isIdentity());
    EXPECT_TRUE (item.transform.isIdentity());
    EXPECT_FLOAT_EQ (item.rotation, 0.0f);
    // The centre keeps the unrounded values: 0.5 + 10.5 / 2 = 5.75.
    expectPoint (item.centre, { 5.75f, 5.75f });
}

TEST (TransformableComponent, StepsStartFromTheCommittedPlacementEachTime)
{
    TransformableComponent item;
    // Local 0..10 is scaled by 2 and shifted right by 100, so it is placed at 100..120.
    item.setShape (square (0.0f, 0.0f, 10.0f), { juce::AffineTransform::scale (2.0f).translated (100.0f, 0.0f), 0.0f });

    item.translate (10.0f, 0.0f);
    item.translate (20.0f, 0.0f);
    // After steps of 10 and then 20 the origin is at 120, not 130: each step replaces the last
    // one.
    expectPoint (map (item.getTransform(), {}), { 120.0f, 0.0f });
    // Local centre (5, 5), doubled to (10, 10), moved by 100 and then by the 20 step.
    expectPoint (item.centre, { 130.0f, 10.0f });
    // Steps change only the shown transform; the committed one stays as set.
    EXPECT_EQ (item.transform, juce::AffineTransform::scale (2.0f).translated (100.0f, 0.0f));

    // Local offsets turn and scale with the item.
    item.translateLocal (5.0f, 1.0f);
    // The local offset (5, 1) is doubled by the placement, giving 100 + 10 and 0 + 2.
    expectPoint (map (item.getTransform(), {}), { 110.0f, 2.0f });

    // A local scaling about (10, 10): p -> placement (s p + (1 - s) a).
    item.scaleLocal (2.0f, 3.0f, 10.0f, 10.0f);
    // With s = (2, 3) and a = (10, 10), the origin goes to (1 - s) a = (-10, -20) before the
    // placement.
    expectPoint (map (item.getTransform(), { 0.0f, 0.0f }), map (item.transform, { -10.0f, -20.0f }));
    expectPoint (map (item.getTransform(), { 10.0f, 10.0f }), map (item.transform, { 10.0f, 10.0f }));

    // A stage scaling about (100, 0) keeps that stage point.
    item.scaleAround (3.0f, 3.0f, 100.0f, 0.0f);
    // The committed placement puts local (5, 0) at (110, 0); 10 from the anchor times 3 lands at
    // 130.
    expectPoint (map (item.getTransform(), { 5.0f, 0.0f }), { 130.0f, 0.0f });
    // The committed centre (110, 10) scaled by 3 about (100, 0) gives (130, 30).
    expectPoint (item.centre, { 130.0f, 30.0f });
}

TEST (TransformableComponent, StepsThatAreNotFiniteLeaveTheItemAsItWas)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const std::function<void (TransformableComponent&)> steps[] = {
        [=] (auto& i) { i.translate (inf, 0.0f); },
        [=] (auto& i) { i.translate (0.0f, nan); },
        [=] (auto& i) { i.translateLocal (nan, 0.0f); },
        [=] (auto& i) { i.scaleLocal (inf, 1.0f, 0.0f, 0.0f); },
        [=] (auto& i) { i.scaleLocal (1.0f, 1.0f, nan, 0.0f); },
        [=] (auto& i) { i.scaleAround (1.0f, nan, 0.0f, 0.0f); },
        [=] (auto& i) { i.scaleAround (1.0e30f, 1.0e30f, 1.0e30f, 0.0f); },   // overflows to infinity
    };

    for (size_t n = 0; n < std::size (steps); ++n)
    {
        TransformableComponent item;
        // A shown, uncommitted step of 5 comes before the bad step, so a refusal must keep that
        // shown state and not fall back to the committed one.
        item.setShape (square (0.0f, 0.0f, 10.0f), { juce::AffineTransform::translation (50.0f, 50.0f), 0.0f });
        item.translate (5.0f, 0.0f);
        const auto before = item.getTransform();
        const auto centre = item.centre;

        steps[n] (item);

        // A refused step leaves both the shown transform and the centre exactly as they were.
        EXPECT_EQ (item.getTransform(), before) << "step " << n;
        EXPECT_EQ (item.centre, centre) << "step " << n;
    }
}

TEST (TransformableComponent, SelectionFlagAndHitTest)
{
    TransformableComponent item;
    int changes = 0;
    item.onSelectionChange = [&] { ++changes; };

    item.setSelected (true);
    // Setting the same value again does not notify a second time.
    item.setSelected (true);
    EXPECT_EQ (changes, 1);
    item.setSelected (false);
    EXPECT_EQ (changes, 2);

    // The outline lies at (100, 100); local coordinates start at the bounds' corner.
    juce::Path triangle;
    triangle.startNewSubPath (100.0f, 100.0f);
    triangle.lineTo (200.0f, 100.0f);
    triangle.lineTo (100.0f, 200.0f);
    triangle.closeSubPath();
    // With an empty placement, the bounds become (100, 100, 100, 100), so local point (x, y) is
    // stage point (x + 100, y + 100).
    item.setShape (triangle, {});

    // Local (10, 10) is stage (110, 110), inside the triangle; local (90, 90) is stage (190, 190),
    // past the edge x + y = 300.
    EXPECT_TRUE (item.hitTest (10, 10));
    EXPECT_FALSE (item.hitTest (90, 90));
    // The local shape is the outline moved so that its box starts at the bounds' corner.
    EXPECT_EQ (item.getLocalShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f));

    item.setInterceptsMouseClicks (false, true);
    // Once the item no longer takes clicks itself, hitTest is false even inside the outline.
    EXPECT_FALSE (item.hitTest (10, 10));
}
