#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "stage/SnapTargets.h"
#include "stage/TransformableComponent.h"

namespace
{
SnapTargets pointsOnly (std::initializer_list<juce::Point<float>> points)
{
    SnapTargets targets;
    for (auto p : points)
        targets.points.add (p);
    return targets;
}

struct Item : TransformableComponent
{
    Item (juce::Rectangle<float> r) { setRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight()); }
};
} // namespace

TEST (Snap, FindsTheNearestCoordinatePerAxis)
{
    struct Case
    {
        const char* name;
        SnapTargets targets;
        juce::Point<float> p;
        juce::Point<float> correction;
        juce::Array<float> linesX, linesY;
    };

    const Case cases[] = {
        // 10 left of a target x, 30 above its y: x snaps, y is too far (and there
        // are no items to mirror through).
        { "x only", pointsOnly ({ { 100.0f, 100.0f } }), { 90.0f, 70.0f }, { -10.0f, 0.0f }, { 100.0f }, {} },
        // Equal distances on either side: the later target wins.
        { "tie", pointsOnly ({ { 95.0f, 0.0f }, { 105.0f, 0.0f } }), { 100.0f, 500.0f }, { -5.0f, 0.0f }, { 105.0f }, {} },
        // An exact hit stops farther and later targets on that axis.
        { "exact", pointsOnly ({ { 100.0f, 0.0f }, { 101.0f, 0.0f }, { 100.0f, 0.0f } }), { 100.0f, 500.0f }, {}, {}, {} },
        { "both axes", pointsOnly ({ { 10.0f, 200.0f }, { 300.0f, 210.0f } }), { 20.0f, 190.0f }, { 10.0f, -10.0f }, { 10.0f }, { 200.0f } },
        { "nothing near", pointsOnly ({ { 0.0f, 0.0f } }), { 25.0f, -25.0f }, {}, {}, {} },
        { "no targets", SnapTargets(), { 5.0f, 5.0f }, {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        juce::Array<float> linesX { 1.0f, 2.0f }, linesY { 3.0f };
        const auto d = findSnap (c.targets, linesX, linesY, c.p.x, c.p.y);
        EXPECT_EQ (d, c.correction) << c.name;
        EXPECT_EQ (linesX, c.linesX) << c.name;
        EXPECT_EQ (linesY, c.linesY) << c.name;
    }
}

TEST (Snap, MirrorsThroughTheNearestItemUnlessTheAxisIsAligned)
{
    // One item from (0, 0) to (100, 100), centred at (50, 50); the targets lie elsewhere.
    Item item ({ 0.0f, 0.0f, 100.0f, 100.0f });
    SnapTargets targets;
    targets.items.add (&item);
    targets.centre = { 50, 50 };
    targets.points = pointsOnly ({ { 20.0f, 10.0f }, { 70.0f, 1000.0f } }).points;

    juce::Array<float> linesX, linesY;

    // y = 95 is far from every target, but its mirror through 50 (5) lies 5 from
    // the target 10: moving the point to 90 puts 50 halfway between it and 10.
    auto d = findSnap (targets, linesX, linesY, 105.0f, 95.0f);
    EXPECT_EQ (d, juce::Point<float> (0.0f, 5.0f));
    EXPECT_TRUE (linesX.isEmpty());
    EXPECT_EQ (linesY, juce::Array<float> ({ 10.0f, 50.0f }));

    // Exactly on the target x = 20: no line and no correction, and no mirror step
    // on that axis (its mirror 80 lies 10 from x = 70 and would pull it off).
    d = findSnap (targets, linesX, linesY, 20.0f, 60.0f);
    EXPECT_EQ (d.x, 0.0f);
    EXPECT_TRUE (linesX.isEmpty());
}

TEST (Snap, TargetsComeFromShowingUnselectedItems)
{
    juce::Component window;
    window.setBounds (0, 0, 300, 300);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    Item marker ({ 150.0f, 150.0f, 0.0f, 0.0f });
    Item a ({ 10.0f, 20.0f, 40.0f, 20.0f });
    Item hidden ({ 0.0f, 0.0f, 5.0f, 5.0f });
    a.setTransform (juce::AffineTransform::translation (100.0f, 0.0f));
    for (auto* i : { &marker, &a, &hidden })
        window.addAndMakeVisible (i);
    hidden.setVisible (false);

    const juce::Array<TransformableComponent*> all { &marker, &a, &hidden };

    auto targets = buildSnapTargets (all, {});
    EXPECT_EQ (targets.items, juce::Array<TransformableComponent*> ({ &marker, &a }));
    EXPECT_EQ (targets.centre, juce::Point<int> (150, 150));
    // Per item: one point per outline element (start, three lines, close), then its centre.
    const auto expected = pointsOnly ({
        { 150, 150 }, { 150, 150 }, { 150, 150 }, { 150, 150 }, { 150, 150 }, { 150, 150 },
        { 110, 20 }, { 150, 20 }, { 150, 40 }, { 110, 40 }, { 110, 40 }, { 130, 30 },
    }).points;
    EXPECT_EQ (targets.points, expected);

    // Everything selected: nothing to snap to.
    targets = buildSnapTargets (all, all);
    EXPECT_TRUE (targets.items.isEmpty());
    EXPECT_TRUE (targets.points.isEmpty());
    juce::Array<float> linesX, linesY;
    EXPECT_EQ (findSnap (targets, linesX, linesY, 150.0f, 150.0f), juce::Point<float>());

    window.removeAllChildren();
}
