/*
 * Tests the background guide controller. A readable image becomes the guide, centred on the stage
 * at its pixel size, and fires guideChanged once. A file that can't be read leaves the current
 * guide in place and fires nothing, whether it is missing, not an image, a folder, or a damaged
 * PNG or JPEG. The damaged files are noisy images, encoded and then cut short, given an inverted
 * byte or a rewritten size, and each one is tried in a child process.
 */
#include "ImageFixtures.h"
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
    // A cleared RGB image: only its size is checked.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}
}

TEST (BackgroundGuide, ImageIsCentredOnTheStageAtItsPixelSize)
{
    // x and y are the expected translation: 46340 less the integer half of each side, so 1001 x
    // 501 gives 46340 - 500 = 45840 and 46340 - 250 = 46090, while 1 x 1 is not shifted at all.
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
        // Set before the call, so the count is exactly the notifications this one new guide sends.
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
    // The first guide's address is kept to show that no failing call later replaces the object.
    auto* first = controller.guide.get();
    int changes = 0;
    controller.guideChanged = [&] { ++changes; };

    // Three failures in turn: text saved under an image name, a path that doesn't exist, and a
    // folder.
    controller.setBackgroundGuideImage (writeFixture (testHome().getChildFile ("notes.png"), "not an image"));
    controller.setBackgroundGuideImage (testHome().getChildFile ("missing.png"));
    controller.setBackgroundGuideImage (testHome());

    EXPECT_EQ (controller.guide.get(), first);
    EXPECT_EQ (changes, 0);

    // A readable image after the failures still replaces the guide and notifies once, so the
    // failed calls left the controller working.
    controller.setBackgroundGuideImage (writeImage ("second.png", 20, 10));
    EXPECT_NE (controller.guide.get(), first);
    EXPECT_EQ (changes, 1);
}

namespace
{
struct DamagedImage
{
    const char* what;
    juce::MemoryBlock bytes;
};

std::vector<DamagedImage> damagedImages()
{
    const auto png = encodePng (noisyImage (200, 150, true));
    const auto jpeg = encodeJpeg (noisyImage (200, 150, false));
    // An offset into the JPEG, used to cut it halfway between there and the file's end.
    const auto scan = jpegSegment (jpeg, 0xda);

    return {
        { "a PNG cut inside its pixel data", cutShort (png, 3000) },
        { "a PNG whose pixel data fails its check sum", withByteInverted (png, pngChunkData (png, "IDAT") + 100) },
        { "a PNG with its header only", cutShort (png, pngChunkData (png, "IHDR") + 17) },
        { "a PNG claiming 60000 x 60000 with ten rows",
          pngClaimingSize (encodePng (juce::Image (juce::Image::RGB, 60000, 10, true)), 60000, 60000) },
        { "a PNG claiming 0 x 150", pngClaimingSize (png, 0, 150) },
        { "a JPEG cut inside its scan", cutShort (jpeg, scan + (jpeg.getSize() - scan) / 2) },
        { "a JPEG cut inside its tables", cutShort (jpeg, jpegSegment (jpeg, 0xc4) + 10) },
        { "a JPEG claiming 65500 x 65500", jpegClaimingSize (jpeg, 65500, 65500) },
        { "a JPEG claiming 0 x 150", jpegClaimingSize (jpeg, 0, 150) },
        { "a JPEG with a damaged frame header", withByteInverted (jpeg, jpegSegment (jpeg, 0xc0) + 2) },
    };
}
}

// Chosen in the panel or dropped on the stage, a damaged file is as unreadable as a
// missing one; a show naming it (read as at start-up) opens without its image. Each
// case runs in a child process: a decoder fault ends only the child.
TEST (BackgroundGuide, ADamagedImageIsUnreadableWhenChosenAndWhenAShowNamesIt)
{
    for (auto& damaged : damagedImages())
    {
        const auto file = writeBytes (testHome().getChildFile ("damaged.png"), damaged.bytes);
        const auto good = writeImage ("good.png", 10, 10);

        // The lambda is true only when the first guide is still the same object, no change was
        // announced, and a BackgroundSlice naming the damaged file fails to load it.
        const auto ended = inChildProcess ([&]
        {
            BackgroundGuideController controller;
            controller.setBackgroundGuideImage (good);
            auto* first = controller.guide.get();
            int changes = 0;
            controller.guideChanged = [&] { ++changes; };

            controller.setBackgroundGuideImage (file);

            BackgroundSlice named;
            named.file = file;
            return first != nullptr && controller.guide.get() == first && changes == 0 && ! named.loadImage();
        });
        // An empty result is what each case must end with; damaged.what names the failing case.
        EXPECT_EQ (ended, "") << damaged.what;
    }
}
