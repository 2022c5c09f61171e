/*
 * Tests LookController's list of looks and the focals inside them. A Looks helper combines it with
 * ItemStateController so fold state can be checked too, and it records each currentLookChanged and
 * looksChanged call in calls, in order, so tests can assert which notifications fired and in what
 * sequence. The cases cover the default looks, naming and sizing of new looks, the sixteen-look
 * cap, removing, moving and duplicating looks, and moving and duplicating focals within and
 * between looks, including invalid indices that must change nothing and notify no one.
 */
#include "controllers/ItemStateController.h"
#include "controllers/LookController.h"

#include <gtest/gtest.h>

namespace
{
// The two bases as the whole controller combines them.
struct Looks : LookController, ItemStateController
{
    // Drops the default looks so each test starts from exactly the given names; with no names,
    // getFirst leaves currentLook as nullptr.
    Looks (juce::StringArray names = {})
    {
        looks.clear();

        for (auto& name : names)
            looks.add (new Look())->name = name;

        currentLook = looks.getFirst();
        // Records "current fold" or "current keep" from the flag, so tests can tell which way a
        // look change asked other looks to fold.
        currentLookChanged = [this] (bool foldOthers) { calls.add ("current " + juce::String (foldOthers ? "fold" : "keep")); };
        looksChanged = [this] { calls.add ("looks"); };
    }

    // The focal is a 100 x 50 rectangle rotated 0.5 radians and placed near 46000, 46100, so a
    // copy must carry both the rotation and the placement; transform.rotation repeats the angle
    // held in the affine.
    FocalSlice* addFocal (int lookIndex, const juce::String& name)
    {
        auto* focal = looks[lookIndex]->focals.add (new FocalSlice());
        focal->name = name;
        juce::Path square;
        square.addRectangle (0.0f, 0.0f, 100.0f, 50.0f);
        focal->shape = square;
        focal->transform.affine = juce::AffineTransform::rotation (0.5f).translated (46000.0f, 46100.0f);
        focal->transform.rotation = 0.5f;
        return focal;
    }

    // Order-sensitive snapshot of the look names, used to check moves.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (auto* look : looks)
            result.add (look->name);
        return result;
    }

    // Order-sensitive snapshot of one look's focal names.
    juce::StringArray focalNames (int lookIndex) const
    {
        juce::StringArray result;
        for (auto* focal : looks[lookIndex]->focals)
            result.add (focal->name);
        return result;
    }

    juce::StringArray calls;
};
}

TEST (LookController, StartsWithSixteenDefaultLooks)
{
    // A plain controller, not the helper, so the sixteen default looks are kept: 1920 x 1080 each,
    // distinct uids, and no current look yet.
    LookController controller;
    ASSERT_EQ (controller.looks.size(), 16);
    EXPECT_EQ (controller.looks[0]->name, "Look 1");
    EXPECT_EQ (controller.looks[15]->name, "Look 16");
    EXPECT_EQ (controller.looks[3]->x, 1920);
    EXPECT_EQ (controller.looks[3]->y, 1080);
    EXPECT_NE (controller.looks[0]->uid, controller.looks[1]->uid);
    EXPECT_EQ (controller.currentLook, nullptr);
}

TEST (LookController, AddNewLookNamesSizesAndFolds)
{
    struct Case { juce::StringArray existing; const char* expected; };
    // The second row shows a number already in use is skipped: with Look 1 and Look 3 present, the
    // new look is Look 4, not Look 3.
    const Case cases[] = {
        { { "Look 1", "Look 2" }, "Look 3" },
        { { "Look 1", "Look 3" }, "Look 4" },
        { {}, "Look 1" },
    };

    for (auto& c : cases)
    {
        Looks controller (c.existing);

        // The last look is resized to 1280 x 720 so the test can see the new look copies the last
        // look's size; with no looks it gets 1920 x 1080.
        if (! controller.looks.isEmpty())
            controller.looks.getLast()->setSize ({ 1280, 720 });

        controller.addNewLook();

        auto* added = controller.looks.getLast();
        EXPECT_EQ (added->name, juce::String (c.expected));
        EXPECT_EQ (controller.currentLook, added);
        EXPECT_EQ (added->x, c.existing.isEmpty() ? 1920 : 1280);
        // addNewLook reports the current-look change, without folding others, before the list
        // change.
        EXPECT_EQ (controller.calls, juce::StringArray ({ "current keep", "looks" }));
        // Each of the earlier looks is folded, one uid each, while the new look stays open.
        EXPECT_EQ (controller.folded.size(), c.existing.size()); // every earlier look folds
        EXPECT_FALSE (controller.isFolded (added->uid));
    }
}

