/*
 * Tests how the controller edits focals: adding them sized and turned to fit the stage's selection
 * frame, removing them, coverage and option edits, hiding, folding and locking, naming items by
 * uid, and clearing the selection and anchor on every kind of removal. The FocalEdits fixture
 * builds a controller with the fixture setup and a 100 x 100 frame, then attaches an EventLog and
 * clears it, so each test sees only its own notifications. Tests check the resulting state, the
 * order of notifications as joined text, and the undo steps recorded. A parameterised suite runs
 * each Removal's prepare and then its remove on the same fixture.
 */
#include "ControllerTestSupport.h"
#include "stage/TransformerManager.h"

using namespace controller_tests;
using namespace testing_support;

namespace
{

// Centre of the composition on both axes: a 1920 x 1080 focal placed at (stageCentre - 960,
// stageCentre - 540) is centred on it, which is where a focal goes when the frame is empty.
constexpr float stageCentre = 46340.0f;

/** Every notification, in order, as short text. */
struct EventLog : TavrelController::Listener
{
    void onStageSelectionChange() override { events.add ("selection"); }
    void onLookFocalsChange (Look* look, bool modified) override
    {
        // A null look is logged as "none", and the flag chooses between "modified" and "added", so
        // tests can tell option edits from membership changes.
        events.add ("focals " + (look != nullptr ? look->name : juce::String ("none")) + (modified ? " modified" : " added"));
    }
    void onFocalChange (FocalSlice* focal) override { events.add ("focal " + focal->name); }
    void onFocalRemove (FocalSlice* focal) override { events.add ("remove " + focal->name); }
    void onReset() override { events.add ("reset"); }

    // Joined with " | " so a test can compare the whole order of events against one joined
    // StringArray.
    juce::String text() const { return events.joinIntoString (" | "); }

    juce::StringArray events;
};

/** A started controller with the fixture's output setup (screen 1001 with slices
    2001 and 2002), three looks and a selection frame of 100 x 100 around
    (46000, 46000) on the stage. */
struct FocalEdits : ::testing::Test
{
    void SetUp() override
    {
        // Written before the controller is constructed, so the new controller sees the fixture's
        // screen 1001 and slices 2001 and 2002.
        installResolumeSetup();
        controller = std::make_unique<TavrelController>();
        controller->addNewLook();
        controller->addNewLook();
        // addFocal below reads the new focal from looks[0], so the first look has to be the
        // current one.
        controller->currentLook = controller->looks[0];

        // Spans 45950 to 46050 on each axis, so the frame's centre is (46000, 46000) and its
        // height is 100.
        frame.shape.addRectangle (45950.0f, 45950.0f, 100.0f, 100.0f);
        // The controller holds only a pointer to the fixture's frame; TearDown clears it again.
        controller->transformerManager = &frame;

        controller->addListener (&log);
        // Adding the listener comes after the looks are made, and the log is cleared anyway, so
        // expected event lists start with the test's own actions.
        log.events.clear();
    }

    void TearDown() override
    {
        controller->removeListener (&log);
        controller->transformerManager = nullptr;
        // Reset here so the controller is gone before frame and log, which are declared after it
        // and would otherwise be destroyed before it.
        controller.reset();
    }

    Look& firstLook() { return *controller->looks[0]; }

    // Assumes the controller appends the new focal to the current look, which SetUp makes the
    // first look.
    FocalSlice* addFocal()
    {
        controller->addFocal();
        return firstLook().focals.getLast();
    }

    /** The focal's outline as placed, with its rotation taken out about its centre. */
    static juce::Rectangle<float> unrotatedBounds (const FocalSlice& focal)
    {
        auto placed = focal.shape;
        placed.applyTransform (focal.transform.affine);
        const auto c = placed.getBounds().getCentre();
        // Turning back about the bounds' centre keeps the centre fixed, so expectRect's centre
        // check is the same with or without rotation.
        placed.applyTransform (juce::AffineTransform::rotation (-focal.transform.rotation, c.x, c.y));
        return placed.getBounds();
    }

