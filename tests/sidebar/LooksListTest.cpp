#include "SideBarTestSupport.h"
#include "sidebar/ListRows.h"
#include "../controllers/ControllerTestSupport.h"

using namespace testing_support;
using namespace sidebar_tests;

namespace
{
using Bounds = juce::Array<juce::Rectangle<int>>;

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Pixels near white: the names' text on the rows' dark ground. */
int brightPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    return count;
}

/** Every component under c as the user meets it: what it is, where, and what it shows. */
void describe (juce::Component& c, juce::StringArray& out, const juce::String& indent = {})
{
    auto line = indent + c.getComponentID() + " " + c.getBounds().toString() + (c.isVisible() ? "" : " hidden");

    if (auto* button = dynamic_cast<juce::Button*> (&c))
        line << " \"" << button->getButtonText() << "\"" << (button->getToggleState() ? " on" : "")
             << (button->isEnabled() ? "" : " disabled");
    else if (auto* label = dynamic_cast<juce::Label*> (&c))
        line << " \"" << label->getText() << "\"";

    out.add (line);

    for (auto* child : c.getChildren())
        describe (*child, out, indent + "  ");
}

class LooksListTest : public SideBarTest
{
protected:
    LooksListTest() { mouse().click (tab ("Looks")); }

    LooksListComponent& list() { return sideBar().looksList; }

    void reset() { controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); }); }

    /** Looks named L1, L2, ... and, per look, plain focals named F<look><n>; all stored and shown. */
    void makeLooks (std::initializer_list<int> focalsPerLook)
    {
        while (controller->looks.size() < (int) focalsPerLook.size())
            controller->addNewLook();

        int lookNumber = 0;
        for (auto count : focalsPerLook)
        {
            auto* look = controller->looks[lookNumber++];
            look->name = "L" + juce::String (lookNumber);
            for (int i = 1; i <= count; ++i)
            {
                auto* focal = new FocalSlice();
                focal->name = "F" + juce::String (lookNumber) + juce::String (i);
                juce::Path square;
                square.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
                focal->shape = square;
                look->focals.add (focal);
            }
        }

        controller->undoManager->beginNewTransaction ("Fixture");
        controller->updateState();
        reset();
    }

    juce::StringArray lookNames() const
    {
        juce::StringArray names;
        for (auto* look : controller->looks)
            names.add (look->name);
        return names;
    }

    FocalSlice* focal (const juce::String& name) const
    {
        for (auto* look : controller->looks)
            for (auto* f : look->focals)
                if (f->name == name)
                    return f;
        return nullptr;
    }

    SelectableFoldableComponent& rowOf (const juce::String& focalName)
    {
        const auto id = juce::String (focal (focalName)->uid);
        for (auto* row : list().focalRows)
            if (row->getComponentID() == id)
                return *row;
        ADD_FAILURE() << "no row " << focalName;
        return *list().focalRows.getFirst();
    }

    void unfoldAllLooks()
    {
        for (auto* look : controller->looks)
            controller->folded.removeAllInstancesOf (look->uid);
        controller->undoManager->beginNewTransaction ("Unfolded");
        controller->updateState();
        reset();
    }

    juce::Point<int> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre(); }
};
}

TEST (LooksListDropPosition, LookRowsTable)
{
    using R = juce::Rectangle<int>;
    const Bounds rows { R (0, 0, 240, 50), R (0, 50, 240, 50), R (0, 100, 240, 50) };
    struct Case { juce::Point<int> p; int dragged; bool alt; int expected; };
    const Case cases[] = {
        { { 100, 170 }, 0, false, 3 },    // L1 below L3: after L3
        { { 100, -5 }, 2, false, 0 },     // L3 above L1: first
        { { 100, 20 }, 0, false, -1 },    // on itself, no Alt: no indicator
        { { 100, 40 }, 0, false, -1 },
        { { 100, 10 }, 0, true, 0 },      // on itself with Alt: upper half above it
        { { 100, 40 }, 0, true, 1 },      // lower half below it
        { { 100, 60 }, 0, false, 2 },     // dragged down onto L2: after L2
        { { 100, 60 }, 2, false, 1 },     // dragged up onto L2: before L2
        { { 300, 60 }, 2, false, -1 },    // beside the rows
    };

    for (auto& c : cases)
        EXPECT_EQ (LooksListComponent::lookDropIndex (rows, c.p, c.dragged, 7, {}, c.alt), c.expected)
            << c.p.toString() << " dragged " << c.dragged;

    // Over the indicator the last index stays.
    EXPECT_EQ (LooksListComponent::lookDropIndex (rows, { 300, 60 }, 2, 1, R (250, 55, 100, 10), false), 1);
}

