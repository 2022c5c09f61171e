/*
 * Checks that the controller's incremental mapping data always matches a full rebuild. A fixture
 * starts a controller with three looks, the first two holding two rounded focals each. Tests apply
 * edits, undos and redos in turn and compare the in-memory bytes and the saved mapping file with
 * what buildVertexData gives from scratch. Others count the looks each update builds and check
 * that the stored screens follow the slices. The last two check that saves touch only files whose
 * bytes change, and that quitting while the background writer is busy still writes the latest
 * edit.
 */
#include "ControllerTestSupport.h"
#include "model/ArenaScreen.h"

#include <thread>

using namespace controller_tests;
using namespace testing_support;

namespace
{
// The point the fixture's focals are laid out around, and the pivot for the scale and rotation
// edits below.
constexpr float stageCentre = 46340.0f;

/** The mapping file's bytes as a full rebuild makes them. */
juce::MemoryBlock fullRebuildBytes (const TavrelController& controller)
{
    juce::MemoryOutputStream out;
    // Serialised into memory, so it can be compared byte for byte with both mappingData and the
    // mapping file.
    buildVertexData (controller).writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    // The whole file is read at once so it can be compared with a rebuild's bytes.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** A started controller on the fixture's setup (screen 1001 with slices 2001 and
    2002 side by side) with three looks; the first two have two focals each, one
    over each half of the composition, rounded so that clipping and curves count. */
struct IncrementalState : ::testing::Test
{
    void SetUp() override
    {
        // Must run before the controller is built, so that it starts on this setup with screen
        // 1001.
        installResolumeSetup();
        controller = std::make_unique<TavrelController>();
        // With the look the controller starts with, these two calls give the three looks the tests
        // index as 0 to 2.
        controller->addNewLook();
        controller->addNewLook();

        for (int l = 0; l < 2; ++l)
        {
            for (int f = 0; f < 2; ++f)
            {
                auto* focal = addPlainFocal (*controller->looks[l], "Focal " + juce::String (f + 1));
                // The default shape is replaced by a 1100 x 1000 rectangle with corners of radius
                // 120, so that curves and clipping reach the mapping.
                focal->shape.clear();
                focal->shape.addRoundedRectangle (0.0f, 0.0f, 1100.0f, 1000.0f, 120.0f);
                focal->cover = 1;
                // For look 0, focal 0 spans stageCentre-1000 to stageCentre+100 and focal 1 spans
                // stageCentre-100 to stageCentre+1000. They overlap by 200 around the centre, and
                // look 1 sits 40 further right. The y offset of -500 centres the 1000-high shape
                // vertically.
                focal->transform.affine = juce::AffineTransform::translation (stageCentre - 1000.0f + 900.0f * (float) f + 40.0f * (float) l,
                                                                              stageCentre - 500.0f);
            }
        }

        // Coverage is worked out before the state is stored, so the first stored state already
        // holds covered slices.
        controller->updateCoverage();
        controller->updateState();
        // The exclusion edits take covered.getFirst(), so coverage must not be empty here.
        ASSERT_FALSE (focal (0, 0).covered.isEmpty());
    }

    FocalSlice& focal (int look, int index) { return *controller->looks[look]->focals[index]; }

    void expectSameAsFullRebuild (const juce::String& when)
    {
        // Taken before save(), so the file written must equal the same rebuild.
        const auto expected = fullRebuildBytes (*controller);
        EXPECT_TRUE (controller->mappingData.getBytes() == expected) << when.toStdString();

        controller->save();
        EXPECT_TRUE (fileBytes (FileLess::getMappingFile()) == expected) << when.toStdString() << " (verts.dat)";
    }

