/*
 * Exercises the Stage tab's list, built from the test setup: screen groups whose header names are
 * disabled, slice rows, folding, plain, Shift and Command selection, eye and lock across a
 * multi-selection, and setups whose uniqueIds are missing or repeated. StageListTest clicks the
 * Stage tab in its constructor, so every test starts with the list showing. row finds a row by the
 * component ID its uid gives it; group takes the list content's child at an index. In the setup,
 * screen 1001 holds slices 2001 and 2002, and R1 (uid 2003) sits on the second screen with 2004.
 */
#include "SideBarTestSupport.h"
#include "stage/SliceStageItem.h"
#include "stage/StageComponent.h"

#include <set>

using namespace testing_support;
using namespace sidebar_tests;

namespace
{
class StageListTest : public SideBarTest
{
protected:
    StageListTest() { mouse().click (tab ("Stage")); }

    StageListComponent& list() { return sideBar().stageList; }

    // On a miss it records the failure and returns the first row, so the test goes on without a
    // null reference as long as rows exist.
    SliceButtonComponent& row (juce::int64 uid)
    {
        for (auto* r : list().sliceRows)
            if (r->getComponentID() == juce::String (uid))
                return *r;

        ADD_FAILURE() << "no row " << uid;
        return *list().sliceRows.getFirst();
    }

    // The cast result is dereferenced unchecked, so the index must name a
    // SelectableFoldableComponent.
    SelectableFoldableComponent& group (int index)
    {
        return *dynamic_cast<SelectableFoldableComponent*> (list().content->getChildComponent (index));
    }
};
}

TEST_F (StageListTest, ScreensAndSlicesInSetupOrder)
{
    ASSERT_EQ (list().sliceRows.size(), 4);
    EXPECT_EQ (list().getWidth(), 240);
    EXPECT_EQ (group (0).header.getName(), "Left");
    // A screen header's name is disabled and it has no eye, so headers are neither selected nor
    // hidden.
    EXPECT_FALSE (group (0).header.nameButton.isEnabled());
    EXPECT_FALSE (group (0).header.eyeButton->isVisible());
    EXPECT_EQ (row (2003).getName(), "R1");
    EXPECT_EQ (row (2003).getHeight(), 30);
    EXPECT_FALSE (row (2003).foldButton->isVisible());
}

// Each group is 60 px of header plus 30 px per unfolded slice row: 60 + 2 * 30 = 120 open, 60
// folded.
TEST_F (StageListTest, FoldedScreenGroupIs60High)
{
    auto& left = group (0);
    // The fold state carries over from before, so the group is opened first to make the start
    // known.
    if (left.folded)
        mouse().click (*left.header.foldButton);
    ASSERT_FALSE (left.folded);
    EXPECT_EQ (left.getHeight(), 60 + 2 * 30);

    mouse().click (*left.header.foldButton);
    EXPECT_TRUE (left.folded);
    EXPECT_EQ (left.getHeight(), 60);
    // The controller records the fold by the screen's uid, 1001.
    EXPECT_TRUE (controller->folded.contains (1001));
    EXPECT_EQ (lastStep(), "Update Fold State");
    // The panel holder follows the list's new height.
    EXPECT_EQ (sideBar().panelHolder.getHeight(), list().getHeight());

    // The folded state survives a rebuild.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
    EXPECT_EQ (group (0).getHeight(), 60);
}