    std::unique_ptr<TavrelController> controller;
    TransformerManager frame;
    EventLog log;
};

// Keeps list order, so comparisons such as "2002 2001" also check the order of coverage.
juce::String uids (const juce::Array<juce::int64>& list)
{
    juce::StringArray texts;

    for (auto uid : list)
        texts.add (juce::String (uid));

    return texts.joinIntoString (" ");
}

// Compares centre and size within 0.05 rather than corners, so rounding in derived sizes passes.
// For example, 1920 x 1080 scaled to a height of 100 gives a width of 177.78 and, centred on
// 46000, a left edge of 45911.1.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getCentreX(), expected.getCentreX(), 0.05f);
    EXPECT_NEAR (actual.getCentreY(), expected.getCentreY(), 0.05f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.05f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.05f);
}

/** Writes an input-slice preset whose first slice is w x h. */
void writePreset (const juce::String& name, float w, float h)
{
    ArenaSlice slice;
    slice.shape.addRectangle (0.0f, 0.0f, w, h);
    auto node = slice.toValueTree();
    // The slice is named "Main", which is the name the test later passes to getInputSlice.
    node.setProperty ("name", "Main", nullptr);

    juce::ValueTree preset ("input");
    preset.setProperty ("resolution", "1920,1080", nullptr);
    preset.appendChild (node, nullptr);

    // Tests call reloadInputSlices after this so the controller picks up the written preset.
    writeFixture (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                      .getChildFile ("Quillmere/inputs/" + name + ".xml"),
                  preset.toXmlString());
}
} // namespace

TEST_F (FocalEdits, EveryOperationNamesItsUndoStep)
{
    struct Case
    {
        const char* step;
        std::function<void (TavrelController&)> run;
    };

    // The cases run in order on one controller and depend on each other: the coverage and option
    // cases use the focal added by the first case, and the removal comes last.
    const Case cases[] = {
        { "Add Focal", [] (TavrelController& c) { c.addFocal(); } },
        { "Change Focal Coverage", [] (TavrelController& c)
          {
              auto* focal = c.looks[0]->focals[0];
              focal->excluded.add (2001);
              c.setFocalCoverage ({ focal });
          } },
        { "Change Focal Options", [] (TavrelController& c)
          {
              c.looks[0]->focals[0]->cover = 1;
              c.updateFocalOptions();
          } },
        { "Update Visibility", [] (TavrelController& c) { c.setHidden ({ 2001 }, true); } },
        { "Update Fold State", [] (TavrelController& c) { c.setFolded ({ 1001 }, true); } },
        { "Update Lock State", [] (TavrelController& c) { c.setLocked ({ 2002 }, true); } },
        { "Remove Focal(s)", [] (TavrelController& c) { c.removeFocals ({ c.looks[0]->focals[0] }); } },
    };

    for (const auto& testCase : cases)
    {
        const auto stepsBefore = undoStepCount (*controller);
        testCase.run (*controller);
        EXPECT_EQ (controller->undoManager->getUndoDescription(), testCase.step);
        // Each operation has to add exactly one undo step, not merely change the latest
        // description.
        EXPECT_EQ (undoStepCount (*controller), stepsBefore + 1) << testCase.step;
    }
}

TEST_F (FocalEdits, AddFocalFitsTheFrameAndBecomesTheSelection)
{
    // Two existing focals make the next default name "Focal 3".
    addPlainFocal (firstLook(), "Focal 1");
    addPlainFocal (firstLook(), "Focal 2");
    // A non-zero scaler and a folded look are set up so the test can see addFocal clear the scaler
    // and move the fold from the look to the new focal.
    firstLook().scaler = 1001;
    controller->folded.add (firstLook().uid);

    auto* focal = addFocal();

    ASSERT_EQ (firstLook().focals.size(), 3);
    EXPECT_EQ (focal->name, "Focal 3");
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> { focal->uid });
    EXPECT_TRUE (controller->folded.contains (focal->uid));
    EXPECT_FALSE (controller->folded.contains (firstLook().uid));
    EXPECT_EQ (firstLook().scaler, 0);
    EXPECT_EQ (focal->inputSlice, nullptr);

    // 1920 x 1080 over a 100 x 100 frame: as high as the frame, wider than it.
    expectRect (unrotatedBounds (*focal), { 45911.1f, 45950.0f, 177.78f, 100.0f });
    // The look's focal list changes first, then the selection, then the new focal itself.
    EXPECT_EQ (log.text(), (juce::StringArray { "focals Look 1 added", "selection", "focal Focal 3" }.joinIntoString (" | ")));
    EXPECT_TRUE (controller->document.getChildWithName ("looks").getChild (0)
                     .getChildWithName ("focals").getNumChildren() == 3);
}

