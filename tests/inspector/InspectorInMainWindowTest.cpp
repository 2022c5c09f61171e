#include "InspectorTestSupport.h"

#include "app/MainComponent.h"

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
