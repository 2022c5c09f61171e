/*
 * Tests how TavrelController::mergeOutputSetup rebuilds the screens from a new output setup while
 * keeping the user's placement. Each new slice is matched, where possible, to the old slice it
 * continues and takes that slice's place; mergeOutputSetup returns how many new slices matched.
 * Helpers build AdvancedOutputSlice records from rectangles and read a slice's placed bounds. Each
 * test builds screens with buildScreens, moves or rotates old slices to mark a user placement,
 * merges, then compares each new slice's placed bounds with either the old place or its own input
 * rectangle, which is where an unmatched slice lands.
 */
#include "TestHelpers.h"
#include "controllers/TavrelController.h"
#include "document/OutputSetupReader.h"
#include "model/ArenaScreen.h"
#include "model/DocumentIds.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// A path holding one rectangle, used for both input and output areas.
juce::Path rectangle (juce::Rectangle<float> r)
{
    juce::Path p;
    p.addRectangle (r);
    return p;
}

// The output area defaults to 0, 0, 10, 10, so rows that test output-area matching pass their own.
AdvancedOutputSlice sliceRecord (juce::int64 uid, const juce::String& name,
                                 juce::Rectangle<float> input, juce::Rectangle<float> output = { 0, 0, 10, 10 })
{
    AdvancedOutputSlice record;
    record.uniqueId = uid;
    record.name = name;
    record.inputRect = rectangle (input);
    record.outputRect = rectangle (output);
    return record;
}

// Wraps the slices in one screen, uid 50 by default, as the single-screen setup each test merges.
juce::Array<AdvancedOutputScreen> setup (juce::Array<AdvancedOutputSlice> slices, juce::int64 screenUid = 50)
{
    AdvancedOutputScreen screen;
    screen.uniqueId = screenUid;
    screen.name = "Screen";
    screen.slices = slices;
    return { screen };
}

// The shape's bounding box sent through the slice's affine, giving the axis-aligned box of where
// it is placed.
juce::Rectangle<float> placedBounds (const ArenaSlice& slice)
{
    return slice.shape.getBounds().transformedBy (slice.transform.affine);
}

// Every test uses one screen, so slices are read from the first.
ArenaSlice& sliceAt (TavrelController& c, int index)
{
    return *c.screens[0]->slices[index];
}

// Compares each edge within 0.01, since placements go through float transforms.
void expectNear (juce::Rectangle<float> expected, juce::Rectangle<float> actual, const std::string& label)
{
    EXPECT_NEAR (expected.getX(), actual.getX(), 0.01f) << label;
    EXPECT_NEAR (expected.getY(), actual.getY(), 0.01f) << label;
    EXPECT_NEAR (expected.getWidth(), actual.getWidth(), 0.01f) << label;
    EXPECT_NEAR (expected.getHeight(), actual.getHeight(), 0.01f) << label;
}

// The place every old slice was moved to by the user: 1000 right, 500 down of its default.
const juce::Point<float> userMove { 1000.0f, 500.0f };
}

