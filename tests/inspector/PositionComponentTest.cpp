/*
 * Tests for the inspector's position panel, driven through its fields as a user types and checked
 * both on the placed stage items and on the values the rows show. The fixture starts a controller,
 * opens an inspector window on it and gives it a TransformerManager over plain
 * TransformableComponents. The manager's onTransformEnd notifies the listeners, opens a named undo
 * transaction and stores the stage. Each edit the panel applies therefore counts one transform
 * end, and a refused entry must leave transforms, shown values, that count and the undo step count
 * unchanged.
 */
#include "InspectorTestSupport.h"

#include "stage/TransformerManager.h"

#include <cmath>

using namespace inspector_tests;

namespace
{
// The stage centre the rows measure from: an item of 200 by 100 placed at 46240, 46290 has its
// centre at 46340, 46340 and shows as 0, 0.
constexpr float centre = 46340.0f;
// Radians in one degree; item rotations are held in radians, so degrees are multiplied by this
// both to place items and to compare them.
constexpr float degree = 0.017453292f;

/** Plain stage items under a selection transformer that answers the end of a
    transform as the stage does. */
struct PositionPanel : ControllerFixture
{
    void SetUp() override
    {
        // The controller must exist before the window, which is built on it.
        startController();
        window = std::make_unique<InspectorWindow> (*controller);
        stage.addChildComponent (manager.widget);
        controller->transformerManager = &manager;

        // Runs once for each transform the panel applies: the count lets the tests tell an applied
        // edit from a refused one, and the transaction is opened before storing so the step gets
        // this name.
        manager.onTransformEnd = [this]
        {
            ++transformEnds;
            controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageItemsChange(); });
            controller->undoManager->beginNewTransaction ("Move Stage Items");
            controller->storeStage();
        };
    }

    // Drops the controller's pointer to this fixture's manager and destroys the window while the
    // controller still exists.
    void TearDown() override
    {
        controller->transformerManager = nullptr;
        window = nullptr;
    }

    // Builds a rectangle path from the outline, rotated by the given degrees about the outline's
    // centre and then moved by x, y, and passes the rotation in radians alongside. Example:
    // outline 0, 0, 200, 100 at 46240, 46290 with no rotation lies over 46240 to 46440 and 46290
    // to 46390.
    TransformableComponent& addItem (juce::Rectangle<float> outline, float x, float y, float degrees = 0.0f)
    {
        auto* item = items.add (new TransformableComponent());
        juce::Path path;
        path.addRectangle (outline);
        const auto c = outline.getCentre();
        item->setShape (path, { juce::AffineTransform::rotation (degrees * degree, c.x, c.y).translated (x, y),
                                degrees * degree });
        stage.addAndMakeVisible (item);
        return *item;
    }

    // The manager gets every item and the chosen subset; the listener call then makes the panel
    // read the new selection, so it comes last.
    void selectItems (juce::Array<TransformableComponent*> selected)
    {
        juce::Array<TransformableComponent*> all;
        for (auto* item : items)
            all.add (item);

        manager.setSelection (all, selected);
        selectUids ({ 2001 });   // the panel shows while anything is selected
        controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageItemsChange(); });
    }

    // Where the item really lies on the stage, its shape under its current transform, independent
    // of what the panel shows.
    static juce::Rectangle<float> placedBounds (const TransformableComponent& item)
    {
        auto path = item.shape;
        path.applyTransform (item.getTransform());
        return path.getBounds();
    }

    PositionComponent& panel() { return window->inspector.positionPanel; }

    juce::Component stage;
    juce::OwnedArray<TransformableComponent> items;
    TransformerManager manager;
    std::unique_ptr<InspectorWindow> window;
    // Incremented by onTransformEnd only.
    int transformEnds = 0;
};

// Both fields of a row within 0.01 of the expected pair.
void expectValues (PointComponent& row, float a, float b, const char* what)
{
    EXPECT_NEAR (row.firstField.editor.value, a, 0.01f) << what;
    EXPECT_NEAR (row.secondField.editor.value, b, 0.01f) << what;
}
}

