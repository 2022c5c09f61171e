/*
 * Tests TransformerWidget's handle sizing against the stage's zoom, its handle positions, its
 * repaint area under extreme transforms, and the mouse and keyboard gestures it reports through
 * its callbacks. A last test checks that Dragger stops calling listeners once one of them deletes
 * it. Stage records the mouse events the widget passes back to it. Host builds a window, a 400 x
 * 400 stage and the widget, and wires every callback into the stage's log, so each test compares
 * that log with an expected sequence. Input goes through PeerWindow press, drag, release and key
 * calls, with timestamps that set how long a button is held.
 */
#include <gtest/gtest.h>

#include "PeerEvents.h"
#include "TestHelpers.h"
#include "stage/TransformerWidget.h"

#include <cmath>
#include <limits>

using namespace testing_support;

namespace
{
/** Stands in for the stage: records what the widget hands back to it. */
struct Stage : juce::Component
{
    // Only gestures the widget hands back to the stage reach these overrides, as in the
    // middle-button test.
    void mouseDown (const juce::MouseEvent&) override { log.add ("stage down"); }
    void mouseDrag (const juce::MouseEvent&) override { log.add ("stage drag"); }
    void mouseUp (const juce::MouseEvent&) override { log.add ("stage up"); }
    juce::StringArray log;
};

// Builds a fresh stage and widget at the given stage scale and returns the handle size chosen by
// layoutHandles. The cases below match 15 / zoom cut down to a whole number, never below 1: 15 /
// 0.5 = 30, 15 / 10 = 1.5 gives 1, and 15 / 40 gives 1.
float handleSizeAtZoom (float zoom)
{
    Stage stage;
    TransformerWidget widget;
    stage.addAndMakeVisible (widget);
    // The translation is part of every case yet the expected sizes follow the scale alone.
    stage.setTransform (juce::AffineTransform::scale (zoom).translated (-300.0f, 20.0f));
    widget.layoutHandles();
    // Detaches the widget so the two locals are destroyed unlinked.
    stage.removeAllChildren();
    return (float) widget.handleSize;
}

/** A widget over a 400 x 400 stage in a window, with the frame (100, 100, 200, 100). */
struct Host
{
    // The order matters: the stage goes into the window, the widget covers the stage, and the
    // frame is given in the stage's coordinates.
    Host()
    {
        pw.window.addAndMakeVisible (stage);
        stage.setBounds (0, 0, 400, 400);
        stage.addAndMakeVisible (widget);
        widget.setBounds (stage.getLocalBounds());
        widget.frame = { 100.0f, 100.0f, 200.0f, 100.0f };
        // All three abilities are on, so any handle the pointer lands on can start its gesture.
        widget.movable = widget.scalable = widget.rotatable = true;
        widget.setFrameShown (true);

        // Every callback appends to the stage's log, so one array holds the widget's reports and
        // the stage's own events in order; onScale and onRotate also keep the last angle for
        // checks.
        auto& log = stage.log;
        widget.onStart = [&log] { log.add ("start"); };
        widget.onMove = [&log] (juce::Point<int> o) { log.add ("move " + o.toString()); };
        widget.onNudge = [&log] (juce::Point<int> d) { log.add ("nudge " + d.toString()); };
        widget.onScale = [this] (int i, float angle, int distance)
        {
            stage.log.add ("scale " + juce::String (i) + " " + juce::String (distance));
            lastAngle = angle;
        };
        widget.onRotate = [this] (float angle) { stage.log.add ("rotate"); lastAngle = angle; };
        widget.onFinish = [&log] { log.add ("finish"); };
        widget.onClick = [&log] (const juce::MouseEvent&) { log.add ("click"); };
    }

    // Declared first so the window outlives the stage and widget placed in it, since members are
    // destroyed in reverse order.
    PeerWindow pw { 400, 400 };
    Stage stage;
    TransformerWidget widget;
    float lastAngle = 0.0f;
};
} // namespace

TEST (TransformerWidget, HandlesKeepTheirScreenSizeAtLeastOneUnit)
{
    const struct { float zoom; int size; } cases[] = { { 1.0f, 15 }, { 0.5f, 30 }, { 10.0f, 1 }, { 40.0f, 1 } };

    for (auto c : cases)
        EXPECT_EQ (handleSizeAtZoom (c.zoom), c.size) << c.zoom;
}

