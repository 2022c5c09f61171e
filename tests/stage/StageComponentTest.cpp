/*
 * Tests the stage inside a full main window. It covers items built from the document's slices;
 * pointer clicks, drags and rubber bands that select and move them; undo steps and saving; panning
 * by the hand tool or the middle button; snapping and its Control inversion; and a background
 * guide dropped as a file or as text. It also covers refused zoom and the empty-stage animation
 * with its note. Positions are given in composition units through atComposition. Moves are read
 * back from the stored document through storedX, so the tests check what was written, not only
 * what is drawn. Uids 2001 to 2005 are the fixture's slices.
 */
#include "StageTestSupport.h"

#include "model/DocumentIds.h"

using namespace testing_support;
using namespace stage_tests;

namespace
{
const auto command = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

// The "t" text of a slice as the document stores it.
juce::String storedPlacement (TavrelController& c, juce::int64 uid)
{
    // Searches every screen's slices for the uid and returns the first match's transform text, or
    // an empty string when none matches.
    for (const auto& screen : c.document.getChildWithName (DocumentIds::arenaScreens))
        for (const auto& slice : screen)
            if ((juce::int64) slice["uid"] == uid)
                return slice.getChildWithName ("shape").getChildWithName ("transform")["t"].toString();
    return {};
}

float storedX (TavrelController& c, juce::int64 uid)
{
    // Token 2 of the comma list is the stored x translation. The item's own translation is this
    // value plus the 45380 composition offset, as the undo check below shows.
    return juce::StringArray::fromTokens (storedPlacement (c, uid), ",", {})[2].getFloatValue();
}

juce::File writePng (const juce::String& name, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    auto file = testHome().getChildFile (name);
    juce::FileOutputStream out (file);
    // EXPECT_TRUE reports a failed write but lets the caller go on with the file.
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}

struct StageTest : MainWindowTest {};

// Counts the selection announcements that reach the views.
struct SelectionAnnouncements : TavrelController::Listener
{
    // Counts every announcement; tests compare the count before and after each gesture.
    void onStageSelectionChange() override { ++count; }
    int count = 0;
};
}

TEST_F (StageTest, BuildsOneItemPerSliceAfterTheCentreMarker)
{
    // Six items: the centre marker first, then one per slice.
    ASSERT_EQ (stage->items.size(), 6);
    EXPECT_EQ (stage->items[0], stage->centreItem);
    EXPECT_TRUE (stage->centreItem->getComponentID().isEmpty());
    // The controller's transformerManager is the stage's own transformer.
    EXPECT_EQ (controller->transformerManager, stage->transformer.get());

    // Composition offset (45380, 45800): Left starts at composition (100, 100).
    auto* left = itemFor (2001);
    ASSERT_NE (left, nullptr);
    // The shape's bounds are taken through the item's transform. Left's composition (100, 100)
    // plus the offset (45380, 45800) gives (45480, 45900).
    const auto placed = left->shape.getBounds().transformedBy (left->getTransform());
    EXPECT_EQ (placed, juce::Rectangle<float> (45480.0f, 45900.0f, 400.0f, 300.0f));
    EXPECT_EQ (stage->getContentSize().getWidth(), 1700);
    EXPECT_FALSE (stage->flipPlayer.isVisible());
}