// Top-left x of 0 moves the left edge from 46240 to the centre 46340, leaving y as it was; the
// centre row then reads 100, because the item is 200 wide.
TEST_F (PositionPanel, ShowsTheFrameRelativeToTheStageCentreAndMovesIt)
{
    auto& item = addItem ({ 0, 0, 200, 100 }, 46240.0f, 46290.0f);
    selectItems ({ &item });

    expectValues (panel().centreRow, 0, 0, "centre");
    expectValues (panel().topLeftRow, -100, -50, "top-left");
    expectValues (panel().sizeRow, 200, 100, "size");
    expectValues (panel().scaleRow, 100, 100, "scale");

    typeInto (panel().topLeftRow.firstField, "0");
    EXPECT_EQ (placedBounds (item).getTopLeft(), juce::Point<float> (centre, 46290.0f));
    EXPECT_EQ (transformEnds, 1);

    typeInto (panel().centreRow.secondField, "10");
    EXPECT_FLOAT_EQ (placedBounds (item).getCentreY(), centre + 10.0f);
    expectValues (panel().centreRow, 100, 10, "centre after the moves");
}

// Linked size keeps the 5:2 ratio: width 150 gives height 60. A scale of 50 halves the
// untransformed 100 by 40, giving 50 by 20, not half of 150 by 60.
TEST_F (PositionPanel, LinkedSizeAndScale)
{
    auto& item = addItem ({ 0, 0, 100, 40 }, 46000.0f, 46000.0f);
    selectItems ({ &item });

    typeInto (panel().sizeRow.firstField, "150");
    expectValues (panel().sizeRow, 150, 60, "size");
    EXPECT_NEAR (placedBounds (item).getWidth(), 150.0f, 0.01f);
    EXPECT_NEAR (placedBounds (item).getHeight(), 60.0f, 0.01f);

    typeInto (panel().scaleRow.firstField, "50");
    expectValues (panel().sizeRow, 50, 20, "half the untransformed size");
    expectValues (panel().scaleRow, 50, 50, "scale");
}

TEST_F (PositionPanel, UnusableFactorsAreRefusedAndTheOldValuesShown)
{
    auto& item = addItem ({ 0, 0, 100, 40 }, 46000.0f, 46000.0f);
    selectItems ({ &item });
    const auto placement = item.getTransform();
    // Taken before the refused entries so the count can be compared afterwards.
    const auto steps = controller_tests::undoStepCount (*controller);

    for (auto* typed : { "0", "0.0001" })
    {
        typeInto (panel().scaleRow.firstField, typed);
        expectValues (panel().scaleRow, 100, 100, typed);
    }

    // A frame without width: no size edit divides by it.
    auto& line = addItem ({ 0, 0, 0, 50 }, 46000.0f, 46000.0f);
    selectItems ({ &line });
    const auto linePlacement = line.getTransform();
    typeInto (panel().sizeRow.firstField, "0");
    typeInto (panel().sizeRow.secondField, "80");
    expectValues (panel().sizeRow, 100, 40, "the values shown before");

    EXPECT_EQ (transformEnds, 0);
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps);
    EXPECT_EQ (item.getTransform(), placement);
    EXPECT_EQ (line.getTransform(), linePlacement);
    // A size edit dividing by the zero width would leave a non-finite matrix entry.
    EXPECT_TRUE (std::isfinite (line.getTransform().mat00));
}

