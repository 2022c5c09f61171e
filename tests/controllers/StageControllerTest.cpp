/*
 * Tests how StageController builds arena screens from the setup's output screens, how it works out
 * visible bounds, and which document nodes it writes for the screens and the setup file. A slice
 * built from a setup must land where the setup puts it: the shape sits at the origin, and a
 * transform moves it to the input rectangle and turns it about that rectangle's centre. The
 * helpers build rectangle paths and slices that are already placed, so each test sets up only the
 * state it checks.
 */
#include "TestHelpers.h"
#include "controllers/ItemStateController.h"
#include "controllers/StageController.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Adds ItemStateController to the stage so the bounds test can set folded and hidden id lists on
// the same object that getVisibleBounds runs on.
struct Stage : StageController, ItemStateController {};

juce::Path rectangle (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

// Right triangle with bounds (100, 100, 100, 100), inside the 200 by 100 input rectangle, so a
// masked slice gets a square shape.
juce::Path triangle()
{
    juce::Path p;
    p.addTriangle (100.0f, 100.0f, 200.0f, 100.0f, 100.0f, 200.0f);
    return p;
}

// Compares each of the four edges within 0.01, since turning leaves float error; the case name
// tags any failure.
void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f) << what;
}

// Puts the shape at the origin and makes the transform translate it to the area's corner, so the
// placed bounds equal the area: (200, 100, 10, 10) becomes a 10 by 10 shape moved by (200, 100).
ArenaSlice* placedSlice (juce::int64 uid, juce::Rectangle<float> area)
{
    auto* slice = new ArenaSlice();
    slice->uid = uid;
    slice->shape = rectangle (0.0f, 0.0f, area.getWidth(), area.getHeight());
    slice->transform.affine = juce::AffineTransform::translation (area.getPosition());
    return slice;
}
}

TEST (StageController, BuildScreensUnrotatesShapesAboutTheInputRectangle)
{
    const float quarter = juce::MathConstants<float>::halfPi;

    struct Case { const char* what; juce::Path mask; float orientation; juce::Point<float> origin; juce::Rectangle<float> shape; };
    // Expected origin and unturned shape for each case. For "rotated", the 100 by 200 shape moved
    // to (150, 50) and turned a quarter about (200, 150) covers (100, 100, 200, 100) again, which
    // is the input rectangle.
    const Case cases[] = {
        { "plain",              {},         0.0f,    { 100, 100 }, { 0, 0, 200, 100 } },
        { "rotated",            {},         quarter, { 150, 50 },  { 0, 0, 100, 200 } },
        { "masked",             triangle(), 0.0f,    { 100, 100 }, { 0, 0, 100, 100 } },
        // the mask turns about the input rectangle's centre (200, 150), not its own
        { "masked and rotated", triangle(), quarter, { 150, 150 }, { 0, 0, 100, 100 } },
    };

    for (auto& c : cases)
    {
        AdvancedOutputSlice record;
        record.name = "Slice A";
        record.uniqueId = 1234567890123;
        record.flip = 2;
        record.enabled = false; // disabled slices are on the stage too
        record.inputRect = rectangle (100.0f, 100.0f, 200.0f, 100.0f);
        record.inputOrientation = c.orientation;
        record.mask = c.mask;
        record.outputRect = rectangle (0.0f, 0.0f, 640.0f, 480.0f);

        AdvancedOutputScreen screen;
        screen.uniqueId = 77;
        screen.name = "Screen 1";
        screen.outputWidth = 640;
        screen.slices.add (record);

        StageController stage;
        // The same screen is passed twice to check that buildScreens makes one built screen for
        // each entry, duplicates included.
        stage.buildScreens ({ screen, screen });

        ASSERT_EQ (stage.screens.size(), 2) << c.what;
        auto* built = stage.screens[0];
        EXPECT_EQ (built->uid, 77) << c.what;
        EXPECT_EQ (built->outputWidth, 640) << c.what;
        ASSERT_EQ (built->slices.size(), 1) << c.what;

        auto* slice = built->slices[0];
        EXPECT_EQ (slice->name, "Slice A") << c.what;
        EXPECT_EQ (slice->uid, 1234567890123) << c.what;
        EXPECT_EQ (slice->flip, 2) << c.what;
        EXPECT_EQ (slice->outputPath.getBounds(), record.outputRect.getBounds()) << c.what;
        // The input path takes the mask when one is set, and the input rectangle otherwise.
        expectNear (slice->inputPath.getBounds(), (c.mask.isEmpty() ? record.inputRect : c.mask).getBounds(), c.what);
        expectNear (slice->shape.getBounds(), c.shape, c.what);

        // Translation to the origin, then a turn about (200, 150), the centre of the input
        // rectangle (100, 100, 200, 100).
        auto expected = juce::AffineTransform::translation (c.origin)
                            .followedBy (juce::AffineTransform::rotation (c.orientation, 200.0f, 150.0f));
        // Only the translation column and the first matrix column are compared; the rotation terms
        // lie within [-1, 1] and get the tighter tolerance.
        EXPECT_NEAR (slice->transform.affine.mat02, expected.mat02, 0.01f) << c.what;
        EXPECT_NEAR (slice->transform.affine.mat12, expected.mat12, 0.01f) << c.what;
        EXPECT_NEAR (slice->transform.affine.mat00, expected.mat00, 0.0001f) << c.what;
        EXPECT_NEAR (slice->transform.affine.mat10, expected.mat10, 0.0001f) << c.what;
        EXPECT_EQ (slice->transform.rotation, c.orientation) << c.what;
        EXPECT_EQ (slice->inputTransform.affine, slice->transform.affine) << c.what;

        // placed back onto the composition where the setup has it
        expectNear (slice->getPlacedBounds(), slice->inputPath.getBounds(), c.what);
    }
}

