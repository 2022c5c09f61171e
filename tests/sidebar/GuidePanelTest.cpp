/*
 * Tests the side bar's background guide panel through SideBarTest's controller and mouse helpers.
 * The fixture replaces the controller's file chooser with a stub that records each request and
 * stores its completion, so a test answers the chooser later by calling that callback, and the
 * panel must not wait for it. With a guide loaded, the tests check the panel's size and rows, that
 * an opacity drag records one undo step, how an undo or a setup reload during such a drag ends or
 * keeps it, and that the row's buttons select, lock and hide the guide.
 */
#include "SideBarTestSupport.h"

#include "model/DocumentIds.h"

using namespace testing_support;
using namespace sidebar_tests;

namespace
{
// Writes a 40 by 20 orange PNG into a pictures folder under the test home, creating that folder
// first, and returns the file; a failed write is reported as a test failure.
juce::File writeImage (const juce::String& name)
{
    auto file = testHome().getChildFile ("pictures").getChildFile (name);
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::RGB, 40, 20, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream png;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    EXPECT_TRUE (file.replaceWithData (png.getData(), png.getDataSize()));
    return file;
}

class GuidePanelTest : public SideBarTest
{
protected:
    GuidePanelTest()
    {
        // The stub keeps only the latest request and completion and shows nothing; a later call
        // replaces a completion that has not been answered.
        controller->chooseFile = [this] (const FileLess::ChooserRequest& request, FileLess::ChooserDone done)
        {
            lastRequest = request;
            pending = std::move (done);
        };
    }

    BackgroundGuideComponent& panel() { return sideBar().backgroundGuide; }

    void loadGuide (const juce::File& file)
    {
        // Moving the completion out first empties pending before it runs, so a request made during
        // the answer is kept.
        panel().chooseImage();
        ASSERT_TRUE (pending != nullptr);
        auto answer = std::move (pending);
        answer (file);
    }

    FileLess::ChooserRequest lastRequest;
    FileLess::ChooserDone pending;
};
}

TEST_F (GuidePanelTest, SizeFollowsTheGuideAndTheChooserNeverBlocks)
{
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_FALSE (panel().guideRow.isVisible());
    const auto desktop = panel().lastFolder;

    // The chooser returns at once; the answer comes later.
    panel().chooseImage();
    EXPECT_EQ (lastRequest.title, "Load Background Guide");
    EXPECT_EQ (lastRequest.start, desktop);
    EXPECT_EQ (lastRequest.patterns, "*.jpg;*.png;*.jpeg");
    EXPECT_EQ (controller->guide, nullptr);
    // std::exchange empties pending and answers with an empty file, which the panel treats as a
    // cancel.
    std::exchange (pending, nullptr) (juce::File());
    EXPECT_EQ (panel().lastFolder, desktop) << "a cancel changes nothing";
    EXPECT_EQ (panel().getHeight(), 30);

    // Loading grows the panel from 30 to 200, with the 30-high guide row at the top and the
    // preview at y 60 with a height of 110; the file's folder becomes the next start folder.
    const auto image = writeImage ("plan.png");
    loadGuide (image);
    ASSERT_NE (controller->guide, nullptr);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 240, 200));
    EXPECT_EQ (panel().fileLabel.getText(), image.getFullPathName());
    EXPECT_EQ (panel().lastFolder, image.getParentDirectory());
    EXPECT_TRUE (panel().guideRow.isVisible() && panel().opacitySlider.isVisible() && panel().preview.isVisible());
    EXPECT_EQ (panel().guideRow.getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_EQ (panel().preview.getBounds(), juce::Rectangle<int> (0, 60, 240, 110));

    // The panel is shown: its remove button empties it again.
    mouse().click (tab ("Guide"));
    // The panel holder takes the panel's height of 200, and it shrinks back to 30 when the remove
    // button drops the guide.
    EXPECT_EQ (sideBar().panelHolder.getHeight(), 200);
    mouse().click (*panel().guideRow.removeButton);
    EXPECT_EQ (controller->guide, nullptr);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_EQ (sideBar().panelHolder.getHeight(), 30);
    EXPECT_EQ (lastStep(), "Background Guide Removed");
}

TEST_F (GuidePanelTest, OneOpacityDragIsOneUndoStep)
{
    loadGuide (writeImage ("plan.png"));
    mouse().click (tab ("Guide"));
    auto& slider = panel().opacitySlider;
    const auto steps = undoSteps();

    // Dragging in 10-pixel steps from a quarter to three quarters of the slider's width sends many
    // value changes; only one undo step may result.
    const int y = slider.getHeight() / 2;
    auto& m = mouse();
    m.press (slider, { slider.getWidth() / 4, y });
    for (int x = slider.getWidth() / 4; x <= slider.getWidth() * 3 / 4; x += 10)
        m.dragTo (slider, { x, y });
    m.release (slider, { slider.getWidth() * 3 / 4, y });

    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (lastStep(), "Background Guide Opacity Changed");
    EXPECT_GT (controller->guide->opacity, 0.5f);
    EXPECT_FLOAT_EQ (controller->guide->opacity, (float) slider.getValue());

    // After the undo the guide is read back from the document; the guide and the slider then show
    // 0.15, the opacity the loaded guide started with.
    ASSERT_TRUE (controller->undoManager->undo());
    controller->resetFromDocument();
    EXPECT_FLOAT_EQ (controller->guide->opacity, 0.15f);
    EXPECT_FLOAT_EQ ((float) panel().opacitySlider.getValue(), 0.15f);
}