TEST (OutputSetupMerge, NewSlicesTakeThePlaceOfTheSliceTheyContinue)
{
    const juce::Rectangle<float> a { 0, 0, 100, 100 }, b { 200, 0, 100, 100 }, c { 400, 0, 100, 100 };
    const juce::Rectangle<float> outA { 0, 0, 50, 50 }, outB { 60, 0, 50, 50 };

    struct Case
    {
        const char* label;
        juce::Array<AdvancedOutputSlice> before, after;
        // True means the new slice should land on the old slice's moved place; false means it
        // should sit at its own input rectangle.
        juce::Array<bool> continued;   // per new slice, in order
    };

    // Slices are listed last first, as the reader gives them.
    const Case cases[] = {
        { "same uid, renamed and moved", { sliceRecord (1, "A", a) }, { sliceRecord (1, "Renamed", b) }, { true } },
        { "unique name", { sliceRecord (1, "A", a) }, { sliceRecord (2, "A", b) }, { true } },
        { "repeated name", { sliceRecord (1, "Slice", a) },
          { sliceRecord (2, "Slice", b, outA), sliceRecord (3, "Slice", c, outB) }, { false, false } },
        { "unique input area", { sliceRecord (1, "A", a) }, { sliceRecord (2, "B", a, outB) }, { true } },
        { "repeated input area", { sliceRecord (1, "A", a) },
          { sliceRecord (2, "B", a, outA), sliceRecord (3, "C", a, outB) }, { false, false } },
        { "only the output area in common", { sliceRecord (1, "A", a, outA) }, { sliceRecord (2, "B", b, outA) }, { false } },
        { "uid 0 matches nothing", { sliceRecord (0, "A", a, outA) }, { sliceRecord (0, "B", b, outB) }, { false } },
        { "nothing in common", { sliceRecord (1, "A", a, outA) }, { sliceRecord (2, "B", b, outB) }, { false } },
    };

    for (auto& test : cases)
    {
        TavrelController controller;
        controller.buildScreens (setup (test.before));
        // Shifts every old slice away from its default place, so a matched slice is told apart
        // from an unmatched one.
        for (auto* old : controller.screens[0]->slices)
            old->transform.affine = old->transform.affine.translated (userMove);

        // Each row has one old slice, so its place is the only one to record.
        auto oldPlace = placedBounds (sliceAt (controller, 0));
        auto count = controller.mergeOutputSetup (setup (test.after), {});

        int expectedCount = 0;
        for (int i = 0; i < test.continued.size(); ++i)
        {
            auto& slice = sliceAt (controller, i);
            auto label = std::string (test.label) + ", new slice " + std::to_string (i);

            if (test.continued[i])
                expectNear (oldPlace, placedBounds (slice), label);
            else
                expectNear (test.after[i].inputRect.getBounds(), placedBounds (slice), label);

            expectedCount += test.continued[i] ? 1 : 0;
            // Name and uid always come from the new record, even when the match was by name or
            // area.
            EXPECT_EQ (test.after[i].name, slice.name) << label;
            EXPECT_EQ (test.after[i].uniqueId, slice.uid) << label;
        }
        EXPECT_EQ (expectedCount, count) << test.label;
    }
}

// The composition is centred on the stage, in whole units: a matched slice moves on the
// composition as far as the composition's corner moves on the stage, so it stays where it
// stood, and two changes add up to the change from the first size to the last.
TEST (OutputSetupMerge, CompositionSizeChangesKeepSlicesWhereTheyStoodOnTheStage)
{
    // from and to are composition sizes; shift is the expected move on the composition, each half
    // size rounded down: 1921 to 1922 gives 961 - 960 = 1 across and 540 - 540 = 0 down.
    struct Case { juce::Point<int> from, to; juce::Point<float> shift; };

    for (auto c : { Case { { 1920, 1080 }, { 3840, 2160 }, { 960, 540 } },
                    Case { { 1920, 1080 }, { 1921, 1080 }, { 0, 0 } },     // no whole half more
                    Case { { 1921, 1080 }, { 1922, 1081 }, { 1, 0 } },     // one more
                    Case { { 1923, 1083 }, { 1920, 1080 }, { -1, -1 } } })
    {
        TavrelController controller;
        // The controller already has the new size, and only the difference is passed to the merge.
        controller.compositionWidth = c.to.x;
        controller.compositionHeight = c.to.y;
        controller.buildScreens (setup ({ sliceRecord (1, "A", { 100, 200, 300, 400 }) }));
        EXPECT_EQ (1, controller.mergeOutputSetup (setup ({ sliceRecord (1, "A", { 100, 200, 300, 400 }) }), c.to - c.from));
        expectNear (juce::Rectangle<float> (100, 200, 300, 400) + c.shift, placedBounds (sliceAt (controller, 0)),
                    (c.from.toString() + " to " + c.to.toString()).toStdString());
    }
}

