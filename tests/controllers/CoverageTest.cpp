/*
 * Tests updateCoverage, which fills each focal's covered list with the uids of the slices it
 * covers, in stage order, and reports focals to listeners through onFocalChange. Cover 0 asks for
 * the whole slice within the focal, cover 1 for any overlap, each with a one-unit allowance.
 * Slices sit in composition coordinates and focals on the stage, so place shifts a composition
 * point by stageCentre less half the 1920 x 1080 composition. The tests move focals, slices,
 * screens and the composition, then read the lists back after each update.
 */
#include "ControllerTestSupport.h"

namespace
{

// The composition's centre on the stage, used by place and by the slanted-line test.
constexpr float stageCentre = 46340.0f;

// A closed rectangle from the origin; slices and focals are moved into place by their transforms.
juce::Path rectangle (float w, float h)
{
    juce::Path p;
    p.startNewSubPath (0, 0);
    p.lineTo (w, 0);
    p.lineTo (w, h);
    p.lineTo (0, h);
    p.closeSubPath();
    return p;
}

// Records each reported focal in order, so a test can check which focals an update announced and
// that unchanged ones stayed silent.
struct FocalChanges : TavrelController::Listener
{
    void onFocalChange (FocalSlice* focal) override { reported.add (focal); }
    juce::Array<FocalSlice*> reported;
};

/** A controller on a 1920 x 1080 composition with two screens: screen 100 holds
    slice 101 at (100, 100, 400, 300) and slice 102 at (600, 100, 200, 200);
    screen 200 holds slice 201 at (1000, 500, 300, 300). The first look holds one
    focal, placed by each test. */
struct Coverage : ::testing::Test
{
    void SetUp() override
    {
        // The screens the controller starts with are cleared, so the slices added below are the
        // only ones.
        controller = std::make_unique<TavrelController>();
        controller->compositionWidth = 1920;
        controller->compositionHeight = 1080;
        controller->screens.clear();
        addScreen (100, { { 101, { 100, 100, 400, 300 } }, { 102, { 600, 100, 200, 200 } } });
        addScreen (200, { { 201, { 1000, 500, 300, 300 } } });

        // The first look's focals are cleared, so the single focal added here is the one read
        // back.
        look = controller->looks.getFirst();
        look->focals.clear();
        focal = controller_tests::addPlainFocal (*look, "Focal 1");

        controller->addListener (&changes);
        changes.reported.clear();
    }

    void TearDown() override
    {
        controller->removeListener (&changes);
        controller.reset();
    }

    void addScreen (juce::int64 uid, std::vector<std::pair<juce::int64, juce::Rectangle<float>>> slices)
    {
        auto* screen = controller->screens.add (new ArenaScreen());
        screen->uid = uid;

        for (auto& [sliceUid, area] : slices)
        {
            auto* slice = screen->slices.add (new ArenaSlice());
            slice->uid = sliceUid;
            slice->shape = rectangle (area.getWidth(), area.getHeight());
            slice->transform.affine = juce::AffineTransform::translation (area.getX(), area.getY());
        }
    }

    /** Places a focal over the composition area given, from the stage. */
    static void place (FocalSlice& f, juce::Rectangle<float> area, int cover = 0)
    {
        f.shape = rectangle (area.getWidth(), area.getHeight());
        // Worked: an area at x 100 lands at 100 + 46340 - 960 = 45480 on the stage.
        f.transform.affine = juce::AffineTransform::translation (area.getX() + stageCentre - 960,
                                                                 area.getY() + stageCentre - 540);
        f.cover = cover;
    }

    // Clears the reports first, so afterwards they hold only what this one update announced.
    juce::Array<juce::int64> coverAfterUpdate()
    {
        changes.reported.clear();
        controller->updateCoverage();
        return focal->covered;
    }

    std::unique_ptr<TavrelController> controller;
    FocalChanges changes;
    Look* look = nullptr;
    FocalSlice* focal = nullptr;
};

using Uids = juce::Array<juce::int64>;
} // namespace

