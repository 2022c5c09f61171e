/*
 * Tests TransformerManager, the frame that moves, scales and turns a selection of
 * TransformableComponents. It is driven through its widget's callbacks (onStart, then onMove,
 * onScale or onRotate steps, then onFinish), through arrow keys and through setPosition and
 * setScale. Steps show in each item's shown transform; finishing commits them into transform, and
 * the fixture counts onTransforming calls as steps and onTransformEnd calls as ends. MagnetTool,
 * connect and toolsChanged play the stage's part, feeding snapping from the tool and the Control
 * key. The cases cover snapping, keeping the aspect, modifiers, refused and non-finite steps,
 * locked and hidden items, real pointer events and abandoned gestures.
 */
#include "PeerEvents.h"
#include "TestHelpers.h"

#include "stage/TransformerManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

float degrees (float d) { return juce::degreesToRadians (d); }

// Where the item shows now: its outline through the shown transform, committed or not.
juce::Rectangle<float> placedBounds (const TransformableComponent& c)
{
    auto outline = c.shape;
    outline.applyTransform (c.getTransform());
    return outline.getBounds();
}

// True only if all six matrix entries are finite numbers.
bool finite (const juce::AffineTransform& t)
{
    for (auto v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
        if (! std::isfinite (v))
            return false;
    return true;
}

// Checks both transforms, both rotations and the centre, since a bad step could spoil any of them.
bool allFinite (const TransformableComponent& c)
{
    return finite (c.getTransform()) && finite (c.transform) && std::isfinite (c.rotation)
        && std::isfinite (c.pendingRotation) && std::isfinite (c.centre.x) && std::isfinite (c.centre.y);
}

/** A stage item that counts the clicks handed to it. */
struct Item : public TransformableComponent
{
    // Counts clicks so tests can tell whether a press reached the item or was taken as a drag.
    void handleClick (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

/** The magnet tool as the stage keeps it: the transformer snaps with the tool
    inverted while Control is held, and a gesture's snap change writes the tool
    only when the two disagree. */
struct MagnetTool
{
    // The tool's own setting; snapping is wanted when this differs from the Control key.
    bool on = true;
    // How many times the snap-change handler wrote the tool.
    int writes = 0;
};
}

class TransformerManagerTest : public ::testing::Test
{
protected:
    // hold changes the modifier keys for the whole process, so they are cleared after each test to
    // keep them from leaking into the next one.
    void TearDown() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    Item& addItem (float x, float y, float w, float h)
    {
        // The OwnedArray owns the item and the stage only shows it, so removeItems must clear the
        // selection before items.clear deletes it.
        auto* item = new Item();
        items.add (item);
        item->setRectangle (x, y, w, h);
        // setRectangle leaves an identity transform; the flags let the manager allow scaling and
        // turning.
        item->scalable = item->rotatable = true;
        stage.addAndMakeVisible (item);
        return *item;
    }

    /** As the stage does: the selection lets go of the items before they are deleted. */
    void removeItems()
    {
        manager.clearSelection();
        items.clear();
    }

    juce::Array<TransformableComponent*> allItems() const
    {
        juce::Array<TransformableComponent*> all;
        for (auto* item : items)
            all.add (item);
        return all;
    }

    void select (const juce::Array<TransformableComponent*>& selected)
    {
        // Every item goes in as well as the selected subset; the rest serve as snap targets.
        manager.setSelection (allItems(), selected);
    }

    /** Items are snap targets only while they show on screen. */
    void showStage()
    {
        stage.setBounds (0, 0, 400, 400);
        stage.addToDesktop (0);
        stage.setVisible (true);
    }

    static void hold (int modifiers) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (modifiers); }
    static bool controlHeld() { return juce::ModifierKeys::getCurrentModifiers().isCtrlDown(); }

    /** A scale handle dragged by a vector in stage units, as the widget reports it. */
    void dragScaleHandle (int handle, juce::Point<float> drag)
    {
        // The widget reports a drag as a handle, an angle atan2(-x, y) and a whole-number length.
        // A drag of (100, 0) gives -pi/2 and 100; any fraction of the length is lost to rounding.
        manager.widget.onScale (handle, std::atan2 (-drag.x, drag.y), juce::roundToInt (drag.getDistanceFromOrigin()));
    }

    void countCallbacks()
    {
        manager.onTransformEnd = [this] { ++ends; };
        manager.onTransforming = [this] { ++steps; };
    }

    void connect (MagnetTool& tool)
    {
        // The tool is in effect on when it differs from Control. The handler writes the tool only
        // when the reported state disagrees with that. For example, with the tool off and Control
        // held, a report of true writes nothing.
        manager.onSnapChange = [this, &tool] (bool on)
        {
            if ((tool.on != controlHeld()) != on)
            {
                tool.on = on;
                ++tool.writes;
                toolsChanged (tool);
            }
        };
        // Brings the manager's snapping in line with the tool once, as soon as it is connected.
        toolsChanged (tool);
    }

    /** The stage hearing of a tool or modifier change. */
    void toolsChanged (MagnetTool& tool)
    {
        // When it calls onSnapChange, the value already matches tool.on != Control, so the handler
        // writes nothing and does not call back into this method.
        const bool wanted = tool.on != controlHeld();
        if (wanted != manager.snapping)
        {
            manager.snapping = wanted;
            manager.onSnapChange (wanted);
        }
    }

    juce::Component stage;
    juce::OwnedArray<TransformableComponent> items;
    TransformerManager manager;
    int ends = 0, steps = 0;
};

TEST_F (TransformerManagerTest, SideHandleScalesAgainstTheOppositeSideOrTheCentre)
{
    // Handle 5 moves the right side by 100. Plain, it is held against the left edge (400 to 500).
    // With Alt it scales about the centre x 200 (half width 200 to 300). With keepAspect the
    // height 200 × 1.25 = 250 stays centred, so y is -25.
    const struct { int modifiers; bool keepAspect; juce::Rectangle<float> expected; } cases[] = {
        { 0,                             false, { 0.0f, 0.0f, 500.0f, 200.0f } },    // 1.25 x 1
        { juce::ModifierKeys::altModifier, false, { -100.0f, -0.0f, 600.0f, 200.0f } }, // 1.5 about the centre
        { 0,                             true,  { 0.0f, -25.0f, 500.0f, 250.0f } },  // 1.25 both ways
    };

    for (auto& c : cases)
    {
        removeItems();
        auto& item = addItem (0, 0, 400, 200);
        select ({ &item });
        manager.snapping = false;
        manager.keepAspect = c.keepAspect;
        // The modifiers must be down before onStart so the whole gesture sees them.
        hold (c.modifiers);

        manager.widget.onStart();
        dragScaleHandle (5, { 100.0f, 0.0f });
        manager.widget.onFinish();

        const auto b = placedBounds (item);
        EXPECT_NEAR (b.getX(), c.expected.getX(), 0.01f) << c.modifiers << c.keepAspect;
        EXPECT_NEAR (b.getY(), c.expected.getY(), 0.01f) << c.modifiers << c.keepAspect;
        EXPECT_NEAR (b.getWidth(), c.expected.getWidth(), 0.01f) << c.modifiers << c.keepAspect;
        EXPECT_NEAR (b.getHeight(), c.expected.getHeight(), 0.01f) << c.modifiers << c.keepAspect;
        // After commit the frame's outline matches the single item's.
        EXPECT_TRUE (placedBounds (manager) == b);
    }
}

TEST_F (TransformerManagerTest, CornerDragKeepsTheAspectOnlyWhenAsked)
{
    for (bool keep : { true, false })
    {
        removeItems();
        auto& item = addItem (0, 0, 400, 200);
        select ({ &item });
        manager.snapping = false;
        manager.keepAspect = keep;

        manager.widget.onStart();
        // Handle 8 is the bottom-right corner, and the drag leaves its opposite corner at the
        // origin.
        dragScaleHandle (8, { 100.0f, 0.0f });
        manager.widget.onFinish();

        const auto b = placedBounds (item);
        EXPECT_EQ (b.getPosition(), juce::Point<float>()) << keep;
        if (keep)
        {
            // The ratio of the handle's new to its old distance from the opposite corner.
            const auto f = std::hypot (500.0f, 200.0f) / std::hypot (400.0f, 200.0f);
            EXPECT_NEAR (b.getWidth(), 400.0f * f, 0.01f);
            EXPECT_NEAR (b.getHeight(), 200.0f * f, 0.01f);
        }
        else
        {
            EXPECT_NEAR (b.getWidth(), 500.0f, 0.01f);
            EXPECT_NEAR (b.getHeight(), 200.0f, 0.01f);
        }
    }
}

TEST_F (TransformerManagerTest, HandleDraggedPastItsAnchorChangesNothing)
{
    for (bool keep : { true, false })
    {
        removeItems();
        auto& item = addItem (0, 0, 400, 200);
        select ({ &item });
        manager.snapping = false;
        manager.keepAspect = keep;
        countCallbacks();
        steps = 0;

        manager.widget.onStart();
        // A drag of -900 would put the right side at -500, left of the anchor at 0, so the step is
        // refused and no step is reported.
        dragScaleHandle (5, { -900.0f, 0.0f });
        EXPECT_EQ (steps, 0) << keep;
        manager.widget.onFinish();

        // Both the item and the frame stay at their committed size after the finish.
        EXPECT_EQ (placedBounds (item), juce::Rectangle<float> (0, 0, 400, 200)) << keep;
        EXPECT_EQ (placedBounds (manager), juce::Rectangle<float> (0, 0, 400, 200)) << keep;
    }
}

TEST_F (TransformerManagerTest, StepRefusedBySnappingPutsTheFrameBackWithTheItem)
{
    showStage();
    auto& item = addItem (0, 0, 40, 40);
    addItem (-5, 300, 1, 1);   // its left edges pull a handle near x = -5
    select ({ &item });
    manager.keepAspect = false;
    manager.snapping = true;

    // The snap uses the active handle, so it is set before the gesture starts.
    manager.widget.activeHandle = 5;
    manager.widget.onStart();
    // 40 - 10 = 30.
    dragScaleHandle (5, { -10.0f, 0.0f });   // nothing near: 30 wide
    ASSERT_NEAR (placedBounds (item).getWidth(), 30.0f, 0.01f);

    // Unsnapped this step leaves 10; the snap to x = -4 would take the handle past its anchor.
    dragScaleHandle (5, { -30.0f, 0.0f });
    // The refused step keeps the last accepted width of 30, not the committed 40, and the widget's
    // frame goes back to match the manager.
    EXPECT_NEAR (placedBounds (item).getWidth(), 30.0f, 0.01f);
    EXPECT_NEAR (placedBounds (manager).getWidth(), 30.0f, 0.01f);
    EXPECT_TRUE (manager.widget.frameTransform == manager.getTransform());

    manager.widget.onFinish();
    // Finishing commits the last accepted step.
    EXPECT_NEAR (placedBounds (item).getWidth(), 30.0f, 0.01f);
}

TEST_F (TransformerManagerTest, MoveSnapsTheActiveHandleOntoAnotherItem)
{
    showStage();
    auto& item = addItem (0, 0, 40, 40);
    addItem (100, 0, 40, 40);
    select ({ &item });
    countCallbacks();

    manager.widget.activeHandle = 8;   // bottom-right corner
    manager.widget.onStart();
    manager.widget.onMove ({ 50, 0 });  // corner at 90: pulled onto the other item's left edge

    EXPECT_EQ (placedBounds (item), juce::Rectangle<float> (60, 0, 40, 40));
    // The snapped-to line is recorded for drawing.
    EXPECT_EQ (manager.snapLinesX, juce::Array<float> ({ 100.0f }));
    // One step is shown, with no end until the finish.
    EXPECT_EQ (steps, 1);
    EXPECT_EQ (ends, 0);

    manager.widget.onFinish();
    // The snapped offset of 60 is what gets committed.
    EXPECT_EQ (item.transform, juce::AffineTransform::translation (60, 0));
    EXPECT_EQ (ends, 1);
}

TEST_F (TransformerManagerTest, ShiftRotatesInFifteenDegreeSteps)
{
    // Shift rounds to the nearest 15 degrees: 50/15 ≈ 3.33 gives 45, 53/15 ≈ 3.53 gives 60, and
    // -7/15 ≈ -0.47 gives 0.
    const struct { float dragged, expected; } cases[] = { { 50.0f, 45.0f }, { 53.0f, 60.0f }, { -7.0f, 0.0f } };

    for (auto& c : cases)
    {
        removeItems();
        auto& item = addItem (0, 0, 100, 50);
        select ({ &item });
        hold (juce::ModifierKeys::shiftModifier);

        manager.widget.onStart();
        manager.widget.onRotate (degrees (c.dragged));
        // During the gesture the snapped turn sits partly or wholly in pendingRotation; the sum is
        // what counts.
        EXPECT_NEAR (item.rotation + item.pendingRotation, degrees (c.expected), 1.0e-6f) << c.dragged;
        manager.widget.onFinish();

        // Finishing folds the pending turn into rotation.
        EXPECT_NEAR (item.rotation, degrees (c.expected), 1.0e-6f) << c.dragged;
        EXPECT_EQ (item.pendingRotation, 0.0f);
        EXPECT_NEAR (manager.rotation, degrees (c.expected), 1.0e-6f) << c.dragged;
        // Turned about its centre.
        EXPECT_NEAR (item.centre.x, 50.0f, 0.01f);
        EXPECT_NEAR (item.centre.y, 25.0f, 0.01f);
    }
}

TEST_F (TransformerManagerTest, SeveralItemsTurnAboutTheCentreOfTheirUnion)
{
    auto& a = addItem (0, 0, 10, 10);
    auto& b = addItem (100, 0, 10, 10);
    auto& c = addItem (0, 100, 10, 10);
    select ({ &a, &b, &c });
    // The union of the three boxes; its centre (55, 55) is the pivot.
    EXPECT_EQ (manager.getBounds(), juce::Rectangle<int> (0, 0, 110, 110));

    manager.widget.onStart();
    // A quarter turn about (55, 55) maps (x, y) to (110 - y, x): a's centre (5, 5) goes to (105,
    // 5), b's (105, 5) to (105, 105) and c's (5, 105) to (5, 5).
    manager.widget.onRotate (pi / 2.0f);
    manager.widget.onFinish();

    const struct { TransformableComponent* item; juce::Point<float> centre; } cases[] = {
        { &a, { 105, 5 } }, { &b, { 105, 105 } }, { &c, { 5, 5 } },
    };
    for (auto& k : cases)
    {
        EXPECT_NEAR (placedBounds (*k.item).getCentreX(), k.centre.x, 0.01f);
        EXPECT_NEAR (placedBounds (*k.item).getCentreY(), k.centre.y, 0.01f);
        EXPECT_NEAR (k.item->rotation, pi / 2.0f, 1.0e-6f);
    }

    // The frame of several items is upright again after the commit.
    EXPECT_TRUE (manager.getTransform().isIdentity());
    EXPECT_EQ (manager.rotation, 0.0f);
}

TEST_F (TransformerManagerTest, ArrowKeysNudgeAsOneCommittedStepEach)
{
    auto& a = addItem (0, 0, 10, 10);
    auto& b = addItem (50, 50, 10, 10);
    select ({ &a, &b });
    MagnetTool tool;
    connect (tool);
    countCallbacks();

    // The expected steps: a plain arrow nudges 1, Shift nudges 10, and Shift with Command nudges
    // 1.
    const struct { int modifiers; float step; } cases[] = {
        { 0, 1.0f },
        { juce::ModifierKeys::shiftModifier, 10.0f },
        { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier, 1.0f },
    };

    float moved = 0.0f;
    for (auto& c : cases)
    {
        ends = 0;
        // true means the widget used the key.
        EXPECT_TRUE (manager.widget.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, c.modifiers, 0)));
        moved += c.step;

        // Each key press is its own committed step, with exactly one end.
        EXPECT_EQ (ends, 1) << c.modifiers;
        // Nudges add up because each one is committed before the next.
        EXPECT_EQ (a.transform, juce::AffineTransform::translation (moved, 0)) << c.modifiers;
        EXPECT_EQ (b.transform, juce::AffineTransform::translation (moved, 0)) << c.modifiers;
        // Nudging leaves both the manager's snapping and the tool as they were.
        EXPECT_TRUE (manager.snapping);
        EXPECT_TRUE (tool.on);
    }
}