TEST_F (StageTest, DragMovesByScreenPixelsOverZoomAsOneUndoStep)
{
    const auto xBefore = storedX (*controller, 2001);
    const auto steps = undoSteps();
    const auto zoom = main->zoomport.getZoom();
    // At zoom 0.5 each screen pixel is 2 composition units.
    ASSERT_NEAR (zoom, 0.5f, 1.0e-4f);

    const auto from = atComposition (300, 250);
    pointer->drag (from, from + juce::Point<int> (40, 0));

    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (undoName(), "Move Stage Items");
    // 40 screen pixels / 0.5 = 80 units, written as one undo step.
    EXPECT_FLOAT_EQ (storedX (*controller, 2001), xBefore + 40.0f / 0.5f);
    EXPECT_EQ (selected(), uids ({ 2001 }));

    // Command-Z goes through the main window. The item's translation follows the stored value
    // back: stored x + 45380.
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_FLOAT_EQ (storedX (*controller, 2001), xBefore);
    EXPECT_FLOAT_EQ (itemFor (2001)->getTransform().getTranslationX(), xBefore + 45380.0f);

    // Command-Y redoes the full 80-unit move.
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('y', command, 0)));
    EXPECT_FLOAT_EQ (storedX (*controller, 2001), xBefore + 80.0f);
}

TEST_F (StageTest, RubberBandCatchesTouchedAndEnclosedItemsButNeverTheCentreMarker)
{
    // From empty canvas above Left, over the composition centre, ending above Bottom.
    const auto steps = undoSteps();
    // The band runs 1400 × 500 composition units and catches three slices. The centre marker lies
    // inside it but is never selected.
    pointer->drag (atComposition (50, 50), atComposition (1450, 550));

    EXPECT_EQ (selected(), uids ({ 2001, 2002, 2003 }));
    EXPECT_FALSE (stage->transformer->anyLocked);
    EXPECT_FALSE (stage->rubberBand.isVisible());
    EXPECT_EQ (undoSteps(), steps) << "a band never ends a transform";

    // The selection moves afterwards: nothing locked joined it.
    const auto xBefore = storedX (*controller, 2003);
    const auto from = atComposition (1200, 250);
    pointer->drag (from, from + juce::Point<int> (10, 0));
    // 10 screen pixels at zoom 0.5 move every selected item by 20 units; 2003 is checked.
    EXPECT_FLOAT_EQ (storedX (*controller, 2003), xBefore + 20.0f);
    EXPECT_EQ (selected(), uids ({ 2001, 2002, 2003 }));
}

TEST_F (StageTest, ShiftClickTogglesAndPressesInsideTheFramePickItems)
{
    pointer->click (atComposition (300, 250));
    EXPECT_EQ (selected(), uids ({ 2001 }));

    pointer->click (atComposition (1200, 250), shift);
    EXPECT_EQ (selected(), uids ({ 2001, 2003 }));

    // Left lies inside the frame of the selection: Shift-press still reaches the stage.
    pointer->click (atComposition (300, 250), shift);
    EXPECT_EQ (selected(), uids ({ 2003 }));

    // A second Shift-click on Left adds it back.
    pointer->click (atComposition (300, 250), shift);
    EXPECT_EQ (selected(), uids ({ 2001, 2003 }));

    // Gap lies inside the frame, unselected: a plain press picks it.
    pointer->click (atComposition (700, 250));
    // Gap lies within the selection's frame but is unselected, so a plain click selects Gap alone.
    EXPECT_EQ (selected(), uids ({ 2002 }));

    // Bare canvas clears.
    pointer->click (atComposition (50, 50));
    // Bare canvas clears the selection, which selected() reports as an empty string.
    EXPECT_EQ (selected(), "");
}

TEST_F (StageTest, OnlyAChangedSelectionIsAnnounced)
{
    SelectionAnnouncements heard;
    controller->addListener (&heard);

    // A band that catches Left at its first step and keeps catching it alone.
    pointer->press (atComposition (50, 50));
    // The press is on empty canvas and starts a band. Every step catches only Left, so the
    // selection changes once.
    for (auto to : { atComposition (300, 250), atComposition (400, 300), atComposition (550, 300) })
        pointer->move (to);
    pointer->release (atComposition (550, 300));
    EXPECT_EQ (selected(), uids ({ 2001 }));
    EXPECT_EQ (heard.count, 1);

    // A click on the item that is already the whole selection.
    pointer->click (atComposition (300, 250));
    // Clicking the item that is already the whole selection announces nothing.
    EXPECT_EQ (heard.count, 1);

    // A click that picks another item, at its press only.
    pointer->click (atComposition (700, 250));
    // Picking another item adds one announcement, made at the press.
    EXPECT_EQ (selected(), uids ({ 2002 }));
    EXPECT_EQ (heard.count, 2);
}