// A value that can't lie on the stage is refused, as the look's content size is: far off
// it, float steps of thousands of units lost the item and misplaced the next value.
TEST_F (PositionPanel, ValuesOffTheStageAreRefusedAndTheNextOneAppliedExactly)
{
    // Each case types a refused entry and then an accepted one into one field of one row; placed
    // is the expected frame after the accepted entry, relative to the centre. Example "size h past
    // the side": the 300 by 200 item has its centre at -250, -200; height 100 links width 150,
    // giving -325, -250, 150, 100 about the same centre.
    const struct
    {
        const char* name;
        PointComponent PositionComponent::* row;
        bool first;
        const char* refused;
        const char* taken;
        juce::Rectangle<float> placed;   // relative to the stage centre
        float left = -400.0f;            // where the item starts
    } cases[] = {
        { "centre x far off", &PositionComponent::centreRow, true, "99999999999", "-100", { -250, -300, 300, 200 } },
        { "centre y past the edge", &PositionComponent::centreRow, false, "-46341", "46340", { -400, 46240, 300, 200 } },
        { "top-left x past the edge", &PositionComponent::topLeftRow, true, "46340.5", "-46340", { -46340, -300, 300, 200 } },
        { "size w far off", &PositionComponent::sizeRow, true, "99999999999", "600", { -550, -400, 600, 400 } },
        { "size h past the side", &PositionComponent::sizeRow, false, "92681", "100", { -325, -250, 150, 100 } },
        { "size h whose linked w is past the side", &PositionComponent::sizeRow, false, "92680", "400", { -550, -400, 600, 400 } },
        { "size w on the side", &PositionComponent::sizeRow, true, "92681", "92680", { -46590, -31093.334f, 92680, 61786.668f } },
        { "scale w far off", &PositionComponent::scaleRow, true, "99999999999", "50", { -325, -250, 150, 100 } },
        // Dragged off the stage, it still moves along the other axis.
        { "top-left y of an item off the stage", &PositionComponent::topLeftRow, false, "-46341", "10", { 46500, 10, 300, 200 }, 46500 },
    };

    for (auto& c : cases)
    {
        // Every case starts with a 300 by 200 item whose top lies 300 above the centre and whose
        // left edge is at c.left from it.
        auto& item = addItem ({ 0, 0, 300, 200 }, centre + c.left, centre - 300.0f);
        selectItems ({ &item });
        // Picks the row through the member pointer, so one loop covers all four rows.
        auto& row = panel().*(c.row);
        auto& field = c.first ? row.firstField : row.secondField;
        // Snapshot of what the refused entry must leave untouched.
        const auto shown = row.getValues();
        const auto placement = item.getTransform();
        const auto ends = transformEnds;

        typeInto (field, c.refused);
        EXPECT_EQ (item.getTransform(), placement) << c.name;
        EXPECT_EQ (row.getValues(), shown) << c.name << ": the values shown before";
        EXPECT_EQ (transformEnds, ends) << c.name << ": no step";

        typeInto (field, c.taken);
        // Made relative to the centre to compare with the case's frame and with the values the
        // rows show.
        const auto placed = placedBounds (item) - juce::Point<float> (centre, centre);
        EXPECT_NEAR (placed.getX(), c.placed.getX(), 0.01f) << c.name;
        EXPECT_NEAR (placed.getY(), c.placed.getY(), 0.01f) << c.name;
        EXPECT_NEAR (placed.getWidth(), c.placed.getWidth(), 0.01f) << c.name;
        EXPECT_NEAR (placed.getHeight(), c.placed.getHeight(), 0.01f) << c.name;
        expectValues (panel().topLeftRow, c.placed.getX(), c.placed.getY(), c.name);
        expectValues (panel().sizeRow, c.placed.getWidth(), c.placed.getHeight(), c.name);
        EXPECT_EQ (transformEnds, ends + 1) << c.name;

        // Cleared before the item is hidden so the next case starts with nothing selected.
        manager.clearSelection();
        item.setVisible (false);   // out of the next case's snap targets and frame
    }
}

// One item: the field shows its absolute rotation and typing sets it, turning about the item's
// centre, so the centre x stays within 1. Several items: the typed angle is added to each, b going
// from 10 to 55, and the field shows 0 again, so a second 45 adds once more.
TEST_F (PositionPanel, RotationIsAbsoluteForOneItemAndAddsForSeveral)
{
    auto& turned = addItem ({ 0, 0, 100, 100 }, 46000.0f, 46000.0f, 30.0f);
    selectItems ({ &turned });
    EXPECT_NEAR (panel().rotationField.editor.value, 30.0f, 0.01f);
    const auto before = placedBounds (turned).getCentre();

    typeInto (panel().rotationField, "90");
    EXPECT_NEAR (turned.rotation, 90.0f * degree, 1e-5f);
    EXPECT_NEAR (placedBounds (turned).getCentreX(), before.x, 1.0f);
    EXPECT_EQ (transformEnds, 1);

    auto& a = addItem ({ 0, 0, 100, 100 }, 46000.0f, 46000.0f);
    auto& b = addItem ({ 0, 0, 100, 100 }, 46300.0f, 46000.0f, 10.0f);
    auto& c = addItem ({ 0, 0, 100, 100 }, 46600.0f, 46000.0f);
    selectItems ({ &a, &b, &c });
    // More than one uid is selected, which the name field shows as "Multiple Items".
    controller->select ({ 2001, 2002 }, true, true);
    EXPECT_EQ (panel().nameField.getText(), "Multiple Items");

    typeInto (panel().rotationField, "45");
    EXPECT_NEAR (a.rotation, 45.0f * degree, 1e-5f);
    EXPECT_NEAR (b.rotation, 55.0f * degree, 1e-5f);
    EXPECT_NEAR (panel().rotationField.editor.value, 0.0f, 0.01f) << "the frame of several stays upright";

    typeInto (panel().rotationField, "45");
    EXPECT_NEAR (a.rotation, 90.0f * degree, 1e-5f);
    EXPECT_NEAR (c.rotation, 90.0f * degree, 1e-5f);
}

