/*
 * Tests the primary tool bar against a real controller. It covers the layout at full and narrow
 * widths, the measured document name and the unsaved marker, zoom text and its parser, typed zoom
 * reaching the controller, and the toggle buttons clicked through a pointer. Most tests call
 * registerBar first; a layout before registration is expected to leave the zoom control unplaced
 * and with no controller. The fixture's destructor releases held modifiers and detaches both the
 * bar and its zoom control from the controller, since after registration the zoom control is bound
 * to it too.
 */
#include "StageTestSupport.h"

#include "controllers/TavrelController.h"
#include "stage/PrimaryToolBar.h"

#include <gtest/gtest.h>

using namespace testing_support;
using stage_tests::Pointer;

namespace
{
struct ToolBarTest : ::testing::Test
{
    TavrelController controller;
    PrimaryToolBar bar;

    ~ToolBarTest() override
    {
        // Releases any modifier a test left held before the listeners are detached.
        Pointer::hold ({});
        controller.removeListener (&bar.zoomControl);
        controller.removeListener (&bar);
    }

    // Only the bar is added here. The tests expect it to lay out and bind its zoom control to the
    // controller from then on.
    void registerBar()
    {
        controller.addListener (&bar);
    }
};
}

TEST_F (ToolBarTest, LayoutAtFullWidth)
{
    registerBar();
    bar.setSize (1200, 50);

    // At 1200 wide the zoom control starts at x 125, and the info button ends 5 short of the right
    // edge (1155 + 40 = 1195).
    EXPECT_EQ (bar.zoomControl.getBounds(), juce::Rectangle<int> (125, 5, 110, 40));
    EXPECT_EQ (bar.separator1.getBounds(), juce::Rectangle<int> (255, 10, 1, 30));
    EXPECT_EQ (bar.handButton.getBounds(), juce::Rectangle<int> (268, 15, 40, 20));
    EXPECT_EQ (bar.magnetButton.getBounds(), juce::Rectangle<int> (308, 15, 40, 20));
    EXPECT_EQ (bar.separator2.getBounds(), juce::Rectangle<int> (360, 10, 1, 30));
    // The name label starts 2 above the bar's top and ends at its bottom edge: -2 + 52 = 50.
    EXPECT_EQ (bar.documentName.getPosition(), juce::Point<int> (373, -2));
    EXPECT_EQ (bar.documentName.getHeight(), 52);
    EXPECT_EQ (bar.saveMarker.getBounds(), juce::Rectangle<int> (bar.documentName.getRight(), 16, 30, 20));
    EXPECT_EQ (bar.infoButton.getBounds(), juce::Rectangle<int> (1155, 10, 40, 30));

    // The zoom control sits in it: value box, gap, fit button.
    EXPECT_EQ (bar.zoomControl.zoomValue.getBounds(), juce::Rectangle<int> (0, 5, 80, 30));
    // The value box spans 0 to 80, then comes a 10 gap, and the fit button runs from 90 to 110,
    // the zoom control's full width.
    EXPECT_EQ (bar.zoomControl.expandButton.getBounds(), juce::Rectangle<int> (90, 0, 20, 40));
    EXPECT_EQ (bar.zoomControl.zoomValue.editor.getBounds(), juce::Rectangle<int> (0, 0, 60, 30));
    EXPECT_EQ (bar.zoomControl.controller, &controller);
}

TEST_F (ToolBarTest, NarrowBarGivesWhatIsLeftToTheZoomControlAndNothingAfter)
{
    registerBar();
    bar.setSize (200, 50);

    // At 200 wide the zoom control gets 200 - 125 - 5 = 70, and every control after it gets zero
    // width.
    EXPECT_EQ (bar.zoomControl.getBounds(), juce::Rectangle<int> (125, 5, 70, 40));
    for (juce::Component* c : { (juce::Component*) &bar.separator1, (juce::Component*) &bar.handButton,
                                (juce::Component*) &bar.magnetButton, (juce::Component*) &bar.separator2,
                                (juce::Component*) &bar.documentName, (juce::Component*) &bar.infoButton })
        EXPECT_EQ (c->getWidth(), 0) << c->getName();
}