TEST_F (StageTest, OverlappingItemsGiveTheFrontOne)
{
    // Patch lies inside Bottom and is smaller, so in front of it.
    pointer->click (atComposition (900, 800));
    // Both slices contain the point; the smaller Patch (2005) wins over Bottom (2004).
    EXPECT_EQ (selected(), uids ({ 2005 }));
    pointer->click (atComposition (300, 800));
    EXPECT_EQ (selected(), uids ({ 2004 }));
}

TEST_F (StageTest, ReleaseThatChangedNothingWritesNothing)
{
    // A 20-pixel drag and its undo leave a redo step, which the later clicks must not discard.
    pointer->drag (atComposition (300, 250), atComposition (320, 250));
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
    ASSERT_TRUE (controller->undoManager->canRedo());

    // Waits for the save so that the next changes can be seen through saved.
    ASSERT_TRUE (pumpUntil ([this] { return controller->saved; }, 4000));

    pointer->click (atComposition (50, 50));          // empty canvas, nothing selected
    pointer->click (atComposition (300, 250));        // selects Left: stored
    // Selecting Left is stored state, so the document is unsaved until the next save.
    EXPECT_FALSE (controller->saved);
    ASSERT_TRUE (pumpUntil ([this] { return controller->saved; }, 4000));

    pointer->click (atComposition (300, 250));        // already selected
    pointer->click (atComposition (1200, 800));       // Bottom, not selected... selects it
    EXPECT_FALSE (controller->saved);
    ASSERT_TRUE (pumpUntil ([this] { return controller->saved; }, 4000));
    pointer->click (atComposition (1200, 800));
    // Clicking the already selected Bottom writes nothing: saved stays true and redo is kept.
    EXPECT_TRUE (controller->saved);
    EXPECT_TRUE (controller->undoManager->canRedo());
}

TEST_F (StageTest, PanModeSwitchedOnDuringADragStillCommitsTheMove)
{
    const auto xBefore = storedX (*controller, 2001);
    const auto from = atComposition (300, 250);

    pointer->press (from);
    pointer->move (from + juce::Point<int> (10, 0));
    // Pan mode comes on between two moves. The drag began as a move and finishes as one: 20 pixels
    // give 40 units.
    controller->panning = true;                       // Space or the hand tool, mid-drag
    controller->toolsChanged();
    pointer->move (from + juce::Point<int> (20, 0));
    pointer->release (from + juce::Point<int> (20, 0));

    EXPECT_EQ (undoName(), "Move Stage Items");
    EXPECT_FLOAT_EQ (storedX (*controller, 2001), xBefore + 40.0f);
    EXPECT_TRUE (controller->panning) << "pan mode follows the key, not the release";
    EXPECT_TRUE (main->zoomport.panMode);
}

TEST_F (StageTest, MiddleButtonPansAndNeverEndsATransform)
{
    pointer->click (atComposition (300, 250));
    ASSERT_EQ (selected(), uids ({ 2001 }));
    // Snapping is turned on to show that middle-button gestures leave the magnet alone.
    controller->snapping = true;
    controller->toolsChanged();
    const auto steps = undoSteps();
    const auto xBefore = storedX (*controller, 2001);
    const auto panBefore = stage->getTransform().getTranslationX();

    // Starts on the selected item, on an unselected item and on bare canvas.
    for (auto start : { atComposition (300, 250), atComposition (1200, 800), atComposition (50, 50) })
    {
        pointer->drag (start, start + juce::Point<int> (30, 0), {}, juce::ModifierKeys::middleButtonModifier);
        pointer->click (start, {});                  // keeps the selection where it lands
        // A middle press and release with no movement in between.
        pointer->press (start, {}, juce::ModifierKeys::middleButtonModifier);
        pointer->release (start);
    }

    EXPECT_FALSE (controller->panning);
    EXPECT_TRUE (controller->snapping) << "the magnet is untouched";
    EXPECT_TRUE (main->toolBar.magnetButton.getToggleState());
    // The stage's translation changed (a pan), while the stored x and the undo count did not.
    EXPECT_NE (stage->getTransform().getTranslationX(), panBefore);
    EXPECT_FLOAT_EQ (storedX (*controller, 2001), xBefore);
    EXPECT_EQ (undoSteps(), steps);
}