// The rotation and the position fields take an entry as the user meant it or refuse it
// whole, showing what the selection holds.
TEST_F (PositionPanel, RotationAndPlaceTakeTheWholeEntryOrRefuseIt)
{
    auto& item = addItem ({ 0, 0, 100, 100 }, 46000.0f, 46000.0f);
    selectItems ({ &item });
    // A comma is no decimal separator here, whatever the user's number format.
    panel().rotationField.editor.decimalSeparator = '.';
    panel().centreRow.firstField.editor.decimalSeparator = '.';

    // Each refused entry leaves the last accepted value, 9, in the item and in the field's text.
    const struct
    {
        const char* typed;
        float degrees;
        const char* shown;
    } rotations[] = {
        { "4.5e1", 45.0f, "45" },
        { "3^2", 9.0f, "9" },
        { "1,5", 9.0f, "9" },
        { "1e400", 9.0f, "9" },
        { "1x3", 9.0f, "9" },
    };

    for (auto& r : rotations)
    {
        typeInto (panel().rotationField, r.typed);
        EXPECT_NEAR (item.rotation, r.degrees * degree, 1e-5f) << r.typed;
        EXPECT_EQ (panel().rotationField.editor.getText(), r.shown) << r.typed;
    }

    // The expected text is the accepted x written by juce::String, "100" and then "32" for every
    // later refused entry.
    const struct
    {
        const char* typed;
        float x;
    } places[] = {
        { "1e2", 100.0f },
        { "2^5", 32.0f },
        { "1,5", 32.0f },
        { "4e4x", 32.0f },
    };

    for (auto& p : places)
    {
        typeInto (panel().centreRow.firstField, p.typed);
        EXPECT_NEAR (placedBounds (item).getCentreX(), centre + p.x, 0.01f) << p.typed;
        EXPECT_EQ (panel().centreRow.firstField.editor.getText(), juce::String (p.x)) << p.typed;
    }

    // The scale is a percentage: a closing percent sign is the user's unit, no operator.
    // (The row shows the scale of the item as it now stands.)
    const struct
    {
        // The expected scale width after each entry; "%80" and "5%0" are refused and leave 50.
        const char* typed;
        float width;
    } scales[] = {
        { "150%", 150.0f },
        { " 50 % ", 50.0f },
        { "%80", 50.0f },
        { "5%0", 50.0f },
    };

    for (auto& sc : scales)
    {
        typeInto (panel().scaleRow.firstField, sc.typed);
        EXPECT_NEAR (panel().scaleRow.shownValues.x, sc.width, 0.01f) << sc.typed;
        EXPECT_EQ (panel().scaleRow.firstField.editor.getText(), juce::String (sc.width)) << sc.typed;
    }
}