TEST_F (FocalEdits, AddFocalTakesTheFramesRotation)
{
    // The frame's affine turns it by 0.4, and rotation plus pendingRotation also adds up to 0.4,
    // so the focal's rotation is checked against that value.
    frame.setTransform (juce::AffineTransform::rotation (0.4f, 46000.0f, 46000.0f));
    frame.rotation = 0.3f;
    frame.pendingRotation = 0.1f;

    auto* focal = addFocal();

    EXPECT_FLOAT_EQ (focal->transform.rotation, 0.4f);
    // With the rotation taken out, the box is the same as for an unturned frame.
    expectRect (unrotatedBounds (*focal), { 45911.1f, 45950.0f, 177.78f, 100.0f });
}

TEST_F (FocalEdits, AddFocalTakesItsSizeFromTheLooksPreset)
{
    writePreset ("Venue", 300.0f, 200.0f);
    controller->reloadInputSlices();
    firstLook().roifile = "Venue";

    auto* focal = addFocal();

    ASSERT_NE (focal->inputSlice, nullptr);
    // The focal keeps the preset slice's own 300 x 200 outline; fitting it to the frame is done by
    // its transform.
    EXPECT_EQ (focal->shape.getBounds(), juce::Rectangle<float> (0, 0, 300, 200));
    // 300 x 200 scaled to the frame's height of 100 gives 150 x 100, and centred on 46000 that
    // puts the left edge at 45925.
    expectRect (unrotatedBounds (*focal), { 45925.0f, 45950.0f, 150.0f, 100.0f });

    // A preset that is gone, or whose slice has no area, falls back to the
    // look's size, without input area.
    writePreset ("Flat", 0.0f, 200.0f);
    controller->reloadInputSlices();
    // The flat preset does load, so the fallback below comes from its zero width and not from a
    // failed lookup.
    ASSERT_TRUE (controller->getInputSlice ("Flat", "Main").isValid());

    for (auto* name : { "Gone", "Flat" })
    {
        SCOPED_TRACE (name);
        firstLook().roifile = name;
        focal = addFocal();
        EXPECT_EQ (focal->inputSlice, nullptr);
        expectRect (unrotatedBounds (*focal), { 45911.1f, 45950.0f, 177.78f, 100.0f });
    }
}

TEST_F (FocalEdits, AddFocalWithoutSizeOrFramePlacesAFullHdFocal)
{
    // With the look's x and y at zero, the focal falls back to a 1920 x 1080 outline fitted to the
    // frame.
    firstLook().x = 0;
    firstLook().y = 0;

    auto* focal = addFocal();
    expectRect (unrotatedBounds (*focal), { 45911.1f, 45950.0f, 177.78f, 100.0f });

    // An empty frame: the focal stands at its own size on the composition's centre.
    frame.shape.clear();
    // This frame rotation should not be used, because there is no frame area.
    frame.rotation = 0.7f;
    focal = addFocal();
    expectRect (unrotatedBounds (*focal), { stageCentre - 960, stageCentre - 540, 1920, 1080 });
    EXPECT_EQ (focal->transform.rotation, 0.0f);

    // Every focal placed in this test, including the one added with an empty frame, must have
    // finite scale and offset entries.
    for (auto* f : firstLook().focals)
        for (auto value : { f->transform.affine.mat00, f->transform.affine.mat02, f->transform.affine.mat12 })
            EXPECT_TRUE (std::isfinite (value));
}