TEST_F (TransformerManagerTest, ControlDuringAGestureNeverWritesTheMagnetTool)
{
    showStage();
    auto& item = addItem (0, 0, 40, 40);
    addItem (200, 200, 40, 40);
    select ({ &item });
    manager.widget.activeHandle = 8;

    // Magnet off, Control held: snapping is on for as long as Control stays down.
    MagnetTool tool;
    tool.on = false;
    // With the tool off, holding Control makes snapping wanted.
    hold (juce::ModifierKeys::ctrlModifier);
    connect (tool);
    ASSERT_TRUE (manager.snapping);

    manager.widget.onStart();
    manager.widget.onMove ({ 10, 10 });
    // Moving does not turn off the snapping that Control gave.
    EXPECT_TRUE (manager.snapping);

    hold (0);
    // The stage hears that Control was released, and snapping goes off.
    toolsChanged (tool);
    manager.widget.onMove ({ 20, 10 });
    EXPECT_FALSE (manager.snapping);
    manager.widget.onFinish();

    EXPECT_FALSE (tool.on);
    // Every snap change came from toolsChanged and matched tool XOR Control, so the tool was never
    // written.
    EXPECT_EQ (tool.writes, 0);
    EXPECT_FALSE (manager.snapping);

    // Magnet on; Control pressed and released mid-drag without the stage hearing of it.
    tool.on = true;
    toolsChanged (tool);
    manager.widget.onStart();
    // Here the stage is not told; the manager reads Control itself during the move.
    hold (juce::ModifierKeys::ctrlModifier);
    manager.widget.onMove ({ 5, 0 });
    EXPECT_FALSE (manager.snapping);
    // Snapping is off for this step, so no lines are left to draw.
    EXPECT_TRUE (manager.snapLinesX.isEmpty() && manager.snapLinesY.isEmpty());
    hold (0);
    manager.widget.onMove ({ 6, 0 });
    // Once Control is up, the next step snaps again.
    EXPECT_TRUE (manager.snapping);
    manager.widget.onFinish();

    EXPECT_TRUE (tool.on);
    // The tool is still on and unwritten after the gesture's own snap changes.
    EXPECT_EQ (tool.writes, 0);
}

