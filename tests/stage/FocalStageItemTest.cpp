#include "StageTestSupport.h"
#include "XKeys.h"

#include "mapping/PathClipping.h"
#include "model/DocumentIds.h"

using namespace testing_support;
using namespace stage_tests;

namespace
{
const auto command = juce::ModifierKeys::commandModifier;

struct FocalTest : MainWindowTest
{
    Look& look() { return *controller->looks[0]; }

    /** A partial-cover focal of a look of the given content size, laid over a
        composition rectangle. */
    FocalSlice* addFocal (juce::Rectangle<float> composition, juce::Point<float> content = { 1400.0f, 800.0f })
    {
        auto* focal = look().focals.add (new FocalSlice());
        focal->name = "Focal " + juce::String (look().focals.size());
        focal->cover = 1;
        focal->shape.addRectangle (0.0f, 0.0f, content.x, content.y);
        const auto stageX = composition.getX() + (float) (StageController::stageCentre - 960);
        const auto stageY = composition.getY() + (float) (StageController::stageCentre - 540);
        focal->transform.affine = juce::AffineTransform::scale (composition.getWidth() / content.x,
                                                                composition.getHeight() / content.y)
                                      .translated (stageX, stageY);
        controller->updateCoverage();
        controller->listeners.call ([this] (TavrelController::Listener& l) { l.onLookFocalsChange (&look(), false); });
        return focal;
    }

    FocalStageItem* itemOf (const FocalSlice* focal)
    {
        return dynamic_cast<FocalStageItem*> (itemFor (focal->uid));
    }

    ArenaSlice* slice (juce::int64 uid) const
    {
        for (auto* screen : controller->screens)
            for (auto* s : screen->slices)
                if (s->uid == uid)
                    return s;
        return nullptr;
    }

    static CoveredButton* button (FocalStageItem& item, juce::int64 uid)
    {
        for (auto* b : item.coveredButtons)
            if (b->getComponentID() == juce::String (uid))
                return b;
        return nullptr;
    }
};
}

TEST_F (FocalTest, CoveredSliceButtonsFollowTheFocalsCoverage)
{
    // Over Left (whole) and Gap (its left three quarters); items units are stage units x 2.
    auto* focal = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });
    auto* item = itemOf (focal);
    ASSERT_NE (item, nullptr);
    ASSERT_EQ (item->coveredButtons.size(), 2);
    EXPECT_EQ (button (*item, 2001)->getBounds(), juce::Rectangle<int> (100, 100, 800, 600));
    EXPECT_EQ (button (*item, 2002)->getBounds(), juce::Rectangle<int> (1100, 200, 300, 400)) << "clipped at the focal's edge";

    // A click on a button of the unselected focal selects the focal only.
    const auto onLeft = atComposition (300, 250);
    pointer->click (onLeft);
    EXPECT_EQ (selected(), juce::String (focal->uid));
    EXPECT_TRUE (focal->excluded.isEmpty());
    EXPECT_TRUE (button (*item, 2001)->getToggleState());

    // On the selected focal the click reaches the button under it.
    const auto steps = undoSteps();
    pointer->click (onLeft);
    ASSERT_TRUE (pumpUntil ([focal] { return ! focal->excluded.isEmpty(); }, 2000));
    EXPECT_EQ (focal->excluded, juce::Array<juce::int64> ({ 2001 }));
    EXPECT_EQ (undoName(), "Change Focal Coverage");
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_FALSE (button (*item, 2001)->getToggleState());
    EXPECT_TRUE (button (*item, 2001)->isVisible()) << "a selected focal shows its excluded slices";

    // Unselected, then rebuilt from the document: the excluded slice has no visible button.
    pointer->click (atComposition (1600, 250));
    EXPECT_FALSE (button (*item, 2001)->isVisible());
    controller->resetFromDocument();
    item = itemOf (look().focals[0]);
    ASSERT_NE (item, nullptr);
    EXPECT_FALSE (button (*item, 2001)->isVisible());
    EXPECT_TRUE (button (*item, 2002)->isVisible());

    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
    item = itemOf (look().focals[0]);
    EXPECT_TRUE (look().focals[0]->excluded.isEmpty());
    EXPECT_TRUE (button (*item, 2001)->isVisible());
}