// The frame spans (1000, 1000) to (1200, 1100) after the transform. Index 4 is its centre (1100,
// 1050). Index 9 is 2.5 × 15 = 37.5 above the top edge's middle, in screen units, not doubled by
// the transform's scale.
TEST (TransformerWidget, RotationHandleSitsTwoAndAHalfHandlesAboveAnyFrame)
{
    TransformerWidget widget;
    widget.frame = { 0.0f, 0.0f, 100.0f, 50.0f };
    widget.frameTransform = juce::AffineTransform::scale (2.0f).translated (1000.0f, 1000.0f);

    auto points = widget.getHandlePoints();
    ASSERT_EQ (points.size(), 10);
    EXPECT_EQ (points[4], juce::Point<float> (1100.0f, 1050.0f));
    EXPECT_EQ (points[9], juce::Point<float> (1100.0f, 1000.0f - 2.5f * 15.0f));

    // A frame without area, even with a degenerate transform, has finite handles.
    const juce::AffineTransform transforms[] = { {}, juce::AffineTransform::scale (2.0f), juce::AffineTransform::scale (0.0f) };
    for (const auto& t : transforms)
    {
        widget.frame = { 10.0f, 20.0f, 0.0f, 0.0f };
        widget.frameTransform = t;
        points = widget.getHandlePoints();
        for (auto p : points)
            EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));

        // Without a parent stage the handle size stays at 15 for every transform, the zero scale
        // included.
        widget.layoutHandles();
        EXPECT_EQ (widget.handleSize, 15);
    }
    // The last transform, scale 0, collapses the frame onto the origin, and the rotation point is
    // expected there too, with no offset above it.
    EXPECT_EQ (points[9], juce::Point<float> (0.0f, 0.0f));
}

// A frame reaching as far as floats go is cut to the widget before it is counted in whole
// units: the widget repaints where it shows and paints it, whatever the numbers.
TEST (TransformerWidget, AFrameReachingAsFarAsFloatsGoIsRepaintedWhereItShows)
{
    // Scaled, 100 units reach 1e38 and 3e38, close to the float limit. The third case moves the
    // frame to x = 3e38, beyond the stage, which is why it skips the coverage check.
    Host host;
    const juce::AffineTransform transforms[] = { juce::AffineTransform::scale (1.0e36f),
                                                 juce::AffineTransform::scale (3.0e36f).translated (-1.0e38f, -1.0e38f),
                                                 juce::AffineTransform::scale (1.0e-30f).translated (3.0e38f, 200.0f) };

    host.widget.frame = { 0.0f, 0.0f, 100.0f, 50.0f };

    for (const auto& t : transforms)
    {
        host.widget.frameTransform = t;
        host.widget.layoutHandles();
        host.widget.repaintChanges();

        // Whatever the transform, the painted area must be clipped to the widget's bounds.
        const auto area = host.widget.paintedArea();
        EXPECT_TRUE (host.widget.getLocalBounds().contains (area.getBounds()));

        // The frame covers the stage unless it lies beyond it.
        if (t.getTranslationX() < 1.0e38f)
            EXPECT_TRUE (area.containsRectangle (host.widget.getLocalBounds()));

        paintToImage (host.widget);
    }
}

TEST (TransformerWidget, PressAndReleaseIsAClick)
{
    Host host;
    host.pw.press ({ 150.0f, 150.0f }, 1000);
    EXPECT_EQ (host.widget.activeHandle, 3);   // nearest handle point: the left edge's middle
    host.pw.release ({ 150.0f, 150.0f }, 1050);

    // A press and release without movement logs start and click, with no finish.
    EXPECT_EQ (host.stage.log, juce::StringArray ({ "start", "click" }));
    EXPECT_EQ (host.widget.activeHandle, -1);
}

TEST (TransformerWidget, DragMovesFromThePressAndFinishes)
{
    Host host;
    // Snap lines set before the drag must be cleared by the release.
    host.widget.setSnapLines (true, { 5.0f }, { 6.0f });

    host.pw.press ({ 150.0f, 150.0f }, 1000);
    // Moves are reported as offsets from the press, not per step, and rounded to whole units:
    // (20.4, 4.6) becomes "move 20, 5".
    host.pw.drag ({ 160.0f, 150.0f }, 1010);
    EXPECT_TRUE (host.widget.dragging);
    host.pw.drag ({ 170.4f, 154.6f }, 1020);
    host.pw.release ({ 170.4f, 154.6f }, 1030);

    EXPECT_EQ (host.stage.log, juce::StringArray ({ "start", "move 10, 0", "move 20, 5", "finish" }));
    EXPECT_FALSE (host.widget.dragging);
    EXPECT_FALSE (host.widget.showSnapLines);
    EXPECT_TRUE (host.widget.horizontalLines.isEmpty() && host.widget.verticalLines.isEmpty());
}

