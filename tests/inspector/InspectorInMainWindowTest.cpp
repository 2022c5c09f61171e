#include "InspectorTestSupport.h"
#include "../stage/StageTestSupport.h"

#include "app/MainComponent.h"

#include <limits>

using namespace inspector_tests;

namespace
{
// The inspector in the main component, working on the real stage's selection.
struct InspectorInMainWindow : ControllerFixture {};
}

TEST_F (InspectorInMainWindow, TypedPositionMovesTheSliceOnTheStageAsOneStep)
{
    startController();
    {
        MainComponent main (controller.get());
        main.setSize (1200, 800);
        auto& position = main.inspector.positionPanel;

        selectUids ({ 2001 });
        ASSERT_TRUE (position.isVisible());
        EXPECT_EQ (position.nameField.getText(), "Wall A");
        EXPECT_EQ (position.topLeftRow.firstField.editor.value, -960.0f);

        typeInto (position.topLeftRow.firstField, "0");

        auto* slice = controller->screens[0]->slices[0];
        auto placed = slice->shape;
        placed.applyTransform (slice->transform.affine);
        EXPECT_EQ (placed.getBounds().getX(), 960.0f);   // composition coordinates
        EXPECT_EQ (lastStepName(), "Move Stage Items");
        EXPECT_EQ (position.topLeftRow.firstField.editor.value, 0.0f);

        ASSERT_TRUE (controller_tests::undoAndRebuild (*controller));
        selectUids ({ 2001 });
        EXPECT_EQ (position.topLeftRow.firstField.editor.value, -960.0f);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (InspectorInMainWindow, AddFocalButtonShowsWithASelectionAndAddsOneFocal)
{
    startController();
    {
        MainComponent main (controller.get());
        main.setSize (1200, 800);
        auto& button = main.inspector.lookPanel.addFocalButton;
        EXPECT_FALSE (button.isVisible());

        selectUids ({ 2001 });
        ASSERT_TRUE (button.isVisible());
        button.onClick();

        ASSERT_EQ (controller->currentLook->focals.size(), 1);
        EXPECT_EQ (lastStepName(), "Add Focal");
        EXPECT_TRUE (main.inspector.focalPanel.isVisible()) << "the new focal is the selection";
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (InspectorInMainWindow, ResizingALookWithItsFocalSelectedIsOneStep)
{
    startController();
    {
        MainComponent main (controller.get());
        main.setSize (1200, 800);
        selectUids ({ 2001 });
        main.inspector.lookPanel.addFocalButton.onClick();
        ASSERT_EQ (controller->currentLook->focals.size(), 1);

        // The stage hears of the new size and refreshes the focal's coverage: part of the same step.
        const auto steps = controller_tests::undoStepCount (*controller);
        auto& widthField = main.inspector.lookPanel.contentSizeRow.firstField;
        typeInto (widthField, "960");
        EXPECT_EQ (controller->currentLook->x, 960);
        EXPECT_EQ (controller_tests::undoStepCount (*controller), steps + 1);
        EXPECT_EQ (lastStepName(), "Look Resolution Changed");

        ASSERT_TRUE (controller_tests::undoAndRebuild (*controller));
        EXPECT_EQ (controller->currentLook->x, 1920);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A hidden item selected from its list row is not on the stage: the transformer holds
// nothing, so the panel shows no geometry of an earlier selection and writes none, and
// "+ Focal" has nothing shown to stand over.
TEST_F (InspectorInMainWindow, ASelectionNotOnTheStageShowsAndWritesNoGeometry)
{
    startController();
    {
        MainComponent main (controller.get());
        main.setSize (1200, 800);
        auto& position = main.inspector.positionPanel;

        selectUids ({ 2002 });
        ASSERT_EQ (position.topLeftRow.firstField.editor.value, 0.0f);
        controller->setHidden ({ 2001 }, true);
        selectUids ({ 2001 });
        ASSERT_TRUE (position.isVisible());
        EXPECT_TRUE (controller->transformerManager->shape.getBounds().isEmpty());

        for (auto* row : { &position.centreRow, &position.topLeftRow, &position.sizeRow, &position.scaleRow })
            for (auto* field : { &row->firstField, &row->secondField })
                EXPECT_EQ (field->editor.getText(), "") << row->title.getText();
        EXPECT_EQ (position.rotationField.editor.getText(), "");

        const auto steps = controller_tests::undoStepCount (*controller);
        typeInto (position.centreRow.firstField, "10");
        EXPECT_EQ (position.centreRow.firstField.editor.getText(), "");
        // The second time, the typed value equals the one the field held before it was blanked.
        for (int i = 1; i <= 2; ++i)
        {
            typeInto (position.rotationField, "10");
            EXPECT_EQ (position.rotationField.editor.getText(), "") << "a value that was not applied, typed " << i << " times";
        }
        EXPECT_EQ (controller_tests::undoStepCount (*controller), steps);

        main.inspector.lookPanel.addFocalButton.onClick();
        auto* focal = controller->currentLook->focals.getLast();
        ASSERT_NE (focal, nullptr);
        auto placed = focal->shape;
        placed.applyTransform (focal->transform.affine);
        EXPECT_EQ (placed.getBounds().getCentre(), juce::Point<float> (46340.0f, 46340.0f))
            << "at its own size on the stage centre, not over Wall B";
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

namespace
{
/** The whole main window on the display, with keys and clicks sent through its peer. */
struct InspectorFocusInMainWindow : stage_tests::MainWindowTest
{
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE (testing_support::takeDisplayFocus (*main));
    }

    bool key (const juce::KeyPress& k)
    {
        const auto used = main->getPeer()->handleKeyPress (k);
        testing_support::pumpFor (20);   // Return arrives as a message
        return used;
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress ((int) c, 0, c));
    }

    void click (juce::Component& c) { pointer->click (main->getLocalPoint (&c, c.getLocalBounds().getCentre())); }

    /** Where a slice's centre stands, relative to the stage centre as the position panel shows it. */
    float sliceCentreX (juce::int64 uid) const
    {
        for (auto* screen : controller->screens)
            for (auto* slice : screen->slices)
                if (slice->uid == uid)
                {
                    auto placed = slice->shape;
                    placed.applyTransform (slice->transform.affine);
                    return placed.getBounds().getCentreX() - (float) (controller->compositionWidth / 2);
                }
        return std::numeric_limits<float>::quiet_NaN();
    }

    struct Field
    {
        const char* name;
        juce::Array<juce::int64> selected;
        std::function<NumberEditor&()> editor;
        std::function<float()> stored;
        const char* committed;
        const char* typedAfter;
    };

    std::vector<Field> fields()
    {
        return {
            { "content width", {}, [this]() -> NumberEditor& { return main->inspector.lookPanel.contentSizeRow.firstField.editor; },
              [this] { return (float) controller->currentLook->x; }, "1280", "640" },
            { "centre x", { 2001 }, [this]() -> NumberEditor& { return main->inspector.positionPanel.centreRow.firstField.editor; },
              [this] { return sliceCentreX (2001); }, "-100", "-50" },
        };
    }

    const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };
};
}

// The field's own undo held the text from before its value was committed: the undo key
// brought that text back over the document's value, and leaving the field recorded it as
// a new step.
TEST_F (InspectorFocusInMainWindow, UndoKeyAfterACommitUndoesTheDocumentsStep)
{
    for (auto& field : fields())
    {
        controller->select (field.selected, true, true);
        const auto original = field.stored();
        const auto steps = undoSteps();
        click (field.editor());
        ASSERT_TRUE (field.editor().hasKeyboardFocus (false)) << field.name;
        type (field.committed);
        key (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_EQ (field.stored(), juce::String (field.committed).getFloatValue()) << field.name;
        ASSERT_EQ (undoSteps(), steps + 1) << field.name;

        EXPECT_TRUE (key (juce::KeyPress ('z', command, 0))) << field.name;
        EXPECT_EQ (field.stored(), original) << field.name;
        EXPECT_EQ (undoSteps(), steps) << field.name;
        // The step takes the selection back to the one stored with it: a hidden panel shows no value.
        EXPECT_EQ (field.editor().getText(), field.editor().isShowing() ? NumberEditor::displayForm (original) : juce::String())
            << field.name << ": the document's value";

        click (*itemFor (2003));   // elsewhere
        EXPECT_EQ (field.stored(), original) << field.name;
        EXPECT_EQ (undoSteps(), steps) << field.name << ": no step the user did not make";
        EXPECT_TRUE (controller->undoManager->canRedo()) << field.name;

        key (juce::KeyPress ('y', command, 0));
        EXPECT_EQ (field.stored(), juce::String (field.committed).getFloatValue()) << field.name << ": redone";
    }
}

// Typing that is not committed yet is the field's own: the undo key takes it back first,
// and only then reaches the document's steps.
TEST_F (InspectorFocusInMainWindow, UndoKeyTakesBackUncommittedTypingFirst)
{
    for (auto& field : fields())
    {
        controller->select (field.selected, true, true);
        const auto original = field.stored();
        const auto steps = undoSteps();
        click (field.editor());
        type (field.committed);
        key (juce::KeyPress (juce::KeyPress::returnKey));
        key (juce::KeyPress ('a', command, 0));
        type (field.typedAfter);
        const auto committed = field.stored();

        EXPECT_TRUE (key (juce::KeyPress ('z', command, 0))) << field.name;
        EXPECT_EQ (field.editor().getText(), field.committed) << field.name << ": the typing taken back";
        EXPECT_EQ (field.stored(), committed) << field.name;
        EXPECT_EQ (undoSteps(), steps + 1) << field.name;

        EXPECT_TRUE (key (juce::KeyPress ('z', command, 0))) << field.name;
        EXPECT_EQ (field.stored(), original) << field.name << ": then the document's step";
        EXPECT_EQ (undoSteps(), steps) << field.name;

        click (*itemFor (2003));
        EXPECT_EQ (field.stored(), original) << field.name;
        EXPECT_EQ (undoSteps(), steps) << field.name << ": no step the user did not make";
    }
}