namespace
{
// The framework keeps a drag's buttons as they were at its press; a synthesized event
// may not. Sends a drag to the component the press went to, carrying the given buttons.
void dragCarrying (juce::Component& window, juce::Point<int> to, juce::ModifierKeys buttons)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The component under the main mouse source is the one the preceding press went to.
    auto* target = source.getComponentUnderMouse();
    ASSERT_NE (target, nullptr);
    const auto now = juce::Time::getCurrentTime();
    // The position is converted into the target's space. The mouse-down position and time come
    // from the source, with one click, and the event is marked as dragged.
    const juce::MouseEvent e (source, target->getLocalPoint (&window, to.toFloat()), buttons,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                              juce::MouseInputSource::defaultTiltY, target, target, now,
                              target->getLocalPoint (nullptr, source.getLastMouseDownPosition()),
                              source.getLastMouseDownTime(), 1, true);
    // mouseDrag is called directly, bypassing the peer, so the event keeps both buttons instead of
    // those held at the press.
    target->mouseDrag (e);
}
}

// Pan or move is chosen at the press: a second button carried by the gesture's events
// changes neither, and the stage and the handles never hand them back and forth.
TEST_F (StageTest, ASecondButtonDuringADragKeepsTheGestureOfThePress)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto middle = juce::ModifierKeys::middleButtonModifier;
    const struct
    {
        const char* name;
        bool selectedAtPress;
        juce::ModifierKeys::Flags pressed;
        float move, pan;
    } cases[] = {
        { "left press on an unselected slice", false, left, 80.0f, 0.0f },
        { "left press on the selected slice", true, left, 80.0f, 0.0f },
        { "middle press on the selected slice", true, middle, 0.0f, 40.0f },
    };

    for (auto& c : cases)
    {
        controller->select (c.selectedAtPress ? juce::Array<juce::int64> { 2001 } : juce::Array<juce::int64>(), true, true);
        // The selection is set before each case, and pumpFor lets the change settle.
        pumpFor (5);
        const auto xBefore = storedX (*controller, 2001);
        const auto panBefore = stage->getTransform().getTranslationX();
        const auto steps = undoSteps();

        const auto from = atComposition (300, 250);
        // One real move follows the press, then three drags that carry both buttons.
        pointer->press (from, {}, c.pressed);
        pointer->move (from + juce::Point<int> (10, 0));
        for (int x : { 20, 30, 40 })
            dragCarrying (*main, from + juce::Point<int> (x, 0), juce::ModifierKeys (left | middle));
        pointer->release (from + juce::Point<int> (40, 0));
        pumpFor (20);

        // Left presses move 40 pixels, which is 80 units, and do not pan. A middle press pans
        // about 40 pixels, within 0.5, and moves nothing.
        EXPECT_FLOAT_EQ (storedX (*controller, 2001) - xBefore, c.move) << c.name;
        EXPECT_NEAR (stage->getTransform().getTranslationX() - panBefore, c.pan, 0.5f) << c.name;
        // An undo step is expected only when the slice moved.
        EXPECT_EQ (undoSteps(), steps + (c.move > 0.0f ? 1 : 0)) << c.name;
    }
}