TEST (TransformerWidget, AGestureThatSentAStepAlwaysFinishes)
{
    // After a 300 ms hold a 2-pixel move already counts as a drag: it moves, so
    // the gesture must finish (commit), not end as a click.
    Host host;
    // Held 400 before a 2-unit move.
    host.pw.press ({ 150.0f, 150.0f }, 1000);
    host.pw.drag ({ 152.0f, 150.0f }, 1400);
    host.pw.release ({ 152.0f, 150.0f }, 1450);
    EXPECT_EQ (host.stage.log, juce::StringArray ({ "start", "move 2, 0", "finish" }));

    // A long hold without any movement sends no step: a click.
    host.stage.log.clear();
    // Held 600 with no movement.
    host.pw.press ({ 150.0f, 150.0f }, 3000);
    host.pw.release ({ 150.0f, 150.0f }, 3600);
    EXPECT_EQ (host.stage.log, juce::StringArray ({ "start", "click" }));
}

// Index 8 is the bottom-right handle. In these cases a rightward drag reports −π/2 and a downward
// one 0, and the distance is the pointer's travel: 6, 40 and 20.
TEST (TransformerWidget, ScaleHandlesReportTheDragVector)
{
    // The bottom-right handle is centred on (300, 200); press near its inner
    // corner and drag right: the drag points right, whatever the handle's centre.
    const struct { juce::Point<float> from, to; float angle; int distance; } cases[] = {
        { { 290.0f, 192.0f }, { 296.0f, 192.0f }, -juce::MathConstants<float>::halfPi, 6 },
        { { 290.0f, 192.0f }, { 330.0f, 192.0f }, -juce::MathConstants<float>::halfPi, 40 },
        { { 310.0f, 210.0f }, { 310.0f, 230.0f }, 0.0f, 20 },
    };

    for (auto c : cases)
    {
        Host host;
        host.pw.press (c.from, 1000);
        host.pw.drag (c.to, 1010);
        host.pw.release (c.to, 1020);
        // The distance is filled in per case.
        juce::StringArray expected { "start", "scale 8", "finish" };
        expected.set (1, "scale 8 " + juce::String (c.distance));
        EXPECT_EQ (host.stage.log, expected);
        // The angle is compared exactly, not within a tolerance.
        EXPECT_EQ (host.lastAngle, c.angle);
    }
}

// From the centre (200, 150), a drag to (288, 150) points straight right and reports +π/2, unlike
// the scale handles' −π/2 for a rightward drag.
TEST (TransformerWidget, RotationHandleReportsItsDirectionFromTheCentre)
{
    Host host;
    // Rotation handle at (200, 62.5), centred at (200, 62) after truncation;
    // dragged to straight right of the frame's centre (200, 150).
    host.pw.press ({ 200.0f, 62.0f }, 1000);
    host.pw.drag ({ 288.0f, 150.0f }, 1010);
    host.pw.release ({ 288.0f, 150.0f }, 1020);

    EXPECT_EQ (host.stage.log, juce::StringArray ({ "start", "rotate", "finish" }));
    EXPECT_NEAR (host.lastAngle, juce::MathConstants<float>::halfPi, 1e-5f);
}

