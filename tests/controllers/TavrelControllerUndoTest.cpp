/*
 * Tests how the controller records edits in its undo manager: each look, focal and guide operation
 * must add exactly one step under its own name, operations at their limits must add none, and undo
 * or redo followed by a rebuild must restore the looks, the current look, the selection and the
 * stored state. Most tests start from PreparedController, which closes a "Prepared" step first so
 * that later steps stand apart from the setup. Passing true to undoAndRebuild redoes instead of
 * undoing. In the table tests the cases share one controller, so each case acts on what the cases
 * before it left.
 */
#include "ControllerTestSupport.h"

using namespace controller_tests;
using namespace testing_support;

namespace
{
// A started controller whose first look holds two focals, recorded as one step.
struct PreparedController
{
    // The setup is installed before the controller is built, because construction reads it, as the
    // composition-size test below shows.
    PreparedController()
    {
        installResolumeSetup();
        controller = std::make_unique<TavrelController>();

        auto& look = *controller->looks[0];
        addPlainFocal (look, "Focal 1");
        addPlainFocal (look, "Focal 2");
        // Opening the named transaction and then calling updateState writes both added focals as
        // the single "Prepared" step, which AddedNewLookIsAStepOfItsOwn expects undo to return to.
        controller->undoManager->beginNewTransaction ("Prepared");
        controller->updateState();
    }

    // These operators let a test write c->looks and *c as if the holder were the controller
    // itself.
    TavrelController& operator*() { return *controller; }
    TavrelController* operator->() { return controller.get(); }

    std::unique_ptr<TavrelController> controller;
};

// Clearing the guide and then announcing the change is the pair that the first test expects to
// record "Background Guide Removed".
void removeGuide (TavrelController& c)
{
    c.guide.reset();
    c.guideChanged();
}
} // namespace

TEST (TavrelControllerUndo, EveryLookAndGuideOperationNamesItsStep)
{
    PreparedController c;
    const auto guideImage = writeGuideImage();

    struct Case
    {
        const char* step;
        std::function<void (TavrelController&)> run;
    };

    // The order matters. After the add there are two looks, duplicating look 0 to index 1 makes
    // three, moveLook (0, 2) reorders them, and removing looks[1] leaves two. The focal cases then
    // work on the last look, which still holds the two prepared focals.
    const Case cases[] = {
        { "Added New Look",        [] (TavrelController& t) { t.addNewLook(); } },
        { "Duplicated Look",       [] (TavrelController& t) { t.duplicateLook (t.looks[0], 1); } },
        { "Changed Look Order",    [] (TavrelController& t) { t.moveLook (0, 2); } },
        { "Removed Look",          [] (TavrelController& t) { t.removeLook (t.looks[1]); } },
        { "Changed Focal Order",   [] (TavrelController& t)
          {
              // The last look's index is looked up rather than assumed, because the look cases
              // above decide where it ends.
              const auto index = t.looks.indexOf (t.looks.getLast());
              t.moveFocals ({ t.looks.getLast()->focals[1] }, index, 0);
          } },
        { "Duplicated Focals",     [] (TavrelController& t)
          {
              const auto index = t.looks.size() - 1;
              t.duplicateFocals ({ t.looks[index]->focals[0] }, index, 0);
          } },
        { "Background Guide Added", [&] (TavrelController& t) { t.setBackgroundGuideImage (guideImage); } },
        { "Background Guide Opacity Changed", [] (TavrelController& t)
          {
              // The opacity is written straight to the guide and only then announced, since the
              // notification is what records the step.
              t.guide->opacity = 0.5f;
              t.guideOpacityChanged();
          } },
        { "Background Guide Removed", [] (TavrelController& t) { removeGuide (t); } },
    };

    // Checking both the description and a count raised by exactly one catches an operation that
    // names its step but records two, and also one that merges into the previous step.
    for (auto& testCase : cases)
    {
        const auto stepsBefore = undoStepCount (*c);
        testCase.run (*c);
        EXPECT_EQ (c->undoManager->getUndoDescription(), testCase.step);
        EXPECT_EQ (undoStepCount (*c), stepsBefore + 1) << testCase.step;
    }

    // The guide came in as the whole selection; its node went out again.
    EXPECT_FALSE (c->document.getChildWithName ("bgImage").isValid());
}