TEST_F (FocalTest, HeldPressThatSelectsAFocalTogglesNoButton)
{
    auto* focal = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });
    focal->excluded.add (2001);
    controller->setFocalCoverage ({ focal });
    ASSERT_FALSE (button (*itemOf (focal), 2001)->isVisible());

    // The hidden button lets the press through to the focal; a long hold counts as a
    // drag to the framework, yet the press only selects.
    const auto steps = undoSteps();
    pointer->press (atComposition (300, 250));
    pointer->pause (400);
    pointer->release (atComposition (300, 250));
    pumpFor (50);

    EXPECT_EQ (selected(), juce::String (focal->uid));
    EXPECT_EQ (focal->excluded, juce::Array<juce::int64> ({ 2001 }));
    EXPECT_EQ (undoSteps(), steps);
}

TEST_F (FocalTest, SmallerButtonLiesInFrontAndTakesTheClick)
{
    // Over Bottom and Patch, which lies inside Bottom.
    auto* focal = addFocal ({ 50.0f, 550.0f, 1800.0f, 500.0f });
    auto* item = itemOf (focal);
    ASSERT_EQ (item->coveredButtons.size(), 2);
    EXPECT_EQ (item->coveredButtons[0]->getComponentID(), "2005");
    EXPECT_GT (item->getIndexOfChildComponent (button (*item, 2005)),
               item->getIndexOfChildComponent (button (*item, 2004)));

    controller->select ({ focal->uid }, true, true);

    // A middle-click pans; it never reaches a button.
    pointer->press (atComposition (900, 800), {}, juce::ModifierKeys::middleButtonModifier);
    pointer->release (atComposition (900, 800));
    pumpFor (50);
    EXPECT_TRUE (focal->excluded.isEmpty());

    pointer->click (atComposition (900, 800));
    ASSERT_TRUE (pumpUntil ([focal] { return ! focal->excluded.isEmpty(); }, 2000));
    EXPECT_EQ (focal->excluded, juce::Array<juce::int64> ({ 2005 }));
}

TEST_F (FocalTest, FarReachingSliceInATinyFocalOfALargeLookGetsItsButton)
{
    // One stage unit square of a 40000-wide look, at Bottom's left end: Bottom reaches
    // 1650 stage units on, 66 million of the item's own units.
    auto* focal = addFocal ({ 150.0f, 700.0f, 1.0f, 1.0f }, { 40000.0f, 40000.0f });
    ASSERT_TRUE (focal->covered.contains (2004));
    auto* item = itemOf (focal);
    auto* bottom = button (*item, 2004);
    ASSERT_NE (bottom, nullptr);
    EXPECT_EQ (bottom->getBounds(), juce::Rectangle<int> (0, 0, 40000, 40000));
    EXPECT_FALSE (bottom->path.isEmpty());
}

TEST_F (FocalTest, ZeroSizedFocalHasNoButtonsAndDrawsNothing)
{
    auto* focal = addFocal ({ 150.0f, 150.0f, 200.0f, 200.0f });
    auto* item = itemOf (focal);
    ASSERT_FALSE (item->coveredButtons.isEmpty());

    focal->shape.clear();
    focal->shape.addRectangle (0.0f, 0.0f, 1400.0f, 0.0f);
    focal->covered = { 2001 };
    item->setShape (focal->shape, focal->transform);
    item->onFocalChange (focal);
    EXPECT_TRUE (item->coveredButtons.isEmpty());

    item->setSize (0, 10);
    auto image = paintToImage (*item);
    EXPECT_TRUE (image.isNull() || image.getPixelAt (0, 0).getAlpha() == 0);
}

TEST_F (FocalTest, OneOptionChangeIsOneUndoStep)
{
    auto* focal = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });
    controller->select ({ focal->uid }, true, true);
    controller->updateState();
    const auto steps = undoSteps();

    focal->flip = 3;
    controller->updateFocalOptions();

    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (undoName(), "Change Focal Options");
    EXPECT_EQ (itemOf (focal)->flip, 3);
}