TEST_F (ToolBarTest, LayoutBeforeRegistrationDoesNothing)
{
    bar.setSize (1200, 50);
    // Before registerBar a resize places nothing, and the zoom control has no controller.
    EXPECT_TRUE (bar.zoomControl.getBounds().isEmpty());
    EXPECT_EQ (bar.zoomControl.controller, nullptr);
}

TEST_F (ToolBarTest, DocumentNameIsMeasuredInTheLabelsFont)
{
    registerBar();
    bar.setSize (1200, 50);
    // onFileChange is called by hand after the file is set; the label is expected to drop the
    // file's extension.
    controller.currentFile = testHome().getChildFile ("Show Night.xml");
    bar.onFileChange();

    EXPECT_EQ (bar.documentName.getText(), "Show Night");
    const auto font = bar.labelLookAndFeel.getLabelFont (bar.documentName);
    EXPECT_GT (bar.documentName.getWidth(), 0);
    // The width is twice the ceiled string width in the label look-and-feel's font. For example, a
    // string measuring 60.3 gives 2 × 61 = 122.
    EXPECT_EQ (bar.documentName.getWidth(), 2 * (int) std::ceil (font.getStringWidthFloat ("Show Night")));
    EXPECT_EQ (bar.saveMarker.getX(), bar.documentName.getRight());

    // A new layout measures the same way.
    bar.setSize (1000, 50);
    // The bar is resized to 1000 first, and the label is measured the same way again.
    EXPECT_EQ (bar.documentName.getWidth(), 2 * (int) std::ceil (font.getStringWidthFloat ("Show Night")));
}

TEST_F (ToolBarTest, UnsavedMarkerFollowsTheSavedState)
{
    registerBar();
    bar.setSize (1200, 50);
    EXPECT_FALSE (bar.saveMarker.isVisible());

    // The transaction is opened before the edit, so adding the look is its own undo step and the
    // document becomes unsaved.
    controller.undoManager->beginNewTransaction ("Added New Look");
    controller.addNewLook();
    EXPECT_TRUE (bar.saveMarker.isVisible());
    EXPECT_EQ (bar.saveMarker.getX(), bar.documentName.getRight());

    // The controller is expected to save within the 4000 given to pumpUntil, and the marker then
    // hides again.
    EXPECT_TRUE (pumpUntil ([this] { return controller.saved; }, 4000));
    EXPECT_FALSE (bar.saveMarker.isVisible());
}

TEST_F (ToolBarTest, ZoomTextAndParser)
{
    // zoomText truncates rather than rounds: 2.999 shows 299% and 0.0155 shows 1%.
    const std::pair<float, const char*> shown[] = { { 0.0155f, "1%" }, { 1.0f, "100%" }, { 2.999f, "299%" }, { 15.0f, "1500%" } };
    for (auto [zoom, text] : shown)
        EXPECT_EQ (ZoomValueComponent::zoomText (zoom), text) << zoom;

    // A percentage is read whole, arithmetic and exponent included, or not at all.
    const std::pair<const char*, float> parsed[] = {
        { "250%", 2.5f }, { "250", 2.5f }, { "%%50", 0.5f }, { "1500%", 15.0f }, { " 80 % ", 0.8f },
        { "2*50", 1.0f }, { "2*50%", 1.0f }, { "1e2", 1.0f }, { "150.5%", 1.505f }, { "10^2", 1.0f },
    };
    // Text without a percent sign is still read as percent. Arithmetic is evaluated: "2*50" and
    // "10^2" both give 100%, and so does "1e2".
    for (auto [text, zoom] : parsed)
        EXPECT_EQ (ZoomValueComponent::parseZoom (text), std::optional<float> (zoom)) << text;

    // Refused inputs: zero, empty text, a lone percent sign, a negative value, stray characters
    // after or among the digits, a comma with the default separator, and a 60-digit number.
    for (auto text : { juce::String ("0"), juce::String(), juce::String ("%"), juce::String ("0%"), juce::String ("-50"),
                       juce::String ("5%0"), juce::String ("2a5b0%"), juce::String ("1,5"), juce::String ("50%%%x"),
                       juce::String::repeatedString ("9", 60) })
        EXPECT_FALSE (ZoomValueComponent::parseZoom (text).has_value()) << text;

    // With ',' passed as the decimal separator, the comma reads as a decimal point.
    EXPECT_EQ (ZoomValueComponent::parseZoom ("150,5%", ','), std::optional<float> (1.505f));
}

