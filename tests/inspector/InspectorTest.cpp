/*
 * Checks how InspectorComponent lays out its look, position and focal panels for each selection,
 * inside a desktop window built after the controller. Heights are sums of stacked panels plus a
 * 10-pixel margin. The look panel takes 110, or 140 when a content size row shows, the position
 * panel 260, and the focal panel 170 or 200. Further tests cover freezing the panels while the
 * inspector is off, tab order around a hidden row, and painting only the panels.
 */
#include "InspectorTestSupport.h"
#include "look/Palette.h"

using namespace inspector_tests;

namespace
{
// uid of the first slice on the fixture's screen.
constexpr juce::int64 sliceA = 2001;

struct Inspector : ControllerFixture
{
    void start()
    {
        startController();
        window = std::make_unique<InspectorWindow> (*controller);
    }

    // Releases the window before the fixture's destructor drops the controller.
    void TearDown() override { window = nullptr; }

    InspectorComponent& inspector() { return window->inspector; }

    // The reset button is checked only when the position panel shows, since a hidden panel's
    // button tells nothing.
    void expectPanels (const juce::String& what, int height, bool position, bool focal, bool reset)
    {
        EXPECT_EQ (inspector().getHeight(), height) << what;
        EXPECT_EQ (inspector().positionPanel.isVisible(), position) << what;
        EXPECT_EQ (inspector().focalPanel.isVisible(), focal) << what;
        if (position)
            EXPECT_EQ (inspector().positionPanel.resetButton.isVisible(), reset) << what;
    }

    std::unique_ptr<InspectorWindow> window;
};
}

TEST_F (Inspector, HeightFollowsTheSelection)
{
    start();
    auto& look = *controller->looks[0];
    auto* focal = addFocalAt (look, "F", 46000.0f, 46000.0f);
    auto& panel = inspector().positionPanel;

    selectUids ({});
    // With nothing selected only the look panel shows: 110 plus the 10-pixel margin gives 120.
    expectPanels ("nothing", 120, false, false, false);
    EXPECT_EQ (inspector().lookPanel.getBounds(), juce::Rectangle<int> (0, 0, 350, 110));

    selectUids ({ sliceA });
    // One slice: 110 + 260 + 10 = 380, with the position panel starting at y 110.
    expectPanels ("one slice", 380, true, false, true);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 110, 350, 260));
    EXPECT_EQ (panel.kindCaption.getText(), "slice");

    selectUids ({ focal->uid });
    expectPanels ("one focal of a look without preset", 110 + 260 + 170 + 10, true, true, false);
    EXPECT_EQ (panel.kindCaption.getText(), "focal");
    EXPECT_TRUE (panel.nameField.isEditableOnSingleClick());

    selectUids ({ focal->uid, sliceA });
    expectPanels ("focal and slice", 380, true, false, true);
    EXPECT_EQ (panel.kindCaption.getText(), "focal") << "two items: the caption is left alone";

    controller->setBackgroundGuideImage (controller_tests::writeGuideImage());
    // Setting a guide image selects the guide alone, which shows the position panel without its
    // reset button.
    ASSERT_EQ (controller->selected, juce::Array<juce::int64> { controller->guide->uid });
    expectPanels ("guide alone", 380, true, false, false);
}