TEST_F (FocalTest, NewContentSizeReachesItemAndFrameTogether)
{
    auto* focal = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });
    pointer->click (atComposition (300, 250));
    ASSERT_EQ (selected(), juce::String (focal->uid));

    look().x = 1400;
    look().y = 800;
    look().setSize ({ 700, 400 });
    controller->listeners.call ([this] (TavrelController::Listener& l) { l.onLookFocalsChange (&look(), true); });

    auto* item = itemOf (focal);
    auto& frame = *stage->transformer;
    EXPECT_EQ (item->shape.getBounds(), focal->shape.getBounds());
    EXPECT_EQ (frame.shape.getBounds(), item->shape.getBounds());
    const auto placedFrame = frame.shape.getBounds().transformedBy (frame.getTransform());
    const auto placedItem = item->shape.getBounds().transformedBy (item->getTransform());
    EXPECT_NEAR (placedFrame.getX(), placedItem.getX(), 0.01f);
    EXPECT_NEAR (placedFrame.getWidth(), placedItem.getWidth(), 0.01f);
    EXPECT_EQ (button (*item, 2001)->getBounds(), juce::Rectangle<int> (50, 50, 400, 300));
}

namespace
{
/** The area that the flattened sub-paths of a path enclose. */
double areaOf (const juce::Path& path)
{
    double total = 0.0, subPath = 0.0;
    for (juce::PathFlatteningIterator it (path); it.next();)
    {
        if (it.subPathIndex == 0)
        {
            total += std::abs (subPath);
            subPath = 0.0;
        }
        subPath += (double) it.x1 * it.y2 - (double) it.x2 * it.y1;
    }
    return (total + std::abs (subPath)) / 2.0;
}
}

TEST_F (FocalTest, ButtonsStayOnTheirSlicesAfterAScaleAlongASlant)
{
    // Turned by 30 degrees, then scaled together with Right along the stage's x axis
    // alone: the focal's placement then holds a shear.
    const juce::Point<float> compositionOffset (45380.0f, 45800.0f);
    auto* focal = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });
    const auto turn = juce::degreesToRadians (30.0f);
    const auto centre = compositionOffset + juce::Point<float> (400.0f, 250.0f);
    focal->transform.affine = focal->transform.affine.rotated (turn, centre.x, centre.y);
    focal->transform.rotation = turn;
    controller->listeners.call ([this] (TavrelController::Listener& l) { l.onLookFocalsChange (&look(), true); });

    controller->keepAspectRatio = false;
    controller->toolsChanged();
    controller->select ({ focal->uid, 2003 }, true, true);
    ASSERT_EQ (stage->transformer->selection.size(), 2);
    const auto rightSide = stage->transformer->widget.getHandlePoints()[5];
    const auto from = at (rightSide.x, rightSide.y);
    pointer->drag (from, from + juce::Point<int> (200, 0));

    const auto& t = focal->transform.affine;
    const auto cosine = (t.mat00 * t.mat01 + t.mat10 * t.mat11)
                        / std::hypot (t.mat00, t.mat10) / std::hypot (t.mat01, t.mat11);
    ASSERT_GT (std::abs (cosine), 0.1f) << "the focal's axes no longer meet at a right angle";

    auto* item = itemOf (focal);
    auto focalOnStage = item->shape;
    focalOnStage.applyTransform (item->getTransform());
    ASSERT_EQ (item->coveredButtons.size(), 2);

    for (auto* b : item->coveredButtons)
    {
        const auto uid = b->getComponentID().getLargeIntValue();
        auto expected = slice (uid)->shape;
        expected.applyTransform (slice (uid)->transform.affine.translated (compositionOffset));
        expected = intersectPaths (expected, focalOnStage);

        auto shown = b->path;
        shown.applyTransform (juce::AffineTransform::translation ((b->getPosition() + item->getPosition()).toFloat())
                                  .followedBy (item->getTransform()));

        // The buttons' bounds are whole units of the item: a unit's width along the edges.
        const auto tolerance = 0.01 * areaOf (expected);
        EXPECT_NEAR (areaOf (shown), areaOf (expected), tolerance) << uid;
        EXPECT_NEAR (areaOf (intersectPaths (shown, expected)), areaOf (expected), tolerance) << uid;
    }
}

namespace
{
enum class Gesture { drag, shiftClick, middleDrag, click };

struct PressCase
{
    Gesture gesture;
    bool overCoveredSlice;
};

struct PressOnUnselectedFocal : FocalTest, ::testing::WithParamInterface<PressCase> {};

juce::Array<juce::int64> sorted (juce::Array<juce::int64> uids)
{
    uids.sort();
    return uids;
}
}