TEST_F (TransformerManagerTest, AbsoluteOperations)
{
    auto& a = addItem (0, 0, 100, 50);
    auto& b = addItem (200, 0, 100, 50);
    select ({ &a, &b });
    countCallbacks();

    // The union's top-left moves from (0, 0) to (10, 20), so every item shifts by the same amount.
    manager.setPosition (10.0f, 20.0f);
    EXPECT_EQ (placedBounds (manager).getPosition(), juce::Point<float> (10, 20));
    EXPECT_EQ (a.transform, juce::AffineTransform::translation (10, 20));
    EXPECT_EQ (ends, 1);

    // Several items scale about the centre of their union.
    manager.setScale (2.0f, 1.0f);
    // The union is 10..310 with its centre at 160; doubling the width gives 600 wide, from -140 to
    // 460. a at 10..110 goes to -140..60.
    EXPECT_EQ (placedBounds (manager), juce::Rectangle<float> (-140, 20, 600, 50));
    EXPECT_EQ (placedBounds (a), juce::Rectangle<float> (-140, 20, 200, 50));
    EXPECT_EQ (ends, 2);

    // One item's scale is relative to its own outline, whatever it was before.
    select ({ &b });
    // b shows at 260..460 (centre 360, 45), yet 0.5 × 3 is taken against its 100 × 50 outline: 50
    // × 150 about that centre.
    manager.setScale (0.5f, 3.0f);
    EXPECT_EQ (placedBounds (b), juce::Rectangle<float> (335, -30, 50, 150));
    manager.setScale (1.0f, 1.0f);
    EXPECT_EQ (placedBounds (b), juce::Rectangle<float> (310, 20, 100, 50));
    // Each of the four absolute operations ended once.
    EXPECT_EQ (ends, 4);
}