TEST_F (StageTest, LockedGuideIsNeverHit)
{
    // Only a single PNG file is accepted: a GIF and a pair of PNGs are refused. The accepted name
    // has the extension in capitals.
    EXPECT_FALSE (stage->isInterestedInFileDrag ({ writePng ("a.gif", 10, 10).getFullPathName() }));
    EXPECT_FALSE (stage->isInterestedInFileDrag ({ writePng ("a.png", 10, 10).getFullPathName(),
                                                   writePng ("b.png", 10, 10).getFullPathName() }));
    const auto guideFile = writePng ("Guide.PNG", 400, 400);
    ASSERT_TRUE (stage->isInterestedInFileDrag ({ guideFile.getFullPathName() }));
    // Dropping adds the guide as an undo step named after it.
    stage->filesDropped ({ guideFile.getFullPathName() }, 0, 0);

    ASSERT_NE (controller->guide, nullptr);
    ASSERT_NE (stage->guideItem, nullptr);
    EXPECT_EQ (undoName(), "Background Guide Added");
    const auto guideUid = controller->guide->uid;

    // Stage centre is composition (960, 540): the guide covers (760..1160, 340..740).
    pointer->click (atComposition (1100, 700));
    // The 400-unit guide is centred on (960, 540) and so spans 760 to 1160 across. (1100, 700)
    // lies on both the guide and Bottom.
    EXPECT_EQ (selected(), uids ({ guideUid })) << "an unlocked guide lies in front";

    controller->setLocked ({ guideUid }, true);
    // Once the guide is locked, the same press passes through it to Bottom.
    pointer->click (atComposition (1100, 700));
    EXPECT_EQ (selected(), uids ({ 2004 })) << "the press reaches Bottom behind the guide";
    pointer->click (atComposition (1100, 500));
    // (1100, 500) lies only on the guide, so the click selects nothing.
    EXPECT_EQ (selected(), "");
    // A band across the locked guide never adds it, and the guide stays visible.
    pointer->drag (atComposition (700, 450), atComposition (1200, 560));
    EXPECT_FALSE (selected().contains (juce::String (guideUid)));
    EXPECT_TRUE (stage->guideItem->isVisible());
}

TEST_F (StageTest, DropsReadTheFileLinesOfAText)
{
    const auto png = writePng ("Drop Me.png", 20, 20);
    // The dragged text has a name line and a file URL line, separated by CRLF. filesFromText keeps
    // only the URL line, turned into a path.
    const auto text = "Drop Me.png\r\n" + juce::URL (png).toString (false) + "\r\n";

    EXPECT_EQ (StageComponent::filesFromText (text), juce::StringArray (png.getFullPathName()));
    EXPECT_TRUE (stage->isInterestedInTextDrag (text));
    EXPECT_FALSE (stage->isInterestedInTextDrag ("just words"));

    stage->textDropped (text, 0, 0);
    ASSERT_NE (controller->guide, nullptr);
    EXPECT_EQ (controller->guide->file, png);
}

TEST_F (StageTest, RefusedZoomLeavesTheZoomInEffect)
{
    const auto before = main->zoomport.getZoom();
    // 15 (1500%) is refused by the zoomport. The controller's zoom returns to the zoom in effect,
    // and the box shows that zoom.
    controller->zoom = 15.0f;
    controller->zoomChanged();

    EXPECT_FLOAT_EQ (main->zoomport.getZoom(), before);
    EXPECT_FLOAT_EQ (controller->zoom, before);
    EXPECT_EQ (main->toolBar.zoomControl.zoomValue.editor.editor.getText(), ZoomValueComponent::zoomText (before));
}

TEST_F (StageTest, TypedZoomTooLargeForANumberIsRefused)
{
    const auto before = main->zoomport.getZoom();
    auto& box = main->toolBar.zoomControl.zoomValue.editor;

    // 40 and 60 nines both overflow any usable zoom and are refused like any other bad text.
    for (auto digits : { 40, 60 })
    {
        box.editor.setText (juce::String::repeatedString ("9", digits), false);
        box.commit();
        EXPECT_FLOAT_EQ (main->zoomport.getZoom(), before) << digits;
        EXPECT_FLOAT_EQ (controller->zoom, before) << digits;
        EXPECT_EQ (box.editor.getText(), ZoomValueComponent::zoomText (before)) << digits << " digits";
    }
}