// Each case goes just past a limit: removing the only look or a null look, moving from -1 or to 5,
// duplicating to index 4 when there is one look, moving focals into look 3, moving no focals, and
// duplicating into look -1. The step name only labels the case.
TEST (TavrelControllerUndo, OperationsAtTheirLimitsRecordNothing)
{
    PreparedController c;

    struct Case
    {
        const char* step;
        std::function<void (TavrelController&)> run;
    };

    const Case cases[] = {
        { "Removed Look",        [] (TavrelController& t) { t.removeLook (t.looks[0]); } },
        { "Removed Look",        [] (TavrelController& t) { t.removeLook (nullptr); } },
        { "Changed Look Order",  [] (TavrelController& t) { t.moveLook (-1, 0); } },
        { "Changed Look Order",  [] (TavrelController& t) { t.moveLook (0, 5); } },
        { "Duplicated Look",     [] (TavrelController& t) { t.duplicateLook (t.looks[0], 4); } },
        { "Changed Focal Order", [] (TavrelController& t) { t.moveFocals ({ t.looks[0]->focals[0] }, 3, 0); } },
        { "Changed Focal Order", [] (TavrelController& t) { t.moveFocals ({}, 0, 0); } },
        { "Duplicated Focals",   [] (TavrelController& t) { t.duplicateFocals ({ t.looks[0]->focals[0] }, -1, 0); } },
    };

    for (auto& testCase : cases)
    {
        // The whole list of descriptions is compared, so a refused operation that replaces a step
        // or renames one fails the check, not just one that adds a step.
        const auto before = c->undoManager->getUndoDescriptions();
        testCase.run (*c);
        EXPECT_EQ (c->undoManager->getUndoDescriptions(), before) << testCase.step;
        // ASSERT rather than EXPECT, because the indexing below needs exactly one look with two
        // focals.
        ASSERT_EQ (c->looks.size(), 1);
        EXPECT_EQ (c->looks[0]->focals.size(), 2);

        // The next write that opens no step of its own does not take the name.
        c->looks[0]->name = "Renamed " + juce::String (testCase.step);
        c->updateState();
        // The rename is written without a transaction of its own, so if the refused operation had
        // left its name waiting, the rename would be recorded under that name.
        EXPECT_NE (c->undoManager->getUndoDescription(), testCase.step);
    }

    // Sixteen looks: neither adding nor duplicating records anything.
    while (c->looks.size() < TavrelController::maximumLooks)
        c->addNewLook();

    // Once the maximum is reached, both a plain add and a duplicate must be refused, leaving the
    // count and the history as they were.
    const auto before = c->undoManager->getUndoDescriptions();
    c->addNewLook();
    c->duplicateLook (c->looks[0], 0);
    EXPECT_EQ (c->looks.size(), TavrelController::maximumLooks);
    EXPECT_EQ (c->undoManager->getUndoDescriptions(), before);
}

TEST (TavrelControllerUndo, AddedNewLookIsAStepOfItsOwn)
{
    PreparedController c;
    c->addNewLook();
    ASSERT_EQ (c->looks.size(), 2);

    // Undo must land exactly on "Prepared" with one look and its two focals, proving the new look
    // was not folded into the earlier step.
    ASSERT_TRUE (undoAndRebuild (*c));
    EXPECT_EQ (c->looks.size(), 1);
    EXPECT_EQ (c->looks[0]->focals.size(), 2);
    EXPECT_EQ (c->undoManager->getUndoDescription(), "Prepared");
}

TEST (TavrelControllerUndo, WriteThatChangesNothingMakesNoStep)
{
    PreparedController c;
    const auto before = c->undoManager->getUndoDescriptions();

    // The transaction is opened with a name, but every store rewrites values the document already
    // holds, so neither a step nor a pending action may appear.
    c->undoManager->beginNewTransaction ("Nothing");
    c->updateState();
    c->storeStage();
    c->storeBackgroundGuide();

    EXPECT_EQ (c->undoManager->getUndoDescriptions(), before);
    EXPECT_EQ (c->undoManager->getNumActionsInCurrentTransaction(), 0);
}