TEST_F (TransformerManagerTest, RefusedScalesChangeNothingButStillEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Factors that are too small, negative, NaN or infinite are refused.
    const struct { float sx, sy; } cases[] = {
        { 0.0005f, 2.0f }, { 2.0f, 0.001f }, { -1.0f, 1.0f }, { nan, 1.0f }, { 1.0f, inf },
    };

    auto& item = addItem (0, 0, 100, 50);
    select ({ &item });
    countCallbacks();

    for (auto& c : cases)
    {
        ends = 0;
        manager.setScale (c.sx, c.sy);
        EXPECT_EQ (placedBounds (item), juce::Rectangle<float> (0, 0, 100, 50)) << c.sx << " " << c.sy;
        // Even a refused scale reports one end.
        EXPECT_EQ (ends, 1);
    }

    // A frame without width has no finite factor to reach any size, by value or by handle.
    removeItems();
    // A frame of zero width has no factor that can take it to any width.
    auto& line = addItem (10, 0, 0, 50);
    select ({ &line });
    for (bool keep : { true, false })
    {
        ends = steps = 0;
        manager.keepAspect = keep;
        manager.setScale (2.0f, 2.0f);
        manager.widget.onStart();
        dragScaleHandle (5, { 30.0f, 0.0f });
        manager.widget.onFinish();

        EXPECT_EQ (steps, 0) << keep;
        // One end comes from setScale and one from onFinish; no step was shown.
        EXPECT_EQ (ends, 2) << keep;
        EXPECT_TRUE (line.transform.isIdentity()) << keep;
        EXPECT_TRUE (manager.transform.isIdentity()) << keep;
    }
}