// Slices are moved by 500, 20 and stored first, so the reset has something to undo; it must return
// every slice to its input transform in one step named "Reset Slices".
TEST_F (PositionPanel, ResetSlicesIsOneStep)
{
    auto& screen = *controller->screens[0];
    for (auto* slice : screen.slices)
        slice->transform.affine = juce::AffineTransform::translation (500.0f, 20.0f);
    // Stored before counting steps, so the count that follows holds only the reset.
    controller->storeStage();

    selectUids ({ 2001, 2002 });
    ASSERT_TRUE (panel().resetButton.isVisible());
    const auto steps = controller_tests::undoStepCount (*controller);
    window->click (panel().resetButton);

    for (auto* slice : screen.slices)
        EXPECT_EQ (slice->transform.affine, slice->inputTransform.affine) << slice->name;
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps + 1);
    EXPECT_EQ (lastStepName(), "Reset Slices");
}

// Only a locked slice refuses the reset; a locked focal or guide in the selection is
// never moved by it anyway.
TEST_F (PositionPanel, ResetSlicesRefusesOnlyALockedSlice)
{
    // Each case locks one of a slice, a focal or the guide, selects it along with 2001 and 2002,
    // and clicks reset: only the locked slice blocks the reset and its undo step.
    auto& screen = *controller->screens[0];
    auto* focal = addFocalAt (*controller->looks[0], "Wall", 46000.0f, 46000.0f);
    controller->guide = std::make_unique<BackgroundSlice>();
    const auto moved = juce::AffineTransform::translation (500.0f, 20.0f);

    const struct
    {
        const char* name;
        juce::int64 locked;
        bool resets;
    } cases[] = {
        { "a locked slice", 2002, false },
        { "a locked focal", focal->uid, true },
        { "a locked guide", controller->guide->uid, true },
    };

    for (auto& c : cases)
    {
        for (auto* slice : screen.slices)
            slice->transform.affine = moved;
        controller->storeStage();
        // All three are unlocked first, so each case has only its own uid locked.
        controller->setLocked ({ 2002, focal->uid, controller->guide->uid }, false);
        controller->setLocked ({ c.locked }, true);
        selectUids ({ 2001, 2002, c.locked });
        const auto steps = controller_tests::undoStepCount (*controller);
        window->click (panel().resetButton);

        for (auto* slice : screen.slices)
            EXPECT_EQ (slice->transform.affine, c.resets ? slice->inputTransform.affine : moved) << c.name << ", " << slice->name;
        // The focal keeps its placement in every case, reset or not.
        EXPECT_EQ (focal->transform.affine, juce::AffineTransform::translation (46000.0f, 46000.0f)) << c.name;
        EXPECT_EQ (controller_tests::undoStepCount (*controller), steps + (c.resets ? 1 : 0)) << c.name;
    }
}

// With a single focal selected its name is editable; a synchronous change renames it in one named
// step, and selecting a slice makes the name field not editable on a single click.
TEST_F (PositionPanel, ASingleFocalIsRenamedInOneStep)
{
    auto* focal = addFocalAt (*controller->looks[0], "Old", 46000.0f, 46000.0f);
    auto& item = addItem ({ 0, 0, 100, 100 }, 46000.0f, 46000.0f);
    selectItems ({ &item });
    selectUids ({ focal->uid });
    EXPECT_EQ (panel().nameField.getText(), "Old");
    EXPECT_EQ (panel().kindCaption.getText(), "focal");
    ASSERT_TRUE (panel().nameField.isEditableOnSingleClick());

    panel().nameField.setText ("New", juce::sendNotificationSync);
    EXPECT_EQ (focal->name, "New");
    EXPECT_EQ (lastStepName(), "Focal Name Changed");

    selectUids ({ 2001 });
    EXPECT_FALSE (panel().nameField.isEditableOnSingleClick());
}

// Clicking the link button turns off the controller's keepAspectRatio and unlinks both the size
// and scale rows.
TEST_F (PositionPanel, LinkButtonSwitchesTheKeepAspectTool)
{
    selectUids ({ 2001 });
    ASSERT_TRUE (panel().linkButton.getToggleState());
    window->click (panel().linkButton);
    EXPECT_FALSE (controller->keepAspectRatio);
    EXPECT_FALSE (panel().sizeRow.linked);
    EXPECT_FALSE (panel().scaleRow.linked);

    // Shift held while the tools change shows the tool inverted; the rows keep their link.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    controller->toolsChanged();
    // Set back, so later code does not see Shift held.
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (panel().linkButton.getToggleState());
    EXPECT_FALSE (panel().sizeRow.linked);
}
