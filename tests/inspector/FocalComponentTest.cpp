/*
 * Drives a FocalComponent through controller selections and checks what its combo boxes show and
 * write. The fixture creates the controller, sizes the panel and registers it as a listener, so
 * start() must run before any selection. TearDown removes the panel again and so assumes start()
 * ran. Choices made with synchronous notification land on every selected focal as one undo step.
 */
#include "InspectorTestSupport.h"

#include "inspector/FocalComponent.h"

using namespace inspector_tests;

namespace
{
struct FocalOptions : ControllerFixture
{
    void start()
    {
        startController();
        panel.setBounds (0, 0, 350, 200);
        controller->addListener (&panel);
    }

    void TearDown() override
    {
        controller->removeListener (&panel);
    }

    FocalComponent panel;
};
}

TEST_F (FocalOptions, DifferingValuesShowNothingAndOneChoiceSetsEveryFocal)
{
    start();
    auto& look = *controller->looks[0];
    auto* a = addFocalAt (look, "A", 46000.0f, 46000.0f);
    auto* b = addFocalAt (look, "B", 46200.0f, 46000.0f);
    a->flip = 1;
    b->flip = 2;
    b->extend = 2;
    a->extend = 2;

    selectUids ({});
    EXPECT_EQ (panel.flipBox.comboBox.getText(), "Off");   // nothing selected: first items
    EXPECT_EQ (panel.extendBox.comboBox.getText(), "None");

    selectUids ({ a->uid, b->uid });
    // Flip differs between a (1) and b (2), so the box shows no text. Both hold extend 2, which
    // shows as "Mirrored Tile".
    EXPECT_EQ (panel.flipBox.comboBox.getText(), "");
    EXPECT_EQ (panel.extendBox.comboBox.getText(), "Mirrored Tile");
    EXPECT_EQ (panel.arrangeBox.comboBox.getText(), "Perspective");
    EXPECT_FALSE (panel.inputAreaBox.isVisible());

    const auto steps = controller_tests::undoStepCount (*controller);
    panel.flipBox.comboBox.setSelectedItemIndex (0, juce::sendNotificationSync);

    EXPECT_EQ (a->flip, 0);
    EXPECT_EQ (b->flip, 0);
    // Both focals change in one step, not one step each.
    EXPECT_EQ (controller_tests::undoStepCount (*controller), steps + 1);
    EXPECT_EQ (lastStepName(), "Change Focal Options");
}

TEST_F (FocalOptions, InputAreaGoesOnlyToFocalsWhoseLookUsesThePreset)
{
    installStagePreset();
    start();
    controller->addNewLook();
    auto& withPreset = *controller->looks[0];
    auto& manual = *controller->looks[1];
    withPreset.roifile = "Stage";
    auto* a = addFocalAt (manual, "A", 46000.0f, 46000.0f);      // visited first
    auto* b = addFocalAt (withPreset, "B", 46200.0f, 46000.0f);

    selectUids ({ a->uid, b->uid });
    ASSERT_TRUE (panel.inputAreaBox.isVisible());
    EXPECT_EQ (panel.inputAreaBox.comboBox.getNumItems(), 2);
    EXPECT_EQ (panel.inputAreaBox.label.getText(), "Input Area");

    // Index 1 picks the second listed area. Only b's look uses the preset, so a keeps no input
    // slice.
    panel.inputAreaBox.comboBox.setSelectedItemIndex (1, juce::sendNotificationSync);

    ASSERT_NE (b->inputSlice, nullptr);
    EXPECT_EQ (b->inputSlice->name, "Right");
    EXPECT_EQ (a->inputSlice, nullptr);
    EXPECT_EQ (lastStepName(), "Change Focal Options");
    // The write leaves no "nan" or "inf" in the text of the document's data tree.
    EXPECT_FALSE (holdsNonFinite (controller->document.getChildWithName ("data")));

    // Two focals of the one preset look list the preset twice: no input area row.
    auto* c = addFocalAt (withPreset, "C", 46400.0f, 46000.0f);
    selectUids ({ b->uid, c->uid });
    EXPECT_FALSE (panel.inputAreaBox.isVisible());

    // One focal with the preset's "Right": the row shows it.
    selectUids ({ b->uid });
    EXPECT_EQ (panel.inputAreaBox.comboBox.getText(), "Right");
}