TEST_F (TransformerManagerTest, LockedItemBlocksEveryGestureAndAbsoluteOperation)
{
    auto& a = addItem (0, 0, 100, 50);
    auto& b = addItem (200, 0, 100, 50);
    // One locked item is enough to lock the whole selection, and the widget offers no move, scale
    // or turn.
    b.locked = true;
    select ({ &a, &b });
    countCallbacks();
    EXPECT_TRUE (manager.anyLocked);
    EXPECT_FALSE (manager.widget.movable || manager.widget.scalable || manager.widget.rotatable);

    manager.widget.onStart();
    manager.widget.onMove ({ 30, 30 });
    dragScaleHandle (8, { 50.0f, 50.0f });
    manager.widget.onRotate (1.0f);
    manager.widget.onFinish();
    manager.widget.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    manager.setPosition (500.0f, 500.0f);
    manager.setScale (3.0f, 3.0f);

    EXPECT_EQ (steps, 0);
    // One end for each finishing call: onFinish, the key press, setPosition and setScale; no step
    // is shown.
    EXPECT_EQ (ends, 4);
    for (auto* item : { &a, &b })
    {
        EXPECT_TRUE (item->transform.isIdentity());
        EXPECT_TRUE (item->getTransform().isIdentity());
        EXPECT_EQ (item->rotation, 0.0f);
    }
}