TEST_F (FocalEdits, AddFocalNeedsALookAndAFrame)
{
    const auto stepsBefore = undoStepCount (*controller);

    // First call: no frame. Second call: a frame but no current look. Neither may add a focal, an
    // undo step or an event.
    controller->transformerManager = nullptr;
    controller->addFocal();
    controller->transformerManager = &frame;
    controller->currentLook = nullptr;
    controller->addFocal();

    for (auto* look : controller->looks)
        EXPECT_TRUE (look->focals.isEmpty());

    EXPECT_EQ (undoStepCount (*controller), stepsBefore);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST_F (FocalEdits, RemoveFocalsTellsOfEachThenDeselects)
{
    auto* first = addPlainFocal (firstLook(), "A");
    auto* second = addPlainFocal (*controller->looks[2], "B");
    auto* kept = addPlainFocal (firstLook(), "C");
    controller->select ({ first->uid, second->uid }, true, true);
    controller->updateState();
    log.events.clear();

    // first is listed twice. It is still removed once and logs one "remove A", and the selection
    // is reported once at the end.
    controller->removeFocals ({ first, second, first });

    EXPECT_EQ (log.text(), (juce::StringArray { "remove A", "focals Look 1 added", "remove B", "focals Look 3 added", "selection" }.joinIntoString (" | ")));
    EXPECT_EQ (firstLook().focals.size(), 1);
    EXPECT_EQ (firstLook().focals[0], kept);
    EXPECT_TRUE (controller->looks[2]->focals.isEmpty());
    EXPECT_TRUE (controller->selected.isEmpty());

    // A single undo brings back both focals across two looks, so the removal is one step.
    ASSERT_TRUE (undoAndRebuild (*controller));
    EXPECT_EQ (controller->looks[0]->focals.size(), 2);
    EXPECT_EQ (controller->looks[2]->focals.size(), 1);
}

TEST_F (FocalEdits, CoverageAndOptionEditsNotifyAsTheyShould)
{
    auto* focal = addPlainFocal (firstLook(), "A");
    focal->shape.clear();
    focal->shape.addRectangle (0.0f, 0.0f, 1920.0f, 1080.0f);
    // A 1920 x 1080 outline centred on stageCentre, which covers both slices whole.
    focal->transform.affine = juce::AffineTransform::translation (stageCentre - 960, stageCentre - 540);
    controller->updateCoverage();
    ASSERT_EQ (uids (focal->covered), "2002 2001");
    log.events.clear();

    focal->excluded.add (2001);
    controller->setFocalCoverage ({ focal });
    EXPECT_EQ (log.text(), (juce::StringArray { "focal A" }.joinIntoString (" | ")));
    // Excluding a slice changes neither the covered list nor the look notification; only the focal
    // is reported.
    EXPECT_EQ (uids (focal->covered), "2002 2001") << "excluding keeps coverage";

    // Half off the composition: whole only over the right slice...
    focal->transform.affine = focal->transform.affine.translated (500.0f, 0.0f);
    controller->updateCoverage();
    ASSERT_EQ (uids (focal->covered), "2002");

    // ...and over part of the left one too once partial cover counts.
    log.events.clear();
    focal->cover = 1;
    controller->updateFocalOptions();
    // Changing the option reports the focal and the look as modified, and counts partial cover, so
    // 2001 comes back.
    EXPECT_EQ (log.text(), (juce::StringArray { "focal A", "focals Look 1 modified" }.joinIntoString (" | ")));
    EXPECT_EQ (uids (focal->covered), "2002 2001");
}

TEST_F (FocalEdits, HidingDeselectsAndDropsCoverage)
{
    auto* focal = addPlainFocal (firstLook(), "A");
    focal->shape.clear();
    focal->shape.addRectangle (0.0f, 0.0f, 1920.0f, 1080.0f);
    focal->transform.affine = juce::AffineTransform::translation (stageCentre - 960, stageCentre - 540);
    controller->select ({ 2001 }, true, true);
    log.events.clear();

    controller->setHidden ({ 2001 }, true);
    // Hiding a selected slice deselects it and takes it out of the focal's coverage; the selection
    // is reported before the focal.
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_TRUE (controller->hidden.contains (2001));
    EXPECT_EQ (uids (focal->covered), "2002");
    EXPECT_EQ (log.text(), (juce::StringArray { "selection", "focal A" }.joinIntoString (" | ")));

    controller->setHidden ({ 2001 }, false);
    // Showing the slice again brings back its coverage but not its selection.
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_FALSE (controller->hidden.contains (2001));
    EXPECT_EQ (uids (focal->covered), "2002 2001");

    // What a fold hides from the stage leaves the selection too, each fold one step.
    auto& undo = *controller->undoManager;
    // Unfolds the look and the focal first, so the fold checks below start from a known state.
    controller->setFolded ({ firstLook().uid, focal->uid }, false);
    const auto steps = undo.getUndoDescriptions().size();
    controller->select ({ 2002, focal->uid }, true, true);
    // Folding screen 1001 takes its slice 2002 out of the selection and leaves the focal covering
    // nothing.
    controller->setFolded ({ 1001 }, true);
    EXPECT_TRUE (controller->folded.contains (1001));
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> { focal->uid }) << "the folded screen's slice leaves";
    EXPECT_TRUE (focal->covered.isEmpty());

    controller->setFolded ({ focal->uid }, true);
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> { focal->uid }) << "a folded focal stays on the stage";
    controller->setFolded ({ firstLook().uid }, true);
    EXPECT_TRUE (controller->selected.isEmpty()) << "the folded look's focal leaves";
    // Each setFolded call made after the count adds one undo step: three calls, three steps.
    EXPECT_EQ (undo.getUndoDescriptions().size(), steps + 3);
    EXPECT_EQ (undo.getUndoDescription(), "Update Fold State");
}

