/*
 * Tests the look panel of an inspector window: stepping through looks, switching a look between a
 * preset and manual sizing, committing the content size, renaming, and the font used while a name
 * is typed. Values are typed into fields and committed with Return or a focus change. Each test
 * then checks the look's stored values, the text the field shows back and the undo step count. A
 * refused entry must leave the look, the field text and the step count as they were.
 */
#include "InspectorTestSupport.h"
#include "look/Fonts.h"

using namespace inspector_tests;

namespace
{
struct LookPanel : ControllerFixture
{
    void start()
    {
        startController();
        window = std::make_unique<InspectorWindow> (*controller);
    }

    void TearDown() override { window = nullptr; }

    LookComponent& panel() { return window->inspector.lookPanel; }
    NumberComponent& widthField() { return panel().contentSizeRow.firstField; }

    std::unique_ptr<InspectorWindow> window;
};
}

// There are three looks and the third is current. Next wraps from the last look to the first,
// previous wraps back, and next with Alt held adds a fourth look as one undo step.
TEST_F (LookPanel, NextAndPreviousWrapAndAltNextAddsOneLook)
{
    start();
    controller->addNewLook();
    controller->addNewLook();   // the third look is current
    ASSERT_EQ (controller->currentLook, controller->looks[2]);
    EXPECT_EQ (panel().nameField.getText(), controller->looks[2]->name);

    window->click (panel().nextButton);
    EXPECT_EQ (controller->currentLook, controller->looks[0]);
    EXPECT_EQ (panel().nameField.getText(), controller->looks[0]->name);

    window->click (panel().previousButton);
    EXPECT_EQ (controller->currentLook, controller->looks[2]);

    const auto steps = controller_tests::undoStepCount (*controller);
    window->click (panel().nextButton, juce::ModifierKeys::altModifier);
    EXPECT_EQ (controller->looks.size(), 4);
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps + 1);
    EXPECT_EQ (lastStepName(), "Added New Look");
}

TEST_F (LookPanel, SwitchingToManualRemovesTheFocalsInOneUndoableStep)
{
    installStagePreset();
    start();
    auto& look = *controller->looks[0];
    look.roifile = "Stage";
    auto* focal = addFocalAt (look, "A", 46000.0f, 46000.0f);
    addFocalAt (look, "B", 46200.0f, 46000.0f);
    // updateState and onReset are called by hand so the panel reads the preset look and its
    // selected focal before the row is checked.
    controller->updateState();
    selectUids ({ focal->uid });
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });

    auto& row = panel().inputSelectionRow;
    ASSERT_TRUE (row.isVisible());
    EXPECT_EQ (row.comboBox.getText(), "Stage");
    EXPECT_FALSE (panel().contentSizeRow.isVisible());
    // With the content size row hidden, the look panel is 110 tall.
    EXPECT_EQ (window->inspector.lookPanel.getHeight(), 110);

    row.comboBox.setSelectedItemIndex (0, juce::sendNotificationSync);   // "Manual"
    // One choice clears the preset, removes both focals, empties the selection and resets the
    // anchor, and the single step checked below undoes all of it.
    EXPECT_TRUE (controller->looks[0]->focals.isEmpty());
    EXPECT_TRUE (controller->looks[0]->roifile.isEmpty());
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_EQ (controller->anchor, -1) << "a Shift range starts at no removed focal";
    EXPECT_TRUE (panel().contentSizeRow.isVisible());
    EXPECT_EQ (lastStepName(), "Changed Look Region Of Interest");

    ASSERT_TRUE (controller_tests::undoAndRebuild (*controller));
    EXPECT_EQ (controller->looks[0]->focals.size(), 2);
    EXPECT_EQ (controller->looks[0]->roifile, "Stage");
    // Undo restores both focals and the preset, and the rebuilt panel shows the preset again.
    EXPECT_EQ (row.comboBox.getText(), "Stage");
}