TEST_F (TransformerManagerTest, ZeroSizeSelectionStaysFinite)
{
    showStage();
    addItem (300, 300, 20, 20);   // something to snap to

    for (int count : { 1, 2 })
    {
        juce::Array<TransformableComponent*> selected;
        for (int i = 0; i < count; ++i)
            selected.add (&addItem (10.0f + 40.0f * (float) i, 10.0f, 0.0f, 0.0f));
        select (selected);

        // Handle 0 is made active so that the move runs the snapping code too.
        manager.widget.activeHandle = 0;
        manager.widget.onStart();
        manager.widget.onMove ({ 5, 7 });
        for (int handle : { 0, 1, 5, 8 })
            for (bool keep : { true, false })
            {
                manager.keepAspect = keep;
                dragScaleHandle (handle, { 12.0f, -3.0f });
            }
        manager.widget.onRotate (1.0f);
        manager.widget.onFinish();
        manager.setScale (2.0f, 2.0f);
        manager.setPosition (3.0f, 4.0f);
        manager.widget.keyPressed (juce::KeyPress (juce::KeyPress::upKey));

        // Every gesture, key and absolute operation on a zero-size frame must leave only finite
        // numbers.
        EXPECT_TRUE (allFinite (manager)) << count;
        for (auto* item : selected)
            EXPECT_TRUE (allFinite (*item)) << count;
    }
}

TEST_F (TransformerManagerTest, CommitDropsHiddenItemsFromTheSelection)
{
    auto& a = addItem (0, 0, 10, 10);
    auto& b = addItem (50, 0, 10, 10);
    select ({ &a, &b });

    b.setVisible (false);
    // The commit drops the now hidden b from the selection and clears its flag.
    manager.setPosition (0.0f, 5.0f);
    EXPECT_EQ (manager.selection, juce::Array<TransformableComponent*> ({ &a }));
    EXPECT_FALSE (b.selected);
    EXPECT_TRUE (a.selected);
    EXPECT_EQ (placedBounds (manager), placedBounds (a));

    const auto hiddenPlacement = b.transform;
    // The down key moves only a, from y 5 to 6; b keeps its placement.
    manager.widget.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (b.transform, hiddenPlacement);
    EXPECT_EQ (a.transform, juce::AffineTransform::translation (0, 6));
}