// The buttons of an unselected focal only show its coverage: a press there is a
// press on the focal, as on its bare part.
TEST_P (PressOnUnselectedFocal, ActsAsOnTheFocalsBarePart)
{
    const auto [gesture, overCoveredSlice] = GetParam();
    auto* focal = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });
    auto* left = button (*itemOf (focal), 2001);
    pointer->click (atComposition (1200, 250));         // Right, away from the focal
    ASSERT_EQ (selected(), uids ({ 2003 }));

    const auto start = overCoveredSlice ? atComposition (300, 250) : atComposition (80, 80);
    ASSERT_EQ (left->getScreenBounds().contains (start + main->getScreenPosition()), overCoveredSlice);
    const auto focalX = focal->transform.affine.getTranslationX();
    const auto panX = stage->getTransform().getTranslationX();
    const juce::Point<int> by (40, 0);

    struct Outcome { juce::Array<juce::int64> selection; float move, pan; };
    Outcome expected;

    switch (gesture)
    {
        case Gesture::drag:
            pointer->drag (start, start + by);
            expected = { { focal->uid }, 80.0f, 0.0f };
            break;
        case Gesture::shiftClick:
            pointer->click (start, juce::ModifierKeys::shiftModifier);
            expected = { { 2003, focal->uid }, 0.0f, 0.0f };
            break;
        case Gesture::middleDrag:
            pointer->drag (start, start + by, {}, juce::ModifierKeys::middleButtonModifier);
            expected = { { 2003 }, 0.0f, 40.0f };
            break;
        case Gesture::click:
            pointer->click (start);
            expected = { { focal->uid }, 0.0f, 0.0f };
            break;
    }
    pumpFor (50);

    EXPECT_EQ (sorted (controller->selected), sorted (expected.selection));
    EXPECT_FLOAT_EQ (focal->transform.affine.getTranslationX() - focalX, expected.move);
    EXPECT_NEAR (stage->getTransform().getTranslationX() - panX, expected.pan, 0.5f);
    EXPECT_TRUE (focal->excluded.isEmpty());
    EXPECT_TRUE (button (*itemOf (focal), 2001)->getToggleState());
}

static std::string pressCaseName (const ::testing::TestParamInfo<PressCase>& info)
{
    static const char* const names[] = { "Drag", "ShiftClick", "MiddleDrag", "Click" };
    return std::string (names[(int) info.param.gesture]) + (info.param.overCoveredSlice ? "OverCoveredSlice" : "OnBarePart");
}

INSTANTIATE_TEST_SUITE_P (
    GesturesOnBarePartAndCoveredSlice, PressOnUnselectedFocal,
    ::testing::Values (PressCase { Gesture::drag, false }, PressCase { Gesture::drag, true },
                       PressCase { Gesture::shiftClick, false }, PressCase { Gesture::shiftClick, true },
                       PressCase { Gesture::middleDrag, false }, PressCase { Gesture::middleDrag, true },
                       PressCase { Gesture::click, false }, PressCase { Gesture::click, true }),
    pressCaseName);

namespace
{
enum class Rebuild { undoAnotherMove, undoItsOwnMove };

struct RebuildCase
{
    Rebuild rebuild;
    bool focalSelectedAtPress;
};

struct DragTest : FocalTest
{
    juce::AffineTransform placementOf (juce::int64 uid)
    {
        for (auto* focal : look().focals)
            if (focal->uid == uid)
                return focal->transform.affine;
        return {};
    }

    /** The placement as the document stores it. */
    juce::String storedPlacementOf (juce::int64 uid) const
    {
        for (const auto& lookNode : controller->document.getChildWithName (DocumentIds::looks))
            for (const auto& node : lookNode)
                for (const auto& focalNode : node)
                    if ((juce::int64) focalNode["uid"] == uid)
                        return focalNode.getChildWithName ("shape").getChildWithName ("transform")["t"].toString();
        return {};
    }
};

struct RebuildDuringADrag : DragTest, ::testing::WithParamInterface<RebuildCase> {};
}