    std::unique_ptr<TavrelController> controller;
};

struct Edit
{
    const char* name;
    std::function<void (TavrelController&)> apply;
    // The count of looks the last update rebuilt, checked against getLooksBuiltLastUpdate.
    int looksBuilt; // -1: any number
};

void placeFocal (TavrelController& c, const juce::AffineTransform& change, float turn = 0.0f)
{
    auto& focal = *c.looks[0]->focals[0];
    // The change is applied after the focal's current placement, so moves and scales act in stage
    // coordinates around stageCentre.
    focal.transform.affine = focal.transform.affine.followedBy (change);
    // Rotation is kept apart from the affine, so a rotate edit must move both to stay consistent.
    focal.transform.rotation += turn;
    // Coverage must be updated before storeStage, or the stored look would keep the old covered
    // slices.
    c.updateCoverage();
    c.storeStage();
}

void changeOption (TavrelController& c, int FocalSlice::*option, int value)
{
    // Look 0 is made current before updateFocalOptions runs; the option is set on its second focal
    // through the member pointer.
    c.currentLook = c.looks[0];
    c.looks[0]->focals[1]->*option = value;
    c.updateFocalOptions();
}

// Slice 2002 narrows; with shrink, the composition too, which every look sees.
juce::String movedSetup (bool shrink)
{
    // Replaces the x position that moves slice 2002. With shrink, the composition width becomes
    // 1800 too, which changes every look.
    auto text = dataFile ("controllers/AdvancedOutput.xml").loadFileAsString().replace ("x=\"1920\"", "x=\"1800\"");
    return shrink ? text.replace ("width=\"1920\"", "width=\"1800\"") : text;
}
} // namespace

TEST_F (IncrementalState, EveryEditUndoAndRedoGivesTheBytesOfAFullRebuild)
{
    // The edits run in order on one controller, each after the previous edit was undone and
    // redone. So "include it again" clears the exclusion just made, and "show them again" reverses
    // both hides.
    const std::vector<Edit> edits {
        { "select only", [] (TavrelController& c) { c.select ({ c.looks[0]->focals[0]->uid }, true, true); c.updateState(); }, 0 },
        { "move a focal", [] (TavrelController& c) { placeFocal (c, juce::AffineTransform::translation (-300.0f, 25.0f)); }, 1 },
        { "scale a focal", [] (TavrelController& c) { placeFocal (c, juce::AffineTransform::scale (0.7f, 1.2f, stageCentre, stageCentre)); }, 1 },
        { "rotate a focal", [] (TavrelController& c) { placeFocal (c, juce::AffineTransform::rotation (0.3f, stageCentre, stageCentre), 0.3f); }, 1 },
        { "exclude a covered slice", [] (TavrelController& c)
          {
              auto& f = *c.looks[1]->focals[0];
              f.excluded.add (f.covered.getFirst());
              c.setFocalCoverage ({ &f });
          }, 1 },
        { "include it again", [] (TavrelController& c)
          {
              auto& f = *c.looks[1]->focals[0];
              f.excluded.clear();
              c.setFocalCoverage ({ &f });
          }, 0 }, // the look as it was before the exclusion, kept since its undo
        { "distribution", [] (TavrelController& c) { changeOption (c, &FocalSlice::distribution, 1); }, 1 },
        { "flip", [] (TavrelController& c) { changeOption (c, &FocalSlice::flip, 3); }, 1 },
        { "extend", [] (TavrelController& c) { changeOption (c, &FocalSlice::extend, 2); }, 1 },
        { "cover", [] (TavrelController& c) { changeOption (c, &FocalSlice::cover, 0); }, -1 },
        { "rename a look", [] (TavrelController& c) { c.looks[1]->name = "Renamed"; c.updateState(); }, 1 },
        { "resize a look", [] (TavrelController& c) { c.looks[0]->setSize ({ 1280, 720 }); c.updateState(); }, 1 },
        { "input slice", [] (TavrelController& c)
          {
              c.looks[1]->focals[1]->setInputSlice (c.screens[0]->slices[1]->toValueTree());
              c.updateCoverage();
              c.updateState();
          }, 1 },
        { "add a look", [] (TavrelController& c) { c.addNewLook(); }, -1 },
        { "duplicate a look", [] (TavrelController& c) { c.duplicateLook (c.looks[0], 1); }, 1 },
        { "reorder looks", [] (TavrelController& c) { c.moveLook (0, 2); }, 0 },
        { "reorder focals", [] (TavrelController& c) { c.moveFocals ({ c.looks[0]->focals[1] }, 0, 0); }, -1 },
        { "remove a look", [] (TavrelController& c) { c.removeLook (c.looks[1]); }, 0 },
        { "hide a focal", [] (TavrelController& c) { c.setHidden ({ c.looks[0]->focals[0]->uid }, true); }, 1 },
        { "hide a slice", [] (TavrelController& c) { c.setHidden ({ 2002 }, true); }, -1 },
        { "show them again", [] (TavrelController& c) { c.setHidden ({ 2002, c.looks[0]->focals[0]->uid }, false); }, -1 },
        { "fold the screen", [] (TavrelController& c) { c.setFolded ({ 1001 }, true); }, -1 },
        { "unfold it", [] (TavrelController& c) { c.setFolded ({ 1001 }, false); }, -1 },
        { "lock a focal", [] (TavrelController& c) { c.setLocked ({ c.looks[0]->focals[1]->uid }, true); }, 0 },
        { "bind a look to the screen", [] (TavrelController& c) { c.looks[2]->scaler = 1001; c.updateState(); }, 1 },
        { "a slice takes its picture elsewhere", [] (TavrelController& c)
          {
              auto& slice = *c.screens[0]->slices[0];
              slice.inputTransform.affine = slice.inputTransform.affine.translated (5.0f, 0.0f);
              c.storeStage();
          }, -1 },
        { "merged output setup", [] (TavrelController& c)
          {
              writeFixture (resolumeSetupFile(), movedSetup (false));
              c.handleOutputSetupChange();
          }, -1 },
        { "smaller composition", [] (TavrelController& c)
          {
              writeFixture (resolumeSetupFile(), movedSetup (true));
              c.handleOutputSetupChange();
          }, -1 },
        { "remove a focal", [] (TavrelController& c) { c.removeFocals ({ c.looks[0]->focals[0] }); }, 1 },
    };

    for (auto& edit : edits)
    {
        const auto name = juce::String (edit.name);
        edit.apply (*controller);

        // A count of -1 skips the check where any number of rebuilt looks is acceptable.
        if (edit.looksBuilt >= 0)
            EXPECT_EQ (edit.looksBuilt, controller->mappingData.getLooksBuiltLastUpdate()) << edit.name;

        expectSameAsFullRebuild (name);

        // Undo and redo are checked only when the edit made an undoable step.
        if (undoAndRebuild (*controller))
        {
            expectSameAsFullRebuild ("undo of " + name);
            // Redo must succeed so the next edit starts from the edited state.
            ASSERT_TRUE (undoAndRebuild (*controller, true)) << edit.name;
            expectSameAsFullRebuild ("redo of " + name);
        }
    }
}