TEST (LooksListDropPosition, FocalTargets)
{
    using R = juce::Rectangle<int>;
    const Bounds looks { R (0, 0, 240, 130), R (0, 130, 240, 50) };
    const juce::Array<Bounds> focals { Bounds { R (0, 50, 240, 40), R (0, 90, 240, 40) }, Bounds() };
    const juce::Array<int> counts { 2, 3 };
    using T = LooksListComponent::FocalTarget;

    struct Case { juce::Point<int> p; int look, position; };
    const Case cases[] = {
        { { 10, -3 }, 0, 0 },       // above everything
        { { 10, 20 }, 0, 0 },       // on the first look's header
        { { 10, 60 }, 0, 1 },       // on its first focal: after it
        { { 10, 100 }, 0, 2 },
        { { 10, 140 }, 1, 0 },      // header of a look without focal rows
        { { 10, 400 }, 1, 3 },      // below the last look: its end
        { { 300, 60 }, 9, 9 },      // beside: unchanged
    };

    for (auto& c : cases)
    {
        const auto t = LooksListComponent::focalDropTarget (looks, focals, counts, c.p, T { 9, 9 });
        EXPECT_EQ (t.look, c.look) << c.p.toString();
        EXPECT_EQ (t.position, c.position) << c.p.toString();
    }
}

TEST_F (LooksListTest, DraggingALookRowBelowTheLastMovesIt)
{
    makeLooks ({ 0, 0, 0 });
    const auto steps = undoSteps();
    auto& first = list().lookRows[0]->header;
    auto& last = list().lookRows[2]->header;

    // A few pixels over its own row, without Alt: no indicator, nothing changes.
    mouse().press (first.nameButton, { 60, 10 });
    mouse().dragTo (first.nameButton, { 60, 14 });
    EXPECT_EQ (list().dropIndicator, nullptr);
    mouse().release (first.nameButton, { 60, 14 });
    EXPECT_EQ (lookNames(), juce::StringArray ({ "L1", "L2", "L3" }));

    mouse().press (first.nameButton, { 60, 10 });
    mouse().dragTo (last.nameButton, { 60, 20 });
    mouse().dragTo (last.nameButton, { 60, last.getHeight() + 8 });
    ASSERT_NE (list().dropIndicator, nullptr);
    EXPECT_EQ (list().dropIndicator->getParentComponent(), list().content);
    mouse().release (last.nameButton, { 60, last.getHeight() + 8 });

    EXPECT_EQ (lookNames(), juce::StringArray ({ "L2", "L3", "L1" }));
    EXPECT_EQ (lastStep(), "Changed Look Order");
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (list().dropIndicator, nullptr);
}