// An undo rebuilds the stage under a drag, deleting what it moved: the drag is undone as
// if it never happened, nothing of it is stored, and the stage answers the next press as
// ever.
TEST_P (RebuildDuringADrag, EndsTheGestureWithoutAWrite)
{
    const auto [rebuild, focalSelectedAtPress] = GetParam();
    const auto focalUid = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f })->uid;
    controller->select ({ focalUid }, true, true);
    controller->updateState();
    const auto placedAtFirst = placementOf (focalUid);
    const auto storedAtFirst = storedPlacementOf (focalUid);
    ASSERT_TRUE (storedAtFirst.isNotEmpty());

    // A step to undo: Right moved, or the focal itself.
    const auto moved = rebuild == Rebuild::undoItsOwnMove ? atComposition (80, 80) : atComposition (1200, 250);
    pointer->drag (moved, moved + juce::Point<int> (20, 0));
    ASSERT_EQ (undoName(), "Move Stage Items");

    const auto undone = rebuild == Rebuild::undoItsOwnMove;
    const auto expectedPlacement = undone ? placedAtFirst : placementOf (focalUid);
    const auto expectedStored = undone ? storedAtFirst : storedPlacementOf (focalUid);
    const auto steps = undoSteps() - 1;

    controller->select (focalSelectedAtPress ? juce::Array<juce::int64> { focalUid } : juce::Array<juce::int64>(), true, true);
    const auto start = atComposition (120, 80);             // the focal's bare part, moved or not
    const auto placedAtPress = placementOf (focalUid);
    pointer->press (start);
    pointer->move (start + juce::Point<int> (10, 0));
    pointer->move (start + juce::Point<int> (20, 0));
    ASSERT_NE (placementOf (focalUid), placedAtPress) << "the drag moved the focal";

    ASSERT_TRUE (main->getPeer()->handleKeyPress (juce::KeyPress ('z', command, 0)));

    const auto canRedo = controller->undoManager->canRedo();

    pointer->move (start + juce::Point<int> (30, 0));
    pointer->move (start + juce::Point<int> (40, 0));
    pointer->release (start + juce::Point<int> (40, 0));
    pumpFor (50);

    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (controller->undoManager->canRedo(), canRedo);
    EXPECT_EQ (placementOf (focalUid), expectedPlacement);
    EXPECT_EQ (storedPlacementOf (focalUid), expectedStored);
    EXPECT_EQ (itemOf (look().focals[0])->getTransform(), expectedPlacement);
    EXPECT_FALSE (stage->transformer->widget.dragging) << "the handles show again";

    // A click on a covered slice of the selected focal reaches its button.
    controller->select ({ focalUid }, true, true);
    pointer->click (atComposition (300, 250));
    EXPECT_TRUE (pumpUntil ([this] { return ! look().focals[0]->excluded.isEmpty(); }, 2000));
}

static std::string rebuildCaseName (const ::testing::TestParamInfo<RebuildCase>& info)
{
    static const char* const names[] = { "UndoOfAnotherMove", "UndoOfItsOwnMove" };
    return std::string (names[(int) info.param.rebuild])
           + (info.param.focalSelectedAtPress ? "OnTheSelectedFocal" : "SelectingTheFocal");
}

INSTANTIATE_TEST_SUITE_P (
    Undo, RebuildDuringADrag,
    ::testing::Values (RebuildCase { Rebuild::undoAnotherMove, true }, RebuildCase { Rebuild::undoAnotherMove, false },
                       RebuildCase { Rebuild::undoItsOwnMove, true }, RebuildCase { Rebuild::undoItsOwnMove, false }),
    rebuildCaseName);