TEST_F (FocalEdits, LockingIsUndoable)
{
    controller->setLocked ({ 2001, 2002 }, true);
    EXPECT_EQ (controller->locked, (juce::Array<juce::int64> { 2001, 2002 }));
    EXPECT_EQ (controller->undoManager->getUndoDescription(), "Update Lock State");

    controller->setLocked ({ 2001 }, false);
    EXPECT_EQ (controller->locked, juce::Array<juce::int64> { 2002 });

    // One undo reverts only the last lock change, so 2001 is locked again.
    ASSERT_TRUE (undoAndRebuild (*controller));
    EXPECT_TRUE (controller->locked.contains (2001));
    EXPECT_TRUE (controller->locked.contains (2002));
}

TEST_F (FocalEdits, ResetLookSelectionMakesTheFirstLookCurrent)
{
    controller->currentLook = controller->looks[2];
    controller->folded.add (controller->looks[0]->uid);

    // The look's current and fold state is reset: looks[0] becomes current and unfolded, and the
    // other looks are folded.
    controller->resetLookSelection();

    EXPECT_EQ (controller->currentLook, controller->looks[0]);
    EXPECT_FALSE (controller->folded.contains (controller->looks[0]->uid));
    EXPECT_TRUE (controller->folded.contains (controller->looks[1]->uid));
    EXPECT_TRUE (controller->folded.contains (controller->looks[2]->uid));
    EXPECT_EQ (log.events.strings.getLast(), "reset");

    controller->looks.clear();
    controller->currentLook = nullptr;
    log.events.clear();
    // With no looks at all, the reset is still reported and nothing else is.
    controller->resetLookSelection();
    EXPECT_EQ (log.text(), (juce::StringArray { "reset" }.joinIntoString (" | ")));
}

TEST_F (FocalEdits, NamesForUids)
{
    auto* focal = addPlainFocal (firstLook(), "Focal 1");
    controller->setBackgroundGuideImage (writeGuideImage());
    ASSERT_NE (controller->guide, nullptr);

    struct Case { juce::int64 uid; juce::String name; };
    const Case cases[] = {
        { controller->looks[1]->uid, "Look 2" },
        { focal->uid, "Focal 1" },
        { 2002, "Wall B" },
        { controller->guide->uid, "Guide" },
        { 1001, "" },   // screens are not named here
        { 424242, "" },
    };

    // Looks, focals, slices and the guide have names; screens and unknown uids give an empty
    // string.
    for (const auto& c : cases)
        EXPECT_EQ (controller->getNameForUid (c.uid), c.name) << c.uid;
}