TEST_F (StageTest, ControlInvertsSnappingWithoutTouchingTheMagnet)
{
    controller->snapping = true;
    controller->toolsChanged();
    // The transformer's snapping follows the controller's.
    ASSERT_TRUE (stage->transformer->snapping);

    Pointer::hold (juce::ModifierKeys::ctrlModifier);
    // modifierKeysChanged is called by hand with the global modifiers that hold just set.
    stage->modifierKeysChanged (juce::ModifierKeys::currentModifiers);
    EXPECT_FALSE (stage->transformer->snapping);
    EXPECT_TRUE (controller->snapping);
    // The controller keeps snapping on, while the magnet button shows the inverted state in
    // effect.
    EXPECT_FALSE (main->toolBar.magnetButton.getToggleState());

    Pointer::hold (shift);
    stage->modifierKeysChanged (juce::ModifierKeys::currentModifiers);
    // Shift replaces Control: snapping returns to the controller's value, and keepAspect is off.
    EXPECT_TRUE (stage->transformer->snapping);
    EXPECT_FALSE (stage->transformer->keepAspect);
}

// Only the component under the pointer hears of a key let go: Shift or Control
// released over the inspector ends its inversion at the next press on the stage.
TEST_F (StageTest, KeysLetGoAwayFromTheStageNoLongerCountAtTheNextPress)
{
    controller->snapping = true;
    controller->toolsChanged();
    auto& transformer = *stage->transformer;
    auto& peer = *main->getPeer();

    // A key counts as inverting while the transformer's value differs from the controller's.
    const struct { juce::ModifierKeys::Flags key; std::function<bool()> inverted; } keys[] = {
        { juce::ModifierKeys::shiftModifier, [&] { return transformer.keepAspect != controller->keepAspectRatio; } },
        { juce::ModifierKeys::ctrlModifier, [&] { return transformer.snapping != controller->snapping; } },
    };
    // A press on a handle point of the selection frame, on another item, or on bare canvas.
    const struct { const char* name; std::function<juce::Point<int>()> where; } presses[] = {
        { "a handle", [&] { const auto p = transformer.widget.getHandlePoints()[8]; return at (p.x, p.y); } },
        { "another item", [&] { return atComposition (1200, 250); } },
        { "bare canvas", [&] { return atComposition (50, 50); } },
    };

    for (const auto& key : keys)
    {
        for (const auto& press : presses)
        {
            pointer->click (atComposition (300, 250));        // Left alone
            Pointer::hold (key.key);
            // The peer passes the modifier change to the stage while the pointer is over it.
            peer.handleModifierKeysChange();
            ASSERT_TRUE (key.inverted()) << "held over the stage";

            // The pointer moves over the inspector with the key still held, and the key is let go
            // there, so the stage is never told.
            pointer->move (main->inspector.getBounds().getCentre(), key.key);
            Pointer::hold ({});
            peer.handleModifierKeysChange();

            const auto where = press.where();
            pointer->press (where);
            // At the next press the stage reads the current modifiers, so the stale inversion
            // ends.
            EXPECT_FALSE (key.inverted()) << press.name;
            pointer->release (where);
        }
    }
}

namespace
{
/** Content reaching a stage that started empty: a focal added to the current look, or
    a document rebuilt with one. */
enum class Arrival { focalAdded, rebuild };

struct StageStartingEmpty : MainWindowTest, ::testing::WithParamInterface<Arrival>
{
    // With no output setup the stage starts with no slices, as the first asserts of each test
    // show.
    StageStartingEmpty() { withOutputSetup = false; }
};

struct StageStartingEmptyWindow : MainWindowTest
{
    StageStartingEmptyWindow() { withOutputSetup = false; }
};
}