// The media server rewrites its setup during a drag on the stage: the drag goes on to its
// release and is recorded whole, and the stage takes the new setup after it.
TEST_F (DragTest, ASetupRewrittenDuringADragWaitsForTheRelease)
{
    const auto focalUid = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f })->uid;
    const auto setupFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                               .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    const auto original = setupFile.loadFileAsString();

    for (const bool focalSelectedAtPress : { true, false })
    {
        SCOPED_TRACE (focalSelectedAtPress ? "on the selected focal" : "selecting the focal");
        controller->select (focalSelectedAtPress ? juce::Array<juce::int64> { focalUid } : juce::Array<juce::int64>(), true, true);
        controller->updateState();
        const auto steps = undoSteps();
        const auto storedAtPress = storedPlacementOf (focalUid);
        const auto placedAtPress = placementOf (focalUid).getTranslationX();

        const auto start = atComposition (550, 80);              // the focal's bare part
        pointer->press (start);
        pointer->move (start + juce::Point<int> (10, 0));
        pointer->move (start + juce::Point<int> (20, 0));
        const auto draggedBefore = placementOf (focalUid).getTranslationX() - placedAtPress;
        ASSERT_GT (draggedBefore, 0.0f) << "the drag moved the focal";

        const juce::String renamed (focalSelectedAtPress ? "Right 2" : "Right 3");
        writeFixture (setupFile, original.replace ("\"Right\"", "\"" + renamed + "\""));
        controller->handleOutputSetupChange();

        pointer->move (start + juce::Point<int> (30, 0));
        pointer->move (start + juce::Point<int> (40, 0));
        pointer->release (start + juce::Point<int> (40, 0));
        EXPECT_TRUE (pumpUntil ([&] { return slice (2003) != nullptr && slice (2003)->name == renamed; }, 3000))
            << "the stage takes the new setup after the release";

        EXPECT_FLOAT_EQ (placementOf (focalUid).getTranslationX() - placedAtPress, 2.0f * draggedBefore);
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_EQ (undoName(), "Move Stage Items");
        EXPECT_NE (storedPlacementOf (focalUid), storedAtPress);
        EXPECT_EQ (storedPlacementOf (focalUid), transformToValueTree (look().focals[0]->transform)["t"].toString());
        EXPECT_EQ (itemOf (look().focals[0])->getTransform(), placementOf (focalUid));
    }
}

// The window loses the focus in the middle of a drag, and the release goes to the program
// the user went to (on macOS a mouse-up can go missing so): the media server's rewrites of
// its setup are still taken while the user works there, not parked until the pointer
// comes back over the window.
TEST_F (DragTest, ASetupRewrittenAfterTheWindowLostTheFocusInADragIsTaken)
{
    const auto focalUid = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f })->uid;
    const auto setupFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                               .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    const auto original = setupFile.loadFileAsString();
    ASSERT_TRUE (takeDisplayFocus (*main));
    controller->select ({ focalUid }, true, true);
    controller->updateState();
    const auto steps = undoSteps();
    const auto placedAtPress = placementOf (focalUid).getTranslationX();

    const auto start = atComposition (550, 80);
    pointer->press (start);
    pointer->move (start + juce::Point<int> (10, 0));
    pointer->move (start + juce::Point<int> (20, 0));
    const auto dragged = placementOf (focalUid).getTranslationX() - placedAtPress;
    ASSERT_GT (dragged, 0.0f) << "the drag moved the focal";

    // The user goes to another program, which takes the focus and the release.
    juce::Component elsewhere;
    const auto cleanUp = [&]
    {
        elsewhere.removeFromDesktop();
        pointer->release (start + juce::Point<int> (20, 0));
        juce::ModifierKeys::currentModifiers = {};
        pumpFor (50);
    };
    struct AtExit { std::function<void()> run; ~AtExit() { run(); } } atExit { cleanUp };
    elsewhere.setBounds (1200, 600, 200, 150);
    elsewhere.setWantsKeyboardFocus (true);
    elsewhere.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    elsewhere.setVisible (true);
    ASSERT_TRUE (takeDisplayFocus (elsewhere));
    ASSERT_FALSE (main->getPeer()->isFocused());

    writeFixture (setupFile, original.replace ("\"Right\"", "\"Right 2\""));
    controller->handleOutputSetupChange();
    EXPECT_TRUE (pumpUntil ([&] { return slice (2003) != nullptr && slice (2003)->name == "Right 2"; }, 3000))
        << "the stage takes the rewritten setup";

    // What was dragged stays, recorded as a release records it.
    EXPECT_FLOAT_EQ (placementOf (focalUid).getTranslationX() - placedAtPress, dragged);
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (undoName(), "Move Stage Items");
    EXPECT_EQ (storedPlacementOf (focalUid), transformToValueTree (look().focals[0]->transform)["t"].toString());
}