TEST_F (LookPanel, ContentSizeTakesWholeNumbersAndRefusesWhatTheStageCannotHold)
{
    start();
    auto& look = *controller->looks[0];

    // 1280.9 is truncated to the whole pixel 1280, and y keeps its 1080.
    typeInto (widthField(), "1280.9");
    EXPECT_EQ (look.x, 1280);
    EXPECT_EQ (look.y, 1080);
    EXPECT_EQ (lastStepName(), "Look Resolution Changed");

    // Each entry here is refused and makes no step: zero, a negative, a non-finite value, a
    // fraction below 1, and 92681, one above the largest width this test accepts.
    for (auto* typed : { "0", "-5", "1/0", "0.5", "92681" })
    {
        const auto steps = controller_tests::undoStepCount (*controller);
        typeInto (widthField(), typed);
        EXPECT_EQ (look.x, 1280) << typed;
        EXPECT_EQ (widthField().editor.getText(), "1280") << typed;
        EXPECT_EQ (controller_tests::undoStepCount (*controller), steps) << typed;
    }

    typeInto (widthField(), "92680");
    EXPECT_EQ (look.x, 92680);
}

// An entry is taken as the user meant it or refused whole, and the field then shows the
// size the look holds: whole pixels, not the fraction typed.
TEST_F (LookPanel, ContentSizeTakesTheWholeEntryAndShowsWhatTheLookHolds)
{
    start();
    auto& look = *controller->looks[0];

    // Each row sets the separator the editor reads with. Rows expecting 1920 are refused and keep
    // the width set first: "1,5e3" under '.', "1e400" because it overflows, and "1x3" because it
    // does not parse.
    const struct
    {
        const char* typed;
        char decimalSeparator;
        int width;
    } cases[] = {
        { "1e3", '.', 1000 },
        { "2^10", '.', 1024 },
        { "100/3", '.', 33 },
        { "1280.9", '.', 1280 },
        { "1280,5", ',', 1280 },
        { "1,5e3", '.', 1920 },
        { "1e400", '.', 1920 },
        { "1x3", '.', 1920 },
    };

    // Worked case: "100/3" gives 33.33, which is stored as 33, and both the text and the editor's
    // value then show 33 rather than the fraction typed.
    for (auto& c : cases)
    {
        // Each case starts from a committed 1920, so a refused entry must leave 1920 in place.
        typeInto (widthField(), "1920");
        ASSERT_EQ (look.x, 1920);
        widthField().editor.decimalSeparator = c.decimalSeparator;
        typeInto (widthField(), c.typed);
        EXPECT_EQ (look.x, c.width) << c.typed;
        EXPECT_EQ (widthField().editor.getText(), juce::String (c.width)) << c.typed;
        EXPECT_EQ (widthField().editor.value, (float) c.width) << c.typed;
    }
}

// Leaving the field takes the entry as Return does, and the row shows the look's size.
TEST_F (LookPanel, ContentSizeShowsWhatTheLookHoldsAfterFocusLeavesIt)
{
    testing_support::DisplayFocusLock focusLock;
    start();
    ASSERT_TRUE (testing_support::takeDisplayFocus (*window));
    auto& editor = widthField().editor;
    auto& other = panel().contentSizeRow.secondField.editor;

    editor.grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));
    editor.selectAll();
    editor.insertTextAtCaret ("100/3");
    // Moving the focus to the height field commits the typed width without Return.
    other.grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return other.hasKeyboardFocus (true); }));

    EXPECT_EQ (controller->looks[0]->x, 33);
    EXPECT_EQ (editor.getText(), "33");
    EXPECT_EQ (editor.value, 33.0f);
}

TEST_F (LookPanel, WithoutACurrentLookNothingIsShownOrWritten)
{
    start();
    controller->currentLook = nullptr;
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });

    EXPECT_TRUE (panel().nameField.getText().isEmpty());
    EXPECT_FALSE (panel().contentSizeRow.isVisible());

    const auto steps = controller_tests::undoStepCount (*controller);
    panel().nameField.setText ("Renamed", juce::sendNotificationSync);
    // Neither the rename nor the width reaches any look, and no step is made.
    typeInto (widthField(), "640");
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps);
    for (auto* look : controller->looks)
        EXPECT_EQ (look->x, 1920);
}

