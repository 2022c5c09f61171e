// A press held in one of the side bar's lists while something changes the model under
// it: the keys, the media server, another pointer, a quit. Every place where a press
// can be held meets every trigger, in the real main window; the program lives, the row
// of an item still there is the row pressed, and the release afterwards does what a
// click there would, or nothing once the row went or moved from under the pointer.
#include "../stage/StageTestSupport.h"

#include "sidebar/DeferredDeletion.h"

#include <optional>

using namespace testing_support;
using namespace stage_tests;

namespace
{
enum class Place
{
    focalRow,
    coveredSlice,
    sliceRow,
    lookHeader
};

enum class Trigger
{
    undo,
    redo,
    setupRewrite,
    deleteKey,
    fold,
    removeLook,
    quit
};

struct Cell
{
    Place place;
    Trigger trigger;
};

juce::String nameOf (Place p)
{
    switch (p)
    {
        case Place::focalRow:     return "FocalRow";
        case Place::coveredSlice: return "CoveredSliceButton";
        case Place::sliceRow:     return "SliceRow";
        case Place::lookHeader:   return "LookHeader";
    }
    return {};
}

juce::String nameOf (Trigger t)
{
    switch (t)
    {
        case Trigger::undo:         return "Undo";
        case Trigger::redo:         return "Redo";
        case Trigger::setupRewrite: return "SetupRewrite";
        case Trigger::deleteKey:    return "Delete";
        case Trigger::fold:         return "Fold";
        case Trigger::removeLook:   return "RemoveLook";
        case Trigger::quit:         return "Quit";
    }
    return {};
}

/** What a trigger leaves of the pressed row. */
enum class Row
{
    under, // the same row, still under the pointer: the release is its click
    away,  // the same row, moved or folded from under the pointer: the release does nothing
    gone   // its item went, and the row with it: the release does nothing
};

/** The places are focal F's row and its button for the slice Left, in the second look;
    the Stage list's row of Left; the first look's header. Undo takes F away, redo adds
    a focal after it, the setup rewrite takes Left away, Delete removes F, the fold folds
    the look or screen that holds the place, and the look removal takes the first look,
    so the second look's rows move up. No cell where the trigger is out of reach: the
    looks' remove buttons are in the Looks list, which the Stage list takes the place of. */
std::optional<Row> rowAfter (Trigger trigger, Place place)
{
    constexpr std::optional<Row> under = Row::under, away = Row::away, gone = Row::gone, none = std::nullopt;

    constexpr std::optional<Row> table[4][7] = {
        //                   Undo   Redo   SetupRewrite Delete Fold   RemoveLook Quit
        /* FocalRow     */ { gone,  under, under,       gone,  away,  away,      gone },
        /* CoveredSlice */ { gone,  under, gone,        gone,  away,  away,      gone },
        /* SliceRow     */ { under, under, gone,        under, away,  none,      gone },
        /* LookHeader   */ { under, under, under,       under, under, gone,      gone },
    };
    return table[static_cast<int> (place)][static_cast<int> (trigger)];
}

constexpr juce::int64 screenUid = 1001;
/** The setup's slice "Left", which the focal covers and the rewrite takes away. */
constexpr juce::int64 left = 2001;
constexpr juce::int64 right = 2003;

template <typename Rows>
auto* rowWithUid (const Rows& rows, juce::int64 uid)
{
    for (auto* row : rows)
        if (row->getComponentID() == juce::String (uid))
            return row;
    return static_cast<decltype (rows.getFirst())> (nullptr);
}

struct HeldPressFocus : MainWindowTest, ::testing::WithParamInterface<Cell>
{
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE (takeDisplayFocus (*main));
        makeLooks();
    }

    void TearDown() override
    {
        // A cell that failed half way must not leave a button down for the next test.
        if (main != nullptr)
            pointer->release ({ 1, 1 });
        releaseSecondPointer();
        MainWindowTest::TearDown();
    }