// Undo and redo come back to looks built before: none is built again.
TEST_F (IncrementalState, UndoAndRedoBuildNoLookAgain)
{
    const std::vector<Edit> edits {
        { "hide a slice", [] (TavrelController& c) { c.setHidden ({ 2002 }, true); }, 2 },
        { "move a slice", [] (TavrelController& c)
          {
              auto& slice = *c.screens[0]->slices[1];
              slice.transform.affine = slice.transform.affine.translated (-40.0f, 10.0f);
              c.updateCoverage();
              // A new transaction keeps the slice move as its own undo step, apart from what came
              // before.
              c.undoManager->beginNewTransaction ("Move Stage Items");
              c.storeStage();
          }, 2 },
        { "move a focal", [] (TavrelController& c) { placeFocal (c, juce::AffineTransform::translation (-300.0f, 25.0f)); }, 1 },
    };

    for (auto& edit : edits)
    {
        const auto name = juce::String (edit.name);
        edit.apply (*controller);
        // The edit itself builds looks, but the undo and redo below must build none, reusing what
        // was kept.
        EXPECT_EQ (edit.looksBuilt, controller->mappingData.getLooksBuiltLastUpdate()) << edit.name;

        ASSERT_TRUE (undoAndRebuild (*controller)) << edit.name;
        EXPECT_EQ (0, controller->mappingData.getLooksBuiltLastUpdate()) << "undo of " << edit.name;
        expectSameAsFullRebuild ("undo of " + name);

        ASSERT_TRUE (undoAndRebuild (*controller, true)) << edit.name;
        EXPECT_EQ (0, controller->mappingData.getLooksBuiltLastUpdate()) << "redo of " << edit.name;
        expectSameAsFullRebuild ("redo of " + name);
    }
}

// Slice nodes kept from the last store are what the slices give now.
TEST_F (IncrementalState, TheStoredScreensAreTheScreensAfterEveryChange)
{
    // Held by reference, so each change acts on the live slices, and the changes pile up one on
    // another.
    auto& slices = controller->screens[0]->slices;
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "a slice moved", [&] { slices[0]->transform.affine = slices[0]->transform.affine.translated (7.0f, 3.0f); } },
        { "a slice renamed and flipped", [&] { slices[1]->name = "Renamed"; slices[1]->flip = 2; } },
        { "an input area changed", [&] { slices[0]->inputPath.applyTransform (juce::AffineTransform::scale (0.5f)); } },
        { "a slice gone", [&] { slices.remove (0); } },
        { "nothing", [] {} },
    };

    for (auto& [name, change] : changes)
    {
        change();
        controller->storeStage();
        // The node kept in the document must equal a fresh serialisation, even after a removal or
        // no change at all.
        EXPECT_TRUE (controller->document.getChildWithName ("arenaScreens").isEquivalentTo (controller->screensToValueTree())) << name;
    }
}