TEST_F (Coverage, CompleteAndPartialRules)
{
    struct Case { const char* name; juce::Rectangle<float> area; bool complete, partial; };
    // The focal 'within one unit' has its left edge at 100.6 and its top at 99.4, 0.6 either side
    // of slice 101's edges at 100, so it still counts as complete. 'Just beside' starts 1.5 past
    // the slice's right edge at 500, beyond the allowance.
    const Case cases[] = {
        { "exactly over the slice", { 100, 100, 400, 300 }, true, true },
        { "over it within one unit", { 100.6f, 99.4f, 399, 300.5f }, true, true },
        { "around the slice", { 50, 50, 500, 400 }, true, true },
        { "inside the slice", { 200, 200, 50, 50 }, false, true },
        { "over a corner", { 450, 350, 100, 100 }, false, true },
        { "across the middle", { 50, 200, 520, 20 }, false, true },
        { "just beside", { 501.5f, 120, 50, 200 }, false, false },
        { "far away", { 1500, 900, 50, 50 }, false, false },
    };

    for (const auto& c : cases)
    {
        for (int cover : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (c.name) + (cover == 0 ? ", complete" : ", partial"));
            place (*focal, c.area, cover);

            const bool expected = cover == 0 ? c.complete : c.partial;
            EXPECT_EQ (coverAfterUpdate(), expected ? Uids { 101 } : Uids());
        }
    }
}

TEST_F (Coverage, FollowsStageOrderAndKeepsExcludedSlices)
{
    // The focal spans the whole composition: slice 102 stays listed though excluded, so exclusion
    // doesn't filter the list.
    place (*focal, { 0, 0, 1920, 1080 });
    focal->excluded.add (102);

    EXPECT_EQ (coverAfterUpdate(), (Uids { 101, 102, 201 }));

    // A rotated focal is tested by its placed outline, not its bounds.
    place (*focal, { 580, 80, 240, 240 }, 0);
    // Turns the 240-unit square by 0.3 radians about slice 102's centre (700, 200) as placed on
    // the stage: the turned square no longer holds all of 102 but still overlaps it.
    focal->transform.affine = focal->transform.affine.rotated (0.3f, 700 + stageCentre - 960, 200 + stageCentre - 540);
    EXPECT_EQ (coverAfterUpdate(), Uids());
    focal->cover = 1;
    EXPECT_EQ (coverAfterUpdate(), Uids { 102 });
}

TEST_F (Coverage, FollowsEveryChangeOfTheSlicesAndTheComposition)
{
    // The focal spans 50 to 550 across and 50 to 450 down, so it holds slice 101 (100 to 500, 100
    // to 400) completely.
    place (*focal, { 50, 50, 500, 400 });
    ASSERT_EQ (coverAfterUpdate(), Uids { 101 });

    auto& slices = controller->screens.getFirst()->slices;
    struct Step { const char* name; std::function<void()> change; Uids expected; };
    // Slice 102 at (150, 150) spans 150 to 350 both ways, inside the focal. Slice 101 at 600 wide
    // ends at 700, past 550. A height of 1480 puts the composition centre at 740, so the focal
    // maps to y 250 to 650 and holds neither slice.
    const Step steps[] = {
        { "slice 102 moved under the focal", [&] { slices[1]->transform.affine = juce::AffineTransform::translation (150, 150); }, { 101, 102 } },
        { "slice 101 grown past the focal", [&] { slices[0]->shape = rectangle (600, 300); }, { 102 } },
        { "a taller composition puts the focal lower", [&] { controller->compositionHeight = 1480; }, {} },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (coverAfterUpdate(), step.expected) << step.name;
    }
}

