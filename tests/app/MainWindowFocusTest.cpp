// Keys and clicks in the main window, sent through its peer as the system sends
// them: what the user types lands where it was typed, and committing it never
// pulls a view away from under the event that moved the focus.
#include "../stage/StageTestSupport.h"

using namespace testing_support;
using namespace stage_tests;

namespace
{
struct MainWindowFocus : MainWindowTest
{
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE (takeDisplayFocus (*main));
    }

    juce::Point<int> centreOf (juce::Component& c) const
    {
        return main->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    void click (juce::Component& c) { pointer->click (centreOf (c)); }

    bool key (const juce::KeyPress& k) { return main->getPeer()->handleKeyPress (k); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress ((int) c, 0, c));
    }

    /** A focal over Left, made the only selection. */
    FocalSlice& addFocal()
    {
        controller->select ({ 2001 }, true, true);
        controller->addFocal();
        pumpFor (20);
        return *controller->currentLook->focals.getLast();
    }

    /** Where the focal stands, relative to the stage centre as the position panel shows it. */
    static juce::Point<float> placedCentre (const FocalSlice& focal)
    {
        const auto centre = focal.shape.getBounds().getCentre().transformedBy (focal.transform.affine);
        return centre - juce::Point<float> ((float) StageController::stageCentre, (float) StageController::stageCentre);
    }

    PositionComponent& position() { return main->inspector.positionPanel; }
    LookComponent& lookPanel() { return main->inspector.lookPanel; }

    void openLooksList()
    {
        for (auto* tab : main->sideBar.tabs)
            if (tab->getButtonText() == "Looks")
                click (*tab);
    }

    SliceButtonComponent& focalRow() { return main->sideBar.looksList.focalRows.getFirst()->header; }

    SliceButtonComponent& lookRow (int index) { return main->sideBar.looksList.lookRows[index]->header; }

    FocalSlice* findFocal (juce::int64 uid) const
    {
        for (auto* l : controller->looks)
            for (auto* f : l->focals)
                if (f->uid == uid)
                    return f;
        return nullptr;
    }

    /** Undoes every step after the given count and rebuilds, as Command+Z does. */
    void undoTo (int steps)
    {
        while (undoSteps() > steps && controller->undoManager->undo())
            controller->resetFromDocument();
        pumpFor (20);
    }

    /** The first covered-slice button of the focal's row in the looks list. */
    juce::Component& coveredButton()
    {
        return *main->sideBar.looksList.focalRows.getFirst()->content->getChildComponent (0);
    }
};
}

// Leaving a field commits it inside the press that moved the focus; the commit must not
// delete the view that the press is on (a heap-use-after-free under the sanitizers).
TEST_F (MainWindowFocus, AFocusLossCommitKeepsThePressedViewAlive)
{
    auto& focal = addFocal();
    controller->setFolded ({ focal.uid }, false);
    openLooksList();
    ASSERT_EQ (focal.covered, juce::Array<juce::int64> ({ 2001 }));

    using View = std::function<juce::Component&()>;
    const View lookName = [this]() -> juce::Component& { return lookPanel().nameField; };
    const View contentWidth = [this]() -> juce::Component& { return lookPanel().contentSizeRow.firstField.editor; };
    const View row = [this]() -> juce::Component& { return focalRow().nameButton; };
    const View coveredInList = [this]() -> juce::Component& { return coveredButton(); };

    const struct
    {
        const char* name;
        bool focalSelected;
        View field;
        const char* typed;
        View pressed;
        std::function<bool()> landed;
    } cases[] = {
        { "look name, then a slice on the stage", false, lookName, "Renamed", [this]() -> juce::Component& { return *itemFor (2002); },
          [this] { return controller->currentLook->name == "Renamed" && selected() == uids ({ 2002 }); } },
        { "look name, then a focal row", false, lookName, "Again", row,
          [&] { return controller->currentLook->name == "Again" && selected() == uids ({ focal.uid }); } },
        { "focal name, then its covered slice in the list", true, [this]() -> juce::Component& { return position().nameField; },
          "Named", coveredInList, [&] { return focal.name == "Named"; } },
        { "centre, then its covered slice in the list", true,
          [this]() -> juce::Component& { return position().centreRow.firstField.editor; }, "-650", coveredInList,
          [&] { return std::abs (placedCentre (focal).x + 650.0f) < 0.01f; } },
        { "content size, then the focal row", false, contentWidth, "960", row,
          [&] { return controller->currentLook->x == 960 && selected() == uids ({ focal.uid }); } },
    };

    for (auto& c : cases)
    {
        controller->select ({ focal.uid }, c.focalSelected, true);
        click (c.field());
        type (c.typed);
        pointer->click (centreOf (c.pressed()));
        pumpFor (50);
        EXPECT_TRUE (c.landed()) << c.name;
    }
}