// An undo during an opacity drag ends the drag as it ends one on the stage: the rest of it
// records nothing, the guide keeps the opacity the document holds, and the undone step can
// still be redone. A reloaded setup leaves the guide alone: the drag goes on and is recorded.
TEST_F (GuidePanelTest, AnUndoDuringAnOpacityDragEndsItAReloadDoesNot)
{
    loadGuide (writeImage ("plan.png"));
    mouse().click (tab ("Guide"));
    auto& slider = panel().opacitySlider;
    auto& m = mouse();
    const int y = slider.getHeight() / 2;
    // Reads the opacity stored in the document's bgImage node, converted through double, so it can
    // be compared with the guide and the slider.
    const auto storedOpacity = [this]
    {
        return (float) (double) controller->document.getChildWithName (DocumentIds::bgImage)["opacity"];
    };

    const struct
    {
        const char* name;
        bool undo;
    } cases[] = { { "undo", true }, { "setup reload", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        m.click (slider);                              // a step to undo: the opacity at one half
        const auto opacityBefore = controller->guide->opacity;
        ASSERT_NEAR (opacityBefore, 0.5f, 0.05f);

        m.press (slider, { slider.getWidth() * 3 / 4, y });
        m.dragTo (slider, { slider.getWidth() * 3 / 4 + 10, y });
        ASSERT_GT (controller->guide->opacity, 0.7f) << "the guide follows the drag";

        // Command-Z goes through the window's peer as a real key press would; the other case
        // reloads the output setup instead.
        if (c.undo)
            main->getPeer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        else
            controller->handleOutputSetupChange();

        const auto steps = undoSteps();
        const auto canRedo = controller->undoManager->canRedo();
        // Only the undo leaves something to redo, and the rest of the drag must not clear it.
        ASSERT_EQ (canRedo, c.undo);

        m.dragTo (slider, { slider.getWidth() * 3 / 4 + 20, y });
        m.release (slider, { slider.getWidth() * 3 / 4 + 20, y });

        // After the undo, the click's step is gone, leaving 0.15 in the guide, the document and
        // the slider; after a reload the drag carries on, so its final slider value is stored as
        // one more step.
        const auto expected = c.undo ? 0.15f : (float) slider.getValue();
        EXPECT_EQ (undoSteps(), c.undo ? steps : steps + 1);
        EXPECT_EQ (controller->undoManager->canRedo(), canRedo);
        EXPECT_FLOAT_EQ (controller->guide->opacity, expected);
        EXPECT_FLOAT_EQ (storedOpacity(), expected);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), expected);

        if (! c.undo)
        {
            EXPECT_EQ (lastStep(), "Background Guide Opacity Changed");
            EXPECT_GT (expected, 0.7f);
        }
    }
}

// An undo that takes the guide away during an opacity drag ends that drag too: once the
// guide is back, the slider's keys change its opacity again.
TEST_F (GuidePanelTest, AnUndoThatRemovesTheGuideDuringAnOpacityDragEndsIt)
{
    loadGuide (writeImage ("plan.png"));
    mouse().click (tab ("Guide"));
    auto& slider = panel().opacitySlider;
    auto& m = mouse();
    const int y = slider.getHeight() / 2;
    auto* peer = main->getPeer();

    // No click comes first here, so the last step is loading the guide, and this undo removes the
    // guide in the middle of the drag.
    m.press (slider, { slider.getWidth() * 3 / 4, y });
    m.dragTo (slider, { slider.getWidth() * 3 / 4 + 10, y });
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    ASSERT_EQ (controller->guide, nullptr) << "the undo took the guide away";

    m.dragTo (slider, { slider.getWidth() * 3 / 4 + 20, y });
    m.release (slider, { slider.getWidth() * 3 / 4 + 20, y });
    // Command-Shift-Z redoes the loading; a right-arrow key must then change the opacity as one
    // new step.
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    ASSERT_NE (controller->guide, nullptr) << "the redo brought it back";

    const auto before = controller->guide->opacity;
    const auto steps = undoSteps();
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_GT (controller->guide->opacity, before);
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (lastStep(), "Background Guide Opacity Changed");
}

TEST_F (GuidePanelTest, RowSelectsLocksAndHides)
{
    loadGuide (writeImage ("plan.png"));
    mouse().click (tab ("Guide"));
    const auto uid = controller->guide->uid;
    auto& row = panel().guideRow;

    // A newly loaded guide starts selected; clicking its name clears the selection.
    EXPECT_TRUE (row.nameButton.getToggleState()) << "a new guide is selected";
    mouse().click (row.nameButton);
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_FALSE (row.nameButton.getToggleState());

    // Once the guide is locked, a click on its name no longer selects it; the eye button adds its
    // uid to the hidden set.
    mouse().click (*row.lockButton);
    EXPECT_TRUE (controller->locked.contains (uid));
    mouse().click (row.nameButton);
    EXPECT_TRUE (controller->selected.isEmpty()) << "a locked guide is not selected";
    EXPECT_FALSE (row.nameButton.getToggleState());

    mouse().click (*row.eyeButton);
    EXPECT_TRUE (controller->hidden.contains (uid));
}