TEST (TavrelControllerUndo, StepHoldsOnlyWhatChanged)
{
    PreparedController c;
    c->looks[0]->focals[1]->name = "Renamed";
    c->undoManager->beginNewTransaction ("Rename");
    // Only one focal's name changed, so the step must not carry rewrites of unchanged values, and
    // undo must leave the other focal as it was.
    c->updateState();

    EXPECT_EQ (c->undoManager->getUndoDescription(), "Rename");
    EXPECT_EQ (c->undoManager->getNumActionsInCurrentTransaction(), 2) << "the name, and the mark of the setup's reading";

    ASSERT_TRUE (undoAndRebuild (*c));
    EXPECT_EQ (c->looks[0]->focals[1]->name, "Focal 2");
    EXPECT_EQ (c->looks[0]->focals[0]->name, "Focal 1");
}

TEST (TavrelControllerUndo, RebuildKeepsTheCurrentLookAndEmptiesTheSelection)
{
    PreparedController c;
    c->addNewLook();
    c->addNewLook();
    ASSERT_EQ (c->looks.size(), 3);

    const auto currentUid = c->looks[1]->uid;
    c->currentLook = c->looks[1];
    // A focal in look 0 is selected while look 1 is current, so the test can tell apart a rebuild
    // that keeps the selection from one that keeps the current look.
    c->select ({ c->looks[0]->focals[0]->uid }, true, true);
    c->updateState();

    // moveLook (2, 0) shifts every index, so after the undo the current look can only be found
    // again by its uid and not by its old position.
    c->moveLook (2, 0);
    ASSERT_TRUE (undoAndRebuild (*c));
    EXPECT_TRUE (c->selected.isEmpty());
    ASSERT_NE (c->currentLook, nullptr);
    EXPECT_EQ (c->currentLook->uid, currentUid);

    ASSERT_TRUE (undoAndRebuild (*c, true));
    EXPECT_TRUE (c->selected.isEmpty());
    EXPECT_EQ (c->currentLook->uid, currentUid);
    // "Look 3" is the third look, which moveLook (2, 0) took to the front; the redo puts it back
    // there.
    EXPECT_EQ (c->looks[0]->name, "Look 3");

    // The recorded selection follows the model, not the undo history.
    const auto stored = c->document.getChildWithName ("state").getChildWithName ("selected");
    EXPECT_EQ (stored.getNumChildren(), 0);
}

TEST (TavrelControllerUndo, RedoSurvivesTheRebuildAfterTheGuideCameAndWent)
{
    PreparedController c;
    // Adding and then removing the guide puts a node into the document and takes it out again
    // before the step under test.
    c->setBackgroundGuideImage (writeGuideImage());
    removeGuide (*c);

    c->addNewLook();
    ASSERT_EQ (c->looks.size(), 2);

    // The rebuild after the undo must not clear the redo stack, even though the guide's node came
    // and went earlier in the history.
    ASSERT_TRUE (undoAndRebuild (*c));
    EXPECT_EQ (c->looks.size(), 1);
    EXPECT_TRUE (c->undoManager->canRedo());

    ASSERT_TRUE (undoAndRebuild (*c, true));
    EXPECT_EQ (c->looks.size(), 2);
    EXPECT_EQ (c->undoManager->getUndoDescription(), "Added New Look");
}

TEST (TavrelControllerUndo, SelectionClickAfterUndoKeepsRedo)
{
    PreparedController c;
    c->duplicateFocals ({ c->looks[0]->focals[0] }, 0, 1);
    ASSERT_EQ (c->looks[0]->focals.size(), 3);

    ASSERT_TRUE (undoAndRebuild (*c));
    ASSERT_EQ (c->looks[0]->focals.size(), 2);

    // Selecting a focal is not recorded as an edit, so canRedo stays true and the undone duplicate
    // can still come back.
    EXPECT_TRUE (c->select ({ c->looks[0]->focals[1]->uid }, true, true));
    c->updateState();
    EXPECT_TRUE (c->undoManager->canRedo());

    ASSERT_TRUE (undoAndRebuild (*c, true));
    EXPECT_EQ (c->looks[0]->focals.size(), 3);
    EXPECT_EQ (c->undoManager->getUndoDescription(), "Duplicated Focals");
}