// What is typed is the zoom asked for, or refused whole: the box then shows the zoom in effect.
TEST_F (ToolBarTest, TypedZoomReachesTheControllerOrShowsTheZoomInEffect)
{
    registerBar();
    bar.setSize (1200, 50);
    float heard = 0.0f;
    // zoomChanged is replaced so the test records the zoom the controller was asked for. It then
    // still notifies listeners, so the box refreshes.
    controller.zoomChanged = [&] { heard = controller.zoom; controller.listeners.call (&TavrelController::Listener::onZoomChange); };
    controller.zoom = 1.0f;
    bar.zoomControl.onZoomChange();
    // The separator is fixed so that "1,5" is refused on any locale.
    bar.zoomControl.zoomValue.decimalSeparator = '.';   // whatever the user's number format

    const struct
    {
        const char* typed;
        float zoom;   // 0: refused
        const char* shown;
    } cases[] = {
        { "250%", 2.5f, "250%" },
        { "2*50", 1.0f, "100%" },
        { "0", 0.0f, "100%" },
        { "2a5b0%", 0.0f, "100%" },
        { "1,5", 0.0f, "100%" },
        { "1e2%", 1.0f, "100%" },
    };

    auto& field = bar.zoomControl.zoomValue.editor;
    for (auto& c : cases)
    {
        // heard is reset so a refused entry leaves it at 0, matching the case's zoom.
        heard = 0.0f;
        field.editor.setText ("", false);
        field.editor.insertTextAtCaret (c.typed);
        EXPECT_EQ (field.editor.getText(), c.typed);
        // On commit, accepted text reaches the controller and the box shows it reformatted.
        // Refused text leaves the controller alone, and the box reverts to the zoom in effect,
        // 100% here.
        field.commit();
        EXPECT_FLOAT_EQ (heard, c.zoom) << c.typed;
        EXPECT_EQ (field.editor.getText(), c.shown) << c.typed;
    }

    // onZoomChange reads controller.zoom directly, so 0.0155 shows as 1%.
    controller.zoom = 0.0155f;
    bar.zoomControl.onZoomChange();
    EXPECT_EQ (field.editor.getText(), "1%");
}

TEST_F (ToolBarTest, ToggleClicks)
{
    registerBar();
    bar.setSize (1200, 50);
    Pointer pointer (bar);

    // Maps a child's centre into the bar's coordinates, the space the pointer clicks in.
    const auto centreOf = [this] (juce::Component& c) { return bar.getLocalPoint (&c, c.getLocalBounds().getCentre()); };

    pointer.click (centreOf (bar.handButton));
    EXPECT_TRUE (controller.panning);
    EXPECT_TRUE (bar.handButton.getToggleState());

    // Control held: the magnet shows the snapping in effect and a click changes nothing.
    Pointer::hold (juce::ModifierKeys::ctrlModifier);
    // onToolChange is called by hand, so the magnet picks up the held Control key and shows the
    // inverted, in-effect snapping.
    bar.onToolChange();
    EXPECT_FALSE (bar.magnetButton.getToggleState());
    pointer.click (centreOf (bar.magnetButton), juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (controller.snapping);
    EXPECT_FALSE (bar.magnetButton.getToggleState());

    Pointer::hold ({});
    bar.onToolChange();
    // Without Control the same click turns the controller's snapping off.
    pointer.click (centreOf (bar.magnetButton));
    EXPECT_FALSE (controller.snapping);

    pointer.click (centreOf (bar.infoButton));
    EXPECT_FALSE (controller.showInspector);
    bar.removeFromDesktop();
}
