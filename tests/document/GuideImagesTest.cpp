#include "document/GuideImages.h"

#include "ImageFixtures.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct Told : GuideImages::Listener
{
    Told() { GuideImages::shared().addListener (this); }
    ~Told() override { GuideImages::shared().removeListener (this); }
    void guideImagesDecoded() override { ++count; }
    int count = 0;
};

/** A flat picture: large, yet small on disk and quick to write. */
juce::File writeLargePicture (const juce::String& name, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::teal);
    return writeBytes (testHome().getChildFile (name), encodePng (image));
}
}

// Each version of a file is decoded once: asked again, the same pixels come back; written
// again, the file is decoded anew. An unreadable version is remembered as such.
TEST (GuideImages, APictureIsDecodedOncePerVersionOfItsFile)
{
    auto& images = GuideImages::shared();
    const auto file = writeBytes (testHome().getChildFile ("guide.png"), encodePng (noisyImage (40, 30, false)));

    const auto first = images.find (file);
    ASSERT_EQ (first.state, GuideImages::State::ready);
    EXPECT_EQ (images.find (file).image, first.image);   // the same pixels, not decoded again

    writeBytes (file, encodePng (noisyImage (41, 30, false)));
    const auto second = images.find (file);
    ASSERT_EQ (second.state, GuideImages::State::ready);
    EXPECT_EQ (second.image.getWidth(), 41);

    writeBytes (file, cutShort (encodePng (noisyImage (40, 30, false)), 100));
    EXPECT_EQ (images.find (file).state, GuideImages::State::unreadable);

    for (auto notAFile : { testHome().getChildFile ("missing.png"), testHome() })
        EXPECT_EQ (images.find (notAFile).state, GuideImages::State::unreadable);
}

// A large picture is decoded on the thread: asking returns at once, the listeners hear when
// it is done, and it is ready (or, damaged, unreadable) from then on.
TEST (GuideImages, ALargePictureIsDecodedOnAThreadOfItsOwn)
{
    auto& images = GuideImages::shared();
    Told told;
    const auto large = writeLargePicture ("large.png", 3000, 2000);
    const auto damaged = writeBytes (testHome().getChildFile ("damaged.png"),
                                     pngClaimingSize (encodePng (noisyImage (30, 20, false)), 3000, 2000));

    for (auto& file : { large, damaged })
    {
        const auto asked = images.find (file);
        EXPECT_EQ (asked.state, GuideImages::State::decoding) << file.getFileName();
        EXPECT_FALSE (asked.image.isValid());
    }

    images.waitForDecodes();
    EXPECT_GE (told.count, 1);

    const auto decoded = images.find (large);
    ASSERT_EQ (decoded.state, GuideImages::State::ready);
    EXPECT_EQ (decoded.image.getBounds(), juce::Rectangle<int> (0, 0, 3000, 2000));
    EXPECT_EQ (images.find (damaged).state, GuideImages::State::unreadable);
}
