#include "SideBarTestSupport.h"

using namespace testing_support;
using namespace sidebar_tests;

namespace
{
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
        controller->chooseFile = [this] (const FileLess::ChooserRequest& request, FileLess::ChooserDone done)
        {
            lastRequest = request;
            pending = std::move (done);
        };
    }

    BackgroundGuideComponent& panel() { return sideBar().backgroundGuide; }

    void loadGuide (const juce::File& file)
    {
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
    std::exchange (pending, nullptr) (juce::File());
    EXPECT_EQ (panel().lastFolder, desktop) << "a cancel changes nothing";
    EXPECT_EQ (panel().getHeight(), 30);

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

    ASSERT_TRUE (controller->undoManager->undo());
    controller->resetFromDocument();
    EXPECT_FLOAT_EQ (controller->guide->opacity, 0.15f);
    EXPECT_FLOAT_EQ ((float) panel().opacitySlider.getValue(), 0.15f);
}

TEST_F (GuidePanelTest, RowSelectsLocksAndHides)
{
    loadGuide (writeImage ("plan.png"));
    mouse().click (tab ("Guide"));
    const auto uid = controller->guide->uid;
    auto& row = panel().guideRow;

    EXPECT_TRUE (row.nameButton.getToggleState()) << "a new guide is selected";
    mouse().click (row.nameButton);
    EXPECT_TRUE (controller->selected.isEmpty());
    EXPECT_FALSE (row.nameButton.getToggleState());

    mouse().click (*row.lockButton);
    EXPECT_TRUE (controller->locked.contains (uid));
    mouse().click (row.nameButton);
    EXPECT_TRUE (controller->selected.isEmpty()) << "a locked guide is not selected";
    EXPECT_FALSE (row.nameButton.getToggleState());

    mouse().click (*row.eyeButton);
    EXPECT_TRUE (controller->hidden.contains (uid));
}