    /** Look 1, empty, above Look 2, the current look, which holds focal F over Left;
        the looks, F and the screen are unfolded. F and Right are selected, so that a
        click on any of the rows changes the selection. Adding F is the last undo step,
        and a second focal added after it is undone, so that there is a redo too. */
    void makeLooks()
    {
        controller->addNewLook();
        firstLook = controller->looks.getFirst()->uid;
        secondLook = controller->currentLook->uid;

        controller->select ({ left }, true, true);
        controller->addFocal();
        focalUid = controller->currentLook->focals.getLast()->uid;
        for (auto uid : { focalUid, firstLook, screenUid })
            controller->folded.removeAllInstancesOf (uid);
        controller->updateState(); // joins "Add Focal"

        controller->select ({ right }, true, true);
        controller->addFocal();
        redoneUid = controller->currentLook->focals.getLast()->uid;
        controller->undoManager->undo();
        controller->resetFromDocument();

        controller->select ({ focalUid, right }, true, true);
        controller->updateState();
        pumpFor (20);
    }

    SideBarComponent& sideBar() { return main->sideBar; }

    juce::Point<int> centreOf (juce::Component& c) const
    {
        return main->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    void openTab (const juce::String& name)
    {
        for (auto* tab : sideBar().tabs)
            if (tab->getButtonText() == name)
                pointer->click (centreOf (*tab));
        pumpFor (20);
    }

    /** The component a press at the place goes to, as the lists show it now, or null
        when they show none. */
    juce::Component* targetOf (Place place)
    {
        auto& looks = sideBar().looksList;

        switch (place)
        {
            case Place::focalRow:
                if (auto* row = rowWithUid (looks.focalRows, focalUid))
                    return &row->header.nameButton;
                break;
            case Place::coveredSlice:
                if (auto* row = rowWithUid (looks.focalRows, focalUid); row != nullptr && row->content != nullptr)
                    return rowWithUid (row->content->getChildren(), left);
                break;
            case Place::sliceRow:
                if (auto* row = rowWithUid (sideBar().stageList.sliceRows, left))
                    return &row->nameButton;
                break;
            case Place::lookHeader:
                if (auto* row = rowWithUid (looks.lookRows, firstLook))
                    return &row->header.nameButton;
                break;
        }
        return nullptr;
    }

    /** Shows the place's list and returns the component the press goes to. */
    juce::Component& showPlace (Place place)
    {
        openTab (place == Place::sliceRow ? "Stage" : "Looks");
        auto* target = targetOf (place);
        EXPECT_NE (target, nullptr);
        return target != nullptr ? *target : *main;
    }

    /** The uid of the look or screen that holds the place. */
    juce::int64 groupOf (Place place) const
    {
        switch (place)
        {
            case Place::focalRow:
            case Place::coveredSlice: return secondLook;
            case Place::sliceRow:     return screenUid;
            case Place::lookHeader:   return firstLook;
        }
        return 0;
    }

    /** The header of the group, in the list that shows the place. */
    SliceButtonComponent* groupHeader (Place place)
    {
        auto* group = place == Place::sliceRow
                          ? dynamic_cast<SelectableFoldableComponent*> (rowWithUid (sideBar().stageList.content->getChildren(), screenUid))
                          : rowWithUid (sideBar().looksList.lookRows, groupOf (place));
        return group != nullptr ? &group->header : nullptr;
    }

    bool key (const juce::KeyPress& k) { return main->getPeer()->handleKeyPress (k); }

    /** The media server writes its output setup again, without the slice Left, and the
        watcher reads it. */
    void rewriteSetupWithoutLeft()
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        auto* slices = xml->getChildByName ("ScreenSetup")->getChildByName ("screens")->getChildByName ("Screen")->getChildByName ("layers");
        for (auto* slice : slices->getChildIterator())
            if (slice->getStringAttribute ("uniqueId") == juce::String (left))
            {
                slices->removeChildElement (slice, true);
                break;
            }

        // A later time than the watcher has seen, whatever the file system's resolution.
        juce::Thread::sleep (20);
        ASSERT_TRUE (xml->writeTo (file));
        file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));
        ASSERT_TRUE (pumpUntil ([this] { return ! stageHasLeft(); }, 5000)) << "the watcher never read the setup";
    }

    bool stageHasLeft() const
    {
        for (auto* screen : controller->screens)
            for (auto* slice : screen->slices)
                if (slice->uid == left)
                    return true;
        return false;
    }

    /** A second pointer (a pen) clicks while the mouse holds its press. */
    void clickWithSecondPointer (juce::Component& target)
    {
        const auto at = centreOf (target).toFloat();
        sendPen (at, {}); // it comes over the button first
        penDown = true;
        sendPen (at, juce::ModifierKeys::leftButtonModifier);
        sendPen (at, {});
        penDown = false;
    }

    void sendPen (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        main->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, at, buttons,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           juce::Time::currentTimeMillis());
    }

    void releaseSecondPointer()
    {
        if (penDown && main != nullptr)
            sendPen ({ 1.0f, 1.0f }, {});
        penDown = false;
    }

    /** Shuts down as the application does: the window, then the controller, then what
        is deleted at shutdown. */
    void quit()
    {
        main = nullptr;
        controller = nullptr;
        delete DeferredDeletion::getInstanceWithoutCreating(); // as the framework's shutdown deletes it
    }

    /** Sets the trigger off and sees that it did what it does: a key that is taken
        but changes nothing would leave the press nothing to meet. */
    void act (Trigger trigger, Place place)
    {
        const auto command = juce::ModifierKeys::commandModifier;
        const auto redoSteps = [this] { return controller->undoManager->getRedoDescriptions().joinIntoString (" | "); };

        switch (trigger)
        {
            case Trigger::undo:
                EXPECT_TRUE (key (juce::KeyPress ('z', command, 0)));
                EXPECT_EQ (controller->findFocal (focalUid), nullptr) << "the undo takes F away";
                EXPECT_EQ (redoSteps(), "Add Focal | Add Focal");
                break;
            case Trigger::redo:
                EXPECT_TRUE (key (juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0)));
                EXPECT_NE (controller->findFocal (redoneUid), nullptr) << "the redo brings the second focal back";
                EXPECT_NE (controller->findFocal (focalUid), nullptr);
                EXPECT_EQ (redoSteps(), "");
                break;
            case Trigger::setupRewrite:
                rewriteSetupWithoutLeft();
                break;
            case Trigger::deleteKey:
                EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::deleteKey)));
                EXPECT_EQ (controller->findFocal (focalUid), nullptr) << "Delete removes the selected focal";
                EXPECT_EQ (undoName(), "Remove Focal(s)");
                break;
            case Trigger::fold:
                ASSERT_NE (groupHeader (place), nullptr);
                clickWithSecondPointer (*groupHeader (place)->foldButton);
                EXPECT_TRUE (controller->folded.contains (groupOf (place)));
                EXPECT_EQ (undoName(), "Update Fold State");
                break;
            case Trigger::removeLook:
                ASSERT_NE (groupHeader (Place::lookHeader), nullptr);
                clickWithSecondPointer (*groupHeader (Place::lookHeader)->removeButton);
                EXPECT_EQ (controller->findLook (firstLook), nullptr);
                EXPECT_EQ (undoName(), "Removed Look");
                break;
            case Trigger::quit:
                quit();
                break;
        }
        pumpFor (20);
    }

    /** Whether the press would land on the component (or inside it) again. */
    bool isUnderPointer (juce::Component* c, juce::Point<int> at) const
    {
        auto* hit = main->getComponentAt (at);
        return c != nullptr && hit != nullptr && (hit == c || c->isParentOf (hit));
    }

    int numFocals() const
    {
        int n = 0;
        for (auto* look : controller->looks)
            n += look->focals.size();
        return n;
    }

    juce::int64 firstLook = 0, secondLook = 0, focalUid = 0, redoneUid = 0;
    bool penDown = false;
};