// Whatever removes an item takes it out of the selection and the anchor too: the lists'
// eye and lock act on every selected uid when two or more are selected, and a Shift range
// starts at the anchor.
namespace
{
// Removes slice 2002's layer from the first screen of the fixture setup, writes the file back and
// tells the controller its output setup changed.
void reloadSetupWithout2002 (TavrelController& controller)
{
    auto setup = juce::parseXML (resolumeSetupFile());
    auto* screen = setup->getChildByName ("ScreenSetup")->getChildByName ("screens")->getChildElement (0);
    auto* layers = screen->getChildByName ("layers");
    layers->removeChildElement (layers->getChildByAttribute ("uniqueId", "2002"), true);
    writeFixture (resolumeSetupFile(), setup->toString());
    controller.handleOutputSetupChange();
}

struct Removal
{
    const char* what;
    // remove must make that uid disappear from the controller.
    std::function<juce::int64 (FocalEdits&)> prepare;   // makes the item that goes, and gives its uid
    std::function<void (FocalEdits&)> remove;
};

// Lets gtest print a parameter by its what text.
void PrintTo (const Removal& r, std::ostream* out) { *out << r.what; }

// Each entry removes an item in a different way: direct removal, removing its look, undoing its
// addition, redoing its removal, reloading the output setup, dropping the guide, or starting a new
// document.
const Removal removals[] = {
    { "a focal's removal",
      [] (FocalEdits& t) { auto* f = addPlainFocal (t.firstLook(), "A"); t.controller->updateState(); return f->uid; },
      [] (FocalEdits& t) { t.controller->removeFocals ({ t.firstLook().focals.getLast() }); } },
    { "its look's removal",
      [] (FocalEdits& t) { auto* f = addPlainFocal (*t.controller->looks[2], "B"); t.controller->updateState(); return f->uid; },
      [] (FocalEdits& t) { t.controller->removeLook (t.controller->looks[2]); } },
    { "the undo of its addition",
      [] (FocalEdits& t) { return t.addFocal()->uid; },
      [] (FocalEdits& t) { undoAndRebuild (*t.controller); } },
    { "the redo of its removal",
      [] (FocalEdits& t)
      {
          auto* f = addPlainFocal (t.firstLook(), "C");
          t.controller->updateState();
          t.controller->removeFocals ({ f });
          undoAndRebuild (*t.controller);
          // After the removal is undone the focal is back, so the following redo in remove takes
          // it out again.
          return t.firstLook().focals.getLast()->uid;
      },
      [] (FocalEdits& t) { undoAndRebuild (*t.controller, true); } },
    { "a reloaded setup without its slice",
      [] (FocalEdits&) { return (juce::int64) 2002; },
      [] (FocalEdits& t) { reloadSetupWithout2002 (*t.controller); } },
    { "the guide's removal",
      [] (FocalEdits& t) { t.controller->setBackgroundGuideImage (writeGuideImage()); return t.controller->guide->uid; },
      [] (FocalEdits& t) { t.controller->guide.reset(); t.controller->guideChanged(); } },
    { "a new document",
      [] (FocalEdits& t) { return t.addFocal()->uid; },
      [] (FocalEdits& t) { auto* c = t.controller.get(); c->newFile ([c] { c->resetFromDocument(); }); } },
};

// Combines the FocalEdits setup with a Removal parameter.
struct SelectionAfterRemoval : FocalEdits, ::testing::WithParamInterface<Removal> {};
}

TEST_P (SelectionAfterRemoval, WhatIsGoneIsNeitherSelectedNorTheAnchor)
{
    const auto gone = GetParam().prepare (*this);
    controller->select ({ 2001 }, true, true);
    // Selecting 2001 first and then adding the item makes the item the anchor, so the test can
    // check that the anchor moves when the item goes.
    controller->select ({ gone }, true, false);
    ASSERT_EQ (controller->anchor, gone);

    GetParam().remove (*this);

    EXPECT_FALSE (controller->hasItem (gone));
    EXPECT_FALSE (controller->selected.contains (gone));
    EXPECT_NE (controller->anchor, gone);

    // Besides the removed uid, nothing still selected may be an item that no longer exists.
    for (auto uid : controller->selected)
        EXPECT_TRUE (controller->hasItem (uid)) << uid << " is selected and gone";
}

// Tests are named Case0, Case1 and so on by their index in removals.
INSTANTIATE_TEST_SUITE_P (EveryRemoval, SelectionAfterRemoval, ::testing::ValuesIn (removals),
                          [] (const auto& info) { return "Case" + std::to_string (info.index); });