// Each call replaces the whole screen list instead of adding to it, and an empty list leaves no
// screens.
TEST (StageController, BuildScreensReplacesTheOldScreens)
{
    StageController stage;
    stage.buildScreens ({ AdvancedOutputScreen(), AdvancedOutputScreen() });
    stage.buildScreens ({ AdvancedOutputScreen() });
    EXPECT_EQ (stage.screens.size(), 1);
    stage.buildScreens ({});
    EXPECT_TRUE (stage.screens.isEmpty());
}

TEST (StageController, VisibleBoundsTable)
{
    struct Case { const char* what; juce::Array<juce::int64> folded, hidden; juce::Rectangle<float> expected; };
    // The expected box is the union of the visible slices grown by 80 on every side. All slices
    // give (-50, -50, 260, 160), hence (-130, -130, 420, 320). With nothing visible, the empty box
    // at the origin grows to (-80, -80, 160, 160).
    const Case cases[] = {
        { "everything",         {},       {},   { -130, -130, 420, 320 } },
        { "first screen folded", { 1 },   {},   { -130, -130, 180, 180 } },
        { "every screen folded", { 1, 2 }, {},  { -80, -80, 160, 160 } },
        { "one slice hidden",   {},       { 12 }, { -130, -130, 310, 260 } },
        { "slice uid folded",   { 11 },   {},   { -130, -130, 420, 320 } },  // folding is per screen
    };

    for (auto& c : cases)
    {
        Stage stage;
        auto* first = stage.screens.add (new ArenaScreen());
        first->uid = 1;
        first->slices.add (placedSlice (11, { 0, 0, 100, 50 }));
        first->slices.add (placedSlice (12, { 200, 100, 10, 10 }));
        auto* second = stage.screens.add (new ArenaScreen());
        second->uid = 2;
        second->slices.add (placedSlice (21, { -50, -50, 20, 20 }));
        second->slices.add (placedSlice (22, { 5000, 5000, 0, 30 })); // empty: no part in the union

        stage.folded = c.folded;
        stage.hidden = c.hidden;
        expectNear (stage.getVisibleBounds(), c.expected, c.what);
    }

    // A stage without screens falls back to the same 160 by 160 box as a stage with every screen
    // folded.
    StageController alone;
    expectNear (alone.getVisibleBounds(), { -80, -80, 160, 160 }, "no screens");
}

TEST (StageController, DocumentNodes)
{
    StageController stage;
    stage.screens.add (new ArenaScreen())->name = "One";
    stage.screens.add (new ArenaScreen())->name = "Two";

    // Expected to give an arenaScreens node with one child for each screen, in list order, each
    // with the screen's name.
    auto screens = stage.screensToValueTree();
    EXPECT_EQ (screens.getType().toString(), "arenaScreens");
    ASSERT_EQ (screens.getNumChildren(), 2);
    EXPECT_EQ (screens.getChild (1)["name"].toString(), "Two");

    EXPECT_FALSE (stage.assFileToValueTree().isValid()); // no setup file

    stage.assFilePath = testHome().getFullPathName(); // a folder is no setup file
    EXPECT_FALSE (stage.assFileToValueTree().isValid());

    // Any existing file is accepted, whatever it holds; x and y carry the composition width and
    // height.
    stage.assFilePath = writeFixture (testHome().getChildFile ("AdvancedOutput.xml"), "<x/>").getFullPathName();
    stage.compositionWidth = 1920;
    stage.compositionHeight = 1200;
    auto assFile = stage.assFileToValueTree();
    EXPECT_EQ (assFile.getType().toString(), "assFile");
    EXPECT_EQ (assFile["name"].toString(), stage.assFilePath);
    EXPECT_EQ ((int) assFile["x"], 1920);
    EXPECT_EQ ((int) assFile["y"], 1200);
}
