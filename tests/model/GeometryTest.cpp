/*
 * Checks that focal slices keep their placement when their shape or their Look's size changes.
 * Replacing a shape centres the new one on the old placed centre at the old scale, and keeps the
 * rotation. Resizing a Look sets each focal's shape to the new content rectangle and rescales its
 * transform so the on-screen footprint stays put. The helpers compare rectangles within a
 * tolerance and undo a slice's rotation, so turned items can be checked by their unturned box.
 */
#include "model/Look.h"

#include <gtest/gtest.h>

namespace
{
// Shapes start at the origin, so the transform alone decides where they sit.
juce::Path rectangle (float w, float h)
{
    juce::Path p;
    p.addRectangle (0, 0, w, h);
    return p;
}

// The default tolerance absorbs float rounding from composed transforms.
void expectRectNear (juce::Rectangle<float> a, juce::Rectangle<float> b, float tolerance = 0.05f)
{
    EXPECT_NEAR (a.getX(), b.getX(), tolerance);
    EXPECT_NEAR (a.getY(), b.getY(), tolerance);
    EXPECT_NEAR (a.getWidth(), b.getWidth(), tolerance);
    EXPECT_NEAR (a.getHeight(), b.getHeight(), tolerance);
}

// Maps the raw shape bounds through the stored affine, then turns them back by the stored rotation
// about the placed centre. For an item turned about its own centre, this gives the axis-aligned
// box it had before turning.
juce::Rectangle<float> unrotatedBounds (const QuillmereSlice& s)
{
    auto c = s.getPlacedBounds().getCentre();
    return s.shape.getBounds().transformedBy (
        s.transform.affine.followedBy (juce::AffineTransform::rotation (-s.transform.rotation, c.x, c.y)));
}
}

TEST (ShapeReplacement, CentresTheNewShapeAtTheOldScale)
{
    FocalSlice focal;
    focal.shape = rectangle (100, 50);
    // Scale 2, then translate: the 100x50 shape covers 200x100 from (1000, 2000).
    focal.transform = { juce::AffineTransform::scale (2.0f).translated (1000, 2000), 0 };
    ASSERT_EQ (focal.getPlacedBounds(), juce::Rectangle<float> (1000, 2000, 200, 100));

    focal.setShape (rectangle (40, 40));
    // The old centre is (1100, 2050) and the 40x40 shape at scale 2 is 80x80, so its corner is
    // (1100 - 40, 2050 - 40).
    expectRectNear (focal.getPlacedBounds(), { 1060, 2010, 80, 80 });
}

TEST (ShapeReplacement, KeepsRotationAndCentreOfARotatedItem)
{
    const float angle = 0.7f;
    FocalSlice focal;
    focal.shape = rectangle (100, 50);
    // Translating puts the box at 500..600 by 500..550, centre (550, 525), and the turn is about
    // that centre, so the centre stays there.
    focal.transform = { juce::AffineTransform::translation (500, 500).rotated (angle, 550, 525), angle };
    auto centre = focal.getPlacedBounds().getCentre();

    focal.setShape (rectangle (30, 60));

    EXPECT_EQ (focal.transform.rotation, angle);
    EXPECT_NEAR (focal.getPlacedBounds().getCentre().x, centre.x, 0.01f);
    EXPECT_NEAR (focal.getPlacedBounds().getCentre().y, centre.y, 0.01f);
    // The 30x60 shape, unturned, is centred on (550, 525), so its corner is (535, 495).
    expectRectNear (unrotatedBounds (focal), { 550 - 15, 525 - 30, 30, 60 }, 0.01f);
}

TEST (LookSize, FocalsKeepTheirFootprint)
{
    Look look;
    auto* straight = look.focals.add (new FocalSlice());
    straight->shape = rectangle (1920, 1080);
    // At scale 0.5 the 1920x1080 shape covers 960x540 from (45000, 46000).
    straight->transform = { juce::AffineTransform::scale (0.5f).translated (45000, 46000), 0 };

    auto* turned = look.focals.add (new FocalSlice());
    turned->shape = rectangle (1920, 1080);
    // (44960, 45540) is the centre of the box at 44000..45920 by 45000..46080.
    turned->transform = { juce::AffineTransform::translation (44000, 45000).rotated (0.4f, 44960, 45540), 0.4f };

    auto straightBefore = straight->getPlacedBounds();
    auto turnedBefore = unrotatedBounds (*turned);

    // The shape doubles to 3840x2160 (checked below), so the scale must halve to keep the 960x540
    // footprint.
    look.setSize ({ 3840, 2160 });

    EXPECT_EQ (look.x, 3840);
    EXPECT_EQ (look.y, 2160);
    EXPECT_EQ (straight->shape.getBounds(), juce::Rectangle<float> (0, 0, 3840, 2160));
    expectRectNear (straight->getPlacedBounds(), straightBefore);
    expectRectNear (unrotatedBounds (*turned), turnedBefore);
    EXPECT_EQ (turned->transform.rotation, 0.4f);

    // A new aspect ratio still keeps the footprint, so each axis is rescaled on its own.
    look.setSize ({ 1000, 3000 });
    expectRectNear (straight->getPlacedBounds(), straightBefore);
}

TEST (LookSize, SizesBelowOneAreIgnored)
{
    Look look;
    auto* focal = look.focals.add (new FocalSlice());
    focal->shape = rectangle (1920, 1080);
    focal->transform = { juce::AffineTransform::translation (45000, 46000), 0 };
    auto before = focal->getPlacedBounds();

    // A zero or negative component leaves the size at the default 1920x1080 and the focal unmoved.
    for (auto size : { juce::Point<int> (0, 1080), juce::Point<int> (1920, 0), juce::Point<int> (-5, -5) })
    {
        look.setSize (size);
        EXPECT_EQ (look.x, 1920);
        EXPECT_EQ (look.y, 1080);
        EXPECT_EQ (focal->getPlacedBounds(), before);
    }
}

TEST (LookSize, ALookWithoutSizeDoesNotCollapseItsFocals)
{
    Look look;
    look.x = 0;
    look.y = 0;
    auto* focal = look.focals.add (new FocalSlice());
    focal->shape = rectangle (100, 100);
    focal->transform = { juce::AffineTransform::translation (46000, 46000), 0 };

    // With no old size there is no ratio to keep. The focal takes the new size at scale 1, centred
    // where the 100x100 was: 46000 + 50.
    look.setSize ({ 200, 100 });

    EXPECT_EQ (look.x, 200);
    auto bounds = focal->getPlacedBounds();
    EXPECT_NEAR (bounds.getWidth(), 200, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 100, 0.01f);
    EXPECT_NEAR (bounds.getCentreX(), 46050, 0.01f);
}

TEST (LookSize, ContentRectangleStartsAtTheOrigin)
{
    Look look;
    auto* focal = look.focals.add (new FocalSlice());
    focal->shape = rectangle (10, 10);
    look.setSize ({ 640, 480 });
    // The content rectangle's path text starts at (0, 0), whatever the old shape was.
    EXPECT_EQ (focal->shape.toString(), "m 0 0 l 640 0 640 480 0 480 z");
}