namespace
{
/** Keys typed through the display into the main window, as the user types them. */
struct RemovalDuringAGestureFocus : FocalTest
{
    void SetUp() override
    {
        FocalTest::SetUp();
        ASSERT_TRUE (takeDisplayFocus (*main));
    }

    /** Holds the keys in order, then lets them go in reverse. */
    void type (std::initializer_list<const char*> keys)
    {
        for (auto* k : keys)
            sendKey (*main, k, true);
        for (auto k = std::rbegin (keys); k != std::rend (keys); ++k)
            sendKey (*main, *k, false);
    }

    /** Whether the handles paint their dot at the frame's top-left corner. */
    bool handleDotShows()
    {
        auto& widget = stage->transformer->widget;
        const auto corner = widget.getHandlePoints()[0].roundToInt();
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        {
            juce::Graphics g (image);
            g.setOrigin (-(corner + juce::Point<int> (widget.handleSize / 2, widget.handleSize / 2)));
            widget.paint (g);
        }
        return image.getPixelAt (4, 4) == widget.handleColour;
    }
};
}

// A key that removes what a drag holds ends the drag there: the items dragged along go
// back, nothing of the drag is stored, and the next selection and click work as ever.
TEST_F (RemovalDuringAGestureFocus, ARemovedFocalEndsTheDragItWasIn)
{
    auto* kept = addFocal ({ 50.0f, 50.0f, 700.0f, 400.0f });   // over Left and Gap
    const auto keptUid = kept->uid;

    const struct
    {
        const char* key;
        bool draggedWithRight;   // selected with Right before the press, or selected by it
    } cases[] = { { "BackSpace", false }, { "Delete", true } };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.key);
        auto* dragged = addFocal ({ 150.0f, 650.0f, 400.0f, 300.0f });   // inside Bottom
        controller->select (c.draggedWithRight ? juce::Array<juce::int64> { dragged->uid, 2003 }
                                               : juce::Array<juce::int64> { 2003 }, true, true);
        controller->updateState();
        const auto rightBefore = slice (2003)->transform.affine;
        const auto steps = undoSteps();

        const auto start = atComposition (200.0f, 700.0f);
        pointer->press (start);
        pointer->move (start + juce::Point<int> (10, 0));
        pointer->move (start + juce::Point<int> (20, 0));
        ASSERT_EQ (slice (2003)->transform.affine != rightBefore, c.draggedWithRight);

        type ({ c.key });
        ASSERT_TRUE (pumpUntil ([this] { return look().focals.size() == 1; }, 3000));
        pointer->move (start + juce::Point<int> (30, 0));
        pointer->release (start + juce::Point<int> (30, 0));
        pumpFor (50);

        EXPECT_EQ (slice (2003)->transform.affine, rightBefore);
        EXPECT_EQ (undoName(), "Remove Focal(s)");
        EXPECT_EQ (undoSteps(), steps + 1);

        // The next selection shows its handles and takes a click through its frame.
        controller->select ({ keptUid }, true, true);
        EXPECT_FALSE (stage->transformer->widget.dragging);
        EXPECT_TRUE (handleDotShows());
        pointer->click (atComposition (300.0f, 250.0f));
        EXPECT_TRUE (pumpUntil ([this] { return look().focals[0]->excluded.contains (2001); }, 2000));
        pointer->click (atComposition (300.0f, 250.0f));
        EXPECT_TRUE (pumpUntil ([this] { return look().focals[0]->excluded.isEmpty(); }, 2000));
    }
}

// An undo deletes the item that a middle-button pan was pressed on, and with it the pan's
// release: the pan ends with the undo, and the stage takes the next click.
TEST_F (RemovalDuringAGestureFocus, AnUndoUnderAPanOverAnItemEndsThePan)
{
    const auto gap = atComposition (700.0f, 250.0f);
    pointer->drag (gap, gap + juce::Point<int> (20, 0));
    ASSERT_EQ (undoName(), "Move Stage Items");

    const auto start = atComposition (1200.0f, 250.0f);     // Right
    pointer->press (start, {}, juce::ModifierKeys::middleButtonModifier);
    pointer->move (start + juce::Point<int> (10, 0));
    ASSERT_TRUE (main->zoomport.panMode);

    type ({ "Control_L", "z" });
    ASSERT_TRUE (pumpUntil ([this] { return controller->undoManager->canRedo(); }, 3000));
    pointer->move (start + juce::Point<int> (20, 0));
    pointer->release (start + juce::Point<int> (20, 0));
    pumpFor (50);

    EXPECT_FALSE (main->zoomport.panMode);
    EXPECT_FALSE (controller->panning);
    pointer->click (atComposition (300.0f, 250.0f));
    EXPECT_EQ (selected(), uids ({ 2001 }));
}