// A value committed from a field by Tab or Return leaves the keys with the fields: the
// next value lands where it is typed, and Backspace edits a field, never the stage.
TEST_F (MainWindowFocus, TabAndReturnKeepTheFocusInTheFields)
{
    auto& focal = addFocal();
    auto& centre = position().centreRow;
    click (centre.firstField.editor);
    type ("100");
    key (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (centre.secondField.editor.hasKeyboardFocus (false));
    type ("7");
    key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpFor (20);
    EXPECT_LT (placedCentre (focal).getDistanceFrom ({ 100.0f, 7.0f }), 0.01f) << placedCentre (focal).toString();
    EXPECT_TRUE (centre.secondField.editor.hasKeyboardFocus (false)) << "Return leaves the focus in the field";

    key (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (position().topLeftRow.firstField.editor.hasKeyboardFocus (false));
    key (juce::KeyPress (juce::KeyPress::backspaceKey));
    pumpFor (20);
    EXPECT_EQ (controller->currentLook->focals.size(), 1);
    EXPECT_NE (undoName(), "Remove Focal(s)");

    // The look's content size reaches the stage's selection too.
    auto& size = lookPanel().contentSizeRow;
    click (size.firstField.editor);
    type ("1280");
    key (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (controller->currentLook->x, 1280);
    EXPECT_TRUE (size.secondField.editor.hasKeyboardFocus (false));
}

// A value or name committed with Return, Escape or Tab leaves the stage's keys alone
// until the next press there: Backspace, Delete and the arrows neither remove nor move
// the selection.
TEST_F (MainWindowFocus, KeysAfterACommitLeaveTheSelectionAlone)
{
    const auto uid = addFocal().uid;
    auto focal = [this, uid]() -> FocalSlice*
    {
        for (auto* f : controller->currentLook->focals)
            if (f->uid == uid)
                return f;
        return nullptr;
    };

    using View = std::function<juce::Component&()>;
    const struct
    {
        const char* name;
        View field;
        const char* typed;
    } fields[] = {
        { "focal name", [this]() -> juce::Component& { return position().nameField; }, "Wall" },
        { "look name", [this]() -> juce::Component& { return lookPanel().nameField; }, "Stage" },
        { "number field", [this]() -> juce::Component& { return position().centreRow.firstField.editor; }, "12" },
        { "content size", [this]() -> juce::Component& { return lookPanel().contentSizeRow.firstField.editor; }, "1280" },
        { "zoom box", [this]() -> juce::Component& { return main->toolBar.zoomControl.zoomValue; }, "40" },
    };
    const int commits[] = { juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::tabKey };
    const int actions[] = { juce::KeyPress::backspaceKey, juce::KeyPress::deleteKey, juce::KeyPress::leftKey };

    for (auto& field : fields)
        for (auto commit : commits)
            for (auto action : actions)
            {
                const auto cell = juce::String (field.name) + ", " + juce::KeyPress (commit).getTextDescription()
                                  + ", " + juce::KeyPress (action).getTextDescription();
                controller->select ({ uid }, true, true);
                pumpFor (5);
                click (field.field());
                type (field.typed);
                key (juce::KeyPress (commit));
                pumpFor (5);

                const auto placement = focal()->transform.affine;
                const auto steps = undoSteps();
                key (juce::KeyPress (action));
                pumpFor (5);

                if (focal() == nullptr)
                {
                    ADD_FAILURE() << "removed: " << cell;
                    controller->undoManager->undo();
                    controller->resetFromDocument();
                    continue;
                }

                EXPECT_EQ (focal()->transform.affine, placement) << cell;
                EXPECT_EQ (undoSteps(), steps) << cell;
                EXPECT_EQ (selected(), uids ({ uid })) << cell;
            }

    // A rebuild after the commit shows the handles again without a press when it keeps
    // the selection (a reloaded setup does; an undo drops it): an arrow then still leaves
    // the selection where it stands.
    const struct
    {
        const char* name;
        std::function<void()> rebuild;
    } rebuilds[] = {
        { "undo", [this] { key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); } },
        { "setup reload", [this] { controller->handleOutputSetupChange(); } },
    };

    for (auto& field : { fields[0], fields[1] })
        for (auto& rebuild : rebuilds)
        {
            const auto cell = juce::String (field.name) + ", return, " + rebuild.name + ", cursor left";
            controller->select ({ uid }, true, true);
            pumpFor (5);
            click (field.field());
            type (field.typed + juce::String (undoSteps()));
            key (juce::KeyPress (juce::KeyPress::returnKey));
            pumpFor (5);
            rebuild.rebuild();
            pumpFor (5);

            ASSERT_NE (focal(), nullptr) << cell;
            const auto placement = focal()->transform.affine;
            const auto steps = undoSteps();
            key (juce::KeyPress (juce::KeyPress::leftKey));
            pumpFor (5);
            EXPECT_EQ (focal()->transform.affine, placement) << cell;
            EXPECT_EQ (undoSteps(), steps) << cell;
        }

    // Back on the stage, the keys act there again.
    click (*itemFor (uid));
    key (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (focal(), nullptr);
}

// A click on empty canvas hides the handles; the focus they leave must not pass to a
// covered-slice button, which Return would click (selecting that button's focal).
TEST_F (MainWindowFocus, ReturnAfterAClickOnEmptyCanvasClicksNothing)
{
    const auto first = addFocal().uid;
    controller->select ({ 2003 }, true, true);
    controller->addFocal();
    controller->select ({ first }, true, true);
    pumpFor (20);
    const auto steps = undoSteps();

    pointer->click (atComposition (900.0f, 500.0f));
    pumpFor (20);
    ASSERT_EQ (selected(), "");
    key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpFor (50);
    EXPECT_EQ (selected(), "");
    EXPECT_EQ (undoSteps(), steps);
}

// An undo that drops the selection hides the handles that held the keys: the window takes
// them back at once, so the key typed right after (another undo, Tab) is not lost between.
TEST_F (MainWindowFocus, TheKeysOfHandlesAnUndoHidesGoBackToTheWindowAtOnce)
{
    auto& widget = stage->transformer->widget;
    controller->select ({ 2001 }, true, true);
    pumpFor (20);
    ASSERT_TRUE (widget.hasKeyboardFocus (false));
    const auto steps = undoSteps();

    key (juce::KeyPress (juce::KeyPress::leftKey));
    ASSERT_EQ (undoSteps(), steps + 1);
    key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));

    ASSERT_EQ (selected(), "");
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), main.get());
}