TEST_F (TransformerManagerTest, SelectionFlagsFollowTheSelection)
{
    auto& a = addItem (0, 0, 10, 10);
    auto& b = addItem (50, 0, 10, 10);
    int changes = 0;
    a.onSelectionChange = b.onSelectionChange = [&changes] { ++changes; };

    select ({ &a });
    select ({ &a, &b });
    // a is told on the first selection and b on the second; a is not told again while it stays
    // selected.
    EXPECT_EQ (changes, 2);
    EXPECT_TRUE (a.selected && b.selected);
    EXPECT_EQ (manager.getBounds(), juce::Rectangle<int> (0, 0, 60, 10));

    manager.clearSelection();
    EXPECT_FALSE (a.selected || b.selected);
    EXPECT_TRUE (manager.selection.isEmpty() && manager.items.isEmpty());
    // With nothing selected the widget shows no frame.
    EXPECT_FALSE (manager.widget.isFrameShown());
}

TEST_F (TransformerManagerTest, PointerDragOnTheFrameMovesTheSelectionAndAClickReachesTheItems)
{
    // The widget takes the keyboard focus once it shows.
    testing_support::DisplayFocusLock lock;
    PeerWindow window (400, 400);
    window.window.addAndMakeVisible (stage);
    stage.setBounds (0, 0, 400, 400);
    // Added hidden; the selection is what shows the widget.
    stage.addChildComponent (manager.widget);
    manager.widget.setBounds (stage.getLocalBounds());

    auto& a = addItem (20, 20, 60, 60);
    auto& b = addItem (100, 20, 60, 60);
    select ({ &a, &b });
    manager.snapping = false;
    countCallbacks();
    ASSERT_TRUE (manager.widget.isShowing());

    // A drag from (50, 50) to (80, 60) gives an offset of (30, 10) in two move events, so two
    // steps and one end.
    window.press ({ 50, 50 }, 1000);
    window.drag ({ 65, 55 }, 1100);
    window.drag ({ 80, 60 }, 1200);
    window.release ({ 80, 60 }, 1300);

    EXPECT_EQ (a.transform, juce::AffineTransform::translation (30, 10));
    EXPECT_EQ (b.transform, juce::AffineTransform::translation (30, 10));
    EXPECT_EQ (steps, 2);
    EXPECT_EQ (ends, 1);
    // A press that turned into a drag is not passed on as a click.
    EXPECT_EQ (a.clicks + b.clicks, 0);

    // A press and release without movement counts as a click: it reaches each selected item, even
    // b, which lies away from the point, and commits nothing.
    window.press ({ 60, 40 }, 2000);
    window.release ({ 60, 40 }, 2100);
    EXPECT_EQ (a.clicks, 1);
    EXPECT_EQ (b.clicks, 1);
    EXPECT_EQ (ends, 1);

    // Detaches the manager's widget from the stage before the window is destroyed.
    stage.removeChildComponent (&manager.widget);
}