TEST (LookController, AddNewLookStopsAtSixteen)
{
    Looks controller;
    controller.looks.clear();
    // Fifteen looks, so one add reaches the cap of sixteen.
    for (int i = 0; i < 15; ++i)
        controller.looks.add (new Look())->name = "L" + juce::String (i);

    controller.addNewLook();
    EXPECT_EQ (controller.looks.size(), 16);

    controller.calls.clear();
    // At sixteen, adding changes nothing and fires no callback at all.
    controller.addNewLook();
    EXPECT_EQ (controller.looks.size(), 16);
    EXPECT_TRUE (controller.calls.isEmpty());
}

TEST (LookController, RemoveLookTable)
{
    // Fields: number of looks, index of the current look, index removed, expected index of the
    // current look afterwards, and looks left. Removing the only look still leaves one look, which
    // is current; removing the current last look moves current to the new last.
    struct Case { const char* what; int count, current, removed; int newCurrent; int remaining; };
    const Case cases[] = {
        { "only look",        1, 0, 0, 0, 1 },
        { "current third",    3, 2, 2, 1, 2 },
        { "current first",    3, 0, 0, 0, 2 },   // the new first look
        { "another look",     3, 2, 0, 1, 2 },   // the current look stays (now at 1)
    };

    for (auto& c : cases)
    {
        Looks controller;
        controller.looks.clear();
        for (int i = 0; i < c.count; ++i)
            controller.looks.add (new Look())->name = "L" + juce::String (i);

        controller.currentLook = controller.looks[c.current];
        auto* keptCurrent = controller.currentLook;
        controller.removeLook (controller.looks[c.removed]);

        EXPECT_EQ (controller.looks.size(), c.remaining) << c.what;
        EXPECT_EQ (controller.currentLook, controller.looks[c.newCurrent]) << c.what;

        // When another look is removed, the current look is the same object, only at a new index.
        if (c.current != c.removed)
            EXPECT_EQ (controller.currentLook, keptCurrent) << c.what;
    }
}

TEST (LookController, MoveLookToOutOfRangeGoesLast)
{
    Looks controller ({ "A", "B", "C" });
    // A destination past the end puts A last: A, B, C becomes B, C, A.
    controller.moveLook (0, 99);
    EXPECT_EQ (controller.names(), juce::StringArray ({ "B", "C", "A" }));

    controller.moveLook (7, 0); // invalid source: nothing moves, still notifies
    EXPECT_EQ (controller.names(), juce::StringArray ({ "B", "C", "A" }));
    EXPECT_EQ (controller.calls, juce::StringArray ({ "looks", "looks" }));
}

// The source has a custom size, scaler, roifile, two focals (one flipped) and is folded, so each
// of these can be checked on the copy.
TEST (LookController, DuplicateLookCopiesFocalsAndFoldState)
{
    Looks controller ({ "Look 1", "Look 2" });
    auto* source = controller.looks[0];
    source->setSize ({ 1024, 768 });
    source->scaler = 42;
    source->roifile = "preset";
    controller.addFocal (0, "Focal 1")->flip = 2;
    controller.addFocal (0, "Focal 2");
    controller.folded.add (source->uid);

    // Inserts the copy at index 1, between the source and Look 2.
    controller.duplicateLook (source, 1);

    ASSERT_EQ (controller.looks.size(), 3);
    auto* copy = controller.looks[1];
    EXPECT_EQ (controller.currentLook, copy);
    // The copy takes a new-look name, Look 3, rather than the source's name; it keeps size, focals
    // and fold state, but scaler goes back to 0, roifile is emptied and each focal gets a fresh
    // uid.
    EXPECT_EQ (copy->name, "Look 3");
    EXPECT_EQ (copy->x, 1024);
    EXPECT_EQ (copy->scaler, 0);
    EXPECT_TRUE (copy->roifile.isEmpty());
    EXPECT_TRUE (controller.isFolded (copy->uid));
    EXPECT_EQ (controller.focalNames (1), juce::StringArray ({ "Focal 1", "Focal 2" }));
    EXPECT_EQ (copy->focals[0]->flip, 2);
    EXPECT_NE (copy->focals[0]->uid, source->focals[0]->uid);
    // Duplication reports the list change before the current-look change, the reverse of
    // addNewLook.
    EXPECT_EQ (controller.calls, juce::StringArray ({ "looks", "current keep" }));
}

TEST (LookController, DuplicateLookOutOfRangeDoesNothing)
{
    // With two looks, 0 to 2 are the valid places; -1, 3 and 100 must add nothing and notify no
    // one.
    for (int index : { -1, 3, 100 })
    {
        Looks controller ({ "A", "B" });
        controller.duplicateLook (controller.looks[0], index);
        EXPECT_EQ (controller.looks.size(), 2) << index;
        EXPECT_TRUE (controller.calls.isEmpty()) << index;
    }

    Looks controller ({ "A", "B" });
    controller.duplicateLook (nullptr, 0);
    // An index equal to the look count appends the copy.
    controller.duplicateLook (controller.looks[0], 2); // the end is a valid place
    EXPECT_EQ (controller.names(), juce::StringArray ({ "A", "B", "Look 3" }));
}