TEST (OutputSetupMerge, AWiderSliceIsScaledOverTheOldPlaceAndKeepsItsRotation)
{
    TavrelController controller;
    controller.buildScreens (setup ({ sliceRecord (1, "A", { 0, 0, 100, 50 }) }));
    auto& old = sliceAt (controller, 0);
    // Rotates the old 100 x 50 slice by 0.5 radians about its centre, 50, 25, and records the
    // angle.
    old.transform.affine = old.transform.affine.followedBy (juce::AffineTransform::rotation (0.5f, 50, 25));
    old.transform.rotation = 0.5f;
    auto oldCentre = placedBounds (old).getCentre();

    // The new input is twice as wide, 200 x 50, under the same uid.
    EXPECT_EQ (1, controller.mergeOutputSetup (setup ({ sliceRecord (1, "A", { 0, 0, 200, 50 }) }), {}));

    auto& slice = sliceAt (controller, 0);
    EXPECT_FLOAT_EQ (0.5f, slice.transform.rotation);
    auto centre = placedBounds (slice).getCentre();
    EXPECT_NEAR (oldCentre.x, centre.x, 0.01f);
    EXPECT_NEAR (oldCentre.y, centre.y, 0.01f);

    // Unrotated, the 200 wide shape covers the old 100 x 50 place.
    auto unrotated = slice.transform.affine.followedBy (juce::AffineTransform::rotation (-0.5f, centre.x, centre.y));
    expectNear ({ 0, 0, 100, 50 }, slice.shape.getBounds().transformedBy (unrotated), "unrotated");
}

TEST (OutputSetupMerge, ASliceWithoutAreaKeepsItsDefaultPlace)
{
    TavrelController controller;
    controller.buildScreens (setup ({ sliceRecord (1, "A", { 0, 0, 100, 100 }) }));
    sliceAt (controller, 0).transform.affine = juce::AffineTransform::translation (userMove);

    // A zero-width input cannot match: the count is 0 and the user's move is dropped.
    EXPECT_EQ (0, controller.mergeOutputSetup (setup ({ sliceRecord (1, "A", { 30, 40, 0, 100 }) }), {}));

    auto& slice = sliceAt (controller, 0);
    EXPECT_TRUE (slice.transform.affine.isOnlyTranslation());
    // The slice sits at the input rectangle's corner, 30, 40, with no scale or rotation.
    EXPECT_FLOAT_EQ (30.0f, slice.transform.affine.getTranslationX());
    EXPECT_FLOAT_EQ (40.0f, slice.transform.affine.getTranslationY());
}

TEST (OutputSetupMerge, AnEmptySetupLeavesNoScreens)
{
    TavrelController controller;
    controller.buildScreens (setup ({ sliceRecord (1, "A", { 0, 0, 100, 100 }) }));
    // An empty setup removes every screen, so nothing is matched.
    EXPECT_EQ (0, controller.mergeOutputSetup ({}, {}));
    EXPECT_TRUE (controller.screens.isEmpty());
}

// Old slices with one id take the last's place; a name the stage repeats names no slice.
TEST (OutputSetupMerge, AnIdTheStageRepeatsGoesToTheLastAndARepeatedNameToNone)
{
    const juce::Rectangle<float> a { 0, 0, 100, 100 }, b { 200, 0, 100, 100 }, c { 400, 0, 100, 100 };

    struct Case { const char* label; juce::Array<AdvancedOutputSlice> before; AdvancedOutputSlice after; int continued; };
    const Case cases[] = {
        { "same uid", { sliceRecord (7, "A", a), sliceRecord (7, "B", b) }, sliceRecord (7, "C", c), 1 },
        { "same name", { sliceRecord (1, "A", a), sliceRecord (2, "A", b) }, sliceRecord (3, "A", c), 0 },
    };

    for (auto& test : cases)
    {
        TavrelController controller;
        controller.buildScreens (setup (test.before));
        sliceAt (controller, 0).transform.affine = sliceAt (controller, 0).transform.affine.translated (userMove);
        // The second old slice moves twice as far, so its place differs from the first's.
        sliceAt (controller, 1).transform.affine = sliceAt (controller, 1).transform.affine.translated (userMove * 2.0f);
        const auto lastPlace = placedBounds (sliceAt (controller, 1));

        EXPECT_EQ (test.continued, controller.mergeOutputSetup (setup ({ test.after }), {})) << test.label;
        // The merged setup has one slice, read at index 0: it either takes the second old slice's
        // place (shared uid) or stays at its input area c (shared name).
        expectNear (test.continued == 1 ? lastPlace : c, placedBounds (sliceAt (controller, 0)), test.label);
    }
}
