// The guide's picture is decoded once per version of its file, and a large one off the
// message thread: undo, redo and opening the show again find it decoded, and choosing
// or opening a large guide leaves the window answering while it decodes.
#include "ControllerTestSupport.h"
#include "document/GuideImages.h"
#include "ImageFixtures.h"

using namespace testing_support;
using namespace controller_tests;

namespace
{
/** A flat picture, large enough to be decoded on the thread. */
juce::File writeLargeGuide (int width = 3000, int height = 2000)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::teal);
    return writeBytes (testHome().getChildFile ("large.png"), encodePng (image));
}

struct Resets : TavrelController::Listener
{
    void onReset() override { ++count; }
    int count = 0;
};
}

TEST (GuideDecoding, UndoRedoAndOpeningAgainFindTheGuideDecoded)
{
    installResolumeSetup();
    TavrelController controller;
    controller.setBackgroundGuideImage (writeGuideImage (300, 200));
    ASSERT_NE (controller.guide, nullptr);
    const auto pixels = controller.guide->image;

    controller.addNewLook();
    ASSERT_TRUE (undoAndRebuild (controller));
    EXPECT_EQ (controller.guide->image, pixels);   // the same pixels: not decoded again
    ASSERT_TRUE (undoAndRebuild (controller, true));
    EXPECT_EQ (controller.guide->image, pixels);

    controller.save();
    TavrelController reopened;
    ASSERT_NE (reopened.guide, nullptr);
    EXPECT_EQ (reopened.guide->image, pixels);
}

// Chosen, a large picture becomes the guide once it is decoded; the guide stays as it was
// until then, and the step is recorded when it comes.
TEST (GuideDecoding, AChosenLargeGuideComesInOnceDecoded)
{
    installResolumeSetup();
    TavrelController controller;
    controller.setBackgroundGuideImage (writeGuideImage());
    auto* before = controller.guide.get();
    const auto steps = undoStepCount (controller);

    controller.setBackgroundGuideImage (writeLargeGuide());
    EXPECT_EQ (controller.guide.get(), before);
    EXPECT_EQ (undoStepCount (controller), steps);

    ASSERT_TRUE (pumpUntil ([&] { return controller.guide.get() != before; }, 30000));
    EXPECT_EQ (controller.guide->image.getBounds(), juce::Rectangle<int> (0, 0, 3000, 2000));
    EXPECT_EQ (undoStepCount (controller), steps + 1);
    EXPECT_EQ (controller.undoManager->getUndoDescription(), "Background Guide Added");
}

// A show naming a large guide opens at once with the guide's place and no picture; the
// picture comes in when decoded and every view is told. The show stays as it was.
TEST (GuideDecoding, AShowWithALargeGuideOpensBeforeItsPictureIsDecoded)
{
    installResolumeSetup();
    const auto large = writeLargeGuide();
    juce::File show;
    {
        TavrelController controller;
        controller.setBackgroundGuideImage (large);
        ASSERT_TRUE (pumpUntil ([&] { return controller.guide != nullptr; }, 30000));
        controller.save();
        show = controller.currentFile;
    }
    const auto written = show.loadFileAsString();

    GuideImages::shared().forgetAll();
    TavrelController controller;
    Resets resets;
    controller.addListener (&resets);
    ASSERT_NE (controller.guide, nullptr);
    EXPECT_FALSE (controller.guide->image.isValid());

    ASSERT_TRUE (pumpUntil ([&] { return controller.guide != nullptr && controller.guide->image.isValid(); }, 30000));
    EXPECT_EQ (controller.guide->image.getBounds(), juce::Rectangle<int> (0, 0, 3000, 2000));
    EXPECT_GE (resets.count, 2);

    controller.save();
    EXPECT_EQ (show.loadFileAsString(), written);
}