// The focal stands still while the slices come, go, move and change places around it.
TEST_F (Coverage, AFocalThatStaysFollowsTheSlicesInStageOrder)
{
    place (*focal, { 0, 0, 1920, 1080 });
    auto* far = controller_tests::addPlainFocal (*look, "Focal 2");
    // A partial focal clear of every slice until slice 103 is placed under it; its own covered
    // list is checked at each step.
    place (*far, { 1500, 50, 100, 100 }, 1);
    ASSERT_EQ (coverAfterUpdate(), (Uids { 101, 102, 201 }));

    auto& screens = controller->screens;
    // Inserts at an index, so a new slice can come before existing ones in stage order.
    const auto addSlice = [] (ArenaScreen& screen, int index, juce::int64 uid, juce::Rectangle<float> area)
    {
        auto* slice = screen.slices.insert (index, new ArenaSlice());
        slice->uid = uid;
        slice->shape = rectangle (area.getWidth(), area.getHeight());
        slice->transform.affine = juce::AffineTransform::translation (area.getX(), area.getY());
    };

    struct Step { const char* name; std::function<void()> change; Uids expected, far; };
    // Stage order runs screen by screen and then slice by slice, so swapping the screens puts 201
    // first. Slice 101 at (3000, 3000) lies off the composition and drops out.
    const Step steps[] = {
        { "slice 102 hidden", [&] { controller->hidden.add (102); }, { 101, 201 }, {} },
        { "and shown again", [&] { controller->hidden.clear(); }, { 101, 102, 201 }, {} },
        { "the screens change places", [&] { screens.swap (0, 1); }, { 201, 101, 102 }, {} },
        { "slice 102 gone", [&] { screens[1]->slices.remove (1); }, { 201, 101 }, {} },
        { "slice 103 new before 101", [&] { addSlice (*screens[1], 0, 103, { 1450, 0, 100, 100 }); }, { 201, 103, 101 }, { 103 } },
        { "slice 101 moved off the composition", [&] { screens[1]->slices[1]->transform.affine = juce::AffineTransform::translation (3000, 3000); },
          { 201, 103 }, { 103 } },
        { "slice 103 moved away from the small focal", [&] { screens[1]->slices[0]->transform.affine = juce::AffineTransform::translation (700, 600); },
          { 201, 103 }, {} },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (coverAfterUpdate(), step.expected) << step.name;
        EXPECT_EQ (far->covered, step.far) << step.name;
    }
}

TEST_F (Coverage, HiddenSlicesAndFoldedScreensDropOutAndTheFocalIsReported)
{
    // The first update changes the list from empty and so reports the focal; the second changes
    // nothing and reports none.
    place (*focal, { 0, 0, 1920, 1080 });
    ASSERT_EQ (coverAfterUpdate(), (Uids { 101, 102, 201 }));
    EXPECT_EQ (changes.reported, juce::Array<FocalSlice*> { focal });

    EXPECT_EQ (coverAfterUpdate(), (Uids { 101, 102, 201 }));
    EXPECT_TRUE (changes.reported.isEmpty()) << "unchanged and unselected: nothing to redraw";

    controller->hidden.add (102);
    EXPECT_EQ (coverAfterUpdate(), (Uids { 101, 201 }));
    EXPECT_EQ (changes.reported, juce::Array<FocalSlice*> { focal });

    // Folding screen 200 drops its slice 201, as hiding drops a single slice.
    controller->folded.add (200);
    EXPECT_EQ (coverAfterUpdate(), Uids { 101 });
    EXPECT_EQ (changes.reported, juce::Array<FocalSlice*> { focal });
}

TEST_F (Coverage, SelectionMakesAnUnchangedFocalReported)
{
    auto* other = controller_tests::addPlainFocal (*look, "Focal 2");
    place (*focal, { 100, 100, 400, 300 });
    place (*other, { 1500, 900, 50, 50 });
    // Settles both lists, so the reports after the next updates come from the selection alone.
    coverAfterUpdate();

    controller->selected = { 101 };
    coverAfterUpdate();
    EXPECT_EQ (changes.reported, juce::Array<FocalSlice*> { focal }) << "covers a selected slice";

    // A focal whose own uid is selected is reported even though it covers nothing.
    controller->selected = { other->uid };
    coverAfterUpdate();
    EXPECT_EQ (changes.reported, juce::Array<FocalSlice*> { other }) << "is selected itself";
}