TEST_F (StageListTest, ClicksSelectAndShiftAddsARangeAcrossScreens)
{
    for (int i : { 0, 1 })
        if (group (i).folded)
            mouse().click (*group (i).header.foldButton);

    // Rows in list order: two of the first screen, then two of the second.
    auto& rows = list().sliceRows;
    // Reads a row's uid back from its component ID.
    auto uid = [&rows] (int i) { return rows[i]->getComponentID().getLargeIntValue(); };

    mouse().click (rows[1]->nameButton);
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> ({ uid (1) }));
    EXPECT_TRUE (rows[1]->nameButton.getToggleState());

    // Shift extends from the last plain click, here across the boundary between the two screens.
    mouse().click (rows[2]->nameButton, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (controller->selected.size(), 2);
    EXPECT_TRUE (controller->selected.contains (uid (1)) && controller->selected.contains (uid (2)));

    // A plain click moves the anchor to row 0, so the Shift click then covers all four rows.
    mouse().click (rows[0]->nameButton);
    mouse().click (rows[3]->nameButton, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (controller->selected.size(), 4) << "the end of the first screen and the start of the second";
    EXPECT_TRUE (rows[2]->nameButton.getToggleState());

    mouse().click (row (2004).nameButton);
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> ({ 2004 }));
    // Command adds 2001 to the selection instead of replacing it.
    mouse().click (row (2001).nameButton, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (controller->selected.size(), 2);
}

// A Shift range across a folded screen leaves its slices out.
TEST_F (StageListTest, AShiftRangeLeavesOutTheSlicesAFoldHides)
{
    // A third screen after the two, with slices of its own.
    auto setup = juce::parseXML (resolumeSetupFile());
    // The third screen copies the second and gets uid 1003. Its slices' uids go up by 100, so 2003
    // and 2004 become 2103 and 2104.
    ASSERT_NE (setup, nullptr);
    auto* screens = setup->getChildByName ("ScreenSetup")->getChildByName ("screens");
    auto* third = new juce::XmlElement (*screens->getChildElement (1));
    third->setAttribute ("uniqueId", 1003);
    for (auto* slice : third->getChildByName ("layers")->getChildIterator())
        slice->setAttribute ("uniqueId", slice->getIntAttribute ("uniqueId") + 100);
    screens->addChildElement (third);
    // Writes the edited setup back, then has the controller reload it.
    ASSERT_TRUE (setup->writeTo (resolumeSetupFile()));
    controller->handleOutputSetupChange();
    ASSERT_EQ (list().sliceRows.size(), 6);

    // The first and third screens are open and the second is folded.
    for (int i : { 0, 2 })
        if (group (i).folded)
            mouse().click (*group (i).header.foldButton);
    if (! group (1).folded)
        mouse().click (*group (1).header.foldButton);

    mouse().click (row (2001).nameButton);
    mouse().click (row (2103).nameButton, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (controller->selected.size(), 3) << "2001, 2002 and 2103";
    EXPECT_FALSE (controller->selected.contains (2003) || controller->selected.contains (2004));
}

TEST_F (StageListTest, EyeAndLockWithSeveralRowsSelectedChangeOnlyThose)
{
    for (int i : { 0, 1 })
        if (group (i).folded)
            mouse().click (*group (i).header.foldButton);

    mouse().click (row (2001).nameButton);
    mouse().click (row (2004).nameButton, juce::ModifierKeys::commandModifier);
    ASSERT_EQ (controller->selected.size(), 2);

    // Locking a row that is selected locks every selected slice.
    mouse().click (*row (2001).lockButton);
    EXPECT_TRUE (controller->locked.contains (2001) && controller->locked.contains (2004));
    EXPECT_TRUE (row (2004).lockButton->getToggleState());

    // Hiding works the same way, then empties the selection.
    mouse().click (*row (2001).eyeButton);
    EXPECT_EQ (controller->hidden.size(), 2);
    EXPECT_TRUE (controller->hidden.contains (2001) && controller->hidden.contains (2004));
    EXPECT_FALSE (controller->hidden.contains (2002) || controller->hidden.contains (2003));
    EXPECT_FALSE (row (2004).eyeButton->getToggleState());
    EXPECT_TRUE (controller->selected.isEmpty()) << "hidden slices leave the selection";
    EXPECT_EQ (lastStep(), "Update Visibility");

    // With one item selected only the clicked slice changes.
    mouse().click (row (2002).nameButton);
    mouse().click (*row (2003).eyeButton);
    EXPECT_EQ (controller->hidden.size(), 3);
    EXPECT_FALSE (controller->hidden.contains (2002));
}

// Files that other tools write may carry no ids, or the same id on several items.
namespace
{
// A label for the test output and the edit that SideBarTest applies to the setup text.
struct IdCase
{
    const char* what;
    SetupEdit edit;
};

// Copies text up to each ' uniqueId="', skips past the value's closing quote, and writes the
// attribute back with the new id, or drops it when id is empty. Example: 'a uniqueId="12" b' gives
// 'a uniqueId="7" b' with "7", and 'a b' with an empty id. Only attributes preceded by a single
// space are matched.
juce::String everyIdReplacedBy (const juce::String& text, const juce::String& id)
{
    juce::String out;
    auto rest = text;

    while (rest.contains (" uniqueId=\""))
    {
        out << rest.upToFirstOccurrenceOf (" uniqueId=\"", false, false);
        rest = rest.fromFirstOccurrenceOf (" uniqueId=\"", false, false).fromFirstOccurrenceOf ("\"", false, false);

        if (id.isNotEmpty())
            out << " uniqueId=\"" << id << "\"";
    }

    return out + rest;
}

// Makes gtest print a case by its label.
void PrintTo (const IdCase& c, std::ostream* out) { *out << c.what; }

const IdCase idCases[] = {
    { "no ids", [] (const juce::String& t) { return everyIdReplacedBy (t, {}); } },
    { "one id on every item", [] (const juce::String& t) { return everyIdReplacedBy (t, "7"); } },
    { "the slices of the second screen repeat the first's",
      [] (const juce::String& t) { return t.replace ("2003", "2001").replace ("2004", "2002"); } },
};

// Depth-first search returning the first StageComponent in c or under it, or nullptr.
StageComponent* stageIn (juce::Component& c)
{
    if (auto* stage = dynamic_cast<StageComponent*> (&c))
        return stage;

    for (auto* child : c.getChildren())
        if (auto* stage = stageIn (*child))
            return stage;

    return nullptr;
}

class StageListIdsTest : public SideBarTest,
                         public ::testing::WithParamInterface<IdCase>
{
protected:
    // The case's edit goes to the base class, which applies it to the setup before the Stage tab
    // is clicked.
    StageListIdsTest() : SideBarTest (GetParam().edit) { mouse().click (tab ("Stage")); }

    StageListComponent& list() { return sideBar().stageList; }

    /** Each screen's name with its slices' names, as the list shows them. */
    juce::String shownScreens()
    {
        juce::StringArray shown;

        for (auto* child : list().content->getChildren())
        {
            auto* group = dynamic_cast<SelectableFoldableComponent*> (child);

            if (group == nullptr)
                continue;

            juce::StringArray names;

            for (auto* row : group->content->getChildren())
                if (auto* slice = dynamic_cast<SliceButtonComponent*> (row))
                    names.add (slice->getName());

            shown.add (group->header.getName() + ": " + names.joinIntoString (" "));
        }

        return shown.joinIntoString (" | ");
    }

    /** The places of the slices on the stage, one per slice item. */
    std::set<std::pair<int, int>> slicePlaces()
    {
        std::set<std::pair<int, int>> places;
        int items = 0;

        // stageIn's result is used unchecked, so a stage must exist under main.
        for (auto* item : stageIn (*main)->items)
        {
            if (dynamic_cast<SliceStageItem*> (item) == nullptr)
                continue;

            ++items;
            EXPECT_TRUE (item->isVisible()) << item->getName().toRawUTF8();
            const auto placed = item->getBoundsInParent();
            places.insert ({ placed.getX(), placed.getY() });
        }

        // Counts slice items, so a duplicate or missing item fails here even when positions
        // coincide.
        EXPECT_EQ (items, 4);
        return places;
    }
};
}

TEST_P (StageListIdsTest, EverySliceShowsOnceOnTheStageAndInTheListThroughUndoAndRedo)
{
    const juce::String expected = "Left: L2 L1 | Right: R2 R1";
    EXPECT_EQ (shownScreens(), expected);
    EXPECT_EQ (list().sliceRows.size(), 4);
    // Four distinct top-left corners mean no two slice items share a spot.
    EXPECT_EQ (slicePlaces().size(), 4u) << "each slice stands where it belongs";

    std::set<juce::int64> uids;

    for (auto* screen : controller->screens)
    {
        uids.insert (screen->uid);

        for (auto* slice : screen->slices)
            uids.insert (slice->uid);
    }

    // Two screens and four slices give six distinct uids, and none is 0, whatever ids the file
    // held.
    EXPECT_EQ (uids.size(), 6u);
    EXPECT_EQ (uids.count (0), 0u);

    // Copies the row pointers so the same components can be checked after the rounds.
    const auto rowsBefore = list().sliceRows;
    controller->addNewLook();

    // Five undo and redo rounds, each followed by a reset from the document.
    for (int i = 0; i < 5; ++i)
    {
        controller->undoManager->undo();
        controller->resetFromDocument();
        controller->undoManager->redo();
        controller->resetFromDocument();
    }

    EXPECT_EQ (shownScreens(), expected);
    EXPECT_TRUE (list().sliceRows == rowsBefore) << "the rows stay the same components";
    EXPECT_EQ (slicePlaces().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P (SetupsWithoutTheirOwnIds, StageListIdsTest, ::testing::ValuesIn (idCases),
                          [] (const auto& info) { return "Case" + std::to_string (info.index); });

// A document an older version wrote may still hold slices that share an id: the list
// shows each of them once however often it updates.
TEST_F (StageListTest, SlicesSharingAnIdEachHaveOneRowAfterEveryUpdate)
{
    // Writes the shared id straight into the model, with no undo step.
    for (auto* screen : controller->screens)
        for (auto* slice : screen->slices)
            slice->uid = 5;

    // Four rebuilds in a row, so rows must not pile up across updates.
    for (int i = 0; i < 4; ++i)
        controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });

    int rows = 0;

    // Counts the rows actually parented in each group, which sliceRows alone would not show.
    for (auto* group : list().content->getChildren())
        if (auto* foldable = dynamic_cast<SelectableFoldableComponent*> (group))
            rows += foldable->content->getNumChildComponents();

    EXPECT_EQ (rows, 4);
    EXPECT_EQ (list().sliceRows.size(), 4);
}