TEST (TavrelControllerUndo, DuplicatedFocalsAreSelectedWhereTheyLanded)
{
    PreparedController c;
    auto& look = *c->looks[0];

    // Index 99 is past the end of a two-focal look, so the copies land at indexes 2 and 3. The
    // names are sorted before comparing because the test does not fix which copy takes which free
    // name.
    c->duplicateFocals ({ look.focals[0], look.focals[1] }, 0, 99);

    ASSERT_EQ (look.focals.size(), 4);
    juce::StringArray copyNames { look.focals[2]->name, look.focals[3]->name };
    copyNames.sort (false);
    EXPECT_EQ (copyNames, juce::StringArray ("Focal 3", "Focal 4"));
    // The copies end up selected and folded in the order they landed, and the originals are
    // dropped from the selection.
    EXPECT_EQ (c->selected, (juce::Array<juce::int64> { look.focals[2]->uid, look.focals[3]->uid }));
    EXPECT_TRUE (c->folded.contains (look.focals[2]->uid));
    EXPECT_TRUE (c->folded.contains (look.focals[3]->uid));
}

TEST (TavrelControllerUndo, CurrentLookWithFoldOthersFoldsAndDeselects)
{
    PreparedController c;
    c->addNewLook();
    auto* first = c->looks[0];
    auto* second = c->looks[1];

    c->select ({ first->focals[0]->uid }, true, true);
    c->currentLook = second;
    // Switching the current look with true folds every other look and clears the selection. The
    // anchor stays on the focal selected earlier.
    c->currentLookChanged (true);

    EXPECT_TRUE (c->folded.contains (first->uid));
    EXPECT_FALSE (c->folded.contains (second->uid));
    EXPECT_TRUE (c->selected.isEmpty());
    EXPECT_EQ (c->anchor, first->focals[0]->uid);
}

TEST (TavrelControllerUndo, ASetupWithoutCompositionSizeKeepsTheHistoryAndTheStage)
{
    auto setup = installResolumeSetup();
    // Removing the texture-size element gives a setup without a composition size, from which the
    // controller falls back to 1920 wide.
    ASSERT_TRUE (setup.replaceWithText (setup.loadFileAsString()
                                            .replace ("<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/>", "")));
    TavrelController controller;
    ASSERT_EQ (controller.compositionWidth, 1920);   // the size of a setup that gives none
    ASSERT_EQ (controller.screens.size(), 1);

    // The user moves a slice: the stage now differs from the setup on disk.
    controller.screens[0]->slices[0]->transform.affine = juce::AffineTransform::translation (30, 40);
    // The moved slice is stored as its own step before the new look is added, so the stage on disk
    // and the one in the history differ by that move.
    controller.undoManager->beginNewTransaction ("Move Stage Items");
    controller.storeStage();
    controller.addNewLook();

    // Undoing the add must keep the moved slice at x = 30 and leave both an undo, the move, and a
    // redo, the add.
    ASSERT_TRUE (undoAndRebuild (controller));
    EXPECT_TRUE (controller.undoManager->canRedo());
    EXPECT_TRUE (controller.undoManager->canUndo());
    EXPECT_FLOAT_EQ (controller.screens[0]->slices[0]->transform.affine.getTranslationX(), 30.0f);

    ASSERT_TRUE (undoAndRebuild (controller, true));
    EXPECT_EQ (controller.looks.size(), 2);
    EXPECT_EQ (controller.undoManager->getUndoDescription(), "Added New Look");
}

TEST (TavrelControllerUndo, StoredStateListsEachSetLastEntryFirst)
{
    PreparedController c;
    // Each set is filled in ascending order, for example folded = {1, 2}, and the document must
    // then list it backwards, as 2 and then 1.
    c->folded = { 1, 2 };
    c->hidden = { 3 };
    c->locked = { 4, 5, 6 };
    c->selected = { 7, 8 };
    c->updateState();

    const auto state = c->document.getChildWithName ("state");
    const auto expected = juce::ValueTree::fromXml ("<state><folded><item id=\"2\"/><item id=\"1\"/></folded>"
                                                    "<hidden><item id=\"3\"/></hidden>"
                                                    "<locked><item id=\"6\"/><item id=\"5\"/><item id=\"4\"/></locked>"
                                                    "<selected><item id=\"8\"/><item id=\"7\"/></selected></state>");
    ASSERT_EQ (state.getNumChildren(), expected.getNumChildren());
    for (int i = 0; i < expected.getNumChildren(); ++i)
    {
        // Lists are compared by position and type, then by id, so both the order of the lists and
        // the order of the entries within each list count.
        const auto list = state.getChild (i), wanted = expected.getChild (i);
        EXPECT_EQ (list.getType(), wanted.getType()) << i;
        ASSERT_EQ (list.getNumChildren(), wanted.getNumChildren()) << list.getType().toString();
        // The stored id is read as int64, and the expected one is parsed from its string with
        // getLargeIntValue, so ids above 32 bits would still compare correctly.
        for (int j = 0; j < wanted.getNumChildren(); ++j)
            EXPECT_EQ ((juce::int64) list.getChild (j)["id"], (juce::int64) wanted.getChild (j)["id"].toString().getLargeIntValue())
                << list.getType().toString() << " " << j;
    }
}