TEST_F (Coverage, FocalsOfEveryLookAreUpdatedInLookOrder)
{
    controller->addNewLook();
    auto* second = controller->looks[1];
    auto* secondFocal = controller_tests::addPlainFocal (*second, "Focal 1");
    place (*secondFocal, { 1000, 500, 300, 300 });
    place (*focal, { 100, 100, 400, 300 });
    // Folding the second look and locking its focal don't stop the update: the focals of every
    // look are worked out, first look first.
    controller->folded.add (second->uid);
    controller->locked.add (secondFocal->uid);

    coverAfterUpdate();

    EXPECT_EQ (focal->covered, Uids { 101 });
    EXPECT_EQ (secondFocal->covered, Uids { 201 });
    EXPECT_EQ (changes.reported, (juce::Array<FocalSlice*> { focal, secondFocal }));
}

TEST_F (Coverage, OddCompositionWidthShiftsByTheIntegerHalf)
{
    controller->compositionWidth = 1921;   // its centre on the stage is at 960, not 960.5

    // 0.9 right of slice 101 is still within the one-unit allowance; half a unit
    // more would not be.
    place (*focal, { 100.9f, 100, 400, 300 });
    EXPECT_EQ (coverAfterUpdate(), Uids { 101 });

    // 101.4 puts the left edge 1.4 right of the slice's, past the one-unit allowance.
    place (*focal, { 101.4f, 100, 400, 300 });
    EXPECT_EQ (coverAfterUpdate(), Uids());
}

TEST_F (Coverage, ASliceFurtherAlongTheFocalsEdgesIsNotCovered)
{
    // Two slices end to end on a slanted line, 10 units apart, and a partial focal
    // exactly over the first: the long edges of the second lie on the lines of the
    // focal's edges, where rounding alone makes juce::Line::intersects report a
    // crossing between edges that lie apart.
    const float angle = 0.39f;
    // Both slices share this turn and shift, with 102 a further 210 along the line, so the
    // 200-long slices leave 10 units between them.
    const auto along = juce::AffineTransform::rotation (angle).translated (600.0f, 300.0f);
    controller->screens.clear();
    auto* screen = controller->screens.add (new ArenaScreen());
    screen->uid = 100;

    for (auto [uid, offset] : { std::pair<juce::int64, float> { 101, 0.0f }, { 102, 210.0f } })
    {
        auto* slice = screen->slices.add (new ArenaSlice());
        slice->uid = uid;
        slice->shape = rectangle (200, 40);
        slice->transform.affine = juce::AffineTransform::translation (offset, 0).followedBy (along);
    }

    focal->shape = rectangle (200, 40);
    // The focal gets slice 101's turn and is then moved by the stage offset, so on the composition
    // it lies exactly over 101.
    focal->transform.affine = along.translated (stageCentre - 960, stageCentre - 540);
    focal->cover = 1;

    auto second = rectangle (200, 40);
    second.applyTransform (screen->slices[1]->transform.affine);
    auto focalOutline = focal->shape;
    // Moves the focal back from the stage to the composition so its edges can be tested against
    // slice 102's.
    focalOutline.applyTransform (focal->transform.affine.translated (960 - stageCentre, 540 - stageCentre));

    bool roundingSaysCrossing = false;
    juce::Point<float> crossing;
    for (juce::PathFlatteningIterator i (second); i.next();)
        for (juce::PathFlatteningIterator j (focalOutline); j.next();)
            roundingSaysCrossing = roundingSaysCrossing
                                || juce::Line<float> (i.x1, i.y1, i.x2, i.y2).intersects ({ j.x1, j.y1, j.x2, j.y2 }, crossing);
    // Fails if juce::Line::intersects stops reporting the crossing, since the case would then no
    // longer test anything.
    ASSERT_TRUE (roundingSaysCrossing) << "the case no longer shows the rounding";

    EXPECT_EQ (coverAfterUpdate(), Uids { 101 });
}

TEST_F (Coverage, NoLooksMeansNothingHappens)
{
    // With no looks and no current look, the update reports no focal.
    controller->looks.clear();
    controller->currentLook = nullptr;
    controller->updateCoverage();
    EXPECT_TRUE (changes.reported.isEmpty());
}