TEST_P (StageStartingEmpty, AnimationNeverTakesAPressAndStopsOnceContentArrives)
{
    // The middle of the empty stage, where the animation is centred.
    const auto middle = at (46340.0f, 46340.0f);
    ASSERT_TRUE (stage->flipPlayer.isVisible());
    ASSERT_TRUE (stage->flipPlayer.isTimerRunning());
    ASSERT_TRUE (stage->emptyStageNote.isVisible());

    pointer->press (middle);
    // The animation does not take the press: it reaches the stage and starts a band.
    EXPECT_TRUE (stage->rubberBand.isVisible()) << "the press reaches the stage";
    pointer->release (middle);

    // An unselected focal over the middle of the stage.
    auto& look = *controller->looks[0];
    auto* focal = look.focals.add (new FocalSlice());
    focal->shape.addRectangle (0.0f, 0.0f, 800.0f, 600.0f);
    // The 800 × 600 focal covers the middle: 45940 + 400 = 46340 and 46040 + 300 = 46340.
    focal->transform.affine = juce::AffineTransform::translation (45940.0f, 46040.0f);
    // The focal arrives either as a change to the look's focals or through a full rebuild from the
    // document.
    if (GetParam() == Arrival::focalAdded)
    {
        controller->listeners.call ([&look] (TavrelController::Listener& l) { l.onLookFocalsChange (&look, false); });
    }
    else
    {
        controller->updateState();
        controller->resetFromDocument();
    }

    EXPECT_FALSE (stage->flipPlayer.isVisible());
    EXPECT_FALSE (stage->flipPlayer.isTimerRunning());
    EXPECT_FALSE (stage->emptyStageNote.isVisible());

    // A click on the middle now selects the focal, not the animation.
    pointer->click (middle);
    ASSERT_EQ (controller->selected.size(), 1);
    EXPECT_EQ (controller->selected[0], controller->looks[0]->focals[0]->uid);
}

INSTANTIATE_TEST_SUITE_P (ByFocalOrRebuild, StageStartingEmpty,
                          ::testing::Values (Arrival::focalAdded, Arrival::rebuild),
                          [] (const ::testing::TestParamInfo<Arrival>& info)
                          { return std::string (info.param == Arrival::focalAdded ? "FocalAdded" : "Rebuild"); });

TEST_F (StageStartingEmptyWindow, SaysUnderTheAnimationWhereItsSetupIsReadFromAtOneSizeOnScreen)
{
    auto& note = stage->emptyStageNote;
    ASSERT_TRUE (note.isVisible());
    ASSERT_EQ (note.lines.size(), 3);
    const auto setupFile = testHome().getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
    // The second line is the full path of the setup file the note names.
    EXPECT_EQ (note.lines[1], setupFile.getFullPathName());
    EXPECT_TRUE (note.lines[2].contains ("when it appears")) << note.lines[2];
    EXPECT_GE (note.getY(), stage->flipPlayer.getBottom()) << "under the animation";
    // The note sits under the animation and is centred at x 46340, as the animation is.
    EXPECT_EQ (note.getBounds().getCentreX(), 46340);

    // Drawn in the window, in the stage's text colour, whatever the zoom.
    const auto onScreen = [&] { return main->getLocalArea (&note, note.getLocalBounds()); };
    // The note's bounds are mapped into the window; at zoom 0.05 and 2 its size stays within 2
    // pixels.
    const auto before = onScreen();
    for (auto zoom : { 0.05f, 2.0f })
    {
        controller->zoom = zoom;
        controller->zoomChanged();
        EXPECT_NEAR (onScreen().getHeight(), before.getHeight(), 2) << zoom;
        EXPECT_NEAR (onScreen().getWidth(), before.getWidth(), 2) << zoom;
    }

    const auto window = main->createComponentSnapshot (main->getLocalBounds());
    const auto area = onScreen().getIntersection (main->getLocalBounds());
    ASSERT_FALSE (area.isEmpty());
    int textPixels = 0;
    // Counts pixels brighter than 0.8 in the note's visible area. More than 200 means bright text
    // was drawn.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            textPixels += window.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (textPixels, 200);

    // A setup file without slices: the note says so once the stage is laid out again.
    writeFixture (setupFile, "<XmlState/>");
    // The setup file now holds an empty state; the next layout rereads it, and the first line
    // reports no slices.
    main->resized();
    EXPECT_TRUE (note.lines[0].contains ("no slices")) << note.lines[0];
    EXPECT_EQ (note.lines[1], setupFile.getFullPathName());
}