TEST (TavrelControllerUndo, AGuideWhoseImageIsMissingReturnsWithTheFile)
{
    PreparedController c;
    const auto image = writeGuideImage();
    c->setBackgroundGuideImage (image);
    ASSERT_NE (c->guide, nullptr);
    const auto uid = c->guide->uid;

    // Moving the image aside, rather than deleting it, lets the same file come back unchanged for
    // the second half of the test.
    const auto aside = image.getSiblingFile ("aside.png");
    ASSERT_TRUE (image.moveFileTo (aside));
    // With the file gone the guide is dropped, but its bgImage node stays in the document, and
    // that node is what lets it return.
    c->resetFromDocument();
    EXPECT_EQ (c->guide, nullptr);
    EXPECT_TRUE (c->document.getChildWithName ("bgImage").isValid());

    ASSERT_TRUE (aside.moveFileTo (image));
    c->resetFromDocument();
    ASSERT_NE (c->guide, nullptr);
    // The guide rebuilt from the kept node has its old uid, so it is the same guide and not a new
    // one.
    EXPECT_EQ (c->guide->uid, uid);
}

// Holding Command+Z back to the start of a new show: the undo that finds nothing before the
// first edit changes nothing, the show keeps its first look, and every edit can be redone.
TEST (TavrelControllerUndo, UndoAtTheStartOfANewShowKeepsTheShowAndTheRedo)
{
    struct Start
    {
        const char* name;
        std::function<void (TavrelController&)> begin;
    };

    // Two ways a show can begin: a freshly built controller, and New from the file menu, whose
    // callback clears every set and rebuilds from the document.
    const Start starts[] = {
        { "first start", [] (TavrelController&) {} },
        { "New in the file menu", [] (TavrelController& c)
          {
              // What the file menu's New does once the document is written.
              c.newFile ([&c]
              {
                  c.selected.clear();
                  c.hidden.clear();
                  c.folded.clear();
                  c.locked.clear();
                  c.resetFromDocument();
                  c.resetLookSelection();
              });
          } },
    };

    for (auto& start : starts)
    {
        SCOPED_TRACE (start.name);
        // Deleting the documents folder before each start makes every start begin without a saved
        // show.
        documentsFolder().getChildFile ("Quillmere").deleteRecursively();
        installResolumeSetup();
        TavrelController c;
        start.begin (c);

        ASSERT_EQ (c.looks.size(), 1);
        const auto look = c.looks[0]->uid;
        // A deep copy of the looks node is kept so the failed fifth undo can be checked to leave
        // it equivalent.
        const auto storedLooks = c.document.getChildWithName ("looks").createCopy();

        // Each setHidden call is its own step, so exactly three undos succeed and the fourth has
        // nothing before it.
        const juce::int64 eyes[] = { 2002, 2001, 1001 };
        for (auto uid : eyes)
            c.setHidden ({ uid }, true);

        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (undoAndRebuild (c)) << i;
        EXPECT_TRUE (c.hidden.isEmpty());

        EXPECT_FALSE (undoAndRebuild (c)) << "nothing before the first edit";
        ASSERT_EQ (c.looks.size(), 1);
        EXPECT_EQ (c.looks[0]->uid, look);
        EXPECT_TRUE (c.document.getChildWithName ("looks").isEquivalentTo (storedLooks));

        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (undoAndRebuild (c, true)) << i;
        // After the redos the hidden set is back in the order the calls made it, which is the
        // reverse of how the document stores it.
        EXPECT_EQ (c.hidden, (juce::Array<juce::int64> { 2002, 2001, 1001 }));
        EXPECT_EQ (c.looks[0]->uid, look);
    }
}
