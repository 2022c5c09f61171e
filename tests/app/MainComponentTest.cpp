/*
 * Runs the main component against a real controller: each test gets a fresh pair from the fixture,
 * drives it by resizing or by calling keyPressed directly, and reads back bounds, undo history,
 * selection and controller flags. One test puts the component in a desktop window to check
 * keyboard focus. Another listens to the controller to see the order in which focals are removed.
 */
#include "TestHelpers.h"

#include "app/MainComponent.h"
#include "controllers/TavrelController.h"
#include "look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct MainComponentTest : ::testing::Test
{
    TavrelController controller;
    // Declared after the controller, so the controller exists when the component is built from its
    // address.
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (&controller);

    ~MainComponentTest() override
    {
        // The component goes first, while the controller it was given still exists.
        main = nullptr;
        // The default look and feel is the one the component holds (see the look and feel test),
        // so it is set back to the framework's own once the component is gone.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
};

const auto command = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;
}

TEST_F (MainComponentTest, LaysOutTheFourAreas)
{
    // At 1000 by 700 the tool bar takes the top 50, the stage the 650 below it, the side bar 120
    // on the left and the inspector 350 on the right, from x 650.
    struct Case { int w, h; juce::Rectangle<int> tool, stage, side, inspector; };
    // At 400 wide the inspector starts at the side bar's edge, 120, and is 280 wide. At 40 high
    // the tool bar takes all of it and the other areas are 0 high.
    const Case cases[] = {
        { 1000, 700, { 0, 0, 1000, 50 }, { 0, 50, 1000, 650 }, { 0, 50, 120, 650 }, { 650, 50, 350, 650 } },
        { 400, 700, { 0, 0, 400, 50 }, { 0, 50, 400, 650 }, { 0, 50, 120, 650 }, { 120, 50, 280, 650 } },
        { 1000, 40, { 0, 0, 1000, 40 }, { 0, 40, 1000, 0 }, { 0, 40, 120, 0 }, { 650, 40, 350, 0 } },
    };

    for (auto& c : cases)
    {
        main->setSize (c.w, c.h);
        EXPECT_EQ (main->toolBar.getBounds(), c.tool) << c.w << "x" << c.h;
        EXPECT_EQ (main->zoomport.getBounds(), c.stage) << c.w << "x" << c.h;
        EXPECT_EQ (main->sideBar.getBounds(), c.side) << c.w << "x" << c.h;
        EXPECT_EQ (main->inspector.getBounds(), c.inspector) << c.w << "x" << c.h;
    }
}

TEST_F (MainComponentTest, SetsTheLookAndFeelAndSizesToTheDisplay)
{
    auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (main->getWidth(), area.getWidth());
    EXPECT_EQ (main->getHeight(), area.getHeight());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (main->lookAndFeel.get()));
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (0x3000001).getARGB(), 0xFF280040u);
    EXPECT_EQ (controller.previewHolder.getComponent(), &main->sideBar);
}

TEST_F (MainComponentTest, ZoomFitFactorIsTheTruncatedQuotient)
{
    // Each pair of widths sits on either side of a point where the factor drops by one; a width of
    // zero gives zero.
    const std::pair<int, float> cases[] = { { 30000, 3.0f }, { 46340, 2.0f }, { 46341, 1.0f },
                                            { 92680, 1.0f }, { 92681, 0.0f }, { 0, 0.0f } };
    for (auto [width, factor] : cases)
        EXPECT_EQ (MainComponent::zoomFitFactor (width), factor) << width;
}

TEST_F (MainComponentTest, KeyTable)
{
    struct Case { juce::KeyPress key; bool consumed; };
    // Command Z is taken whatever the history holds; Command with Alt, Shift Backspace and a plain
    // letter are left for others.
    const Case cases[] = {
        { juce::KeyPress ('z', command, 0), true },           // undo, even with nothing to undo
        { juce::KeyPress ('y', command, 0), true },           // redo
        { juce::KeyPress ('z', command | shift, 0), true },   // redo
        { juce::KeyPress ('z', command | alt, 0), false },
        { juce::KeyPress (juce::KeyPress::backspaceKey, shift, 0), false },
        { juce::KeyPress ('a', 0, 'a'), false },
    };
    for (auto& c : cases)
        EXPECT_EQ (main->keyPressed (c.key), c.consumed) << c.key.getTextDescription();
}

TEST_F (MainComponentTest, DeleteWithNothingSelectedKeepsTheRedoHistory)
{
    // One step is made and undone, so that there is a redo for Delete to keep or lose.
    controller.undoManager->beginNewTransaction ("Some Edit");
    controller.addNewLook();
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
    ASSERT_TRUE (controller.undoManager->canRedo());

    controller.select ({}, false, true);
    // Both keys are taken with nothing selected, but neither may record a removal, which would
    // drop the redo.
    EXPECT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (controller.undoManager->canRedo());
    EXPECT_NE (controller.undoManager->getUndoDescription(), "Remove Focal(s)");
}