TEST_F (Inspector, HeightsWithPresets)
{
    installStagePreset();
    start();
    controller->addNewLook();
    auto& manual = *controller->looks[0];
    auto& withPreset = *controller->looks[1];
    withPreset.roifile = "Stage";
    auto* a = addFocalAt (withPreset, "A", 46000.0f, 46000.0f);
    auto* b = addFocalAt (withPreset, "B", 46200.0f, 46000.0f);
    controller->currentLook = &manual;

    selectUids ({});
    // In a manual look with a preset installed, the look panel grows to 140 for the content size
    // row, so an empty selection gives 150.
    expectPanels ("nothing, manual look", 150, false, false, false);
    EXPECT_EQ (inspector().lookPanel.getHeight(), 140);

    // The layout follows the current look while the selection stays.
    selectUids ({ sliceA });
    EXPECT_EQ (inspector().positionPanel.getY(), 140);
    controller->currentLook = &withPreset;
    // Assigning currentLook alone does not relayout. currentLookChanged tells the listeners, and
    // the panels then move up to sit under a 110-pixel look panel.
    controller->currentLookChanged (true);
    EXPECT_EQ (inspector().lookPanel.getHeight(), 110);
    EXPECT_EQ (inspector().positionPanel.getY(), 110);
    expectPanels ("slice, preset look", 380, true, false, true);

    selectUids ({ a->uid, b->uid });
    // Two focals of a preset look: 110 + 260 + 200 + 10 = 580, with the focal panel at y 370.
    expectPanels ("two focals of a preset look", 580, true, true, false);
    EXPECT_EQ (inspector().focalPanel.getBounds(), juce::Rectangle<int> (0, 370, 350, 200));

    // A preset that is gone: the look shows "Manual" and its content size, with room for both.
    withPreset.roifile = "Gone";
    // onReset is sent by hand so the look panel re-reads the changed roifile.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
    EXPECT_EQ (inspector().lookPanel.getHeight(), 140);
    EXPECT_EQ (inspector().lookPanel.contentSizeRow.getBounds(), juce::Rectangle<int> (10, 100, 330, 30));
}

TEST_F (Inspector, InfoToolOffFreezesThePanels)
{
    start();
    // toolsChanged makes the inspector take up the new showInspector value.
    controller->showInspector = false;
    controller->toolsChanged();
    EXPECT_FALSE (inspector().isVisible());

    selectUids ({ sliceA });
    EXPECT_FALSE (inspector().positionPanel.isVisible());

    controller->showInspector = true;
    controller->toolsChanged();
    EXPECT_TRUE (inspector().isVisible());
    EXPECT_FALSE (inspector().positionPanel.isVisible()) << "showing again changes no panel";

    selectUids ({ 2002 });
    EXPECT_TRUE (inspector().positionPanel.isVisible());
}

TEST_F (Inspector, TabFocusSkipsTheHiddenContentSize)
{
    testing_support::DisplayFocusLock focusLock;
    installStagePreset();
    start();
    auto& position = inspector().positionPanel;
    auto& look = inspector().lookPanel;
    selectUids ({ sliceA });

    auto focusOf = [] (NumberComponent& field) { return &field.editor; };
    // Sends Tab through the window's peer and waits up to 2000 ms for the focus to move. A false
    // result means the focus never left the component it was on.
    auto pressTab = [this]
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
        return testing_support::pumpUntil ([focused] { return juce::Component::getCurrentlyFocusedComponent() != focused; }, 2000);
    };

    // The current look is sized by hand: its Content Size row shows and follows the rotation.
    position.scaleRow.secondField.editor.grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return position.scaleRow.secondField.editor.hasKeyboardFocus (false); }));
    ASSERT_TRUE (pressTab());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusOf (position.rotationField));
    ASSERT_TRUE (pressTab());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusOf (look.contentSizeRow.firstField));

    // With the look on the preset the content size row hides, so Tab after rotation wraps to the
    // centre row's first field.
    controller->looks[0]->roifile = "Stage";
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
    ASSERT_FALSE (look.contentSizeRow.isVisible());

    position.scaleRow.secondField.editor.grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return position.scaleRow.secondField.editor.hasKeyboardFocus (false); }));
    ASSERT_TRUE (pressTab());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusOf (position.rotationField));
    ASSERT_TRUE (pressTab());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusOf (position.centreRow.firstField));
}

TEST_F (Inspector, PaintsItsPanelsAndNothingBetweenOrBelow)
{
    start();
    selectUids ({ sliceA });
    ASSERT_EQ (inspector().getHeight(), 380);

    // The pixel at x 175, y 375 falls in the 10-pixel margin below the position panel, which ends
    // at 370.
    const auto image = testing_support::paintToImage (inspector());
    const auto shade = Palette::backgroundShades[1];
    EXPECT_EQ (image.getPixelAt (175, 50), shade) << "look panel";
    EXPECT_EQ (image.getPixelAt (345, 200), shade) << "position panel";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (175, 375).getAlpha(), 0) << "the gap below the last panel";
}