// A refresh while a name or value is being typed (here the media server rewriting its
// output setup) leaves the typed text alone; it goes where it was typed when committed.
TEST_F (MainWindowFocus, TextBeingTypedSurvivesARefresh)
{
    auto& focal = addFocal();
    const struct
    {
        const char* name;
        std::function<juce::Component&()> field;
        std::function<bool()> landed;
    } cases[] = {
        { "focal name", [this]() -> juce::Component& { return position().nameField; }, [&] { return focal.name == "123"; } },
        { "look name", [this]() -> juce::Component& { return lookPanel().nameField; },
          [this] { return controller->currentLook->name == "123"; } },
        { "centre", [this]() -> juce::Component& { return position().centreRow.firstField.editor; },
          [&] { return std::abs (placedCentre (focal).x - 123.0f) < 0.01f; } },
    };

    for (auto& c : cases)
    {
        click (c.field());
        type ("123");
        controller->handleOutputSetupChange();
        key (juce::KeyPress (juce::KeyPress::returnKey));
        pumpFor (20);
        EXPECT_TRUE (c.landed()) << c.name;
    }

    // The name goes to the focal the editor was opened for, whatever is selected by then.
    auto& second = addFocal();
    click (position().nameField);
    type ("456");
    controller->select ({ focal.uid }, true, true);
    key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpFor (20);
    EXPECT_EQ (second.name, "456");
    EXPECT_EQ (focal.name, "123");
}