TEST_F (MainComponentTest, HiddenSequenceSwitchesTheScalerMenuOn)
{
    // No letter of the sequence is taken as a key, whether or not it completes the sequence.
    auto type = [this] (const juce::String& letters, juce::ModifierKeys mods)
    {
        for (auto ch : letters)
            EXPECT_FALSE (main->keyPressed (juce::KeyPress ((int) ch, mods, 0)));
    };

    // Command alone is not enough; the letters need Shift as well.
    type (MainComponent::hiddenSequence, command);                 // no Shift
    EXPECT_FALSE (controller.scalerMenuEnabled);

    type ("sc", command | shift);
    // A key of another kind between the letters starts the match over.
    main->keyPressed (juce::KeyPress ('q', 0, 'q'));               // another key in between
    type ("a", command | shift);
    EXPECT_FALSE (controller.scalerMenuEnabled);

    main->keyPressed (juce::KeyPress ('q', 0, 'q'));
    type ("s", command | shift);
    type ("s", command | shift);                                   // wrong place spoils it
    type ("ca", command | shift);
    EXPECT_FALSE (controller.scalerMenuEnabled);

    main->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // After Escape, the letters with Command and Shift switch it on.
    type ("SCA", command | shift);
    EXPECT_TRUE (controller.scalerMenuEnabled);

    main->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (controller.scalerMenuEnabled);                    // stays on for the run
}

TEST_F (MainComponentTest, TakesTheFocusBackWhenAFocusedChildGoesAway)
{
    // The window does not own the component, so the fixture still deletes it.
    juce::DocumentWindow window ("Quillmere", juce::Colours::black, 0);
    window.setContentNonOwned (main.get(), false);
    window.setBounds (0, 0, 800, 600);
    window.addToDesktop();
    window.setVisible (true);
    ASSERT_TRUE (takeDisplayFocus (window));
    ASSERT_TRUE (pumpUntil ([&] { return main->hasKeyboardFocus (false); }, 3000));

    auto editor = std::make_unique<juce::TextEditor>();
    main->inspector.addAndMakeVisible (*editor);
    editor->setBounds (0, 0, 100, 20);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }, 3000));

    // Deleting the focused editor must hand the focus back to the main component.
    editor = nullptr;
    EXPECT_TRUE (pumpUntil ([&] { return main->hasKeyboardFocus (false); }, 3000));
    // The component is taken out of the window before the window is destroyed at the end of the
    // test.
    window.clearContentComponent();
}

TEST_F (MainComponentTest, RedoKeysAndDeleteOfTheSelectedFocals)
{
    struct RemovalLog : TavrelController::Listener
    {
        // Keeps the names in the order the controller reports the removals.
        void onFocalRemove (FocalSlice* focal) override { names.add (focal->name); }
        juce::StringArray names;
    } log;

    // Two looks with two focals each, recorded as one step.
    controller.addNewLook();
    for (auto* look : controller.looks)
        for (auto name : { "First", "Second" })
        {
            auto* focal = look->focals.add (new FocalSlice());
            focal->name = look->name + " " + name;
        }
    controller.undoManager->beginNewTransaction ("Focals");
    controller.updateState();

    // Selected against the look order.
    auto& looks = controller.looks;
    controller.select ({ looks[1]->focals[1]->uid, looks[0]->focals[1]->uid, looks[1]->focals[0]->uid }, true, true);
    // Listening starts only now, so the log holds the removals and not the additions.
    controller.addListener (&log);

    EXPECT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    // The removals come in look order and not in selection order; Look 1 First, not selected, is
    // the one focal left.
    EXPECT_EQ (log.names, juce::StringArray ({ "Look 1 Second", "Look 2 First", "Look 2 Second" }));
    EXPECT_EQ (controller.undoManager->getUndoDescription(), "Remove Focal(s)");
    EXPECT_EQ (looks[0]->focals.size() + looks[1]->focals.size(), 1);

    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (looks[0]->focals.size() + looks[1]->focals.size(), 4);

    // Both redo keys must redo the removal; each is followed by an undo so that the next one has
    // the same step to redo.
    for (auto redo : { juce::KeyPress ('y', command, 0), juce::KeyPress ('z', command | shift, 0) })
    {
        ASSERT_TRUE (main->keyPressed (redo)) << redo.getTextDescription();
        EXPECT_EQ (looks[0]->focals.size() + looks[1]->focals.size(), 1) << redo.getTextDescription();
        ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
    }

    // The log is a local and goes at the end of the test, before the controller does.
    controller.removeListener (&log);
}