TEST (LookController, MoveFocalsWithinALook)
{
    Looks controller ({ "A" });
    auto* f1 = controller.addFocal (0, "F1");
    auto* f2 = controller.addFocal (0, "F2");
    auto* f3 = controller.addFocal (0, "F3");
    auto* f4 = controller.addFocal (0, "F4");
    juce::ignoreUnused (f1, f2);

    // Moving F3 and F4 to index 0 keeps their order among themselves: F3, F4, F1, F2.
    controller.moveFocals ({ f3, f4 }, 0, 0);
    EXPECT_EQ (controller.focalNames (0), juce::StringArray ({ "F3", "F4", "F1", "F2" }));

    // Index 4, the focal count, puts F3 last.
    controller.moveFocals ({ f3 }, 0, 4);
    EXPECT_EQ (controller.focalNames (0), juce::StringArray ({ "F4", "F1", "F2", "F3" }));
}

TEST (LookController, MoveFocalsBetweenLooksKeepsThemAlive)
{
    Looks controller ({ "A", "B" });
    auto* a1 = controller.addFocal (0, "A1");
    auto* a2 = controller.addFocal (0, "A2");
    controller.addFocal (1, "B1");
    const auto uid = a2->uid;

    // Both focals leave look A and go to index 1 in look B, after B1, in their own order, as the
    // same objects with their uids unchanged and one list notification.
    controller.moveFocals ({ a1, a2 }, 1, 1);

    EXPECT_TRUE (controller.looks[0]->focals.isEmpty());
    EXPECT_EQ (controller.focalNames (1), juce::StringArray ({ "B1", "A1", "A2" }));
    EXPECT_EQ (controller.looks[1]->focals[2], a2); // the same object moved
    EXPECT_EQ (a2->uid, uid);
    EXPECT_EQ (controller.calls, juce::StringArray ({ "looks" }));
}

TEST (LookController, FocalOperationsWithAnInvalidLookDoNothing)
{
    Looks controller ({ "A" });
    auto* a1 = controller.addFocal (0, "A1");

    // Look indices -1, 1 and 50 are all outside the one look, so neither call may change focals or
    // notify.
    for (int lookIndex : { -1, 1, 50 })
    {
        controller.moveFocals ({ a1 }, lookIndex, 0);
        controller.duplicateFocals ({ a1 }, lookIndex, 0);
    }

    EXPECT_EQ (controller.focalNames (0), juce::StringArray ({ "A1" }));
    EXPECT_TRUE (controller.calls.isEmpty());

    controller.moveFocals ({}, 0, 0); // an empty move only notifies
    EXPECT_EQ (controller.calls, juce::StringArray ({ "looks" }));
}

TEST (LookController, DuplicateFocalsNamesFoldsAndPlacesCopies)
{
    Looks controller ({ "A", "B" });
    auto* source1 = controller.addFocal (0, "Left");
    auto* source2 = controller.addFocal (0, "Right");
    source2->cover = 1;
    source2->extend = 2;
    source2->excluded.add (77);
    for (auto name : { "B1", "B2", "B3" })
        controller.addFocal (1, name);

    // The copies are named Focal 4 and Focal 5, continuing after the three focals in look B, not
    // Left and Right.
    controller.duplicateFocals ({ source1, source2 }, 1, 1);

    EXPECT_EQ (controller.focalNames (1), juce::StringArray ({ "B1", "Focal 4", "Focal 5", "B2", "B3" }));
    auto* copy = controller.looks[1]->focals[2];
    EXPECT_EQ (copy->cover, 1);
    EXPECT_EQ (copy->extend, 2);
    // cover and extend are copied, but the excluded list is not.
    EXPECT_TRUE (copy->excluded.isEmpty());
    EXPECT_EQ (copy->transform.rotation, source2->transform.rotation);
    // The copy's placed centre matches the source within 0.01, so it sits where the rotated source
    // sits.
    EXPECT_TRUE (copy->getPlacedBounds().getCentre().getDistanceFrom (source2->getPlacedBounds().getCentre()) < 0.01f);
    EXPECT_TRUE (controller.isFolded (copy->uid));
    EXPECT_TRUE (controller.isFolded (controller.looks[1]->focals[1]->uid));
    // Only the two copies are folded; the focals already in look B are not.
    EXPECT_EQ (controller.folded.size(), 2);
    EXPECT_EQ (controller.calls, juce::StringArray ({ "looks" }));
}