// What the handles record as drawn is what they draw, and a gesture's end takes its snap
// lines away: after a snapped drag and a position typed in the inspector, the next snap
// onto the same line draws that line across the whole stage again.
TEST_F (TransformerManagerTest, ASnapLineComingBackIsDrawnAcrossTheStage)
{
    /** Sits behind everything and notes whether a paint reached a strip of the stage. */
    struct Probe : juce::Component
    {
        // Records whether any paint since the last reset touched the strip.
        void paint (juce::Graphics& g) override { reached = reached || g.clipRegionIntersects (strip); }
        juce::Rectangle<int> strip;
        bool reached = false;
    };

    testing_support::DisplayFocusLock lock;
    PeerWindow window (400, 400);
    window.window.addAndMakeVisible (stage);
    stage.setBounds (0, 0, 400, 400);
    Probe probe;
    probe.setInterceptsMouseClicks (false, false);
    stage.addAndMakeVisible (probe);
    probe.setBounds (stage.getLocalBounds());
    probe.strip = { 99, 180, 3, 40 };   // on the line x = 100, far from every item and the frame

    auto& moved = addItem (20, 20, 40, 40);
    moved.scalable = moved.rotatable = false;   // no handles: a press anywhere on it moves it
    addItem (100, 300, 40, 40);          // its left edge is the line
    stage.addChildComponent (manager.widget);
    manager.widget.setBounds (stage.getLocalBounds());
    select ({ &moved });
    // The fixture starts with snapping on, which the later drags rely on.
    ASSERT_TRUE (manager.snapping);

    juce::int64 time = 1000;
    const auto dragCornerOntoTheLine = [&] (bool release)
    {
        // Pressing near the corner (60, 60) and dragging 35 to the right would put the corner at
        // 95.
        window.press ({ 58, 58 }, time += 100);
        window.drag ({ 80, 58 }, time += 100);
        window.drag ({ 93, 58 }, time += 100);   // the corner at 95: pulled onto x = 100
        if (release)
            window.release ({ 93, 58 }, time += 100);
    };

    dragCornerOntoTheLine (true);
    // Snapped to x 100, so the item's left edge is at 60.
    EXPECT_EQ (placedBounds (moved), juce::Rectangle<float> (60, 20, 40, 40));
    EXPECT_TRUE (manager.snapLinesX.isEmpty() && manager.snapLinesY.isEmpty()) << "the gesture took its lines along";

    // An absolute placement, as the inspector gives, puts the item back at the start.
    manager.setPosition (20, 20);
    // Lets the pending repaints run before the probe is cleared, so only later paints count.
    testing_support::pumpFor (100);
    probe.reached = false;

    dragCornerOntoTheLine (false);
    ASSERT_EQ (manager.snapLinesX, juce::Array<float> ({ 100.0f }));
    // A repaint reaching the strip, far from every item, shows the line drawn across the stage
    // again.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return probe.reached; }, 1000));
    // Ends the gesture that the second drag left open.
    window.release ({ 93, 58 }, time += 100);

    stage.removeChildComponent (&manager.widget);
    stage.removeChildComponent (&probe);
}

// An abandoned gesture leaves every item and the frame where it started, tells the items'
// owners so, and does not end as a commit would.
TEST_F (TransformerManagerTest, AnAbandonedGesturePutsBackWhereItStarted)
{
    // Each case makes one step in a gesture with one or two selected items, then abandons it.
    const struct
    {
        const char* name;
        int items;
        std::function<void (TransformerManager&)> step;
    } cases[] = {
        { "move", 1, [] (TransformerManager& m) { m.widget.onMove ({ 30, 10 }); } },
        { "scale", 2, [] (TransformerManager& m) { m.widget.onScale (8, std::atan2 (-20.0f, 20.0f), 28); } },
        { "rotate", 1, [] (TransformerManager& m) { m.widget.onRotate (degrees (40.0f)); } },
        { "rotate two", 2, [] (TransformerManager& m) { m.widget.onRotate (degrees (40.0f)); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeItems();
        auto& a = addItem (10, 10, 40, 20);
        auto& b = addItem (100, 50, 30, 30);
        juce::Array<TransformableComponent*> selected { &a };
        if (c.items == 2)
            selected.add (&b);
        select (selected);
        manager.snapping = false;
        countCallbacks();
        // The frame's placement before the gesture, which abandoning must bring back.
        const auto frameBefore = manager.getTransform();

        juce::Array<Transform> reported;
        for (auto* item : selected)
            item->onTransformChange = [&reported] (Transform t) { reported.add (t); };

        manager.widget.onStart();
        c.step (manager);
        ASSERT_NE (a.getTransform(), a.transform) << "the step showed a change";
        // Only the reports made by the abandon are checked.
        reported.clear();

        manager.abandonGesture();

        for (auto* item : selected)
        {
            EXPECT_EQ (item->getTransform(), item->transform);
            EXPECT_EQ (item->pendingRotation, 0.0f);
        }
        EXPECT_EQ (manager.getTransform(), frameBefore);
        EXPECT_EQ (manager.pendingRotation, 0.0f);
        // Each selected item reports once, with its committed placement and no turn.
        ASSERT_EQ (reported.size(), selected.size());
        EXPECT_EQ (reported[0].affine, a.transform);
        EXPECT_EQ (reported[0].rotation, 0.0f);
        // Abandoning does not call onTransformEnd.
        EXPECT_EQ (ends, 0);
    }
}
