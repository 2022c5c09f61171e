#include "TestHelpers.h"
#include "controllers/BackgroundGuideController.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
juce::File writeImage (const juce::String& name, int width, int height)
{
    auto file = testHome().getChildFile (name);
    file.deleteFile(); // an output stream would append
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}
}

TEST (BackgroundGuide, ImageIsCentredOnTheStageAtItsPixelSize)
{
    struct Case { int width, height; float x, y; };
    const Case cases[] = {
        { 1001, 501, 45840.0f, 46090.0f },
        { 1920, 1080, 45380.0f, 45800.0f },
        { 1, 1, 46340.0f, 46340.0f },
    };

    for (auto& c : cases)
    {
        BackgroundGuideController controller;
        int changes = 0;
        controller.guideChanged = [&] { ++changes; };

        auto file = writeImage ("guide.png", c.width, c.height);
        controller.setBackgroundGuideImage (file);

        ASSERT_NE (controller.guide, nullptr);
        auto& guide = *controller.guide;
        EXPECT_EQ (changes, 1);
        EXPECT_EQ (guide.file, file);
        EXPECT_EQ (guide.name, "Background Guide");
        EXPECT_FLOAT_EQ (guide.opacity, 0.15f);
        EXPECT_EQ (guide.shape.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, (float) c.width, (float) c.height));
        EXPECT_EQ (guide.transform.affine, juce::AffineTransform::translation (c.x, c.y)) << c.width;
        EXPECT_EQ (guide.transform.rotation, 0.0f);
    }
}

TEST (BackgroundGuide, UnreadableImageChangesNothing)
{
    BackgroundGuideController controller;
    controller.setBackgroundGuideImage (writeImage ("first.png", 10, 10));
    auto* first = controller.guide.get();
    int changes = 0;
    controller.guideChanged = [&] { ++changes; };

    controller.setBackgroundGuideImage (writeFixture (testHome().getChildFile ("notes.png"), "not an image"));
    controller.setBackgroundGuideImage (testHome().getChildFile ("missing.png"));
    controller.setBackgroundGuideImage (testHome());

    EXPECT_EQ (controller.guide.get(), first);
    EXPECT_EQ (changes, 0);

    controller.setBackgroundGuideImage (writeImage ("second.png", 20, 10));
    EXPECT_NE (controller.guide.get(), first);
    EXPECT_EQ (changes, 1);
}