// A redo or undo rebuilds the model, and a listener before the inspector (the stage,
// whose handles take the focus) moves the focus away before the look panel hears of it.
TEST_F (LookPanel, FocusLostDuringARebuildNeverResizesADeletedLook)
{
    // The thief is registered before the window registers the inspector, the order the comment
    // above describes.
    testing_support::DisplayFocusLock focusLock;
    startController();
    struct FocusThief : TavrelController::Listener
    {
        void onReset() override { if (action) action(); }
        std::function<void()> action;
    } thief;
    controller->addListener (&thief);
    window = std::make_unique<InspectorWindow> (*controller);

    window->click (panel().nextButton, juce::ModifierKeys::altModifier);   // a second look, current
    ASSERT_EQ (controller->looks.size(), 2);

    auto& editor = widthField().editor;
    editor.grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));
    // The text is typed but not committed, and the undo below must drop it rather than apply it.
    editor.insertTextAtCaret ("640");
    // The action is set only after typing, so the focus is taken away in the rebuild from the undo
    // below.
    thief.action = [&] { editor.giveAwayKeyboardFocus(); };

    const auto steps = controller_tests::undoStepCount (*controller);
    // Undo removes the second look. Losing the focus during the rebuild must write 640 nowhere:
    // the remaining look keeps 1920, no step is added, and the field shows 1920.
    ASSERT_TRUE (controller_tests::undoAndRebuild (*controller));
    ASSERT_EQ (controller->looks.size(), 1);
    EXPECT_FALSE (editor.hasKeyboardFocus (true));

    EXPECT_EQ (controller->looks[0]->x, 1920);
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps - 1);
    EXPECT_EQ (editor.getText(), "1920");
    controller->removeListener (&thief);
}

// A look without a name can't be told apart: an empty (or blank) name keeps the old one.
// Blank includes the spaces beyond ASCII: a Japanese input method's space key types an
// ideographic space, the Mac's Option-Space a no-break space.
TEST_F (LookPanel, RenamingIsOneStepAndAnEmptyNameKeepsTheOldOne)
{
    start();
    panel().nameField.setText ("Stage Left", juce::sendNotificationSync);
    EXPECT_EQ (controller->looks[0]->name, "Stage Left");
    EXPECT_EQ (lastStepName(), "Changed Look Name");

    const auto steps = controller_tests::undoStepCount (*controller);
    // Each entry is empty or blank as the comment above describes. None renames the look, the
    // field shows the old name back, and no step is made.
    for (auto* empty : { "", "   ", "\xe3\x80\x80", "\xc2\xa0", " \xe3\x80\x80\xe2\x80\x8b\t" })
    {
        // Read as UTF-8 so that multibyte sequences become single characters.
        const auto typed = juce::String (juce::CharPointer_UTF8 (empty));
        panel().nameField.setText (typed, juce::sendNotificationSync);
        EXPECT_EQ (controller->looks[0]->name, "Stage Left") << "'" << empty << "'";
        EXPECT_EQ (panel().nameField.getText(), "Stage Left") << "'" << empty << "'";
    }
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps);

    // A name that only starts or ends with such a space is a name.
    const juce::String spaced (juce::CharPointer_UTF8 ("\xe3\x80\x80Stage Right"));
    panel().nameField.setText (spaced, juce::sendNotificationSync);
    EXPECT_EQ (controller->looks[0]->name, spaced);
}

// While a name is typed, text the compiled-in face lacks is shown in a face that has it.
TEST_F (LookPanel, ANameBeingTypedIsShownInAFaceThatHasItsGlyphs)
{
    start();
    auto& field = panel().nameField;
    field.showEditor();
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    const auto base = field.getLookAndFeel().getLabelFont (field);

    // The editor tells of typed text with a message of its own.
    editor->setText (juce::CharPointer_UTF8 ("Licht \xe7\x85\xa7"), true);
    // Polled with pumpUntil because the face change follows the editor's own message, not the
    // setText call itself.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return editor->getFont().getTypefaceName() != base.getTypefaceName(); }));
    // The new face must hold the non-Latin character that was typed.
    EXPECT_TRUE (Fonts::hasGlyph (*editor->getFont().getTypefacePtr(), 0x7167));

    editor->setText ("Licht", true);
    // Plain ASCII text returns the editor to the label's face from the look-and-feel.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return editor->getFont().getTypefaceName() == base.getTypefaceName(); }));
    field.hideEditor (true);
}