// An arrow key during a drag ends the drag first, as a rebuild does: what it moved or
// scaled goes back to where the press found it, the arrow's nudge is the one step
// stored, and the rest of the drag does nothing.
TEST_F (RemovalDuringAGestureFocus, AnArrowKeyEndsTheDragBeforeItsNudge)
{
    const auto right = atComposition (1200.0f, 250.0f);
    const struct
    {
        const char* name;
        bool selectedBeforePress;
        std::function<juce::Point<int>()> pressAt;
        const char* key;
        juce::Point<float> nudge;
    } cases[] = {
        { "a press that selects and moves", false, [&] { return right; }, "Right", { 1.0f, 0.0f } },
        { "a move through the handles", true, [&] { return right; }, "Left", { -1.0f, 0.0f } },
        { "a scale handle", true,
          [this] { return at (stage->transformer->widget.getHandlePoints()[5].x, stage->transformer->widget.getHandlePoints()[5].y); },
          "Down", { 0.0f, 1.0f } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        controller->select (c.selectedBeforePress ? juce::Array<juce::int64> { 2003 } : juce::Array<juce::int64>(), true, true);
        pumpFor (5);
        const auto before = slice (2003)->transform.affine;
        const auto steps = undoSteps();

        const auto start = c.pressAt();
        pointer->press (start);
        pointer->move (start + juce::Point<int> (10, 0));
        pointer->move (start + juce::Point<int> (20, 0));
        ASSERT_NE (slice (2003)->transform.affine, before) << "the drag changed Right";

        type ({ c.key });
        ASSERT_TRUE (pumpUntil ([&] { return undoSteps() > steps; }, 3000));
        pointer->move (start + juce::Point<int> (30, 0));
        pointer->release (start + juce::Point<int> (30, 0));
        pumpFor (50);

        EXPECT_EQ (slice (2003)->transform.affine, before.translated (c.nudge));
        EXPECT_EQ (itemFor (2003)->getTransform(), slice (2003)->transform.affine.translated (45380.0f, 45800.0f));
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_EQ (undoName(), "Move Stage Items");
        EXPECT_FALSE (stage->transformer->widget.dragging);
    }
}

TEST (FocalDrawing, CheckerboardCellsAndFlipArrows)
{
    EXPECT_EQ (FocalStageItem::checkerCells (1000.0f, 300.0f), juce::Point<int> (5, 2));
    EXPECT_EQ (FocalStageItem::checkerCells (100.0f, 100.0f), juce::Point<int> (1, 1));

    struct Case { int flip; bool right, up; };
    const Case cases[] = { { 0, true, true }, { 1, false, true }, { 2, true, false }, { 3, false, false } };
    for (auto& c : cases)
    {
        const auto arrows = FocalStageItem::flipArrows (c.flip, 1000.0f, 300.0f);
        EXPECT_EQ (arrows.first.getEndX() > arrows.first.getStartX(), c.right) << c.flip;
        EXPECT_EQ (arrows.second.getEndY() < arrows.second.getStartY(), c.up) << c.flip;
        EXPECT_EQ (arrows.first.getStartY(), 150.0f);
        EXPECT_EQ (juce::jmin (arrows.first.getStartX(), arrows.first.getEndX()), 50.0f);
        EXPECT_EQ (juce::jmax (arrows.second.getStartY(), arrows.second.getEndY()), 250.0f);
    }

    // The cells alternate every 200 by 150 units.
    FocalStageItem item;
    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, 1000.0f, 300.0f);
    item.setShape (outline, {});
    const auto image = paintToImage (item);
    EXPECT_EQ (image.getPixelAt (100, 75), image.getPixelAt (900, 75));
    EXPECT_NE (image.getPixelAt (100, 75), image.getPixelAt (300, 75));
    EXPECT_NE (image.getPixelAt (100, 75), image.getPixelAt (100, 225));
}