TEST_F (LooksListTest, AltDropDuplicatesAndSixteenLooksAddNothing)
{
    makeLooks ({ 0, 0, 0 });
    auto& first = list().lookRows[0]->header;
    auto& last = list().lookRows[2]->header;
    mouse().drag (first.nameButton, { 60, 10 }, last.nameButton, { 60, last.getHeight() + 8 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (controller->looks.size(), 4);
    EXPECT_EQ (lastStep(), "Duplicated Look");
    EXPECT_EQ (lookNames().joinIntoString (",").upToLastOccurrenceOf (",", false, false), "L1,L2,L3");

    while (controller->looks.size() < 15)
        controller->addNewLook();

    // The add bar goes with the rebuild its own click causes.
    mouse().click (list().addItems->addLookButton);
    EXPECT_EQ (controller->looks.size(), 16);
    EXPECT_EQ (lastStep(), "Added New Look");

    const auto steps = undoSteps();
    mouse().click (list().addItems->addLookButton);
    EXPECT_EQ (controller->looks.size(), 16);
    EXPECT_EQ (undoSteps(), steps);

    auto& row = list().lookRows[0]->header;
    mouse().drag (row.nameButton, { 60, 10 }, list().lookRows[2]->header.nameButton, { 60, 20 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (controller->looks.size(), 16);
}

// A rebuild while a row is dragged keeps the row (the press goes on) but forgets the drop
// position it was worked out from: released there, nothing moves; dragged on, the drop
// goes where the indicator shows again.
TEST_F (LooksListTest, ARebuildDuringADragForgetsTheDropPosition)
{
    makeLooks ({ 2, 0 });
    unfoldAllLooks();
    controller->addNewLook(); // something to undo

    auto& m = mouse();
    auto* lookRow = list().lookRows[0];
    m.press (lookRow->header.nameButton, { 60, 10 });
    m.dragTo (list().lookRows[1]->header.nameButton, { 60, 40 });
    ASSERT_NE (list().dropIndicator, nullptr);

    // Undo from the keyboard while the mouse is still down.
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (list().dropIndicator, nullptr);
    EXPECT_EQ (list().lookRows[0], lookRow) << "the pressed row stays";
    m.release (list().lookRows[1]->header.nameButton, { 60, 40 });
    EXPECT_EQ (lookNames(), juce::StringArray ({ "L1", "L2" }));

    // The same for a focal row, dragged on after the rebuild.
    auto& f = rowOf ("F11").header;
    m.press (f.nameButton, { 60, 10 });
    m.dragTo (rowOf ("F12").header.nameButton, { 60, 30 });
    m.dragTo (list().lookRows[1]->header.nameButton, { 60, 20 });
    ASSERT_NE (list().dropIndicator, nullptr);
    reset();
    EXPECT_EQ (list().dropIndicator, nullptr);
    m.release (list().lookRows[1]->header.nameButton, { 60, 20 });
    EXPECT_EQ (controller->looks[0]->focals.size(), 2);

    m.press (rowOf ("F11").header.nameButton, { 60, 10 });
    m.dragTo (list().lookRows[1]->header.nameButton, { 60, 20 });
    reset();
    m.dragTo (list().lookRows[1]->header.nameButton, { 60, 22 });
    ASSERT_NE (list().dropIndicator, nullptr);
    m.release (list().lookRows[1]->header.nameButton, { 60, 22 });
    EXPECT_EQ (controller->looks[0]->focals.size(), 1);
    EXPECT_EQ (controller->looks[1]->focals.getFirst()->name, "F11");
}

TEST_F (LooksListTest, FocalDragLeavesTheSelectionAloneUntilADrop)
{
    makeLooks ({ 3, 0 });
    unfoldAllLooks();
    mouse().click (rowOf ("F13").header.nameButton);
    ASSERT_EQ (controller->selected, juce::Array<juce::int64> ({ focal ("F13")->uid }));

    // Press, move one pixel, release: a click on F1, and everything shows it.
    auto& f1 = rowOf ("F11").header;
    mouse().press (f1.nameButton, { 60, 10 });
    mouse().dragTo (f1.nameButton, { 61, 10 });
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> ({ focal ("F13")->uid })) << "a drag step selects nothing";
    mouse().release (f1.nameButton, { 61, 10 });
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> ({ focal ("F11")->uid }));
    EXPECT_TRUE (rowOf ("F11").header.nameButton.getToggleState());
    EXPECT_FALSE (rowOf ("F13").header.nameButton.getToggleState());

    // A drag that drops nothing keeps the selection.
    auto& f2 = rowOf ("F12").header;
    mouse().drag (f2.nameButton, { 60, 10 }, f2.nameButton, { 60, 30 });
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> ({ focal ("F11")->uid }));

    // Dropping an unselected focal moves it alone and selects it.
    auto& target = list().lookRows[1]->header;
    mouse().drag (rowOf ("F12").header.nameButton, { 60, 10 }, target.nameButton, { 60, 20 });
    EXPECT_EQ (lastStep(), "Changed Focal Order");
    ASSERT_EQ (controller->looks[1]->focals.size(), 1);
    EXPECT_EQ (controller->looks[1]->focals[0]->name, "F12");
    EXPECT_EQ (controller->selected, juce::Array<juce::int64> ({ focal ("F12")->uid }));
}

TEST_F (LooksListTest, ShiftRangeFollowsTheRowsAsShownAfterALookIsRebuilt)
{
    makeLooks ({ 2, 1 });
    unfoldAllLooks();
    mouse().click (rowOf ("F11").header.nameButton);

    // The first look's rows are rebuilt after the second look's.
    controller->listeners.call ([this] (TavrelController::Listener& l) { l.onLookFocalsChange (controller->looks[0], true); });
    ASSERT_EQ (list().focalRows.size(), 3);
    EXPECT_EQ (list().focalRows[0]->getComponentID(), juce::String (focal ("F11")->uid));

    mouse().click (rowOf ("F21").header.nameButton, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (controller->selected.size(), 3);
    EXPECT_TRUE (controller->selected.contains (focal ("F12")->uid));
}

// A Shift range across a folded look leaves its focals out: Delete would remove them unseen.
TEST_F (LooksListTest, AShiftRangeLeavesOutTheFocalsAFoldHides)
{
    makeLooks ({ 1, 1, 1 });
    unfoldAllLooks();
    controller->setFolded ({ controller->looks[1]->uid }, true);
    mouse().click (rowOf ("F11").header.nameButton);
    mouse().click (rowOf ("F31").header.nameButton, juce::ModifierKeys::shiftModifier);

    EXPECT_EQ (controller->selected.size(), 2);
    EXPECT_FALSE (controller->selected.contains (focal ("F21")->uid));
}

TEST_F (LooksListTest, FocalRowsFollowTheFoldedSet)
{
    makeLooks ({ 2 });
    unfoldAllLooks();
    EXPECT_FALSE (rowOf ("F11").folded) << "an unfolded focal shows unfolded after a rebuild";

    mouse().click (*rowOf ("F11").header.foldButton);
    EXPECT_TRUE (controller->folded.contains (focal ("F11")->uid));
    EXPECT_TRUE (rowOf ("F11").folded) << "an unselected focal's row folds at once";
    EXPECT_EQ (rowOf ("F11").getHeight(), 40);
    EXPECT_EQ (lastStep(), "Update Fold State");

    reset();
    EXPECT_TRUE (rowOf ("F11").folded);
    EXPECT_FALSE (rowOf ("F12").folded);

    mouse().click (*rowOf ("F11").header.foldButton);
    EXPECT_FALSE (rowOf ("F11").folded);
}

TEST_F (LooksListTest, BindingALookToAScreenRemovesItsFocalsAsOneStep)
{
    makeLooks ({ 2 });
    mouse().click (rowOf ("F11").header.nameButton);

    struct Removals : TavrelController::Listener
    {
        void onFocalRemove (FocalSlice*) override { ++count; }
        int count = 0;
    } removals;
    controller->addListener (&removals);

    const auto steps = undoSteps();
    list().bindLookToScreen (controller->looks[0]->uid, 1002);

    EXPECT_EQ (controller->looks[0]->scaler, 1002);
    EXPECT_TRUE (controller->looks[0]->focals.isEmpty());
    EXPECT_EQ (removals.count, 2);
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_TRUE (list().focalRows.isEmpty());
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (lastStep(), "Changed Look To Scaler");

    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (controller->looks[0]->focals.size(), 2);
    EXPECT_EQ (controller->looks[0]->scaler, 0);
    controller->removeListener (&removals);
}

// The screen menu answers later: a screen the media server dropped meanwhile binds nothing.
TEST_F (LooksListTest, AScreenGoneBeforeTheMenuAnswersBindsNothing)
{
    makeLooks ({ 2 });
    auto setup = juce::parseXML (resolumeSetupFile());
    ASSERT_NE (setup, nullptr);
    auto* screens = setup->getChildByName ("ScreenSetup")->getChildByName ("screens");
    screens->removeChildElement (screens->getChildElement (1), true); // "Right", 1002
    ASSERT_TRUE (setup->writeTo (resolumeSetupFile()));
    controller->handleOutputSetupChange();
    ASSERT_EQ (controller->screens.size(), 1);

    const auto steps = undoSteps();
    list().bindLookToScreen (controller->looks[0]->uid, 1002);

    EXPECT_EQ (controller->looks[0]->scaler, 0);
    EXPECT_EQ (controller->looks[0]->focals.size(), 2);
    EXPECT_EQ (undoSteps(), steps);
}

// Delete while a focal is dragged over another look: the drop position goes with the
// rows it was worked out from, and the release moves nothing.
TEST_F (LooksListTest, DeleteDuringAFocalDragLeavesNoDropIndicator)
{
    makeLooks ({ 2, 1 });
    unfoldAllLooks();
    mouse().click (rowOf ("F11").header.nameButton);

    auto& m = mouse();
    m.press (rowOf ("F11").header.nameButton, { 60, 10 });
    m.dragTo (rowOf ("F21").header.nameButton, { 60, 20 });
    ASSERT_NE (list().dropIndicator, nullptr);
    ASSERT_NE (list().dropIndicator->getParentComponent(), list().lookRows[0]->content);

    ASSERT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (focal ("F11"), nullptr);
    EXPECT_EQ (list().dropIndicator, nullptr);

    m.release (rowOf ("F21").header.nameButton, { 60, 20 });
    EXPECT_EQ (list().dropIndicator, nullptr);
    EXPECT_EQ (controller->looks[1]->focals.size(), 1);
    EXPECT_EQ (lastStep(), "Remove Focal(s)");
}

TEST_F (LooksListTest, CoveredSliceButtonsExcludeWithoutDuplicates)
{
    makeLooks ({ 1 });
    unfoldAllLooks();
    auto* f = focal ("F11");
    f->shape.clear();
    f->shape.addRectangle (0.0f, 0.0f, 92680.0f, 92680.0f);
    controller->updateCoverage();
    controller->listeners.call ([f] (TavrelController::Listener& l) { l.onFocalChange (f); });

    auto* buttons = rowOf ("F11").content;
    ASSERT_EQ (buttons->getNumChildComponents(), 4);
    auto* first = dynamic_cast<juce::TextButton*> (buttons->getChildComponent (0));
    EXPECT_EQ (first->getButtonText(), controller->getNameForUid (f->covered[0]));
    EXPECT_EQ (first->getX(), 50);

    for (int i = 0; i < 2; ++i)
    {
        mouse().click (*dynamic_cast<juce::TextButton*> (rowOf ("F11").content->getChildComponent (0)));
        mouse().click (*dynamic_cast<juce::TextButton*> (rowOf ("F11").content->getChildComponent (0)));
    }
    EXPECT_TRUE (f->excluded.isEmpty());
    mouse().click (*dynamic_cast<juce::TextButton*> (rowOf ("F11").content->getChildComponent (0)));
    EXPECT_EQ (f->excluded, juce::Array<juce::int64> ({ f->covered[0] }));
    EXPECT_EQ (lastStep(), "Change Focal Coverage");
}

// What a rebuild changes shows, and what it leaves stands as shown: names, exclusions,
// a click the model refused.
TEST_F (LooksListTest, CoveredSliceButtonsFollowEveryRebuild)
{
    makeLooks ({ 1 });
    unfoldAllLooks();
    auto* f = focal ("F11");
    f->shape.clear();
    f->shape.addRectangle (0.0f, 0.0f, 92680.0f, 92680.0f);
    controller->updateCoverage();
    controller->updateState();
    reset();

    const auto shown = [this]
    {
        juce::StringArray buttons;
        for (auto* child : rowOf ("F11").content->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button->getButtonText() + (button->getToggleState() ? " on" : " off"));
        return buttons.joinIntoString (", ");
    };
    ASSERT_EQ (shown(), "L2 on, L1 on, R2 on, R1 on");

    struct Step { const char* name; std::function<void()> change; const char* expected; };
    const Step steps[] = {
        { "a slice renamed", [this]
          {
              for (auto* slice : controller->screens[0]->slices)
                  if (slice->uid == 2001)
                      slice->name = "Second";
              reset();
          }, "L2 on, Second on, R2 on, R1 on" },
        { "one excluded", [this, f] { f->excluded.add (f->covered[2]); reset(); }, "L2 on, Second on, R2 off, R1 on" },
        { "a click the model refuses", [this, f]
          {
              // The focal is gone by the time the click is handled: its button turned over alone.
              auto* button = dynamic_cast<juce::TextButton*> (rowOf ("F11").content->getChildComponent (0));
              const auto uid = f->uid;
              f->uid = uid + 1;
              button->triggerClick();
              pumpFor (50);
              f->uid = uid;
              reset();
          }, "L2 on, Second on, R2 off, R1 on" },
        { "the exclusion taken back", [this, f] { f->excluded.clear(); reset(); }, "L2 on, Second on, R2 on, R1 on" },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (shown(), step.expected) << step.name;
    }
}

// A rebuild brings the rows it keeps up to date in place: after steps done, undone and
// redone through the keys the list shows, to the pixel, what a list built afresh shows.
TEST_F (LooksListTest, KeptRowsShowWhatAFreshListShows)
{
    makeLooks ({ 2, 1, 0 });
    unfoldAllLooks();

    const auto expectAsAFreshList = [this] (const juce::String& when)
    {
        LooksListComponent fresh;
        fresh.setMaxHeight (sideBar().getHeight());
        fresh.setVisible (true);
        fresh.setLookAndFeel (&list().getLookAndFeel());
        controller->addListener (&fresh);

        juce::StringArray kept, built;
        describe (list(), kept);
        describe (fresh, built);
        EXPECT_EQ (kept.joinIntoString ("\n"), built.joinIntoString ("\n")) << when;
        EXPECT_TRUE (sameImages (list().createComponentSnapshot (list().getLocalBounds()),
                                 fresh.createComponentSnapshot (fresh.getLocalBounds())))
            << when;

        controller->removeListener (&fresh);
    };

    const auto recorded = [this] (const char* name, std::function<void()> change)
    {
        return [this, name, change]
        {
            change();
            controller->updateCoverage();
            controller->undoManager->beginNewTransaction (name);
            controller->updateState();
            reset();
        };
    };

    const struct
    {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        { "a focal moved over every slice", recorded ("Move", [this]
          {
              auto& shape = focal ("F11")->shape;
              shape.clear();
              shape.addRectangle (0.0f, 0.0f, 92680.0f, 92680.0f);
          }) },
        { "a slice excluded", recorded ("Exclude", [this] { focal ("F11")->excluded.add (focal ("F11")->covered[1]); }) },
        { "a slice renamed in the setup", [this]
          {
              installResolumeSetup ([] (const juce::String& text) { return text.replace ("value=\"L1\"", "value=\"First\""); });
              controller->relink (resolumeSetupFile());
          } },
        { "a look renamed", recorded ("Rename", [this] { controller->looks[1]->name = "Renamed"; }) },
        { "a look folded", [this] { controller->setFolded ({ controller->looks[1]->uid }, true); reset(); } },
        { "the looks reordered", [this] { controller->moveLook (0, 2); } },
        { "a focal removed", [this] { controller->removeFocals ({ focal ("F12") }); } },
    };

    for (const auto& s : steps)
    {
        s.step();
        expectAsAFreshList (juce::String ("done: ") + s.name);
    }

    for (int i = juce::numElementsInArray (steps); --i >= 0;)
    {
        ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        expectAsAFreshList (juce::String ("undone: ") + steps[i].name);
    }

    for (const auto& s : steps)
    {
        ASSERT_TRUE (main->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
        expectAsAFreshList (juce::String ("redone: ") + s.name);
    }
}

TEST_F (LooksListTest, RightClickOffersTheScreensOnlyInTheBindingMode)
{
    makeLooks ({ 0, 0 });
    auto& second = list().lookRows[1]->header;

    mouse().click (second.nameButton, {}, true);
    pumpFor (50);
    EXPECT_EQ (controller->currentLook, controller->looks[1]) << "a right click selects the look";
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    controller->scalerMenuEnabled = true;
    mouse().click (list().lookRows[0]->header.nameButton, {}, true);
    EXPECT_TRUE (pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000));
    EXPECT_EQ (controller->currentLook, controller->looks[0]);
}

TEST_F (LooksListTest, AddBarOffersAFocalWhileSomethingIsSelected)
{
    makeLooks ({ 1 });
    unfoldAllLooks();
    EXPECT_FALSE (list().addItems->addFocalButton.isVisible());

    mouse().click (rowOf ("F11").header.nameButton);
    EXPECT_TRUE (list().addItems->addFocalButton.isVisible());

    reset(); // a new add bar, the selection unchanged
    EXPECT_TRUE (list().addItems->addFocalButton.isVisible());
    EXPECT_EQ (list().addItems->addFocalButton.getBounds(), juce::Rectangle<int> (0, 0, 120, 40));

    controller->select ({}, true, true);
    EXPECT_FALSE (list().addItems->addFocalButton.isVisible());
}

// At the limit "+ Look" shows that it can add no more and says why; below it again, it adds.
TEST_F (LooksListTest, AtSixteenLooksTheAddButtonSaysItCanAddNoMore)
{
    while (controller->looks.size() < 15)
        controller->addNewLook();

    auto* button = &list().addItems->addLookButton;
    EXPECT_TRUE (button->isEnabled());
    EXPECT_EQ (button->getButtonText(), "+ Look");

    mouse().click (*button);
    ASSERT_EQ (controller->looks.size(), 16);
    button = &list().addItems->addLookButton;
    EXPECT_FALSE (button->isEnabled());
    EXPECT_EQ (button->getButtonText(), AddItemsComponent::lookLimitText());

    const auto steps = undoSteps();
    mouse().click (*button);
    EXPECT_EQ (controller->looks.size(), 16);
    EXPECT_EQ (undoSteps(), steps);

    ASSERT_TRUE (controller_tests::undoAndRebuild (*controller));
    button = &list().addItems->addLookButton;
    EXPECT_EQ (controller->looks.size(), 15);
    EXPECT_TRUE (button->isEnabled());
    EXPECT_EQ (button->getButtonText(), "+ Look");
}

// A look renamed in the inspector: an empty name keeps the old one, and a name in a script
// the bundled faces lack is drawn, in the list's row and in the inspector, with a face of
// the system that has its glyphs, not as the empty box a face draws for what it lacks.
TEST_F (LooksListTest, ANameIsDrawnInAFaceThatHasItsGlyphs)
{
    auto& nameField = main->inspector.lookPanel.nameField;
    const auto rowLabel = [this]() -> juce::TextButton& { return list().lookRows[0]->header.nameLabel; };
    const auto original = controller->looks[0]->name;

    nameField.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (controller->looks[0]->name, original);
    EXPECT_EQ (rowLabel().getButtonText(), original);
    EXPECT_EQ (nameField.getText(), original);

    const auto pictureOf = [&] (const juce::String& name)
    {
        nameField.setText (name, juce::sendNotificationSync);
        EXPECT_EQ (controller->looks[0]->name, name);
        EXPECT_EQ (rowLabel().getButtonText(), name);
        return std::make_pair (rowLabel().createComponentSnapshot (rowLabel().getLocalBounds()),
                               nameField.createComponentSnapshot (nameField.getLocalBounds()));
    };

    const auto box = pictureOf (juce::String::charToString (0x10fffd));   // no face has it

    for (auto name : { juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")),       // a tick
                       juce::String (juce::CharPointer_UTF8 ("\xe7\x85\xa7")) })     // Japanese "light"
    {
        const auto picture = pictureOf (name);
        EXPECT_FALSE (sameImages (picture.first, box.first)) << "the row draws a box for " << name;
        EXPECT_FALSE (sameImages (picture.second, box.second)) << "the inspector draws a box for " << name;
        EXPECT_GT (brightPixels (picture.first), 0) << "the row draws nothing for " << name;
    }
}

// With the panel at its height cap the scroll bar stays while the list is rebuilt: the
// new rows fit beside it, as the old ones did.
TEST_F (LooksListTest, RowsStayBesideTheScrollBarAfterAFullRebuild)
{
    main->setSize (1000, 500);
    makeLooks ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    ASSERT_EQ (list().getHeight(), sideBar().getHeight());
    ASSERT_TRUE (list().viewport.getVerticalScrollBar().isVisible());
    const int besideTheBar = list().viewport.getMaximumVisibleWidth();
    ASSERT_LT (besideTheBar, list().getWidth());

    const struct
    {
        const char* name;
        std::function<void()> rebuild;
    } cases[] = {
        { "rebuilt", [this] { reset(); } },
        { "+ Look", [this] { controller->addNewLook(); } },
        { "undo", [this] { controller->undoManager->undo(); controller->resetFromDocument(); } },
    };

    for (auto& c : cases)
    {
        c.rebuild();
        EXPECT_EQ (list().content->getWidth(), besideTheBar) << c.name;
        EXPECT_EQ (list().lookRows.getFirst()->getWidth(), besideTheBar) << c.name;
    }
}

// Rows that come and go while the view is hidden for the update still close up: the
// look row is as high as its focals, and the add bar follows it.
TEST_F (LooksListTest, RowsCloseUpAsFocalsComeAndGo)
{
    makeLooks ({ 2 });
    unfoldAllLooks();
    auto* look = list().lookRows[0];
    auto expectHeight = [&] (int focals, const char* when)
    {
        EXPECT_EQ (look->getHeight(), 50 + 40 * focals) << when;
        EXPECT_EQ (list().addItems->getY(), look->getBottom()) << when;
    };

    controller->removeFocals ({ focal ("F12") });
    expectHeight (1, "removed");
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    expectHeight (2, "undone");
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    expectHeight (1, "redone");
}

// Removing a look takes its selected focal out of the selection: the Stage list's eye
// then acts on the slices the user sees selected, and "+ Focal" and the inspector show
// that nothing of the look stays selected.
TEST_F (LooksListTest, ARemovedLooksFocalLeavesNothingForTheEyeToCount)
{
    makeLooks ({ 0, 1 });
    unfoldAllLooks();
    mouse().click (rowOf ("F21").header.nameButton);
    ASSERT_TRUE (controller->selected.contains (focal ("F21")->uid));

    mouse().click (*list().lookRows[1]->header.removeButton);
    ASSERT_EQ (controller->looks.size(), 1);
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_FALSE (list().addItems->addFocalButton.isVisible());
    EXPECT_FALSE (main->inspector.positionPanel.isVisible());

    mouse().click (tab ("Stage"));
    auto& stageList = sideBar().stageList;
    const auto slice = [&stageList] (juce::int64 uid) -> SliceButtonComponent&
    {
        for (auto* r : stageList.sliceRows)
            if (ListRows::uidOf (*r) == uid)
                return *r;
        ADD_FAILURE() << "no row " << uid;
        return *stageList.sliceRows.getFirst();
    };

    mouse().click (slice (2002).nameButton, juce::ModifierKeys::shiftModifier);
    mouse().click (*slice (2001).eyeButton);
    EXPECT_TRUE (controller->hidden.contains (2001));
    EXPECT_FALSE (controller->hidden.contains (2002)) << "the eye counted the focal that went with its look";
}