TEST (EmptyStage, ShowsTheAnimationUntilItHasContent)
{
    TavrelController controller;
    StageComponent stage;
    controller.addListener (&stage);

    // Without content, only the centre marker is an item.
    ASSERT_EQ (stage.items.size(), 1) << "only the centre marker";
    const auto size = stage.getContentSize();
    // The content size is the animation's bounds grown by 3000 on each side.
    EXPECT_EQ (size, stage.flipPlayer.getBounds().expanded (3000));
    EXPECT_EQ (stage.flipPlayer.getBounds().getCentre(), juce::Point<int> (46340, 46340));
    EXPECT_TRUE (stage.flipPlayer.isVisible());
    // The timer stays off while the stage is not on screen.
    EXPECT_FALSE (stage.flipPlayer.isTimerRunning()) << "the stage is not on screen";

    // A hidden focal still counts as content.
    auto* focal = controller.looks[0]->focals.add (new FocalSlice());
    focal->shape.addRectangle (0.0f, 0.0f, 800.0f, 600.0f);
    focal->transform.affine = juce::AffineTransform::translation (46000.0f, 46000.0f);
    controller.hidden.add (focal->uid);
    // onReset is called directly so the stage rebuilds with the hidden focal.
    controller.listeners.call ([&] (TavrelController::Listener& l) { l.onReset(); });

    // The content size becomes the focal's own bounds.
    EXPECT_EQ (stage.getContentSize(), juce::Rectangle<int> (46000, 46000, 800, 600));
    EXPECT_FALSE (stage.flipPlayer.isVisible());
    EXPECT_FALSE (stage.flipPlayer.isTimerRunning());
    controller.removeListener (&stage);
}

// Snap targets come from the items on screen: a rebuild while the window was hidden (as
// when minimised) found none, and the first drag after it snaps all the same.
TEST_F (StageTest, ARebuildWhileTheWindowWasHiddenStillSnapsTheNextDrag)
{
    controller->snapping = true;
    controller->toolsChanged();
    controller->select ({ 2002 }, true, true);          // Gap, 600 to 800 across
    const auto xBefore = storedX (*controller, 2002);

    // With the window hidden, the setup change rebuilds the stage while it is not showing, and the
    // selection survives.
    main->setVisible (false);
    ASSERT_FALSE (stage->isShowing());
    controller->handleOutputSetupChange();
    ASSERT_EQ (selected(), uids ({ 2002 }));
    main->setVisible (true);
    pumpFor (50);

    // Pressed nearest its top-left corner (clear of the handle) and dragged 90 units left,
    // the corner lands 10 units from Left's right edge at 500.
    const auto nearCorner = atComposition (640.0f, 190.0f);
    // Pressed at 640 and dragged -45 pixels, which is -90 units, the corner goes from 600 to 510.
    // It then snaps the last 10 onto 500.
    pointer->drag (nearCorner, nearCorner + juce::Point<int> (-45, 0));

    EXPECT_EQ (undoName(), "Move Stage Items");
    // The stored x drops by 100: 90 dragged plus 10 snapped.
    EXPECT_FLOAT_EQ (storedX (*controller, 2002), xBefore - 100.0f);
}