std::string cellName (const ::testing::TestParamInfo<Cell>& info)
{
    return (nameOf (info.param.place) + "_" + nameOf (info.param.trigger)).toStdString();
}

std::vector<Cell> everyCell()
{
    std::vector<Cell> cells;
    for (auto place : { Place::focalRow, Place::coveredSlice, Place::sliceRow, Place::lookHeader })
        for (auto trigger : { Trigger::undo, Trigger::redo, Trigger::setupRewrite, Trigger::deleteKey, Trigger::fold,
                              Trigger::removeLook, Trigger::quit })
            if (rowAfter (trigger, place).has_value())
                cells.push_back ({ place, trigger });
    return cells;
}
}

TEST_P (HeldPressFocus, TheProgramLivesAndTheReleaseDoesNoMoreThanAClick)
{
    const auto [place, trigger] = GetParam();
    auto& target = showPlace (place);
    const auto at = centreOf (target);
    juce::Component::SafePointer<juce::Component> pressed (&target);

    pointer->press (at);
    act (trigger, place);

    if (trigger == Trigger::quit)
    {
        EXPECT_EQ (DeferredDeletion::numWaiting(), 0u) << "shutdown deletes what waited for the release";
        EXPECT_EQ (pressed, nullptr);
        MainWindowTest::SetUp(); // a window again, to hear the release
        pointer->release (at);
        return;
    }

    ASSERT_NE (main, nullptr);
    const auto row = *rowAfter (trigger, place);

    if (row == Row::gone)
    {
        EXPECT_EQ (targetOf (place), nullptr) << "the row went with its item";
        EXPECT_FALSE (pressed != nullptr && pressed->isShowing()) << "the row left the window";
        EXPECT_FALSE (pressed != nullptr && pressed->isEnabled()) << "what went with its item answers the rest of the press with nothing";
    }
    else
    {
        EXPECT_EQ (targetOf (place), pressed.getComponent()) << "the row of an item still there is the row pressed";
        EXPECT_EQ (isUnderPointer (pressed, at), row == Row::under);
    }

    const auto steps = controller->undoManager->getUndoDescriptions().joinIntoString (" | ");
    const auto redoSteps = controller->undoManager->getRedoDescriptions().joinIntoString (" | ");
    const auto looks = controller->looks.size();
    const auto focals = numFocals();
    const auto selection = selected();
    const auto currentLook = controller->currentLook->uid;

    pointer->release (at);
    pumpFor (20);

    EXPECT_EQ (DeferredDeletion::numWaiting(), 0u) << "nothing waits once the button is up";
    EXPECT_EQ (controller->looks.size(), looks);
    EXPECT_EQ (numFocals(), focals);
    EXPECT_EQ (controller->undoManager->getRedoDescriptions().joinIntoString (" | "), redoSteps) << "the redo is kept";

    // A release on a row still under the pointer is its click, on the item the press
    // began on; anywhere else it changes nothing.
    const bool clicked = row == Row::under;
    auto expectedSelection = selection;
    auto expectedSteps = steps;
    auto expectedLook = currentLook;

    if (clicked && place == Place::focalRow)
        expectedSelection = juce::String (focalUid);
    if (clicked && place == Place::sliceRow)
        expectedSelection = juce::String (left);
    if (clicked && place == Place::lookHeader)
        expectedLook = firstLook;
    if (clicked && place == Place::coveredSlice)
        expectedSteps = "Change Focal Coverage | " + expectedSteps; // a step of its own

    EXPECT_EQ (selected(), expectedSelection);
    EXPECT_EQ (controller->undoManager->getUndoDescriptions().joinIntoString (" | "), expectedSteps);
    EXPECT_EQ (controller->currentLook->uid, expectedLook);

    if (auto* focal = controller->findFocal (focalUid); focal != nullptr && place == Place::coveredSlice)
        EXPECT_EQ (focal->excluded.contains (left), clicked) << "a click leaves Left out of F";
}

INSTANTIATE_TEST_SUITE_P (EveryPlaceAndTrigger, HeldPressFocus, ::testing::ValuesIn (everyCell()), cellName);