// What the stage no longer shows is no longer the keys' to act on: a focal whose look is
// folded (by its fold button or by a new look) or removed is neither deleted nor nudged.
TEST_F (MainWindowFocus, KeysLeaveAFocalTheStageNoLongerShows)
{
    controller->addNewLook();                  // "Look 2", so that "Look 1" can be removed
    controller->currentLook = controller->looks[0];
    controller->setFolded ({ controller->looks[0]->uid }, false);
    const auto uid = addFocal().uid;           // in "Look 1", over Left
    openLooksList();
    pumpFor (20);
    const auto steps = undoSteps();

    const struct
    {
        const char* name;
        std::function<juce::Component&()> pressed;
        const char* step;
        bool focalStays;
    } actions[] = {
        { "its look folded", [this]() -> juce::Component& { return *lookRow (0).foldButton; }, "Update Fold State", true },
        { "a new look", [this]() -> juce::Component& { return main->sideBar.looksList.addItems->addLookButton; },
          "Added New Look", true },
        { "its look removed", [this]() -> juce::Component& { return *lookRow (0).removeButton; }, "Removed Look", false },
    };
    const int keys[] = { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey, juce::KeyPress::leftKey };

    for (auto& action : actions)
        for (auto k : keys)
        {
            const auto cell = juce::String (action.name) + ", " + juce::KeyPress (k).getTextDescription();
            pointer->click (atComposition (60.0f, 250.0f));   // the focal's bare part, left of Left
            pumpFor (5);
            ASSERT_EQ (selected(), uids ({ uid })) << cell;
            const auto placement = findFocal (uid)->transform.affine;

            click (action.pressed());
            pumpFor (5);
            ASSERT_EQ (undoName(), action.step) << cell;
            ASSERT_EQ (undoSteps(), steps + 1) << "one step: " << cell;
            ASSERT_EQ (findFocal (uid) != nullptr, action.focalStays) << cell;
            const auto actionSteps = undoSteps();

            key (juce::KeyPress (k));
            pumpFor (5);
            EXPECT_EQ (undoSteps(), actionSteps) << cell;
            if (auto* focal = findFocal (uid))
                EXPECT_EQ (focal->transform.affine, placement) << cell;
            else if (action.focalStays)
                ADD_FAILURE() << "removed: " << cell;

            undoTo (steps);
        }
}

// A list that updates keeps the keyboard focus on the row it was on: a row reached with
// the keyboard stays reached through an undo.
TEST_F (MainWindowFocus, AListUpdateLeavesTheFocusOnTheRowItWasOn)
{
    auto& focal = addFocal();
    controller->setFolded ({ focal.uid }, false);
    controller->select ({}, false, true);   // the handles of a selection take the keys

    const auto sliceRow = [this]() -> juce::Component&
    {
        for (auto* row : main->sideBar.stageList.sliceRows)
            if (row->getComponentID() == "2002")
                return row->nameButton;
        ADD_FAILURE() << "no row for 2002";
        return *main;
    };
    const struct
    {
        const char* tab;
        std::function<juce::Component&()> row;
    } cases[] = {
        { "Looks", [this]() -> juce::Component& { return focalRow().nameButton; } },
        { "Stage", sliceRow },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.tab);
        for (auto* tab : main->sideBar.tabs)
            if (tab->getButtonText() == c.tab)
                click (*tab);

        auto& row = c.row();
        row.grabKeyboardFocus();
        ASSERT_TRUE (row.hasKeyboardFocus (false));

        controller->setLocked ({ 2001 }, true);   // a step whose undo keeps the row
        ASSERT_TRUE (key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        pumpFor (50);
        ASSERT_FALSE (controller->locked.contains (2001)) << "the undo acted";
        EXPECT_EQ (&c.row(), &row);
        EXPECT_TRUE (row.hasKeyboardFocus (false)) << "focus on "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("nothing"));
    }
}
