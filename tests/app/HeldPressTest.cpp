// A press held in one of the side bar's lists while something changes the model under
// it: the keys, the media server, another pointer, a quit. Every place where a press
// can be held meets every trigger, in the real main window; the program lives, and the
// release afterwards does no more than a click there would.
#include "../stage/StageTestSupport.h"

#include "sidebar/DeferredDeletion.h"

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
        case Trigger::quit:         return "Quit";
    }
    return {};
}

/** The setup's slice "Left", which the focal covers and the rewrite takes away. */
constexpr juce::int64 left = 2001;

struct HeldPressFocus : MainWindowTest, ::testing::WithParamInterface<Cell>
{
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE (takeDisplayFocus (*main));
        makeFocal();
    }

    void TearDown() override
    {
        // A cell that failed half way must not leave a button down for the next test.
        if (main != nullptr)
            pointer->release ({ 1, 1 });
        releaseSecondPointer();
        MainWindowTest::TearDown();
    }

    /** Look 1 holds focal F over Left, shown unfolded with its covered slice, and
        selected; adding it is the last undo step, and a second focal added after it
        is undone, so that there is a redo too. */
    void makeFocal()
    {
        controller->select ({ left }, true, true);
        controller->addFocal();
        focalUid = controller->currentLook->focals.getLast()->uid;
        controller->folded.removeAllInstancesOf (focalUid);
        controller->updateState(); // joins "Add Focal"

        controller->select ({ 2003 }, true, true);
        controller->addFocal();
        controller->undoManager->undo();
        controller->resetFromDocument();

        controller->select ({ focalUid }, true, true);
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

    /** Shows the place's list and returns the component the press goes to. */
    juce::Component& showPlace (Place place)
    {
        auto& looks = sideBar().looksList;

        switch (place)
        {
            case Place::focalRow:
                openTab ("Looks");
                return looks.focalRows.getFirst()->header.nameButton;
            case Place::coveredSlice:
                openTab ("Looks");
                return *looks.focalRows.getFirst()->content->getChildComponent (0);
            case Place::lookHeader:
                openTab ("Looks");
                return looks.lookRows.getFirst()->header.nameButton;
            case Place::sliceRow:
                controller->setFolded ({ 1001 }, false);
                openTab ("Stage");
                for (auto* row : sideBar().stageList.sliceRows)
                    if (row->getComponentID() == juce::String (left))
                        return row->nameButton;
                break;
        }
        return *main;
    }

    /** The fold button of the group that holds the place. */
    juce::Component& foldButtonFor (Place place)
    {
        if (place == Place::sliceRow)
            return *dynamic_cast<SelectableFoldableComponent*> (sideBar().stageList.content->getChildComponent (0))
                        ->header.foldButton;
        return *sideBar().looksList.lookRows.getFirst()->header.foldButton;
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

    void act (Trigger trigger, Place place)
    {
        switch (trigger)
        {
            case Trigger::undo:         key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); break;
            case Trigger::redo:         key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)); break;
            case Trigger::setupRewrite: rewriteSetupWithoutLeft(); break;
            case Trigger::deleteKey:    key (juce::KeyPress (juce::KeyPress::deleteKey)); break;
            case Trigger::fold:
                clickWithSecondPointer (foldButtonFor (place));
                EXPECT_EQ (controller->undoManager->getUndoDescription(), "Update Fold State");
                break;
            case Trigger::quit:         quit(); break;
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

    juce::int64 focalUid = 0;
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
        for (auto trigger : { Trigger::undo, Trigger::redo, Trigger::setupRewrite, Trigger::deleteKey, Trigger::fold, Trigger::quit })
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
    if (pressed != nullptr && ! pressed->isShowing())
        EXPECT_FALSE (pressed->isEnabled()) << "what went with its item answers the rest of the press with nothing";

    const auto steps = controller->undoManager->getUndoDescriptions().joinIntoString (" | ");
    const auto redoSteps = controller->undoManager->getRedoDescriptions().joinIntoString (" | ");
    const auto looks = controller->looks.size();
    const auto focals = numFocals();
    const bool stillShown = isUnderPointer (pressed, at);

    pointer->release (at);
    pumpFor (20);

    EXPECT_EQ (DeferredDeletion::numWaiting(), 0u) << "nothing waits once the button is up";
    EXPECT_EQ (controller->looks.size(), looks);
    EXPECT_EQ (numFocals(), focals);
    EXPECT_EQ (controller->undoManager->getRedoDescriptions().joinIntoString (" | "), redoSteps) << "the redo is kept";

    // A release on a button still under the pointer is its click; a covered-slice button's click is a step of its own.
    auto expectedSteps = steps;
    if (place == Place::coveredSlice && stillShown)
        expectedSteps = "Change Focal Coverage | " + expectedSteps;
    EXPECT_EQ (controller->undoManager->getUndoDescriptions().joinIntoString (" | "), expectedSteps);

    if (! stillShown)
        return;

    // The click acts on the item the press began on.
    if (place == Place::focalRow)
        EXPECT_TRUE (controller->selected.contains (focalUid));
    if (place == Place::sliceRow)
        EXPECT_TRUE (controller->selected.contains (left)) << controller->selected.size() << " " << pressed->getParentComponent()->getName() << " " << at.toString() << " " << centreOf (*pressed).toString();
    if (place == Place::lookHeader)
        EXPECT_EQ (controller->currentLook, controller->looks.getFirst());
}

INSTANTIATE_TEST_SUITE_P (EveryPlaceAndTrigger, HeldPressFocus, ::testing::ValuesIn (everyCell()), cellName);