TEST (TransformerWidget, MiddleButtonGestureBelongsToTheStage)
{
    Host host;
    // The middle button sets panning on the press and passes every event to the stage.
    host.pw.press ({ 150.0f, 150.0f }, 1000, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (host.widget.panning);
    host.pw.drag ({ 200.0f, 180.0f }, 1010);
    host.pw.release ({ 200.0f, 180.0f }, 1020);

    // The release ends the pan and nothing else: no finish, no click.
    EXPECT_EQ (host.stage.log, juce::StringArray ({ "stage down", "stage drag", "stage up" }));
    EXPECT_FALSE (host.widget.panning);
}

TEST (TransformerWidget, HandlesHideWhileDraggingAndSnapLinesShow)
{
    Host host;
    const auto handles = host.widget.handleColour;
    auto image = paintToImage (host.widget);

    // Circles 30 units across on the corners, edge middles and rotation point, not the centre.
    EXPECT_EQ (image.getPixelAt (100 + 13, 100), handles);
    EXPECT_EQ (image.getPixelAt (200, 62 + 13), handles);
    EXPECT_EQ (image.getPixelAt (200, 150).getAlpha(), 0);

    host.pw.press ({ 150.0f, 150.0f }, 1000);
    host.pw.drag ({ 160.0f, 150.0f }, 1010);
    // Far from the frame, (50, 300) can only be reached by the 50.5 line and (350, 30) by the 30
    // line, so white at both shows that both lines are drawn.
    host.widget.setSnapLines (true, { 30.0f }, { 50.5f });
    image = paintToImage (host.widget);

    EXPECT_EQ (image.getPixelAt (50, 300), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (350, 30), juce::Colours::white);
    // 10 units left of the left edge's middle, inside the pressed handle, which is the one handle
    // still drawn.
    EXPECT_EQ (image.getPixelAt (100 - 10, 150), juce::Colours::white);   // the active handle
    // The rotation handle is not drawn while a drag is under way.
    EXPECT_EQ (image.getPixelAt (200, 62 + 13).getAlpha(), 0);
    host.pw.release ({ 160.0f, 150.0f }, 1020);
}

TEST (TransformerWidget, ArrowKeysNudgeWithKeyboardFocus)
{
    DisplayFocusLock lock;
    Host host;
    host.widget.grabKeyboardFocus();
    // Focus arrives through the event loop, so the test pumps until the widget has it or 3000
    // passes.
    ASSERT_TRUE (pumpUntil ([&] { return host.widget.hasKeyboardFocus (false); }, 3000));

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto command = juce::ModifierKeys::commandModifier;
    // Plain arrows step 1 and Shift steps 10, but Shift with Command steps 1 again. Each key logs
    // its nudge and then finish.
    const struct { juce::KeyPress key; const char* nudge; } cases[] = {
        { juce::KeyPress (juce::KeyPress::leftKey), "nudge -1, 0" },
        { juce::KeyPress (juce::KeyPress::downKey), "nudge 0, 1" },
        { juce::KeyPress (juce::KeyPress::upKey, shift, 0), "nudge 0, -10" },
        { juce::KeyPress (juce::KeyPress::rightKey, shift, 0), "nudge 10, 0" },
        { juce::KeyPress (juce::KeyPress::leftKey, shift | command, 0), "nudge -1, 0" },
    };

    for (const auto& c : cases)
    {
        host.stage.log.clear();
        EXPECT_TRUE (host.pw.key (c.key));
        EXPECT_EQ (host.stage.log, juce::StringArray ({ c.nudge, "finish" })) << c.nudge;
    }

    host.stage.log.clear();
    // An unused key is refused and logs nothing.
    EXPECT_FALSE (host.pw.key (juce::KeyPress ('a')));
    EXPECT_TRUE (host.stage.log.isEmpty());
}

// The widget stays over the stage with nothing selected; assistive tools must not find an
// empty, nameless element there that no one sees.
TEST (TransformerWidget, AHiddenFrameIsNoElementForAssistiveTools)
{
    Host host;
    // Walks the window's accessible children and names the widget or anything inside it.
    const auto exposed = [&host]
    {
        juce::StringArray found;
        for (auto* handler : host.pw.window.getAccessibilityHandler()->getChildren())
        {
            auto& c = handler->getComponent();
            if (&c == &host.widget || host.widget.isParentOf (&c))
                found.add (&c == &host.widget ? "widget" : "handle");
        }
        return found.joinIntoString (" ");
    };

    ASSERT_TRUE (exposed().contains ("widget"));
    // Hiding the frame removes the widget and all its handles from the accessible tree.
    host.widget.setFrameShown (false);
    EXPECT_EQ (exposed(), "");
    host.widget.setFrameShown (true);
    EXPECT_TRUE (exposed().contains ("widget"));
}

// The first listener resets the owning pointer inside onDragStart, destroying the Dragger in the
// middle of its listener loop. The second listener must then not be called, so the count stays 1.
TEST (Dragger, StopsCallingListenersOnceOneDeletesIt)
{
    struct Deleting : Dragger::Listener
    {
        void onDragStart (Dragger*, const juce::MouseEvent&) override { ++(*calls); owner->reset(); }
        void onDrag (Dragger*, const juce::MouseEvent&) override {}
        void onDragEnd (const juce::MouseEvent&) override {}
        std::unique_ptr<Dragger>* owner = nullptr;
        int* calls = nullptr;
    };

    PeerWindow pw (100, 100);
    auto dragger = std::make_unique<Dragger>();
    pw.window.addAndMakeVisible (*dragger);
    dragger->setBounds (10, 10, 30, 30);

    int calls = 0;
    Deleting first, second;
    for (auto* l : { &first, &second })
    {
        l->owner = &dragger;
        l->calls = &calls;
        dragger->listeners.add (l);
    }

    pw.press ({ 20.0f, 20.0f }, 1000);
    EXPECT_EQ (dragger, nullptr);
    EXPECT_EQ (calls, 1);
    // The release ends the gesture in the window after the Dragger is gone.
    pw.release ({ 20.0f, 20.0f }, 1010);
}