TEST_F (IncrementalState, AnUpdateWithoutChangeBuildsNothing)
{
    // Snapshot of every part's block, used to tell which parts an update replaced.
    const auto before = controller->mappingData.getBlocks();
    controller->updateState();

    EXPECT_EQ (0, controller->mappingData.getLooksBuiltLastUpdate());
    EXPECT_EQ (before, controller->mappingData.getBlocks()) << "every part keeps its block";

    // A focal moved where it covers the same slices changes one look only.
    focal (1, 1).transform.affine = focal (1, 1).transform.affine.translated (3.0f, 0.0f);
    controller->updateState();
    const auto after = controller->mappingData.getBlocks();
    ASSERT_EQ (before.size(), after.size());

    // Part 0 is the head and part n+1 is look n, so moving look 1's focal must change only part 2.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (i == 2, before[i] != after[i]) << "part " << i; // the head, then look 1, look 2...
}

TEST_F (IncrementalState, SavesWriteOnlyFilesWhoseBytesChange)
{
    controller->save();
    const auto mapping = FileLess::getMappingFile();
    const auto document = controller->currentFile;
    // A fixed old time, so that any write shows as a changed modification time.
    const juce::Time longAgo (2001, 0, 1, 12, 0);

    const auto preferences = FileLess::getPreferencesFile();

    // Sets all three files back to longAgo, so later checks see only writes made after this point.
    auto age = [&]
    {
        for (auto& file : { mapping, document, preferences })
            ASSERT_TRUE (file.setLastModificationTime (longAgo));
    };

    // Opening the document and quitting without an edit touches neither file.
    controller.reset();
    age();
    controller = std::make_unique<TavrelController>();
    EXPECT_EQ (controller->currentFile, document);
    controller->savePendingChanges();
    EXPECT_EQ (mapping.getLastModificationTime(), longAgo);
    EXPECT_EQ (document.getLastModificationTime(), longAgo);
    EXPECT_EQ (preferences.getLastModificationTime(), longAgo);

    // A selection-only change reaches the document, never the mapping file.
    controller->select ({ controller->looks[0]->focals[0]->uid }, true, true);
    controller->updateState();
    // The autosave is asynchronous, so the test waits up to 5000 ms for the saved flag.
    ASSERT_TRUE (pumpUntil ([&] { return controller->saved; }, 5000));
    EXPECT_EQ (mapping.getLastModificationTime(), longAgo);
    EXPECT_NE (document.getLastModificationTime(), longAgo);
}

TEST_F (IncrementalState, QuittingDuringABackgroundWriteLosesNoEdit)
{
    controller->save();

    // The writer is busy with an earlier, slow write when the autosave comes.
    std::atomic<bool> release { false };
    // A task that blocks the writer until release is set, so any background save queues behind it.
    controller->writer.add ([&] { while (! release) std::this_thread::sleep_for (std::chrono::milliseconds (5)); });

    controller->looks[0]->name = "Before";
    controller->updateState();
    // This save waits behind the blocking task, while the next edit is made.
    controller->saveInBackground();

    controller->looks[0]->name = "After";
    controller->updateState();
    const auto expected = fullRebuildBytes (*controller);
    // Frees the writer after 200 ms, so savePendingChanges must wait for the queued writes.
    std::thread releaser ([&] { std::this_thread::sleep_for (std::chrono::milliseconds (200)); release = true; });

    // What quitting does: the pending change is written and every write waited for.
    const auto document = controller->currentFile;
    controller->savePendingChanges();
    EXPECT_TRUE (controller->saved);
    // The controller is destroyed before the releaser joins, so the writes finish while the test
    // is still running.
    controller.reset();
    releaser.join();

    auto xml = juce::parseXML (document);
    ASSERT_NE (xml, nullptr);
    // The document must hold the last name, not the one from the earlier queued save.
    EXPECT_EQ (xml->getChildByName ("looks")->getChildElement (0)->getStringAttribute ("name"), "After");
    EXPECT_TRUE (fileBytes (FileLess::getMappingFile()) == expected);
}
